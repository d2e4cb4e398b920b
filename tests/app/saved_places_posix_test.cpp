/* The saved places under the faults of a POSIX system: a file another user
 * owns, no descriptor left, a FIFO or a device where the file should be, a
 * write cut short by the file size limit, state folders that cannot be used,
 * and twenty processes saving at once. */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/places/saved_places.h"
#include "app_support.h"
#include "places_support.h"

namespace {

/* What a save and a recall in a child process said, and what the save
 * gave back: "step errno". */
struct Attempt {
    std::string said;
    std::string result;
};

Attempt attempt_in_child(const std::string &state, const std::string &book,
                         const std::function<void()> &before) {
    std::string file = state + "/lectov/positions";
    ChildRun run = run_child(
        [&] {
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            before();
            Place place = {book.c_str(), 7, PLACE_REFLOW_UNSET};
            int step = -1;
            int result = places_write(file.c_str(), &place, 1000, &step);
            int error = errno;
            place_recall(book.c_str());
            place_remember(book.c_str(), 7);
            place_remember(book.c_str(), 8);
            fprintf(stderr, "=%d %s\n", result == 0 ? -1 : step,
                    result == 0 ? "" : strerror(error));
            _exit(0);
        },
        20);
    Attempt out;
    size_t mark = run.errors.rfind("\n=");
    mark = mark == std::string::npos ? (run.errors.rfind("=", 0) == 0 ? 0 : std::string::npos)
                                     : mark + 1;
    if (mark == std::string::npos) {
        out.said = run.errors;
        return out;
    }
    out.said = run.errors.substr(0, mark);
    out.result = run.errors.substr(mark + 1);
    if (!out.result.empty() && out.result.back() == '\n')
        out.result.pop_back();
    return out;
}

/* What a file's entry is, to tell whether it was replaced or written. */
std::string stat_of(const std::string &path) {
    struct stat s;
    if (lstat(path.c_str(), &s) != 0)
        return "missing";
    return std::to_string(s.st_mode) + " " + std::to_string(s.st_ino) + " " +
           std::to_string(s.st_size) + " " + std::to_string(s.st_mtim.tv_sec) + "." +
           std::to_string(s.st_mtim.tv_nsec);
}

/* A child that cannot read what a root-owned file of mode 000 holds. */
void become_a_user() {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(124);
}

/* Every descriptor taken but one: the lock gets it, the read finds none. */
void leave_one_descriptor() {
    std::vector<int> taken;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        taken.push_back(fd);
    close(taken.back());
}

/* A file that is there but cannot be read is left exactly as it is: the
 * saves fail, the recall finds nothing, and one message says why. Only a
 * missing file starts afresh. */
TEST(SavedPlacesFaults, AFileThatCannotBeReadIsNeverReplaced) {
    const std::string places = [] {
        std::string text;
        for (int i = 0; i < 999; i++)
            text += std::to_string(i) + " /book" + std::to_string(i) + "\n";
        return text;
    }();
    struct Case {
        const char *name;
        std::function<void(const std::string &file)> make;
        std::function<void()> before;
        int error;
        const char *reason;
    } cases[] = {
        {"unreadable",
         [&](const std::string &file) {
             std::ofstream(file) << places;
             chmod(file.c_str(), 0);
         },
         become_a_user, EACCES, "Permission denied"},
        {"no descriptor left", [&](const std::string &file) { std::ofstream(file) << places; },
         leave_one_descriptor, EMFILE, "Too many open files"},
        {"fifo", [](const std::string &file) { mkfifo(file.c_str(), 0600); }, [] {}, EINVAL,
         "not a regular file"},
        {"link to a device",
         [](const std::string &file) { ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0); }, [] {},
         EINVAL, "not a regular file"},
        {"folder", [](const std::string &file) { mkdir(file.c_str(), 0700); }, [] {}, EINVAL,
         "not a regular file"},
        {"too large",
         [&](const std::string &file) {
             std::ofstream(file) << places;
             ASSERT_EQ(truncate(file.c_str(), (off_t)PLACES_FILE_MAX + 1), 0);
         },
         [] {}, EFBIG, "too large for saved places"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        chmod(dir.path.c_str(), 0777);
        std::string state = dir.path + "/state", folder = state + "/lectov";
        std::string file = folder + "/positions";
        ASSERT_EQ(std::filesystem::create_directories(folder), true);
        chmod(state.c_str(), 0777);
        chmod(folder.c_str(), 0777);
        std::string book = dir.file("book.txt", "a book");
        chmod(book.c_str(), 0644);
        c.make(file);
        std::string before = stat_of(file), text = c.error == EINVAL ? "" : read_all(file);

        Attempt attempt = attempt_in_child(state, book, c.before);
        EXPECT_EQ(attempt.result, std::to_string(PLACES_STEP_READ) + " " + strerror(c.error));
        EXPECT_EQ(attempt.said, "Couldn't read the saved places in " + file + ": " + c.reason +
                                    "; the file is left as it is\n");
        EXPECT_EQ(stat_of(file), before);
        if (c.error != EINVAL)
            EXPECT_TRUE(read_all(file) == text) << "the file's text changed";
        std::vector<std::string> names = entries(folder);
        EXPECT_EQ(names, (std::vector<std::string>{"positions", "positions.lock"}));
    }
}

/* A save whose write is cut short, as on a full disk, keeps the old file
 * whole and leaves no temporary file. */
TEST(SavedPlacesFaults, AWriteCutShortKeepsTheOldFile) {
    TempDir dir;
    std::string folder = dir.path + "/state/lectov", file = folder + "/positions";
    std::string text;
    for (int i = 0; i < 999; i++)
        text += std::to_string(i) + " /book" + std::to_string(i) + "\n";
    std::filesystem::create_directories(folder);
    std::ofstream(file) << text;
    std::string book = dir.file("book.txt", "a book");
    ChildRun run = run_child(
        [&] {
            struct rlimit small = {4096, 4096};
            signal(SIGXFSZ, SIG_IGN);
            setenv("XDG_STATE_HOME", (dir.path + "/state").c_str(), 1);
            if (setrlimit(RLIMIT_FSIZE, &small) != 0)
                _exit(124);
            place_remember(book.c_str(), 1);
            place_remember(book.c_str(), 2);
            _exit(0);
        },
        20);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "Couldn't save the place in " + file + ": " + strerror(EFBIG) + "\n");
    EXPECT_TRUE(read_all(file) == text) << "the file's text changed";
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"positions", "positions.lock"}));
}

/* A missing state folder, one too long to be named, and one that cannot be
 * made: one message each, saying which. */
TEST(SavedPlacesFaults, AStateFolderThatCannotBeUsedIsToldForWhatItIs) {
    TempDir dir;
    std::string book = dir.file("book.txt", "a book");
    std::string blocker = dir.file("blocker", "a file where a folder should be");
    std::string too_long = "/" + std::string(OS_PATH_MAX + 10, 'x');
    struct {
        const char *name;
        const char *state, *home;
        std::string said;
    } cases[] = {
        {"none", nullptr, nullptr,
         "Couldn't read the saved place: neither XDG_STATE_HOME nor HOME is set\n"},
        {"too long", too_long.c_str(), "/home/r",
         "Couldn't read the saved place: the path of the state folder is too long\n"},
        {"blocked", blocker.c_str(), "/home/r",
         "Couldn't save the place in " + blocker + "/lectov/positions: Not a directory\n"},
        {"relative home", nullptr, "home",
         "Couldn't read the saved place: XDG_STATE_HOME is not set and HOME is \"home\", not an "
         "absolute path\n"},
        {"relative state", "state", nullptr,
         "Couldn't read the saved place: XDG_STATE_HOME is \"state\", not an absolute path, and "
         "HOME is not set\n"},
        {"both relative", "state", "home",
         "Couldn't read the saved place: XDG_STATE_HOME is \"state\", not an absolute path, and "
         "HOME is \"home\", not an absolute path\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildRun run = run_child(
            [&] {
                if (c.state)
                    setenv("XDG_STATE_HOME", c.state, 1);
                else
                    unsetenv("XDG_STATE_HOME");
                if (c.home)
                    setenv("HOME", c.home, 1);
                else
                    unsetenv("HOME");
                place_recall(book.c_str());
                place_remember(book.c_str(), 1);
                place_remember(book.c_str(), 2);
                _exit(0);
            },
            20);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, c.said);
    }
}

/* A lock that is a folder is named for what it is, once. */
TEST(SavedPlacesFaults, ALockThatIsAFolderIsToldForWhatItIs) {
    TempDir dir;
    std::string book = dir.file("book.txt", "a book");
    std::string folder = dir.path + "/state/lectov";
    std::filesystem::create_directories(folder + "/positions.lock");
    Attempt attempt = attempt_in_child(dir.path + "/state", book, [] {});
    EXPECT_EQ(attempt.result, std::to_string(PLACES_STEP_LOCK) + " " + strerror(EINVAL));
    EXPECT_EQ(attempt.said, "Couldn't lock the saved places with " + folder +
                                "/positions.lock: not a regular file\n");
}

/* A book whose absolute path is longer than any path the system takes
 * (4,236 bytes, opened by a shorter one from a deep working folder) is
 * read, and its place not saved: the save says why, once. */
TEST(SavedPlacesFaults, APathTooLongToKeepIsTold) {
    TempDir dir;
    std::string state = dir.path + "/state";
    ChildRun run = run_child(
        [&] {
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            if (chdir(dir.path.c_str()) != 0)
                _exit(120);
            std::string deep = std::filesystem::current_path().string();
            const std::string name = "/book.txt";
            while (deep.size() + name.size() < 4236) {
                size_t part = std::min<size_t>(200, 4236 - name.size() - deep.size() - 1);
                std::string folder(part, 'd');
                if (mkdir(folder.c_str(), 0700) != 0 || chdir(folder.c_str()) != 0)
                    _exit(121);
                deep += "/" + folder;
            }
            if (deep.size() + name.size() != 4236)
                _exit(122);
            std::ofstream("book.txt") << "a book";
            place_remember("book.txt", 7);
            place_remember("book.txt", 8);
            _exit(place_recall("book.txt") == -1 ? 0 : 123);
        },
        20);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "Couldn't save the place of book.txt: its absolute path is too long "
                          "(4096 bytes or more)\n");
}

/* Lines that cannot be read and would overfill the file are dropped, and
 * the save says how many, once. */
TEST(SavedPlacesFaults, LinesDroppedToKeepTheFileInBoundAreTold) {
    TempDir dir;
    std::string folder = dir.path + "/state/lectov", file = folder + "/positions";
    std::filesystem::create_directories(folder);
    std::string book = dir.file("book.txt", "a book");
    const size_t lines = 1000, size = (PLACES_FILE_MAX - 5) / lines;
    std::string line = "Later " + std::string(size - 7, 'x') + "\n";
    std::string text = "1 /a\n" + std::string(PLACES_FILE_MAX - 5 - lines * size, 'y') + line;
    for (size_t i = 1; i < lines; i++)
        text += line;
    std::ofstream(file, std::ios::binary) << text;
    ChildRun run = run_child(
        [&] {
            setenv("XDG_STATE_HOME", (dir.path + "/state").c_str(), 1);
            place_remember(book.c_str(), 1);
            place_remember(book.c_str(), 2);
            _exit(place_recall(book.c_str()) == 2 ? 0 : 1);
        },
        20);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "Couldn't keep every line this version cannot read in " + file +
                              ": 1 dropped, to keep the file within its bound\n");
}

/* Twenty processes saving at the same moment, as instances do when a
 * logout ends them all: every place is kept. */
TEST(SavedPlacesFaults, TwentyProcessesSavingTogetherKeepEveryPlace) {
    const int processes = 20;
    TempDir dir;
    std::string file = dir.path + "/state/lectov/positions";
    ASSERT_EQ(save(file, "/already.txt", 1), 0);
    for (int round = 0; round < 3; round++) {
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < processes; i++) {
            pid_t child = fork();
            if (child == 0) {
                char go;
                close(start[1]);
                if (read(start[0], &go, 1) != 0)
                    _exit(2);
                std::string book = "/book" + std::to_string(round) + "-" + std::to_string(i);
                _exit(save(file, book, i) == 0 ? 0 : 1);
            }
            children.push_back(child);
        }
        close(start[0]);
        close(start[1]); /* every child starts now */
        for (pid_t child : children) {
            int status = -1;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    EXPECT_EQ(offset_of(file, "/already.txt"), 1);
    for (int round = 0; round < 3; round++)
        for (int i = 0; i < processes; i++)
            EXPECT_EQ(offset_of(file, "/book" + std::to_string(round) + "-" + std::to_string(i)),
                      i);
    EXPECT_EQ(listed(file).size(), (size_t)(3 * processes + 1));
}

} // namespace
