/* The program on POSIX, ended by signals: the library waiting for the
 * reader until a quit signal, and twenty instances ended together by a
 * hang-up, as a logout ends them. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app_support.h"
#include "tests/support/program_command.h"

namespace {

/* Without a book the program shows the library, which waits for the reader
 * as a book does; a quit signal ends it. */
TEST(Program, NoArgumentsShowsTheLibraryUntilAskedToQuit) {
    TempDir dir;
    std::string state = "XDG_STATE_HOME=" + dir.path + "/state";
    ChildRun out = run_child(
        [&] {
            int fds[2];
            if (pipe(fds) != 0)
                _exit(120);
            pid_t program = fork();
            if (program == 0) {
                dup2(fds[1], 2);
                close(fds[0]);
                close(fds[1]);
                int null_fd = open("/dev/null", O_RDWR);
                dup2(null_fd, 0);
                dup2(null_fd, 1);
                if (chdir(dir.path.c_str()) != 0)
                    _exit(126);
                putenv(&state[0]);
                std::vector<char *> argv;
                for (const std::string &word : program_argv(LECTOV_PROGRAM))
                    argv.push_back(strdup(word.c_str()));
                argv.push_back(nullptr);
                execv(argv[0], argv.data());
                _exit(127);
            }
            close(fds[1]);
            std::string errors;
            char buffer[256];
            ssize_t got;
            while (errors.find('\n') == std::string::npos &&
                   (got = read(fds[0], buffer, sizeof buffer)) > 0)
                errors.append(buffer, (size_t)got);
            usleep(300000); /* the library is up and waiting */
            kill(program, SIGTERM);
            while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
                errors.append(buffer, (size_t)got);
            int status = 0;
            waitpid(program, &status, 0);
            fputs(errors.c_str(), stderr);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 121);
        },
        60);
    EXPECT_EQ(out.status, 128 + SIGTERM);
    EXPECT_EQ(out.errors, "Display is (45,24)\n");
}

/* One run of the program left running, its standard error in a pipe. */
struct Running {
    pid_t pid = -1;
    int errors = -1;
    std::string said;
};

Running start_program(const std::vector<std::string> &args, const std::string &dir,
                      const std::string &state) {
    Running run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    std::vector<std::string> words = program_argv(LECTOV_PROGRAM, args);
    run.pid = fork();
    if (run.pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(strdup(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    run.errors = fds[0];
    return run;
}

/* Reads the run's standard error until it holds text (null: until its
 * end) or the deadline. */
bool wait_said(Running &run, const char *text, time_t deadline) {
    char buffer[1024];
    while (!text || run.said.find(text) == std::string::npos) {
        struct pollfd wait_for = {run.errors, POLLIN, 0};
        int left = (int)(deadline - time(nullptr));
        if (left <= 0 || poll(&wait_for, 1, left * 1000) <= 0)
            return false;
        ssize_t got = read(run.errors, buffer, sizeof buffer);
        if (got <= 0)
            return !text && got == 0;
        run.said.append(buffer, (size_t)got);
    }
    return true;
}

/* A book opened by name, as a file manager opens it, and ended by a quit
 * signal before the reader moved keeps the place it had, and the settings
 * saved with it. */
TEST(Program, ABookOpenedByNameAndEndedBySignalKeepsItsPlace) {
    TempDir dir;
    std::string state = dir.path + "/state";
    std::string book = dir.file("b5.txt", hard_wrapped_book(400));
    std::string saved = "100000 " + std::filesystem::canonical(book).string() + "\nreflow off\n";
    std::filesystem::create_directories(state + "/lectov");
    std::ofstream(state + "/lectov/positions") << saved;
    Running run = start_program({book}, dir.path, state);
    ASSERT_GT(run.pid, 0);
    time_t deadline = time(nullptr) + 60;
    EXPECT_TRUE(wait_said(run, " pages\n", deadline)) << run.said;
    kill(run.pid, SIGTERM);
    EXPECT_TRUE(wait_said(run, nullptr, deadline));
    close(run.errors);
    int status = -1;
    waitpid(run.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << run.said;
    std::ifstream positions(state + "/lectov/positions");
    std::string now((std::istreambuf_iterator<char>(positions)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, saved);
}

/* Twenty instances ended together, as a logout ends them, keep all twenty
 * places. */
TEST(Program, TwentyInstancesEndedTogetherKeepEveryPlace) {
    const int instances = 20;
    TempDir dir;
    std::string state = dir.path + "/state";
    std::vector<Running> runs;
    std::vector<std::string> books;
    for (int i = 0; i < instances; i++) {
        books.push_back(dir.file("book" + std::to_string(i) + ".txt", "One page.\n"));
        runs.push_back(start_program({books.back()}, dir.path, state));
        ASSERT_GT(runs.back().pid, 0);
    }
    time_t deadline = time(nullptr) + 60;
    for (Running &run : runs)
        EXPECT_TRUE(wait_said(run, "Book has 1 pages\n", deadline)) << run.said;
    for (Running &run : runs)
        kill(run.pid, SIGHUP);
    for (Running &run : runs) {
        EXPECT_TRUE(wait_said(run, nullptr, deadline));
        close(run.errors);
        int status = -1;
        waitpid(run.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGHUP)
            << "status " << status << ": " << run.said;
        EXPECT_EQ(run.said.find("Couldn't"), std::string::npos) << run.said;
    }
    std::ifstream positions(state + "/lectov/positions");
    std::set<std::string> kept;
    for (std::string line; std::getline(positions, line);)
        if (line[0] >= '0' && line[0] <= '9') /* a place, not one of its settings */
            kept.insert(line);
    for (const std::string &book : books)
        EXPECT_EQ(kept.count("0 " + std::filesystem::canonical(book).string()), 1u) << book;
    EXPECT_EQ(kept.size(), (size_t)instances);
}

} // namespace
