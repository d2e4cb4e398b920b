/* Where the decoder's copy goes on POSIX: it never has a name in its folder,
 * and a full place gives way to the next (in a mount namespace of the
 * test's own). */
#include <gtest/gtest.h>

#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "decode_support.h"
#include "platform/os.h"

namespace {

/* The copy is made where it never has a name: nothing appears in the
 * folder it goes to, so nothing is left there whatever happens, and it is
 * mapped by its handle, without /proc. */
TEST(BookDecode, TheCopyNeverHasAName) {
    MappedBook book(every_byte());
    TempDir places;
    const char *saved = getenv("TMPDIR");
    std::string before = saved ? saved : "";
    setenv("TMPDIR", places.path.c_str(), 1);
    char folder[OS_PATH_MAX];
    HANDLE probe = os_temporary_file(0, folder, sizeof folder);
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    if (probe == INVALID_HANDLE_VALUE || places.path != folder) {
        saved ? setenv("TMPDIR", before.c_str(), 1) : unsetenv("TMPDIR");
        GTEST_SKIP() << "the first temporary place is " << folder << ", not $TMPDIR (a disk "
                     << "place comes before one in memory)";
    }
    int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, places.path.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE),
              0);
    Decoded got = decode(book.span, "KOI8-R", false);
    char events[4096];
    ssize_t seen = read(watch, events, sizeof events);
    close(watch);
    saved ? setenv("TMPDIR", before.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_EQ(got.result, 0);
    EXPECT_GT(got.text.size(), every_byte().size());
    EXPECT_EQ(seen, -1) << "the folder saw a name come and go";
}

/* In a mount namespace of its own, a child puts small memory file systems
 * over $TMPDIR, /var/tmp and /tmp (all in memory, so tried in that order),
 * then converts a book mapped before. */
enum { PLACES_UNAVAILABLE = 77 };

struct PlacesCase {
    const char *name;
    const char *sizes[3]; /* of $TMPDIR, /var/tmp, /tmp */
    int converts;
};

const PlacesCase PLACES_CASES[] = {
    {"tmpdir_full", {"8k", "8m", "8m"}, 1},
    {"tmpdir_and_var_tmp_full", {"8k", "8k", "8m"}, 1},
    {"all_full", {"8k", "8k", "8k"}, 0},
};

int own_mounts() {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0 && unshare(CLONE_NEWNS) == 0)
        return 0;
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return -1;
    char map[64];
    FILE *f = fopen("/proc/self/setgroups", "w");
    if (f) {
        fputs("deny", f);
        fclose(f);
    }
    snprintf(map, sizeof map, "0 %u 1", (unsigned)uid);
    f = fopen("/proc/self/uid_map", "w");
    if (!f || fputs(map, f) < 0 || fclose(f) != 0)
        return -1;
    snprintf(map, sizeof map, "0 %u 1", (unsigned)gid);
    f = fopen("/proc/self/gid_map", "w");
    return f && fputs(map, f) >= 0 && fclose(f) == 0 ? 0 : -1;
}

TEST(BookDecode, AFullPlaceGivesWayToTheNext) {
    std::string text;
    while (text.size() < (300u << 10))
        text += "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7 world.\n";
    for (const PlacesCase &c : PLACES_CASES) {
        SCOPED_TRACE(c.name);
        MappedBook book(text);
        ChildRun run = run_child(
            [&] {
                /* The converter's modules load when it is first opened, from
                 * wherever the C library lives: under /tmp for a cross
                 * build's sysroot there, which the mounts below hide. One
                 * held open keeps them loaded. */
                OsConverter *held = os_converter_open("GB18030");
                if (own_mounts() != 0 || mount("none", "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0)
                    _exit(PLACES_UNAVAILABLE);
                /* $TMPDIR inside /tmp, mounted after it. */
                const char *tmpdir = "/tmp/lectov-tmpdir";
                const char *folders[3] = {"/tmp", "/var/tmp", tmpdir};
                const char *sizes[3] = {c.sizes[2], c.sizes[1], c.sizes[0]};
                for (int i = 0; i < 3; i++) {
                    std::string size = std::string("size=") + sizes[i];
                    if (i == 2 && mkdir(tmpdir, 0700) != 0)
                        _exit(PLACES_UNAVAILABLE);
                    if (mount("lectov-test", folders[i], "tmpfs", 0, size.c_str()) != 0)
                        _exit(PLACES_UNAVAILABLE);
                }
                setenv("TMPDIR", tmpdir, 1);
                Decoded got = decode(book.span, "GB18030", false);
                int error = errno;
                fprintf(stderr, "result %d failure %d errno %s size %zu\n", got.result,
                        (int)got.failure, got.result ? strerror(error) : "-", got.text.size());
                if (held)
                    os_converter_close(held);
                _exit(0);
            },
            60);
        if (run.status == PLACES_UNAVAILABLE)
            GTEST_SKIP() << "no mount namespace of our own here";
        ASSERT_EQ(run.status, 0) << run.errors;
        if (c.converts)
            EXPECT_EQ(run.errors.rfind("result 0 failure ", 0), 0u) << run.errors;
        else
            EXPECT_EQ(run.errors,
                      "result -1 failure 0 errno " + std::string(strerror(ENOSPC)) + " size 0\n");
    }
}

} // namespace
