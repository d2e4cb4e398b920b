#include "tests/support/system_test.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <psapi.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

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

/* The host's path of a file, as Wine's own wine_get_unix_file_name gives it. */
static std::string host_path(const std::string &path) {
    typedef char *(__cdecl * UnixName)(const wchar_t *);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    UnixName unix_name =
        kernel ? (UnixName)(void *)GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
    wchar_t wide[MAX_PATH];
    if (!unix_name || MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, MAX_PATH) == 0)
        return path;
    char *name = unix_name(wide);
    if (!name)
        return path;
    std::string host = name;
    HeapFree(GetProcessHeap(), 0, name);
    return host;
}

DWORD system_read_only_resize(void) {
    return under_wine() ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
}

bool system_grants_view_without_access(void) {
    return under_wine();
}

/* Which of the small handle values are open, as open_handles counts them. */
static std::vector<bool> valid_handles(void) {
    std::vector<bool> valid(1024);
    for (uintptr_t value = 4; value < 4096; value += 4) {
        DWORD flags;
        valid[value / 4] = GetHandleInformation((HANDLE)value, &flags);
    }
    return valid;
}

/* Whether a handle is open that was not when before was taken. */
static bool made_since(const std::vector<bool> &before) {
    std::vector<bool> now = valid_handles();
    for (size_t i = 0; i < now.size(); i++)
        if (now[i] && !before[i])
            return true;
    return false;
}

/* Wine leaves in the starting process a handle to the file of each host
 * program it starts, which would count as the process's own: closed. */
static void close_handles_of_program(const std::vector<bool> &before, const std::string &program) {
    std::wstring name(program.begin(), program.end());
    for (uintptr_t value = 4; value < 4096; value += 4) {
        DWORD flags;
        if (before[value / 4] || !GetHandleInformation((HANDLE)value, &flags) ||
            GetFileType((HANDLE)value) != FILE_TYPE_DISK)
            continue;
        wchar_t path[MAX_PATH];
        DWORD units = GetFinalPathNameByHandleW((HANDLE)value, path, MAX_PATH, 0);
        std::wstring found(path, units < MAX_PATH ? units : 0);
        if (found.size() >= name.size() &&
            _wcsicmp(found.c_str() + found.size() - name.size(), name.c_str()) == 0)
            CloseHandle((HANDLE)value);
    }
}

/* Runs a host program under Wine; Wine gives neither its end nor its exit
 * status, so done, asked every 10 ms for a few seconds, tells. */
static bool run_on_host(std::string command, const std::function<bool()> &done) {
    if (!under_wine())
        return false;
    std::vector<bool> before = valid_handles();
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::string program = command.substr(0, command.find(' '));
    close_handles_of_program(before, program);
    int waited = 0;
    for (; waited < 10000 && !done(); waited += 10)
        Sleep(10);
    /* Wine closes the handles it made for the start a moment after the host
     * program has ended (two seconds at most here, since another thread of
     * the process may have made handles of its own meanwhile). */
    for (int settling = 0; settling < 2000 && made_since(before); settling += 10) {
        Sleep(10);
        close_handles_of_program(before, program);
    }
    return done();
}

bool cut_file_from_outside(const std::string &path, uint64_t size) {
    return run_on_host(
        "Z:\\usr\\bin\\truncate -s " + std::to_string(size) + " \"" + host_path(path) + "\"", [&] {
            std::error_code error;
            return std::filesystem::file_size(path, error) == size && !error;
        });
}

bool replace_file_from_outside(const std::string &from, const std::string &to) {
    return run_on_host("Z:\\usr\\bin\\mv -f \"" + host_path(from) + "\" \"" + host_path(to) + "\"",
                       [&] {
                           std::error_code error;
                           return !std::filesystem::exists(from, error) && !error;
                       });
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

/* ISO-2022-JP and -KR as iconv writes them, where the system lacks their
 * code pages (Wine): each two-byte character of EUC-JP or EUC-KR with its
 * high bits off, shifted into as iconv shifts (ESC $ B ... ESC ( B; a
 * header ESC $ ) C, then SO ... SI). */
static bool encode_iso2022(const std::wstring &wide, bool korean, std::string *out) {
    UINT code_page = korean ? 949 : 20932;
    out->assign(korean ? "\x1B$)C" : "");
    bool shifted = false;
    for (size_t i = 0; i < wide.size(); i++) {
        if (wide[i] < 0x80) {
            if (shifted)
                out->append(korean ? "\x0F" : "\x1B(B");
            shifted = false;
            out->push_back((char)wide[i]);
            continue;
        }
        char pair[4];
        BOOL defaulted = FALSE;
        int bytes =
            WideCharToMultiByte(code_page, 0, &wide[i], 1, pair, sizeof pair, nullptr, &defaulted);
        if (bytes != 2 || defaulted || (unsigned char)pair[0] < 0xA1 ||
            (unsigned char)pair[1] < 0xA1)
            return false;
        if (!shifted)
            out->append(korean ? "\x0E" : "\x1B$B");
        shifted = true;
        out->push_back((char)(pair[0] & 0x7F));
        out->push_back((char)(pair[1] & 0x7F));
    }
    if (shifted)
        out->append(korean ? "\x0F" : "\x1B(B");
    return true;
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
    if (name == "UTF-8") {
        *out = utf8;
        return true;
    }
    if (name == "UTF-16LE" || name == "UTF-16BE" || name == "UTF-32LE" || name == "UTF-32BE") {
        encode_unicode(wide, name[4] == '1' ? 2 : 4, name[6] == 'B', out);
        return true;
    }
    if ((name == "ISO-2022-JP" && !IsValidCodePage(50220)) ||
        (name == "ISO-2022-KR" && !IsValidCodePage(50225)))
        return encode_iso2022(wide, name == "ISO-2022-KR", out);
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

std::string font_beside_program(const std::string &program_folder) {
    std::string from = LECTOV_FONT_FROM_PROGRAM;
    for (char &c : from)
        if (c == '/')
            c = '\\';
    return program_folder + (from.empty() ? "" : "\\" + from) + "\\unifont.bin";
}

const char *const SYSTEM_STATE_HOME = "LOCALAPPDATA";
const char *const SYSTEM_CONFIG_HOME = "APPDATA";

/* The PE file's export table: the export directory (data directory 0) of
 * the optional header, its name pointers each an RVA, found in the section
 * that holds it. */
std::set<std::string> program_exports(const std::string &program) {
    std::set<std::string> names;
    std::ifstream in(program, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) -> uint32_t {
        return at + 2 <= file.size() ? (uint8_t)file[at] | (uint8_t)file[at + 1] << 8 : 0;
    };
    auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
    uint32_t pe = u32(0x3C);
    if (file.size() < 0x40 || u32(pe) != 0x4550)
        return names;
    uint32_t sections = u16(pe + 6), optional_size = u16(pe + 20);
    size_t optional = pe + 24;
    size_t directories = optional + (u16(optional) == 0x20B ? 112 : 96);
    uint32_t export_rva = u32(directories);
    size_t section_table = optional + optional_size;
    auto file_offset = [&](uint32_t rva) -> size_t {
        for (uint32_t i = 0; i < sections; i++) {
            size_t header = section_table + 40 * i;
            uint32_t size = u32(header + 8), address = u32(header + 12), raw = u32(header + 20);
            if (rva >= address && rva < address + size)
                return raw + (rva - address);
        }
        return 0;
    };
    size_t exports = export_rva ? file_offset(export_rva) : 0;
    if (exports == 0)
        return names;
    uint32_t count = u32(exports + 24);
    size_t name_pointers = file_offset(u32(exports + 32));
    for (uint32_t i = 0; i < count && name_pointers; i++) {
        size_t name = file_offset(u32(name_pointers + 4 * i));
        if (name && name < file.size())
            names.insert(std::string(file.c_str() + name));
    }
    return names;
}

bool system_display_always_there(void) {
    return true;
}

const bool SYSTEM_NAMES_ARE_BYTES = false;
const bool SYSTEM_HAS_MODE_BITS = false;

/* The views of the address space whose file is named name, as the system
 * tells the file of a mapped view. */
int mapped_views_of(const char *name) {
    int count = 0;
    MEMORY_BASIC_INFORMATION region;
    wchar_t file[MAX_PATH];
    std::wstring wanted;
    for (const char *c = name; *c; c++)
        wanted += (wchar_t)*c;
    for (char *at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = (char *)region.BaseAddress + region.RegionSize) {
        if (region.State != MEM_COMMIT || region.Type != MEM_MAPPED ||
            region.BaseAddress != region.AllocationBase)
            continue;
        DWORD units = GetMappedFileNameW(GetCurrentProcess(), region.BaseAddress, file, MAX_PATH);
        std::wstring found(file, units);
        if (units > wanted.size() &&
            found.compare(units - wanted.size(), wanted.size(), wanted) == 0)
            count++;
    }
    return count;
}

bool make_empty_files(const std::string &folder, int count, const std::string &suffix) {
    std::string last = folder + "\\" + std::to_string(count - 1) + suffix;
    if (count <= 0)
        return true;
    /* xargs touches them in order, so the last one made is the last. */
    if (under_wine())
        return run_on_host(
            "Z:\\usr\\bin\\sh -c \"cd '" + host_path(folder) + "' && seq -f '%.0f" + suffix +
                "' 0 " + std::to_string(count - 1) + " | xargs touch\"",
            [&] { return GetFileAttributesA(last.c_str()) != INVALID_FILE_ATTRIBUTES; });
    for (int i = 0; i < count; i++) {
        std::string name = folder + "\\" + std::to_string(i) + suffix;
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
    }
    return true;
}

bool remove_folder(const std::string &folder) {
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return true;
    if (under_wine())
        return run_on_host("Z:\\usr\\bin\\rm -rf \"" + host_path(folder) + "\"",
                           [&] { return !std::filesystem::exists(folder, error); });
    std::filesystem::remove_all(folder, error);
    return !std::filesystem::exists(folder, error);
}
