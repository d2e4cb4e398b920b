/*
 * Answers the tests' questions about the system through /proc, errno values and plain file calls.
 * The constants are errno numbers held as DWORD, which system_text turns back into words with
 * strerror.
 */
#include "tests/support/system_test.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int open_handles(void) {
    DIR *fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    // Takes in ".", ".." and the descriptor opendir holds, the same three at each call, so compare
    // two counts instead of reading one as a total.
    int count = 0;
    while (readdir(fds) != nullptr)
        count++;
    closedir(fds);
    return count;
}

std::string system_text(DWORD code) {
    return strerror((int)code);
}

const DWORD SYSTEM_NO_SUCH_FILE = ENOENT;
const DWORD SYSTEM_BAD_HANDLE = EBADF;
const DWORD SYSTEM_MAP_ALIGNMENT = EINVAL;
const DWORD SYSTEM_ACCESS_DENIED = EACCES;
const DWORD SYSTEM_EMPTY_FILE = ENODATA;
const DWORD SYSTEM_FILE_TOO_LARGE = EFBIG;
const DWORD SYSTEM_INVALID_ARGUMENT = EINVAL;
const DWORD SYSTEM_NO_ADDRESS_SPACE = ENOMEM;
const DWORD SYSTEM_NO_FILE_TO_MAP = EBADF;

DWORD system_read_only_resize(void) {
    return EACCES;
}

bool system_grants_view_without_access(void) {
    return false;
}

bool cut_file_from_outside(const std::string &path, uint64_t size) {
    return truncate(path.c_str(), (off_t)size) == 0;
}

void set_environment(const char *name, const char *value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

bool write_file_at(const std::string &path, uint64_t offset, const std::string &bytes) {
    // Without O_CREAT or O_TRUNC the file must exist and keeps its other bytes.
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    bool done = pwrite(fd, bytes.data(), bytes.size(), (off_t)offset) == (ssize_t)bytes.size();
    close(fd);
    return done;
}
