#include "tests/support/system_test.h"

#include <stdlib.h>

/* Wine answers GetProcessHandleCount with 0; there the handles, small
 * multiples of 4, are counted one by one. */
int open_handles(void) {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return (int)count;
    int open = 0;
    for (uintptr_t value = 4; value < 4096; value += 4) {
        DWORD flags;
        if (GetHandleInformation((HANDLE)value, &flags))
            open++;
    }
    return open;
}

/* As set_system_error makes it: the system's text in the ANSI code page,
 * nothing trimmed. */
std::string system_text(DWORD code) {
    wchar_t *text = nullptr;
    (FormatMessageW)(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
                     0x400, (LPWSTR)&text, 0, nullptr);
    if (!text)
        return "Unknown";
    char converted[1024];
    int n =
        (WideCharToMultiByte)(CP_ACP, 0, text, -1, converted, sizeof converted, nullptr, nullptr);
    LocalFree(text);
    return n > 0 ? std::string(converted) : "Unknown";
}

const DWORD SYSTEM_NO_SUCH_FILE = ERROR_FILE_NOT_FOUND;
const DWORD SYSTEM_BAD_HANDLE = ERROR_INVALID_HANDLE;
const DWORD SYSTEM_MAP_ALIGNMENT = ERROR_MAPPED_ALIGNMENT;
const DWORD SYSTEM_ACCESS_DENIED = ERROR_ACCESS_DENIED;
const DWORD SYSTEM_EMPTY_FILE = ERROR_FILE_INVALID;
const DWORD SYSTEM_FILE_TOO_LARGE = ERROR_DISK_FULL;
const DWORD SYSTEM_INVALID_ARGUMENT = ERROR_NEGATIVE_SEEK;
const DWORD SYSTEM_NO_ADDRESS_SPACE = ERROR_NOT_ENOUGH_MEMORY;
/* Without a file, CreateFileMappingW would make a section of the paging file,
 * which needs a size; the library gives none. */
const DWORD SYSTEM_NO_FILE_TO_MAP = ERROR_INVALID_PARAMETER;

/* Windows refuses to cut short a mapped file (ERROR_USER_MAPPED_FILE), but
 * under Wine the file is the host's, and a host program can. */
static bool under_wine(void) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

static std::string host_path(const std::string &path) {
    std::string host = path;
    if (host.size() >= 2 && (host[0] == 'Z' || host[0] == 'z') && host[1] == ':')
        host = host.substr(2);
    for (char &c : host)
        if (c == '\\')
            c = '/';
    return host;
}

DWORD system_read_only_resize(void) {
    return under_wine() ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
}

bool system_grants_view_without_access(void) {
    return under_wine();
}

bool cut_file_from_outside(const std::string &path, uint64_t size) {
    if (!under_wine())
        return false;
    std::string command =
        "Z:\\usr\\bin\\truncate -s " + std::to_string(size) + " \"" + host_path(path) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, 30000);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return status == 0;
}

/* The C library's copy, which getenv reads, and the system's, which the
 * system's calls read. */
void set_environment(const char *name, const char *value) {
    _putenv_s(name, value ? value : "");
    SetEnvironmentVariableA(name, value);
}

bool write_file_at(const std::string &path, uint64_t offset, const std::string &bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)offset;
    DWORD wrote = 0;
    bool done = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                WriteFile(file, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr) &&
                wrote == bytes.size();
    CloseHandle(file);
    return done;
}
