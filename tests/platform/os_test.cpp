// The operating-system seam as the program relies on it, on this system's
// side: places from the environment, whole files read and replaced safely,
// locks between processes, temporary files that leave nothing behind, folder
// listings, and text conversion.
#include "platform/os.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mapped_files/mmap_adopt.h"

namespace {

class Os : public testing::Test {
  protected:
    std::string dir;
    std::map<std::string, std::string> saved;

    void SetUp() override {
        char name[] = "/tmp/lectov-os-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        for (auto &kept : saved) {
            if (kept.second == "\x01")
                unsetenv(kept.first.c_str());
            else
                setenv(kept.first.c_str(), kept.second.c_str(), 1);
        }
        std::string command = "chmod -R u+rwx '" + dir + "' && rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // Set for this test only; null unsets.
    void env(const char *name, const char *value) {
        if (!saved.count(name)) {
            const char *old = getenv(name);
            saved[name] = old ? old : "\x01";
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    std::string path(const std::string &name) const {
        return dir + "/" + name;
    }
    void write(const std::string &name, const std::string &bytes) {
        FILE *f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        os_list_folder(
            dir.c_str(),
            [](void *arg, const OsEntry *entry) {
                ((std::vector<std::string> *)arg)->push_back(entry->name);
                return 0;
            },
            &found);
        std::sort(found.begin(), found.end());
        return found;
    }
};

struct PlaceCase {
    const char *what;
    const char *xdg;  // XDG_STATE_HOME and XDG_CONFIG_HOME, null for unset
    const char *home; // null for unset
    const char *state;
    const char *config;
    int error; // 0 when a place is given
};

class OsPlaces : public Os, public testing::WithParamInterface<PlaceCase> {};

TEST_P(OsPlaces, FollowTheBaseDirectories) {
    const PlaceCase &c = GetParam();
    env("XDG_STATE_HOME", c.xdg);
    env("XDG_CONFIG_HOME", c.xdg);
    env("HOME", c.home);
    char state[OS_PATH_MAX], config[OS_PATH_MAX];
    errno = 0;
    int got_state = os_state_file("positions", state, sizeof state);
    int state_error = errno;
    errno = 0;
    int got_config = os_config_file("lectov.conf", config, sizeof config);
    if (c.error) {
        EXPECT_EQ(got_state, -1);
        EXPECT_EQ(state_error, c.error);
        EXPECT_EQ(got_config, -1);
        EXPECT_EQ(errno, c.error);
        return;
    }
    ASSERT_EQ(got_state, 0);
    ASSERT_EQ(got_config, 0);
    EXPECT_STREQ(state, c.state);
    EXPECT_STREQ(config, c.config);
}

static const std::string LONG_BASE = "/" + std::string(OS_PATH_MAX, 'x');

INSTANTIATE_TEST_SUITE_P(
    Environment, OsPlaces,
    testing::Values(PlaceCase{"xdg", "/x", "/h", "/x/lectov/positions", "/x/lectov/lectov.conf", 0},
                    PlaceCase{"home", nullptr, "/h", "/h/.local/state/lectov/positions",
                              "/h/.config/lectov/lectov.conf", 0},
                    PlaceCase{"relative_xdg", "rel", "/h", "/h/.local/state/lectov/positions",
                              "/h/.config/lectov/lectov.conf", 0},
                    PlaceCase{"empty_xdg", "", "/h", "/h/.local/state/lectov/positions",
                              "/h/.config/lectov/lectov.conf", 0},
                    PlaceCase{"nothing", nullptr, nullptr, nullptr, nullptr, ENOENT},
                    PlaceCase{"relative_home", nullptr, "h", nullptr, nullptr, ENOENT},
                    PlaceCase{"too_long", LONG_BASE.c_str(), "/h", nullptr, nullptr, ENAMETOOLONG}),
    [](const testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.what); });

TEST_F(Os, MakeParentsMakesEveryMissingFolderForTheUserAlone) {
    std::string file = path("a/b/c/positions");
    ASSERT_EQ(os_make_parents(file.c_str()), 0);
    struct stat status;
    ASSERT_EQ(stat(path("a/b/c").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_NE(stat(file.c_str(), &status), 0);
    EXPECT_EQ(os_make_parents(file.c_str()), 0);
    write("plain", "x");
    EXPECT_EQ(os_make_parents(path("plain/inside/file").c_str()), -1);
}

struct ParentCase {
    const char *path;
    const char *parent;
};

class OsParent : public testing::TestWithParam<ParentCase> {};

TEST_P(OsParent, IsTheTextBeforeTheLastSeparator) {
    char out[OS_PATH_MAX];
    ASSERT_EQ(os_parent_folder(GetParam().path, out, sizeof out), 0);
    EXPECT_STREQ(out, GetParam().parent);
}

INSTANTIATE_TEST_SUITE_P(Paths, OsParent,
                         testing::Values(ParentCase{"/a/b/c.txt", "/a/b"}, ParentCase{"/a", "/"},
                                         ParentCase{"/", "/"}, ParentCase{"a", "."},
                                         ParentCase{"a/b/", "a"}, ParentCase{"/a//b", "/a"}));

TEST_F(Os, ReadFileGivesTheBytesWithATerminator) {
    write("book", std::string("a\0b", 3));
    char *bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(os_read_file(path("book").c_str(), 3, &bytes, &size), 0);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::string(bytes, 4), std::string("a\0b\0", 4));
    free(bytes);
}

struct RefusedRead {
    const char *what;
    int error;
};

class OsReadRefuses : public Os, public testing::WithParamInterface<RefusedRead> {};

// A FIFO with no writer would hold a blocking open for ever; the test's time
// limit ends the run if it does.
TEST_P(OsReadRefuses, WithTheReason) {
    const RefusedRead &c = GetParam();
    std::string what = c.what, file = path("file");
    if (what == "fifo")
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    else if (what == "folder")
        ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    else if (what == "device")
        ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0);
    else if (what == "too_long")
        write("file", std::string(101, 'x'));
    char *bytes = nullptr;
    size_t size = 0;
    errno = 0;
    EXPECT_EQ(os_read_file(file.c_str(), 100, &bytes, &size), -1);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(bytes, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, OsReadRefuses,
                         testing::Values(RefusedRead{"missing", ENOENT},
                                         RefusedRead{"fifo", EINVAL}, RefusedRead{"folder", EINVAL},
                                         RefusedRead{"device", EINVAL},
                                         RefusedRead{"too_long", EFBIG}),
                         [](const testing::TestParamInfo<RefusedRead> &info) {
                             return std::string(info.param.what);
                         });

TEST_F(Os, ReplaceFileLeavesTheNewBytesAndNothingElse) {
    write("positions", "old");
    ASSERT_EQ(os_replace_file(path("positions").c_str(), "new text", 8), 0);
    char *bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(os_read_file(path("positions").c_str(), 100, &bytes, &size), 0);
    EXPECT_EQ(std::string(bytes, size), "new text");
    free(bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"positions"});
}

TEST_F(Os, ReplaceFileThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
    write("positions", "old");
    ASSERT_EQ(mkdir(path("positions.d").c_str(), 0700), 0);
    // A folder at the path: the rename refuses, and the old one is untouched.
    EXPECT_EQ(os_replace_file(path("positions.d").c_str(), "new", 3), -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"positions", "positions.d"}));
    EXPECT_EQ(os_replace_file(path("missing/positions").c_str(), "new", 3), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Os, StampsTellAChangedFile) {
    write("book", "one");
    OsFileStamp a, b;
    ASSERT_EQ(os_file_stamp(path("book").c_str(), &a), 0);
    EXPECT_EQ(a.size, 3u);
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    write("book", "two");
    ASSERT_EQ(utimensat(AT_FDCWD, path("book").c_str(), times, 0), 0);
    ASSERT_EQ(os_file_stamp(path("book").c_str(), &b), 0);
    EXPECT_EQ(b.size, 3u);
    EXPECT_EQ(b.modified, 12345 * 1000000000LL + 678);
    EXPECT_EQ(os_file_stamp(path("none").c_str(), &b), -1);
}

TEST_F(Os, ALockHeldElsewhereIsWaitedForThenRefused) {
    std::string file = path("positions.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OsLock *held = os_lock(file.c_str(), 0);
        char byte = held ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        usleep(300 * 1000);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    errno = 0;
    EXPECT_EQ(os_lock(file.c_str(), 20), nullptr);
    EXPECT_EQ(errno, ETIMEDOUT);
    // The lock goes with the process that held it.
    OsLock *mine = os_lock(file.c_str(), 5000);
    EXPECT_NE(mine, nullptr);
    os_unlock(mine);
    int status;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(Os, TemporaryFileHasNoNameAndMapsWhatWasWritten) {
    env("TMPDIR", dir.c_str());
    char folder[OS_PATH_MAX];
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int place = 0; file == INVALID_HANDLE_VALUE && place < 3; place++) {
        file = os_temporary_file(place, folder, sizeof folder);
        if (file != INVALID_HANDLE_VALUE && dir != folder) {
            CloseHandle(file); // a disk folder before TMPDIR on a tmpfs
            file = INVALID_HANDLE_VALUE;
        }
    }
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(names().empty());
    ASSERT_EQ(os_write_file(file, "converted", 9), 0);
    SDL_MMap *mmap = SDL_mmap_adopt(file, SDL_MMAP_READ | SDL_MMAP_WRITE);
    ASSERT_NE(mmap, nullptr);
    Uint64 length = 0;
    ASSERT_EQ(SDL_mmap_len(mmap, &length), 0);
    ASSERT_EQ(length, 9u);
    SDL_MemSpan *span = SDL_mmap(mmap, 9, SDL_MMAP_READ, 0);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(std::string((const char *)span->data, 9), "converted");
    SDL_munmap(span);
    // Nothing to open again once the mapping object is gone.
    EXPECT_EQ(SDL_mmap_truncate(mmap, 4), -1);
    SDL_mmap_close(mmap);
    EXPECT_TRUE(names().empty());
}

TEST_F(Os, TemporaryPlacesRunOut) {
    errno = 0;
    EXPECT_EQ(os_temporary_file(3, nullptr, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(os_temporary_file(-1, nullptr, 0), INVALID_HANDLE_VALUE);
}

TEST_F(Os, ListFolderGivesKindsAfterLinksAndMarksHiddenNames) {
    write("a.txt", "x");
    write(".hidden.txt", "x");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink("a.txt", path("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("sub", path("link-sub").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::map<std::string, std::pair<int, int>> seen;
    ASSERT_EQ(os_list_folder(
                  dir.c_str(),
                  [](void *arg, const OsEntry *e) {
                      (*(std::map<std::string, std::pair<int, int>> *)arg)[e->name] = {e->kind,
                                                                                       e->hidden};
                      return 0;
                  },
                  &seen),
              0);
    std::map<std::string, std::pair<int, int>> want = {
        {"a.txt", {OS_ENTRY_FILE, 0}},      {".hidden.txt", {OS_ENTRY_FILE, 1}},
        {"sub", {OS_ENTRY_FOLDER, 0}},      {"link.txt", {OS_ENTRY_FILE, 0}},
        {"link-sub", {OS_ENTRY_FOLDER, 0}}, {"dangling", {OS_ENTRY_OTHER, 0}},
        {"fifo", {OS_ENTRY_OTHER, 0}}};
    EXPECT_EQ(seen, want);
}

TEST_F(Os, ListFolderStopsWhenAskedAndRefusesWhatIsNoFolder) {
    for (int i = 0; i < 5; i++)
        write("f" + std::to_string(i), "x");
    int calls = 0;
    ASSERT_EQ(os_list_folder(
                  dir.c_str(), [](void *arg, const OsEntry *) { return (int)(++*(int *)arg == 2); },
                  &calls),
              0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(os_list_folder(
                  path("f0").c_str(), [](void *, const OsEntry *) { return 0; }, nullptr),
              -1);
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(os_list_folder(
                  path("none").c_str(), [](void *, const OsEntry *) { return 0; }, nullptr),
              -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(OsText, ConvertsLegacyTextToUtf8AndRefusesUnknownEncodings) {
    OsConverter *gbk = os_converter_open("GBK");
    ASSERT_NE(gbk, nullptr);
    const char text[] = "\xC4\xE3\xBA\xC3"; // 你好
    const char *in = text;
    size_t in_left = 4;
    char buffer[16];
    char *out = buffer;
    size_t out_left = sizeof buffer;
    EXPECT_EQ(os_convert(gbk, &in, &in_left, &out, &out_left), 0u);
    EXPECT_EQ(std::string(buffer, (size_t)(out - buffer)), "\xE4\xBD\xA0\xE5\xA5\xBD");
    // Half a character at the end waits for the rest.
    in = text;
    in_left = 3;
    out = buffer;
    out_left = sizeof buffer;
    EXPECT_EQ(os_convert(gbk, &in, &in_left, &out, &out_left), (size_t)-1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(in_left, 1u);
    os_converter_close(gbk);
    errno = 0;
    EXPECT_EQ(os_converter_open("NO-SUCH-ENCODING"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(OsText, LocaleEncodingFollowsTheEnvironment) {
    const char *old = getenv("LC_ALL");
    std::string kept = old ? old : "";
    char name[64];
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_EQ(os_locale_encoding(name, sizeof name), 0);
    EXPECT_STREQ(name, "UTF-8");
    setenv("LC_ALL", "C", 1);
    ASSERT_EQ(os_locale_encoding(name, sizeof name), 0);
    EXPECT_STREQ(name, "ANSI_X3.4-1968");
    if (old)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(OsQuit, ARequestSetsTheNumberAndTheStatus) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os_quit_catch();
        int before = os_quit_requested();
        raise(SIGTERM);
        int ok =
            before == 0 && os_quit_requested() == SIGTERM && os_quit_status(0) == 128 + SIGTERM;
        os_quit_release();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
