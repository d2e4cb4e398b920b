#include "tests/support/system_test.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <random>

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

int make_fifo(const std::string &) {
    errno = ENOSYS;
    return -1;
}

int leave_root(void) {
    return 0;
}

/* The C library's system gives the program's exit code itself. */
int system_exit_status(int status) {
    return status;
}

std::string make_temporary_folder(const std::string &stem) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        return "";
    std::random_device seed;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::filesystem::path folder = base / (stem + std::to_string(seed()));
        if (std::filesystem::create_directory(folder, error))
            return folder.string();
    }
    return "";
}

/* The code pages of the encodings tests write books in, by iconv's names;
 * UTF-16 and UTF-32 are written here from the wide text. Where the system
 * lacks a code page (Wine has neither 54936 nor 51949), the one whose
 * two-byte codes are the same serves: the tests' texts have no others. */
static const struct {
    const char *name;
    UINT code_page;
    UINT lacking_it;
} TEST_CODE_PAGES[] = {
    {"ISO-8859-1", 28591, 0},  {"WINDOWS-1251", 1251, 0}, {"WINDOWS-1252", 1252, 0},
    {"GB2312", 936, 0},        {"GBK", 936, 0},           {"GB18030", 54936, 936},
    {"BIG5", 950, 0},          {"SHIFT_JIS", 932, 0},     {"EUC-JP", 20932, 0},
    {"EUC-KR", 51949, 949},    {"KOI8-R", 20866, 0},      {"ISO-2022-JP", 50220, 0},
    {"ISO-2022-KR", 50225, 0},
};

static void put_unit(std::string *out, uint32_t unit, int bytes, bool big) {
    for (int i = 0; i < bytes; i++)
        out->push_back((char)(unit >> (8 * (big ? bytes - 1 - i : i))));
}

static void encode_unicode(const std::wstring &wide, int bytes, bool big, std::string *out) {
    out->clear();
    for (size_t i = 0; i < wide.size(); i++) {
        uint32_t unit = (uint16_t)wide[i];
        if (bytes == 4 && unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size())
            unit = 0x10000 + ((unit - 0xD800) << 10) + ((uint16_t)wide[++i] - 0xDC00);
        put_unit(out, unit, bytes, big);
    }
}

bool encode_text(const std::string &utf8, const char *encoding, std::string *out) {
    out->clear();
    if (utf8.empty())
        return true;
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(),
                                    nullptr, 0);
    if (units <= 0)
        return false;
    std::wstring wide((size_t)units, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), &wide[0],
                        units);
    std::string name(encoding);
    for (char &c : name)
        c = (char)toupper((unsigned char)c);
    if (name == "UTF-16LE" || name == "UTF-16BE" || name == "UTF-32LE" || name == "UTF-32BE") {
        encode_unicode(wide, name[4] == '1' ? 2 : 4, name[6] == 'B', out);
        return true;
    }
    UINT code_page = 0;
    for (const auto &known : TEST_CODE_PAGES)
        if (name == known.name)
            code_page = IsValidCodePage(known.code_page) ? known.code_page : known.lacking_it;
    if (code_page == 0 || !IsValidCodePage(code_page))
        return false;
    /* These code pages refuse to say whether a character had no byte. */
    bool tells = code_page != 54936 && code_page != 50220 && code_page != 50225;
    BOOL defaulted = FALSE;
    int bytes = WideCharToMultiByte(code_page, 0, wide.data(), units, nullptr, 0, nullptr,
                                    tells ? &defaulted : nullptr);
    if (bytes <= 0 || defaulted)
        return false;
    out->assign((size_t)bytes, '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), units, &(*out)[0], bytes, nullptr, nullptr);
    return true;
}
