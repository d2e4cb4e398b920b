/* Programs run as children on POSIX: fork, then execv, with both output
 * streams read through pipes until the child ends or its deadline passes. */
#include "tests/support/program_run.h"

#include "tests/support/program_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Reads both pipes until they close; false when the deadline came first. */
static bool read_both(int out_fd, int err_fd, time_t deadline, ProgramRun &run) {
    // Both pipes are watched together: a child blocked on a full error pipe would never finish its
    // output. Entry i of fds fills entry i of into.
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *into[2] = {&run.out, &run.errors};
    int open_fds = 2;
    char buffer[4096];
    while (open_fds > 0) {
        // Worked out anew each round, so the deadline bounds the whole run and not each wait.
        int left = (int)(deadline - time(nullptr));
        if (left <= 0 || poll(fds, 2, left * 1000) <= 0)
            return false;
        for (int i = 0; i < 2; i++) {
            // A closed pipe may report only POLLHUP, so any event leads to a read, which then
            // returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, (size_t)got);
            } else {
                // poll ignores a negative descriptor.
                fds[i].fd = -1;
                open_fds--;
            }
        }
    }
    return true;
}

ProgramRun program_run(const std::string &program, const std::vector<std::string> &args,
                       const std::string &dir, const std::vector<std::string> &env,
                       unsigned seconds) {
    ProgramRun run;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        run.errors = "program_run: no pipe\n";
        return run;
    }
    std::vector<std::string> words = program_argv(program, args);
    pid_t child = fork();
    if (child == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], null_fd})
            close(fd);
        // Done before execv, so a relative program path is resolved from dir.
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(126);
        // putenv keeps the pointer it is given, hence the copy.
        for (const std::string &entry : env)
            putenv(strdup(entry.c_str()));
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(strdup(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and buffered output copied from the parent.
        _exit(127);
    }
    // While the parent holds a write end, the pipe never reports its end and read_both would wait
    // until the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    bool ended = child > 0 && read_both(out_pipe[0], err_pipe[0], time(nullptr) + seconds, run);
    if (child > 0 && !ended) {
        // Killed before waitpid, which could otherwise block; WIFEXITED is then false and status
        // stays -1.
        kill(child, SIGKILL);
        run.errors += "\n[killed after " + std::to_string(seconds) + " s]\n";
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}
