// The operating-system seam as the program relies on it, on every system:
// whole files read and replaced safely, locks, temporary files that leave
// nothing behind, folder listings, and text conversion. What differs between
// systems is in os_posix_test.cpp and os_windows_test.cpp.
#include "tests/platform/os_fixture.h"

#include <errno.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "mapped_files/mmap_adopt.h"

namespace {

TEST_F(Os, ReadFileGivesTheBytesWithATerminator) {
    write("book", std::string("a\0b", 3));
    char *bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(os_read_file(path("book").c_str(), 3, &bytes, &size), 0);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::string(bytes, 4), std::string("a\0b\0", 4));
    free(bytes);
}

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
    ASSERT_TRUE(std::filesystem::create_directory(path("positions.d")));
    // A folder at the path: the rename refuses, and the old one is untouched.
    EXPECT_EQ(os_replace_file(path("positions.d").c_str(), "new", 3), -1);
    EXPECT_EQ(names(), (std::vector<std::string>{"positions", "positions.d"}));
    EXPECT_EQ(
        os_replace_file(path("missing" +
                             std::string(1, (char)std::filesystem::path::preferred_separator) +
                             "positions")
                            .c_str(),
                        "new", 3),
        -1);
    EXPECT_EQ(errno, ENOENT);
}

// What a replace killed half way leaves (mkstemp's tail here, the process
// and a count on Windows) goes; every other name stays.
TEST_F(Os, RemoveLeftoversTakesOnlyTheTemporariesOfThatFile) {
    for (const char *name :
         {"positions", "positions.lock", "positions.tmp.Ab12Cd", "positions.tmp.123-1-456",
          "positions.tmpx", "other.tmp.Ab12Cd", "xpositions.tmp.Ab12Cd"})
        write(name, "x");
    EXPECT_EQ(os_remove_leftovers(path("positions").c_str()), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"other.tmp.Ab12Cd", "positions", "positions.lock",
                                                 "positions.tmpx", "xpositions.tmp.Ab12Cd"}));
    EXPECT_EQ(os_remove_leftovers(path("positions").c_str()), 0);
    EXPECT_EQ(os_remove_leftovers(path("missing/positions").c_str()), -1);
}

TEST_F(Os, TemporaryFileHasNoNameAndMapsWhatWasWritten) {
    env("TMPDIR", dir.c_str());
    env("TMP", dir.c_str()); // GetTempPathW's first choice
    std::string folder_name =
        dir + (TEMPORARY_FOLDER_ENDS_WITH_SEPARATOR
                   ? std::string(1, (char)std::filesystem::path::preferred_separator)
                   : std::string());
    char folder[OS_PATH_MAX];
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int place = 0; file == INVALID_HANDLE_VALUE && place < 3; place++) {
        file = os_temporary_file(place, folder, sizeof folder);
        if (file != INVALID_HANDLE_VALUE && folder_name != folder) {
            CloseHandle(file); // a disk folder before TMPDIR on a tmpfs
            file = INVALID_HANDLE_VALUE;
        }
    }
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Windows shows the file's name until it is closed; nobody can open it.
    EXPECT_EQ(names().size(), TEMPORARY_FILE_NAMED_WHILE_OPEN ? 1u : 0u);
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

// Room reserved ahead leaves the file's size to the writes.
TEST_F(Os, ReservedRoomLeavesTheSizeAsItIs) {
    HANDLE file = os_temporary_file(0, nullptr, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    errno = 0;
    int reserved = os_reserve_file(file, 1 << 20);
    EXPECT_TRUE(reserved == 0 || errno == EOPNOTSUPP) << strerror(errno);
    ASSERT_EQ(os_write_file(file, "converted", 9), 0);
    SDL_MMap *mmap = SDL_mmap_adopt(file, SDL_MMAP_READ | SDL_MMAP_WRITE);
    ASSERT_NE(mmap, nullptr);
    Uint64 length = 0;
    ASSERT_EQ(SDL_mmap_len(mmap, &length), 0);
    EXPECT_EQ(length, 9u);
    SDL_mmap_close(mmap);
}

TEST_F(Os, TemporaryPlacesRunOut) {
    errno = 0;
    EXPECT_EQ(os_temporary_file(TEMPORARY_PLACES, nullptr, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(os_temporary_file(-1, nullptr, 0), INVALID_HANDLE_VALUE);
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

// A full disk lets a caller go on in the next temporary place; other
// refusals do not.
TEST(OsFiles, OnlyNoRoomIsADiskFull) {
    EXPECT_EQ(os_disk_full(ENOSPC), 1);
    for (int other : {0, EACCES, EIO, EFBIG, ENOENT, EROFS})
        EXPECT_EQ(os_disk_full(other), 0) << strerror(other);
}

// Held by one holder, a lock is waited for and refused; let go, it is taken.
TEST_F(Os, ALockIsHeldByOneHolderAtATime) {
    std::string file = path("positions.lock");
    OsLock *first = os_lock(file.c_str(), 0);
    ASSERT_NE(first, nullptr);
    errno = 0;
    EXPECT_EQ(os_lock(file.c_str(), 20), nullptr);
    EXPECT_EQ(errno, ETIMEDOUT);
    os_unlock(first);
    OsLock *second = os_lock(file.c_str(), 0);
    EXPECT_NE(second, nullptr);
    os_unlock(second);
}

// A wait goes on for as long as the lock changes hands, however long that
// is: here a holder keeps it for less than the other may wait, lets go and
// takes it again at once, twenty times over, eight times as long as the
// wait in all, and the other still gets it. One holder that keeps it the
// whole wait is given up on.
TEST_F(Os, AWaitGoesOnWhileTheLockChangesHands) {
    std::string file = path("positions.lock");
    const int hold_ms = 30, wait_ms = 80, turns = 20;
    OsLock *held = os_lock(file.c_str(), 0);
    ASSERT_NE(held, nullptr);
    std::thread holder([&] {
        for (int turn = 0; turn < turns && held; turn++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
            os_unlock(held);
            /* Null when the waiter got it in between. */
            held = turn + 1 < turns ? os_lock(file.c_str(), 0) : nullptr;
        }
    });
    OsLock *mine = os_lock(file.c_str(), wait_ms);
    int error = errno;
    holder.join();
    EXPECT_NE(mine, nullptr) << strerror(error);
    os_unlock(mine);

    OsLock *stuck = os_lock(file.c_str(), 0);
    ASSERT_NE(stuck, nullptr);
    auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(os_lock(file.c_str(), wait_ms), nullptr);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(wait_ms));
    os_unlock(stuck);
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

} // namespace
