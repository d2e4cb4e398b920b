// What the platform layer promises and the library relies on, on every
// system: mapping objects take their file over, views outlive them, write
// access is needed all the way down, and the system's texts come untrimmed.
// Beyond that the POSIX stand-in opens only regular files, without blocking,
// and its views end where the file ended when their mapping object was made;
// Windows refuses to cut a mapped file short.
#include "tests/mapped_files/mmap_fixture.h"
#include "tests/support/system_test.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

namespace {

// Checks the Win32-style calls under the library, mostly directly and through SDL_mmap_open where
// the open itself must refuse. A file handle goes into CreateFileMappingW, the mapping into
// MapViewOfFile, and the view ends with UnmapViewOfFile. Once a mapping made from open_file's
// handle exists it owns that handle, so the tests close the mapping alone; when the mapping fails,
// the file is still theirs to close. Some tests are built for one system only, because the two
// differ there.
class Platform : public MmapTest {
  protected:
    std::vector<WCHAR> wide(const std::string &name) {
        // A conversion yields no more UTF-16 units than the name has bytes, and the extra unit
        // takes the terminator, which the length -1 includes.
        std::vector<WCHAR> units(name.size() + 1);
        EXPECT_GT(MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, units.data(), (int)units.size()),
                  0);
        return units;
    }
    HANDLE open_file(const std::string &name, DWORD access) {
        // The temporary vector from wide() lives until the end of this full expression, so its
        // pointer holds for the call.
        return CreateFileForMappingW(wide(name).data(), access, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

#ifndef _WIN32
// The name in what doubles as the test's label and as the file to open inside the directory,
// except that "device" stands for /dev/null.
struct NotAFile {
    const char *what;
    Uint16 flags;
    const char *message;
};

class OpenRefusesNonRegular : public Platform, public testing::WithParamInterface<NotAFile> {};

// A FIFO without a writer would block a plain open for reading forever.
TEST_P(OpenRefusesNonRegular, AtTheOpenWithSystemError) {
    const NotAFile &c = GetParam();
    // Every row makes both objects and opens at most one of them.
    ASSERT_EQ(mkdir(path("directory").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    std::string target = std::string(c.what) == "device" ? "/dev/null" : path(c.what);
    // Counted after the setup, so a descriptor left behind by the refused open would show as one
    // more.
    int before = open_descriptors();
    EXPECT_EQ(SDL_mmap_open(target.c_str(), c.flags, SDL_MMAP_NORMAL), nullptr);
    EXPECT_EQ(sdl_error(), c.message);
    EXPECT_EQ(open_descriptors(), before);
}

// A directory has an error of its own, while a FIFO and a device share one. The FIFO is tried for
// reading and for read-write, since a read-write open of a FIFO may succeed at once where a
// read-only one waits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenRefusesNonRegular,
    testing::Values(NotAFile{"directory", SDL_MMAP_READ, "Windows error: Is a directory"},
                    NotAFile{"fifo", SDL_MMAP_READ, "Windows error: No such device"},
                    NotAFile{"fifo", SDL_MMAP_READ | SDL_MMAP_WRITE,
                             "Windows error: No such device"},
                    NotAFile{"device", SDL_MMAP_READ, "Windows error: No such device"}),
    [](const testing::TestParamInfo<NotAFile> &info) {
        // The suffix keeps the names unique, as googletest requires: "fifo" occurs twice and
        // becomes fifo_r and fifo_rw.
        return std::string(info.param.what) + (info.param.flags & SDL_MMAP_WRITE ? "_rw" : "_r");
    });

#endif

TEST_F(Platform, MissingFileReportsHostText) {
    EXPECT_EQ(SDL_mmap_open(path("absent").c_str(), SDL_MMAP_READ, SDL_MMAP_NORMAL), nullptr);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_NO_SUCH_FILE));
}

TEST_F(Platform, EmptyFileCannotBeMapped) {
    HANDLE file = open_file(write_file("empty", ""), GENERIC_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Maximum size 0, 0 means the file's current length, which is nothing here. Failure is a null
    // handle, unlike the INVALID_HANDLE_VALUE of a failed open.
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), SYSTEM_EMPTY_FILE);
    // No mapping was made to take the file over, so the test still owns it.
    CloseHandle(file);
}

TEST_F(Platform, ClosingTheMappingObjectReleasesTheFile) {
    std::string name = write_file("book", std::string(100, 'x'));
    int before = open_descriptors();
    HANDLE file = open_file(name, GENERIC_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // File and mapping together count as one handle, since the mapping has taken the file over.
    EXPECT_EQ(open_descriptors(), before + 1);
    CloseHandle(mapping);
    // One close has released both; closing the file handle as well would be a second release of
    // it.
    EXPECT_EQ(open_descriptors(), before);
}

#ifndef _WIN32
TEST_F(Platform, ViewEndsWhereTheFileEndedWhenMapped) {
    Uint32 page = SDL_mmap_pagesize();
    std::string name = write_file("growing", std::string(page, 'a'));
    HANDLE file = open_file(name, GENERIC_READ);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Grows the file from one page to three after the mapping object was made; the mapping must
    // keep the old length.
    ASSERT_EQ(truncate(name.c_str(), 3 * page), 0);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, page, 0), nullptr);
    // Length 0 asks for everything from the offset to the end of the mapping, here one page.
    void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // The whole view, and not a byte more, can be written back.
    EXPECT_TRUE(FlushViewOfFile(view, page));
    EXPECT_FALSE(FlushViewOfFile(view, page + 1));
    // Length 0 means the rest of the view, and the address may lie inside a page.
    EXPECT_TRUE(FlushViewOfFile((const char *)view + 10, 0));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The first call ended the view, so the same address no longer names one.
    EXPECT_FALSE(UnmapViewOfFile(view));
    CloseHandle(mapping);
}
#endif

TEST_F(Platform, ViewOutlivesItsMappingObject) {
    std::string name = write_file("book", "kept");
    // The file handle is passed on without being kept, because the mapping object releases it.
    HANDLE mapping =
        CreateFileMappingW(open_file(name, GENERIC_READ), nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const char *view = (const char *)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    CloseHandle(mapping);
    // Reads through the view after the close. The length is given because a mapped file has no
    // terminator of its own.
    EXPECT_EQ(std::string(view, 4), "kept");
    EXPECT_TRUE(UnmapViewOfFile(view));
}

// One access value for each level, file, mapping and view, then the levels that must succeed. When
// mapping_made is false the test stops there and view_made is not looked at.
struct AccessCase {
    DWORD file_access;
    DWORD protect;
    DWORD view_access;
    bool mapping_made;
    bool view_made;
};

class MappingAccess : public Platform, public testing::WithParamInterface<AccessCase> {};

TEST_P(MappingAccess, WriteNeedsWriteAllTheWayDown) {
    const AccessCase &c = GetParam();
    HANDLE file = open_file(write_file("book", "text"), c.file_access);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, c.protect, 0, 0, nullptr);
    EXPECT_EQ(mapping != nullptr, c.mapping_made);
    if (mapping == nullptr) {
        // The refusal leaves the file with the caller, hence the close before returning.
        EXPECT_EQ(GetLastError(), SYSTEM_ACCESS_DENIED);
        CloseHandle(file);
        return;
    }
    void *view = MapViewOfFile(mapping, c.view_access, 0, 0, 0);
    // Some systems grant a view that asks for no access. There the row with view_access 0 goes
    // unchecked, but the view is still unmapped below.
    if (c.view_access != 0 || !system_grants_view_without_access()) {
        EXPECT_EQ(view != nullptr, c.view_made);
    }
    if (view != nullptr)
        UnmapViewOfFile(view);
    CloseHandle(mapping);
}

// Write access is taken away at one level at a time. A read-only file under PAGE_READWRITE fails
// at the mapping; under PAGE_READONLY the mapping is made and the write view fails. A writable
// file does not help when its mapping is PAGE_READONLY, and the last row succeeds because all
// three levels allow writing.
INSTANTIATE_TEST_SUITE_P(
    Table, MappingAccess,
    testing::Values(AccessCase{GENERIC_READ, PAGE_READONLY, FILE_MAP_READ, true, true},
                    AccessCase{GENERIC_READ, PAGE_READONLY, FILE_MAP_WRITE, true, false},
                    AccessCase{GENERIC_READ, PAGE_READONLY, 0, true, false},
                    AccessCase{GENERIC_READ, PAGE_READWRITE, FILE_MAP_READ, false, false},
                    AccessCase{GENERIC_READ | GENERIC_WRITE, PAGE_READONLY, FILE_MAP_WRITE, true,
                               false},
                    AccessCase{GENERIC_READ | GENERIC_WRITE, PAGE_READWRITE,
                               FILE_MAP_READ | FILE_MAP_WRITE, true, true}));

TEST(PlatformMessages, TextIsTheHostsUntrimmed) {
    WCHAR *text = nullptr;
    DWORD units =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                       SYSTEM_NO_SUCH_FILE, LANG_USER_DEFAULT, (LPWSTR)&text, 0, nullptr);
    ASSERT_NE(text, nullptr);
    std::string expected = system_text(SYSTEM_NO_SUCH_FILE);
    // The count leaves out the terminator, which is checked separately below.
    ASSERT_EQ(units, expected.size());
    EXPECT_EQ(std::string(text, text + units), expected);
    EXPECT_EQ(text[units], 0);
#ifdef _WIN32
    // Windows ends its texts with a line break, which is kept.
    EXPECT_EQ(expected.substr(expected.size() - 2), "\r\n");
#endif
    LocalFree(text);
}

#ifdef _WIN32
// Windows will not cut short a file while a view of it is mapped; the library
// refuses to truncate while spans live before it ever asks.
TEST_F(Platform, MappedFileCannotBeCutShort) {
    std::string name = write_file("book", std::string(3 * 4096, 'x'));
    HANDLE file = CreateFileW(wide(name).data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The parentheses keep a function-like macro of this name from expanding, so the system's own
    // function is called. That one does not take the file over, which is why both handles are
    // closed at the end.
    HANDLE mapping = (CreateFileMappingW)(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // Moves the position to byte 10 without changing the file; the cut from 12288 bytes would come
    // with SetEndOfFile.
    EXPECT_NE(SetFilePointer(file, 10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(SetEndOfFile(file));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_USER_MAPPED_FILE);
    EXPECT_EQ(file_size(name), 3u * 4096);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
}

// A folder is no file to map.
TEST_F(Platform, FolderIsRefusedAtTheOpen) {
    std::filesystem::create_directory(path("folder"));
    // Counted once the folder exists, so the comparison covers the refused open alone.
    int before = open_descriptors();
    EXPECT_EQ(SDL_mmap_open(path("folder").c_str(), SDL_MMAP_READ, SDL_MMAP_NORMAL), nullptr);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_ACCESS_DENIED));
    EXPECT_EQ(open_descriptors(), before);
}
#endif

} // namespace
