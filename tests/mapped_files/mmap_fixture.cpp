/*
 * Gives each test an empty folder of its own and a clean fault and error state, then removes the
 * folder afterwards. The file helpers build names inside that folder and go through the standard
 * library instead of the mapping code, so tests can compare the two. The remaining functions
 * supply the granularity in pages, the handle count and the expected error texts.
 */
#include "tests/mapped_files/mmap_fixture.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/system_test.h"

namespace fs = std::filesystem;

void MmapTest::SetUp() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    ASSERT_FALSE(error) << error.message();
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && dir.empty(); attempt++) {
        fs::path candidate = base / ("mmap" + std::to_string(seed()));
        // False for a folder that already exists, so another run's folder is never taken over.
        if (fs::create_directory(candidate, error))
            dir = candidate.string();
    }
    ASSERT_FALSE(dir.empty());
    wince_fail_clear();
    SDL_ClearError();
}

void MmapTest::TearDown() {
    wince_fail_clear();
    std::error_code error;
    if (!dir.empty())
        fs::remove_all(dir, error);
}

// By hand: fs::path would take the name's bytes in its own narrow encoding,
// not the program's code page.
std::string MmapTest::path(const std::string &name) const {
    return dir + (char)fs::path::preferred_separator + name;
}

std::string MmapTest::write_file(const std::string &name, const std::string &bytes) const {
    std::string full = path(name);
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    EXPECT_TRUE(out.good()) << full;
    return full;
}

// Extends the file without writing its bytes; they read as zeros.
std::string MmapTest::sparse_file(const std::string &name, uint64_t size) const {
    std::string full = write_file(name, "");
    std::error_code error;
    fs::resize_file(full, size, error);
    EXPECT_FALSE(error) << full << ": " << error.message();
    return full;
}

// A file that cannot be opened gives an empty string, just like an empty one.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

uint64_t file_size(const std::string &path) {
    std::error_code error;
    uint64_t size = fs::file_size(path, error);
    return error ? UINT64_MAX : size;
}

// For example, 65536 / 4096 = 16.
Uint32 view_step() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity / SDL_mmap_pagesize();
}

int open_descriptors() {
    return open_handles();
}

std::string sdl_error() {
    return SDL_GetError();
}

std::string system_error(DWORD code) {
    return "Windows error: " + system_text(code);
}
