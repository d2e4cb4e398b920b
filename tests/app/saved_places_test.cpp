#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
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
#include <sstream>
#include <string>
#include <vector>

#include "app/saved_places.h"
#include "app_support.h"

namespace {

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int save(const std::string &file, const std::string &book, Sint32 offset,
         int reflow = PLACE_REFLOW_UNSET) {
    Place place = {book.c_str(), offset, reflow};
    return places_write(file.c_str(), &place, 1000, nullptr);
}

Sint32 offset_of(const std::string &file, const std::string &book) {
    Place place;
    return places_read(file.c_str(), book.c_str(), &place) == 1 ? place.offset : -1;
}

int reflow_of(const std::string &file, const std::string &book) {
    Place place;
    EXPECT_EQ(places_read(file.c_str(), book.c_str(), &place), 1) << book;
    return place.reflow;
}

/* "OFFSET PATH REFLOW" for each place of the file, newest first. */
std::vector<std::string> listed(const std::string &file) {
    Place *places;
    int count = places_list(file.c_str(), &places);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++)
        out.push_back(std::to_string(places[i].offset) + " " + places[i].book + " " +
                      std::to_string(places[i].reflow));
    free(places);
    if (count < 0)
        out.push_back("failed: " + std::string(strerror(errno)));
    return out;
}

TEST(SavedPlaces, NewestFirstOneLinePerBook) {
    TempDir dir;
    std::string file = dir.path + "/state/lectov/positions";
    EXPECT_EQ(offset_of(file, "/books/a.txt"), -1);
    EXPECT_EQ(listed(file), std::vector<std::string>{});
    ASSERT_EQ(save(file, "/books/a.txt", 100), 0);
    ASSERT_EQ(save(file, "/books/b.txt", 200), 0);
    ASSERT_EQ(save(file, "/books/a.txt", 300), 0);
    EXPECT_EQ(read_all(file), "300 /books/a.txt\n200 /books/b.txt\n");
    EXPECT_EQ(offset_of(file, "/books/a.txt"), 300);
    EXPECT_EQ(offset_of(file, "/books/b.txt"), 200);
    EXPECT_EQ(offset_of(file, "/books/c.txt"), -1);
    EXPECT_EQ(listed(file),
              (std::vector<std::string>{"300 /books/a.txt -1", "200 /books/b.txt -1"}));
}

TEST(SavedPlaces, OddPathsComeBackAsTheyWere) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string longest = "/" + std::string(OS_PATH_MAX - 2, '\\');
    const std::string paths[] = {"/a b/c.txt",    "/line\nfeed.txt", "/back\\slash\\n.txt",
                                 "/\xFF\xFE.txt", "/12 34.txt",      "/carriage\r",
                                 longest};
    Sint32 offset = 1;
    for (const std::string &path : paths)
        ASSERT_EQ(save(file, path, offset++), 0) << path;
    offset = 1;
    for (const std::string &path : paths)
        EXPECT_EQ(offset_of(file, path), offset++) << path;
    EXPECT_EQ(offset_of(file, "/back\\slash\n.txt"), -1);
    Place *places;
    ASSERT_EQ(places_list(file.c_str(), &places), 7);
    EXPECT_EQ(places[0].book, longest);
    EXPECT_EQ(places[5].book, std::string("/line\nfeed.txt"));
    free(places);

    /* A path longer than any the system gives is refused, the file kept. */
    std::string before = read_all(file);
    Place place = {nullptr, 1, PLACE_REFLOW_UNSET};
    std::string too_long = longest + "x";
    place.book = too_long.c_str();
    int step = -1;
    EXPECT_EQ(places_write(file.c_str(), &place, 1000, &step), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(step, PLACES_STEP_WRITE);
    EXPECT_EQ(read_all(file), before);
}

/* The file is replaced by a rename: a link to the old one keeps the old
 * text, and nothing is left beside it but the lock. */
TEST(SavedPlaces, ReplacedWholeThroughARename) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string old = dir.path + "/old-link";
    ASSERT_EQ(save(file, "/a.txt", 1), 0);
    ASSERT_EQ(link(file.c_str(), old.c_str()), 0);
    ASSERT_EQ(save(file, "/b.txt", 2), 0);
    EXPECT_EQ(read_all(old), "1 /a.txt\n");
    EXPECT_EQ(read_all(file), "2 /b.txt\n1 /a.txt\n");
    unlink(old.c_str());
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"positions", "positions.lock"}));
}

TEST(SavedPlaces, DamagedLinesArePassedOver) {
    TempDir dir;
    std::string overlong = "9 /" + std::string(PLACES_LINE_MAX, 'o');
    std::string damaged = std::string("garbage\n") + "-5 /negative.txt\n" + "12x /glued.txt\n" +
                          "99999999999 /too-far.txt\n" + "2147483648 /just-too-far.txt\n" +
                          "+6 /signed.txt\n" + " 6 /spaced.txt\n" + "7 \n" + "8\n" + "\n" +
                          std::string("3 /nul\0.txt\n", 12) + "4 /bad\\escape.txt\n" +
                          "5 /cut\\\n" + overlong + "\n" + "40 /good.txt\n" +
                          std::string(100000, 'z') + "\n" + "0041 /last.txt";
    std::string file = dir.file("positions", damaged);
    EXPECT_EQ(offset_of(file, "/good.txt"), 40);
    EXPECT_EQ(offset_of(file, "/last.txt"), 41);
    for (const char *path : {"/negative.txt", "/glued.txt", "/too-far.txt", "/just-too-far.txt",
                             "/signed.txt", "/spaced.txt", "", "/nul", "/bad\\escape.txt", "/cut"})
        EXPECT_EQ(offset_of(file, path), -1) << path;
    EXPECT_EQ(offset_of(file, overlong.substr(2)), -1);
    ASSERT_EQ(save(file, "/new.txt", 5), 0);
    EXPECT_EQ(read_all(file), "5 /new.txt\n40 /good.txt\n41 /last.txt\n");
}

TEST(SavedPlaces, OnlyTheLastThousandBooksAreKept) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string text;
    for (int i = PLACES_KEPT + 4; i >= 0; i--)
        text += std::to_string(i) + " /book" + std::to_string(i) + "\n";
    dir.file("positions", text);
    EXPECT_EQ(listed(file).size(), (size_t)PLACES_KEPT);
    ASSERT_EQ(save(file, "/new", 1), 0);
    text = read_all(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), PLACES_KEPT);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(offset_of(file, "/book" + std::to_string(i)), -1);
    EXPECT_EQ(offset_of(file, "/book6"), 6);
    EXPECT_EQ(offset_of(file, "/book1004"), 1004);
    /* A book already kept moves to the front without dropping another. */
    ASSERT_EQ(save(file, "/book6", 66), 0);
    EXPECT_EQ(offset_of(file, "/book7"), 7);
    EXPECT_EQ(read_all(file).rfind("66 /book6\n", 0), 0u);
    /* A book twice: its first place counts, the other is dropped. */
    dir.file("positions", "1 /a\n2 /b\n3 /a\nreflow on\n");
    EXPECT_EQ(listed(file), (std::vector<std::string>{"1 /a -1", "2 /b -1"}));
    ASSERT_EQ(save(file, "/b", 4), 0);
    EXPECT_EQ(read_all(file), "4 /b\n1 /a\n");
}

/* The reflow choice rides with the place; a save that knows none keeps the
 * one saved, and settings of later versions stay with their place. */
TEST(SavedPlaces, SettingsStayWithTheirPlace) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    ASSERT_EQ(save(file, "/a.txt", 5, 1), 0);
    ASSERT_EQ(save(file, "/b.txt", 6, 0), 0);
    EXPECT_EQ(read_all(file), "6 /b.txt\nreflow off\n5 /a.txt\nreflow on\n");
    ASSERT_EQ(save(file, "/a.txt", 7), 0);
    EXPECT_EQ(reflow_of(file, "/a.txt"), 1);
    ASSERT_EQ(save(file, "/a.txt", 8, 0), 0);
    EXPECT_EQ(reflow_of(file, "/a.txt"), 0);
    EXPECT_EQ(reflow_of(file, "/b.txt"), 0);

    dir.file(
        "positions", "reflow on\n" /* before any place */
                     "1 /a\nbookmark 10 20\nreflow on\nreflow off\nreflow maybe\n"
                     "2 /b\nBig name\nreflow on\n" /* after a damaged line */
                     "3 /c\nnovalue\n"             /* after a damaged line too */
                     "4 /d\n" +
                         [] {
                             std::string many;
                             for (int i = 0; i < 20; i++)
                                 many += "note-" + std::to_string(i) + " x\n";
                             return many;
                         }());
    EXPECT_EQ(listed(file), (std::vector<std::string>{"1 /a 1", "2 /b -1", "3 /c -1", "4 /d -1"}));
    ASSERT_EQ(save(file, "/d", 40, 1), 0);
    ASSERT_EQ(save(file, "/a", 10), 0);
    std::string notes;
    for (int i = 0; i < PLACES_SETTINGS_MAX - 1; i++)
        notes += "note-" + std::to_string(i) + " x\n";
    EXPECT_EQ(read_all(file), "10 /a\nreflow on\nbookmark 10 20\n"
                              "40 /d\nreflow on\n" +
                                  notes + "2 /b\n3 /c\n");
}

/* What the first version of the program reads in a file written now: every
 * place as it was, the settings passed over as damaged lines. */
TEST(SavedPlaces, TheFirstVersionReadsEveryPlaceOfANewFile) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    ASSERT_EQ(save(file, "/a.txt", 5, 1), 0);
    ASSERT_EQ(save(file, "/b c.txt", 6, 0), 0);
    ASSERT_EQ(save(file, "/d.txt", 7), 0);
    std::istringstream lines(read_all(file));
    std::vector<std::string> read;
    for (std::string line; std::getline(lines, line);) {
        char *end;
        long offset = strtol(line.c_str(), &end, 10);
        if (end != line.c_str() && *end == ' ' && offset >= 0 && end[1] != '\0')
            read.push_back(std::to_string(offset) + " " + (end + 1));
    }
    EXPECT_EQ(read, (std::vector<std::string>{"7 /d.txt", "6 /b c.txt", "5 /a.txt"}));
}

TEST(SavedPlaces, AnUnwritablePlaceFails) {
    TempDir dir;
    std::string blocker = dir.file("blocker", "a file, not a directory");
    int step = -1;
    Place place = {"/a.txt", 1, PLACE_REFLOW_UNSET};
    EXPECT_EQ(places_write((blocker + "/lectov/positions").c_str(), &place, 1000, &step), -1);
    EXPECT_EQ(step, PLACES_STEP_FOLDER);
    std::string fifo_lock = dir.path + "/fifo/positions";
    ASSERT_EQ(mkdir((dir.path + "/fifo").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((fifo_lock + ".lock").c_str(), 0600), 0);
    EXPECT_EQ(places_write(fifo_lock.c_str(), &place, 1000, &step), -1);
    EXPECT_EQ(step, PLACES_STEP_LOCK);
    if (geteuid() != 0) {
        std::string locked = dir.path + "/locked";
        ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
        EXPECT_EQ(places_write((locked + "/positions").c_str(), &place, 1000, &step), -1);
    }
}

/* The state directory's rules: XDG_STATE_HOME when absolute, else HOME. */
TEST(SavedPlaces, FileUnderTheStateDirectory) {
    struct {
        const char *state, *home, *file;
    } cases[] = {
        {"/st", "/home/r", "/st/lectov/positions"},
        {"", "/home/r", "/home/r/.local/state/lectov/positions"},
        {"relative", "/home/r", "/home/r/.local/state/lectov/positions"},
        {nullptr, "/home/r", "/home/r/.local/state/lectov/positions"},
        {nullptr, nullptr, nullptr},
        {"relative", "also-relative", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.state ? c.state : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        char file[PATH_MAX];
        int result = places_file(file, sizeof file);
        if (c.file) {
            ASSERT_EQ(result, 0);
            EXPECT_STREQ(file, c.file);
        } else {
            EXPECT_EQ(result, -1);
        }
    }
    char tiny[8];
    setenv("XDG_STATE_HOME", "/st", 1);
    EXPECT_EQ(places_file(tiny, sizeof tiny), -1);
}

/* ---- Faults ----------------------------------------------------------- */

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
