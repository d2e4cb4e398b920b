// The operating-system seam's POSIX side where it differs from Windows: the
// XDG base directories, folders for the user alone, FIFOs and devices,
// stamps to the nanosecond, locks across processes, symbolic links, the
// locale and the quit signals.
#include "tests/platform/os_fixture.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the os_ functions against the real environment, file system and processes, and checks
// results together with errno. Tables cover the choice of state and configuration files, parent
// folders and refused reads; the rest are single scenarios. The fixture's helpers set variables
// and make files in a test folder. Where a lock or a signal belongs to a whole process, a forked
// child plays that part and reports back through a pipe or its exit status, because its own test
// assertions would not reach the parent.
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
    // Both variables get the same value, so one row checks the two lookups under the same
    // conditions.
    env("XDG_STATE_HOME", c.xdg);
    env("XDG_CONFIG_HOME", c.xdg);
    env("HOME", c.home);
    char state[OS_PATH_MAX], config[OS_PATH_MAX];
    errno = 0;
    int got_state = os_state_file("positions", state, sizeof state);
    // Kept at once, because the second lookup works on the same errno.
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

// One '/' and OS_PATH_MAX more characters: absolute, so it is not passed over as a relative base
// would be, yet too long for the buffer. The string has static lifetime because the table row
// keeps only a pointer into it.
static const std::string LONG_BASE = "/" + std::string(OS_PATH_MAX, 'x');

// An XDG value that is relative or empty is treated as absent and HOME is used instead: "rel" with
// "/h" gives /h/.local/state/lectov/positions. An absolute one that is too long is an error, with
// no falling back to the usable HOME.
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

// Why no state file is named, naming each variable looked at and what is
// wrong with it.
TEST_F(Os, TheReasonForNoStateFileNamesTheVariables) {
    // An empty variable is reported as not set, in the same words as a missing one, while a
    // relative value is quoted back.
    const struct {
        const char *xdg, *home, *reason;
    } cases[] = {
        {nullptr, nullptr, "neither XDG_STATE_HOME nor HOME is set"},
        {"", "", "neither XDG_STATE_HOME nor HOME is set"},
        {nullptr, "h", "XDG_STATE_HOME is not set and HOME is \"h\", not an absolute path"},
        {"s", nullptr, "XDG_STATE_HOME is \"s\", not an absolute path, and HOME is not set"},
        {"s", "h",
         "XDG_STATE_HOME is \"s\", not an absolute path, and HOME is \"h\", not an absolute "
         "path"},
    };
    for (const auto &c : cases) {
        // Writes null as "(unset)", so a failing row with missing variables can be told from the
        // one with empty strings.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        env("XDG_STATE_HOME", c.xdg);
        env("HOME", c.home);
        char file[OS_PATH_MAX], reason[256];
        EXPECT_EQ(os_state_file("positions", file, sizeof file), -1);
        ASSERT_EQ(os_state_reason(reason, sizeof reason), 0);
        EXPECT_STREQ(reason, c.reason);
    }
    // Eight bytes hold none of these sentences; the call must fail rather than hand back a
    // shortened reason.
    char tiny[8];
    EXPECT_EQ(os_state_reason(tiny, sizeof tiny), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(Os, MakeParentsMakesEveryMissingFolderForTheUserAlone) {
    std::string file = path("a/b/c/positions");
    ASSERT_EQ(os_make_parents(file.c_str()), 0);
    struct stat status;
    ASSERT_EQ(stat(path("a/b/c").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask drops the file type bits. 0700 leaves group and others without access to the new
    // folder.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The last part of the path names the file to come, so it must not be made, neither as a file
    // nor as a folder.
    EXPECT_NE(stat(file.c_str(), &status), 0);
    // Folders that already exist are no error, so the call can be repeated before every write.
    EXPECT_EQ(os_make_parents(file.c_str()), 0);
    // A plain file standing where a folder is needed cannot be passed through, and the call has to
    // report it.
    write("plain", "x");
    EXPECT_EQ(os_make_parents(path("plain/inside/file").c_str()), -1);
}

struct ParentCase {
    const char *path;
    const char *parent;
};

// Works on text alone, so no test folder is set up and the paths need not exist.
class OsParent : public testing::TestWithParam<ParentCase> {};

TEST_P(OsParent, IsTheTextBeforeTheLastSeparator) {
    char out[OS_PATH_MAX];
    ASSERT_EQ(os_parent_folder(GetParam().path, out, sizeof out), 0);
    EXPECT_STREQ(out, GetParam().parent);
}

// The edges of the rule: the root is its own parent, a bare name gives ".", a separator at the end
// does not count ("a/b/" gives "a", not "a/b"), and a doubled one is dropped whole ("/a//b" gives
// "/a").
INSTANTIATE_TEST_SUITE_P(Paths, OsParent,
                         testing::Values(ParentCase{"/a/b/c.txt", "/a/b"}, ParentCase{"/a", "/"},
                                         ParentCase{"/", "/"}, ParentCase{"a", "."},
                                         ParentCase{"a/b/", "a"}, ParentCase{"/a//b", "/a"}));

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
    // The "missing" row matches no branch, so nothing is created and the read meets an absent
    // file. The device is reached through a link, which shows that the kind is judged after
    // following it; /dev/zero would never come to an end.
    if (what == "fifo")
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    else if (what == "folder")
        ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    else if (what == "device")
        ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0);
    else if (what == "too_long")
        write("file", std::string(101, 'x'));
    // Must still be null after the failure, so a caller has no buffer to free.
    char *bytes = nullptr;
    size_t size = 0;
    errno = 0;
    // The limit is 100 bytes, and the too_long file has 101, one more than is allowed.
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

TEST_F(Os, StampsTellAChangedFile) {
    write("book", "one");
    OsFileStamp a, b;
    ASSERT_EQ(os_file_stamp(path("book").c_str(), &a), 0);
    EXPECT_EQ(a.size, 3u);
    // The access time is left as it is; the modification time becomes 12345 seconds and 678
    // nanoseconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    write("book", "two");
    // Set after the write, which would otherwise replace it with the current time.
    ASSERT_EQ(utimensat(AT_FDCWD, path("book").c_str(), times, 0), 0);
    ASSERT_EQ(os_file_stamp(path("book").c_str(), &b), 0);
    // Both texts are three bytes long, so the size cannot tell them apart and the time has to.
    EXPECT_EQ(b.size, 3u);
    // Seconds and nanoseconds in one number, 12345000000678 here; a stamp cut to microseconds or
    // seconds would lose the 678.
    EXPECT_EQ(b.modified, 12345 * 1000000000LL + 678);
    EXPECT_EQ(os_file_stamp(path("none").c_str(), &b), -1);
}

TEST_F(Os, ALockHeldElsewhereIsWaitedForThenRefused) {
    std::string file = path("positions.lock");
    // Carries one byte from the child, so the parent does not try the lock before the child has
    // it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OsLock *held = os_lock(file.c_str(), 0);
        char byte = held ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        // Longer than the 20 ms the parent waits at first and far shorter than the 5000 ms of its
        // second try, so the first times out and the second succeeds.
        usleep(300 * 1000);
        // Leaves without unlocking, so the release comes from the end of the process. _exit also
        // keeps the child from running the test program's own exit handlers.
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
    // Collects the ended child, so that it does not stay behind as a zombie.
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(Os, ListFolderGivesKindsAfterLinksAndMarksHiddenNames) {
    write("a.txt", "x");
    write(".hidden.txt", "x");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink("a.txt", path("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("sub", path("link-sub").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // Keyed by name, so the order in which the folder is listed does not matter; the pair holds
    // the kind and the hidden mark.
    std::map<std::string, std::pair<int, int>> seen;
    ASSERT_EQ(os_list_folder(
                  dir.c_str(),
                  [](void *arg, const OsEntry *e) {
                      (*(std::map<std::string, std::pair<int, int>> *)arg)[e->name] = {e->kind,
                                                                                       e->hidden};
                      // Zero lets the listing go on to the next entry.
                      return 0;
                  },
                  &seen),
              0);
    std::map<std::string, std::pair<int, int>> want = {
        {"a.txt", {OS_ENTRY_FILE, 0}},      {".hidden.txt", {OS_ENTRY_FILE, 1}},
        {"sub", {OS_ENTRY_FOLDER, 0}},      {"link.txt", {OS_ENTRY_FILE, 0}},
        {"link-sub", {OS_ENTRY_FOLDER, 0}}, {"dangling", {OS_ENTRY_OTHER, 0}},
        {"fifo", {OS_ENTRY_OTHER, 0}}};
    // Comparing whole maps also rules out extra names, among them "." and "..".
    EXPECT_EQ(seen, want);
}

TEST(OsFiles, AUsedUpQuotaIsADiskFull) {
    EXPECT_EQ(os_disk_full(EDQUOT), 1);
}

TEST(OsText, LocaleEncodingFollowsTheEnvironment) {
    const char *old = getenv("LC_ALL");
    // A copy, because changing the variable may invalidate the pointer getenv returned.
    std::string kept = old ? old : "";
    char name[64];
    // LC_ALL overrides the other locale variables, so the rest of the environment has no say in
    // the result.
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_EQ(os_locale_encoding(name, sizeof name), 0);
    EXPECT_STREQ(name, "UTF-8");
    setenv("LC_ALL", "C", 1);
    ASSERT_EQ(os_locale_encoding(name, sizeof name), 0);
    // The name glibc gives to plain ASCII, the encoding of its C locale.
    EXPECT_STREQ(name, "ANSI_X3.4-1968");
    // A variable that was missing is removed again rather than left empty.
    if (old)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(OsQuit, ARequestSetsTheNumberAndTheStatus) {
    // Handlers and the pending request belong to the process, so a child takes them and the test
    // program's own signal handling stays as it was.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os_quit_catch();
        int before = os_quit_requested();
        // raise returns only after the handler has run, so the request can be read right away.
        raise(SIGTERM);
        // SIGTERM is 15 on Linux, so the status is 128 + 15 = 143, the shell's convention for an
        // end by signal.
        int ok =
            before == 0 && os_quit_requested() == SIGTERM && os_quit_status(0) == 128 + SIGTERM;
        os_quit_release();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Had the signal not been caught, it would have killed the child, which then would not count
    // as having exited.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
