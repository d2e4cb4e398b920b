/* The built program itself, run as a child process. The program ended by
 * signals is in program_posix_test.cpp. */
#include <gtest/gtest.h>

#include <string.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "tests/support/program_command.h"
#include "tests/support/system_test.h"

namespace {

/* Runs that would otherwise show the library name a book that is not there,
 * which is told and skipped; the rest of what they say is the test's. */
std::string without_missing_book(const std::string &errors) {
    size_t at = errors.find("Couldn't mmap missing.txt (");
    if (at == std::string::npos)
        return errors;
    size_t end = errors.find('\n', at);
    /* The system's own text may end in a line break of its own (Windows). */
    if (end != std::string::npos && end > 0 && errors[end - 1] == '\r')
        end = errors.find('\n', end + 1);
    return errors.substr(0, at) + (end == std::string::npos ? "" : errors.substr(end + 1));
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
    /* The system's own text of an error may end in a line break of its own
     * (Windows), which leaves a blank line after the message. */
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            got.push_back(line);
    }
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
    std::string copy =
        dir.path + "/bin/" + std::filesystem::path(LECTOV_PROGRAM).filename().string();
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
    if (system_display_always_there())
        GTEST_SKIP() << "Windows has no start without a display: SDL's windib driver draws on "
                        "the desktop, which is always there";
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
        {{"-scale", "0", "-fullscreen"},
         "Invalid scale \"0\"\n-scale takes a whole number from 1 to 8\nDisplay is (45,24)\n"},
        {{"--scale"}, "Display is (45,24)\nUnknown option --scale; lectov -h lists them\n"},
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
    std::vector<std::string> env = {std::string(SYSTEM_CONFIG_HOME) + "=" + dir.path + "/config"};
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
 * program, are in its dynamic symbol table (its export table on Windows).
 * main is there too on Linux only because a shared library that SDL loads
 * refers to it. */
TEST(Program, ExportsTheMappedFileFunctions) {
    std::set<std::string> functions = program_exports(LECTOV_PROGRAM);
    ASSERT_FALSE(functions.empty()) << "no functions read from " << LECTOV_PROGRAM;
    functions.erase("main");
    std::set<std::string> expected(std::begin(MAPPED_FILE_FUNCTIONS),
                                   std::end(MAPPED_FILE_FUNCTIONS));
    EXPECT_EQ(functions, expected);
}

} // namespace
