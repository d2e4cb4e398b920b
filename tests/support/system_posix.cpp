/*
 * Gives the tests direct POSIX and Linux means to inspect and disturb the process and its files.
 * Most functions stand alone and turn one system call into a bool, a count or a string. Handle and
 * view counts are read from /proc/self, exported names from the output of nm. Failure comes back
 * as false, -1 or something empty, and errors are not thrown on purpose. Environment and user
 * changes act on the whole process and last after the call.
 */
#include "tests/support/system_test.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

// Entries of the folder are counted as they come, including ".", ".." and the descriptor opendir
// itself holds: with only 0, 1 and 2 open the result is 6. The surplus is the same each time, so
// it cancels when two results are compared.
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

bool replace_file_from_outside(const std::string &from, const std::string &to) {
    // rename swaps the directory entry in one step, so a descriptor already open on the old file
    // keeps reading the old contents. Both paths must lie on one file system.
    return rename(from.c_str(), to.c_str()) == 0;
}

void set_environment(const char *name, const char *value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

bool write_file_at(const std::string &path, uint64_t offset, const std::string &bytes) {
    // Without O_CREAT or O_TRUNC the file must already exist, and its bytes outside the written
    // range stay as they were.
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
    // The group goes first: once setuid has given up root, the process may no longer change its
    // group.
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
    // mkdtemp needs the six X at the very end and overwrites them in place, hence the writable,
    // NUL-terminated copy below.
    std::string pattern = (base / stem).string() + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

bool encode_text(const std::string &utf8, const char *encoding, std::string *out) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == (iconv_t)-1)
        return false;
    // Four bytes for each input byte cover ASCII turned into UTF-32; the 16 more leave room for a
    // prefix, even with empty text.
    out->assign(utf8.size() * 4 + 16, '\0');
    char *from = const_cast<char *>(utf8.data());
    size_t left = utf8.size();
    char *to = &(*out)[0];
    size_t room = out->size();
    bool done = iconv(cd, &from, &left, &to, &room) != (size_t)-1;
    iconv_close(cd);
    // iconv lowers room by what it writes: "abc" to UTF-32LE starts with 28, leaves 16, and so
    // keeps 12 bytes.
    out->resize(out->size() - room);
    return done;
}

std::string font_beside_program(const std::string &program_folder) {
    std::string from = LECTOV_FONT_FROM_PROGRAM;
    return program_folder + (from.empty() ? "" : "/" + from) + "/unifont.bin";
}

const char *const SYSTEM_STATE_HOME = "XDG_STATE_HOME";
const char *const SYSTEM_CONFIG_HOME = "XDG_CONFIG_HOME";

std::set<std::string> program_exports(const std::string &program) {
    std::string command = std::string("'") + LECTOV_NM + "' -D --defined-only '" + program + "'";
    std::set<std::string> functions;
    FILE *nm = popen(command.c_str(), "r");
    if (!nm)
        return functions;
    char line[512];
    while (fgets(line, sizeof line, nm)) {
        char type = 0;
        char name[256];
        // The address is skipped, and only code (T) and weak (W) symbols pass, so exported data is
        // left out. The width 255 leaves a byte of name for the NUL.
        if (sscanf(line, "%*s %c %255s", &type, name) == 2 && (type == 'T' || type == 'W'))
            functions.insert(name);
    }
    // A failing nm may have printed some names already; they are dropped so that a partial list is
    // not taken for the whole.
    if (pclose(nm) != 0)
        functions.clear();
    return functions;
}

bool system_display_always_there(void) {
    return false;
}

const bool SYSTEM_NAMES_ARE_BYTES = true;
const bool SYSTEM_HAS_MODE_BITS = true;

int mapped_views_of(const char *name) {
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return -1;
    char line[4096];
    int count = 0;
    while (fgets(line, sizeof line, maps))
        if (strstr(line, name))
            count++;
    fclose(maps);
    return count;
}

bool make_empty_files(const std::string &folder, int count, const std::string &suffix) {
    for (int i = 0; i < count; i++) {
        int fd = open((folder + "/" + std::to_string(i) + suffix).c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

bool remove_folder(const std::string &folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // The outcome is judged by whether the folder is still there, so one that never existed counts
    // as removed.
    return !std::filesystem::exists(folder, error);
}
