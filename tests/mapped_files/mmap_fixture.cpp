#include "tests/mapped_files/mmap_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

void MmapTest::SetUp() {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/mmapXXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir = pattern;
    wince_fail_clear();
    SDL_ClearError();
}

static int remove_entry(const char *name, const struct stat *, int, struct FTW *) {
    return remove(name);
}

void MmapTest::TearDown() {
    wince_fail_clear();
    if (!dir.empty())
        nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string MmapTest::path(const std::string &name) const {
    return dir + "/" + name;
}

std::string MmapTest::write_file(const std::string &name, const std::string &bytes) const {
    std::string full = path(name);
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    EXPECT_TRUE(out.good()) << full;
    return full;
}

std::string MmapTest::sparse_file(const std::string &name, uint64_t size) const {
    std::string full = path(name);
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << full;
    EXPECT_EQ(ftruncate(fd, (off_t)size), 0) << full;
    close(fd);
    return full;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

uint64_t file_size(const std::string &path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return UINT64_MAX;
    return (uint64_t)status.st_size;
}

int open_descriptors() {
    DIR *fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    int count = 0;
    while (readdir(fds) != nullptr)
        count++;
    closedir(fds);
    return count;
}

std::string sdl_error() {
    return SDL_GetError();
}
