/* The built program itself, run as a child process. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "tests/support/program_command.h"

namespace {

/* Runs that would otherwise show the library name a book that is not there,
 * which is told and skipped; the rest of what they say is the test's. */
std::string without_missing_book(const std::string &errors) {
    size_t at = errors.find("Couldn't mmap missing.txt (");
    if (at == std::string::npos)
        return errors;
    size_t end = errors.find('\n', at);
    return errors.substr(0, at) + (end == std::string::npos ? "" : errors.substr(end + 1));
}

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

TEST(Program, FailingBooksEndWithZero) {
    TempDir dir;
    std::string empty = dir.path + "/empty.txt";
    fclose(fopen(empty.c_str(), "w"));
    ChildRun out = run_program(LECTOV_PROGRAM, {"missing.txt", empty, "-bg"}, dir.path);
    EXPECT_EQ(out.status, 0);
    std::istringstream lines(out.errors);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line))
        got.push_back(line);
    ASSERT_EQ(got.size(), 4u) << out.errors;
    EXPECT_EQ(got[0], "Display is (45,24)");
    EXPECT_EQ(got[1].rfind("Couldn't mmap missing.txt (", 0), 0u) << got[1];
    EXPECT_TRUE(got[2] == "Couldn't map into memory" || got[2] == "Couldn't pageify text!")
        << got[2];
    EXPECT_EQ(got[3].rfind("Couldn't mmap -bg (", 0), 0u) << got[3];
}

/* A copy of the program in a tree without share/lectov, run from a
 * directory without the font either. */
TEST(Program, MissingFontEndsWithOne) {
    TempDir dir;
    std::filesystem::create_directories(dir.path + "/bin");
    std::string copy = dir.path + "/bin/lectov";
    std::filesystem::copy_file(LECTOV_PROGRAM, copy);
    ChildRun out = run_program(copy, {"book.txt"}, dir.path + "/bin");
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.errors,
              "Couldn't find or open unifont.bin\nCouldn't open charactron with default font\n");
}

TEST(Program, FailedInitialisationEndsWithOne) {
    TempDir dir;
    ChildRun out =
        run_program(LECTOV_PROGRAM, {"book.txt"}, dir.path, {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.errors.rfind("Couldn't init SDL: ", 0), 0u) << out.errors;
    EXPECT_EQ(std::count(out.errors.begin(), out.errors.end(), '\n'), 1) << out.errors;
}

/* Without a display, and without SDL_VIDEODRIVER asking for a driver that
 * draws in a text terminal, the start fails as any failed start does. */
TEST(Program, NoDisplayIsAFailedStart) {
    if (access("/dev/fb0", F_OK) == 0)
        GTEST_SKIP() << "this machine has a framebuffer, which SDL would use";
    TempDir dir;
    ChildRun out = run_program(LECTOV_PROGRAM, {"book.txt"}, dir.path,
                               {"SDL_VIDEODRIVER=", "DISPLAY=", "TERM=xterm"});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.errors, "Couldn't init SDL: No available video device\n");
}

/* Asked for by name, the text-terminal driver is used (libcaca's null
 * output here, so that nothing is drawn). */
TEST(Program, ATextTerminalDriverWhenAskedFor) {
    TempDir dir;
    ChildRun out = run_program(LECTOV_PROGRAM, {"missing.txt"}, dir.path,
                               {"SDL_VIDEODRIVER=caca", "CACA_DRIVER=null", "DISPLAY="});
    if (out.errors.rfind("Couldn't init SDL", 0) == 0)
        GTEST_SKIP() << "SDL has no caca driver here: " << out.errors;
    EXPECT_EQ(out.status, 0) << out.errors;
    EXPECT_NE(out.errors.find("Display is (45,24)\n"), std::string::npos) << out.errors;
}

/* The short forms, without a display; the window's options on the grid. */
TEST(Program, ShortRequestsAndTheWindowsOptions) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::string errors;
    } cases[] = {
        {{"-size", "320x240"}, "Display is (60,22)\n"},
        {{"-size", "320x240", "-scale", "2"}, "Display is (60,22)\n"},
        {{"-scale", "0", "-fullscreen"}, "Invalid scale \"0\"\nDisplay is (45,24)\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("missing.txt");
        ChildRun out = run_program(LECTOV_PROGRAM, args, dir.path);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(without_missing_book(out.errors), c.errors) << ::testing::PrintToString(c.args);
    }
    for (const char *request : {"-h", "-V"}) {
        ChildRun out = run_program(LECTOV_PROGRAM, {request}, dir.path,
                                   {"SDL_VIDEODRIVER=no-such-driver", "DISPLAY="});
        EXPECT_EQ(out.status, 0) << request;
        EXPECT_EQ(out.errors, "") << request;
    }
}

/* The user's file is read before the window opens; its bad lines are told
 * by number, and the command line wins over it. */
TEST(Program, TheConfigurationFile) {
    TempDir dir;
    std::filesystem::create_directories(dir.path + "/config/lectov");
    dir.file("config/lectov/lectov.conf", "size 320x240\nscale x\nbind q nothing\n");
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.path + "/config"};
    ChildRun out = run_program(LECTOV_PROGRAM, {"-size", "640x480", "missing.txt"}, dir.path, env);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(without_missing_book(out.errors),
              "lectov.conf:2: scale takes a whole number from 1 to 8\n"
              "lectov.conf:3: no action is named \"nothing\"\n"
              "Display is (120,45)\n");
    out = run_program(LECTOV_PROGRAM, {"missing.txt"}, dir.path, env);
    std::string errors = without_missing_book(out.errors);
    EXPECT_EQ(errors.substr(errors.rfind('\n', errors.size() - 2) + 1), "Display is (60,22)\n");
}

const char *const MAPPED_FILE_FUNCTIONS[] = {
    "SDL_mmap_open",     "SDL_mmap_close",    "SDL_mmap_len",      "SDL_mmap",
    "SDL_munmap",        "SDL_mmap_mapfile",  "SDL_mmap_freefile", "SDL_mmap_pagesize",
    "SDL_mmap_maxchunk", "SDL_mmap_truncate", "SDL_mmap_flush",    "SDL_mmap_linked_version",
    "_SDL_mmap_ok",
};

/* The mapped-file library's functions, and no other function of the
 * program, are in its dynamic symbol table. main is there too only because
 * a shared library that SDL loads refers to it. */
TEST(Program, ExportsTheMappedFileFunctions) {
    std::string command =
        std::string("'") + LECTOV_NM + "' -D --defined-only '" + LECTOV_PROGRAM + "'";
    FILE *nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> functions;
    char line[512];
    while (fgets(line, sizeof line, nm)) {
        char type = 0;
        char name[256];
        if (sscanf(line, "%*s %c %255s", &type, name) == 2 && (type == 'T' || type == 'W'))
            functions.insert(name);
    }
    ASSERT_EQ(pclose(nm), 0) << "nm failed";
    functions.erase("main");
    std::set<std::string> expected(std::begin(MAPPED_FILE_FUNCTIONS),
                                   std::end(MAPPED_FILE_FUNCTIONS));
    EXPECT_EQ(functions, expected);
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
        kept.insert(line);
    for (const std::string &book : books)
        EXPECT_EQ(kept.count("0 " + std::filesystem::canonical(book).string()), 1u) << book;
    EXPECT_EQ(kept.size(), (size_t)instances);
}

} // namespace
