#include "tests/support/system_test.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

int open_handles(void) {
    DIR *fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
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
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    bool done = pwrite(fd, bytes.data(), bytes.size(), (off_t)offset) == (ssize_t)bytes.size();
    close(fd);
    return done;
}

int make_fifo(const std::string &path) {
    return mkfifo(path.c_str(), 0600);
}

int leave_root(void) {
    if (geteuid() != 0)
        return 0;
    return setgid(65534) == 0 && setuid(65534) == 0 ? 0 : -1;
}

int system_exit_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string make_temporary_folder(const std::string &stem) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        return "";
    std::string pattern = (base / stem).string() + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

bool encode_text(const std::string &utf8, const char *encoding, std::string *out) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == (iconv_t)-1)
        return false;
    out->assign(utf8.size() * 4 + 16, '\0');
    char *from = const_cast<char *>(utf8.data());
    size_t left = utf8.size();
    char *to = &(*out)[0];
    size_t room = out->size();
    bool done = iconv(cd, &from, &left, &to, &room) != (size_t)-1;
    iconv_close(cd);
    out->resize(out->size() - room);
    return done;
}
