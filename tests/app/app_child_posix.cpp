/* Child processes of the application tests on POSIX: a fork running part
 * of the test with its standard error read back, or a built program started
 * as program_run starts it. */
#include "app_support.h"

#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

// Gives a forked child a pipe as descriptor 2, drains it in the parent until end of file or the
// deadline, then reaps the child, so that its errors and exit status come back in one ChildRun.
static void read_child(pid_t child, int fd, unsigned seconds, ChildRun &run) {
    time_t deadline = time(nullptr) + seconds;
    char buffer[4096];
    for (;;) {
        struct pollfd wait_for = {fd, POLLIN, 0};
        int left = (int)(deadline - time(nullptr));
        // The limit covers the whole run, not each read: with 10 seconds given and 4 gone, poll
        // waits at most 6000 ms.
        if (left <= 0 || poll(&wait_for, 1, left * 1000) <= 0) {
            kill(child, SIGKILL);
            run.errors += "\n[killed after " + std::to_string(seconds) + " s]\n";
            break;
        }
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.errors.append(buffer, (size_t)got);
    }
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal, SIGKILL above included, leaves run.status as it was.
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
}

ChildRun run_child(const std::function<void()> &body, unsigned seconds) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        run.errors = "pipe failed";
        return run;
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        body();
        // Reached only if body returns; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(125);
    }
    // With this write end still open here, read_child would never see end of file.
    close(fds[1]);
    read_child(child, fds[0], seconds, run);
    return run;
}

ChildRun run_program(const std::string &program, const std::vector<std::string> &args,
                     const std::string &dir, const std::vector<std::string> &env,
                     unsigned seconds) {
    ProgramRun run = program_run(program, args, dir, env, seconds);
    ChildRun outcome;
    outcome.status = run.status;
    outcome.errors = run.errors;
    return outcome;
}

size_t open_descriptors() {
    size_t count = 0;
    // The iterator's own descriptor is counted too.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}
