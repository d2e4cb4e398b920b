/* Programs run as children on Windows: CreateProcessW with a command line
 * that CommandLineToArgvW splits back into the words given, both output
 * streams read through pipes, the C runtime's CR LF line ends read as "\n". */
#include "tests/support/program_run.h"

#include "tests/support/program_command.h"
#include "tests/support/system_test.h"

#include <windows.h>

#include <time.h>

#include <utility>

static std::wstring wide(const std::string &text) {
    int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(units > 0 ? (size_t)units : 1, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], units);
    out.resize(out.size() - 1);
    return out;
}

/* One word of a command line as CommandLineToArgvW splits it again:
 * backslashes are doubled only before a quote. */
static std::wstring quoted(const std::wstring &word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return word;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

/* The entries NAME=VALUE set in this process for the start of one child,
 * which inherits them, and put back as they were afterwards. */
struct ChildEnvironment {
    std::vector<std::pair<std::wstring, std::wstring>> kept;
    std::vector<bool> was_set;

    explicit ChildEnvironment(const std::vector<std::string> &entries) {
        for (const std::string &entry : entries) {
            size_t equals = entry.find('=');
            std::wstring name = wide(entry.substr(0, equals));
            std::wstring value = equals == std::string::npos ? L"" : wide(entry.substr(equals + 1));
            static wchar_t old[32767];
            DWORD got = GetEnvironmentVariableW(name.c_str(), old, sizeof old / sizeof *old);
            kept.emplace_back(name, got > 0 && got < sizeof old / sizeof *old ? old : L"");
            was_set.push_back(got > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND);
            SetEnvironmentVariableW(name.c_str(), value.c_str());
        }
    }
    ~ChildEnvironment() {
        for (size_t i = kept.size(); i-- > 0;)
            SetEnvironmentVariableW(kept[i].first.c_str(),
                                    was_set[i] ? kept[i].second.c_str() : nullptr);
    }
};

static void drain(HANDLE pipe, std::string &into) {
    char buffer[4096];
    DWORD ready = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr) && ready > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, ready < sizeof buffer ? ready : sizeof buffer, &got, nullptr) ||
            got == 0)
            return;
        into.append(buffer, got);
    }
}

/* What is left in the pipe once the child has ended, up to the end that the
 * closing of its last write handle makes (PeekNamedPipe fails then with
 * ERROR_BROKEN_PIPE); under Wine the child's last writes can reach the pipe
 * after the process is seen to end. Two seconds at most, for a handle that a
 * process of the child's may still hold. */
static void drain_to_end(HANDLE pipe, std::string &into) {
    for (int waited = 0; waited < 2000; waited += 5) {
        DWORD ready = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr))
            return;
        if (ready > 0)
            drain(pipe, into);
        else
            Sleep(5);
    }
}

/* Reads what the child writes until it ends, or kills it at the deadline. */
static void read_child(HANDLE process, HANDLE out, HANDLE err, unsigned seconds, ProgramRun &run) {
    time_t deadline = time(nullptr) + seconds;
    for (;;) {
        DWORD ended = WaitForSingleObject(process, 20);
        drain(out, run.out);
        drain(err, run.errors);
        if (ended == WAIT_OBJECT_0) {
            drain_to_end(out, run.out);
            drain_to_end(err, run.errors);
            break;
        }
        if (time(nullptr) >= deadline) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, INFINITE);
            run.errors += "\n[killed after " + std::to_string(seconds) + " s]\n";
            return;
        }
    }
    DWORD status = 0;
    if (GetExitCodeProcess(process, &status))
        run.status = (int)status;
}

static std::string lines_of(const std::string &text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

ProgramRun program_run(const std::string &program, const std::vector<std::string> &args,
                       const std::string &dir, const std::vector<std::string> &env,
                       unsigned seconds) {
    ProgramRun run;
    std::wstring command;
    for (const std::string &word : program_argv(program, args))
        command += (command.empty() ? L"" : L" ") + quoted(wide(word));
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherited, OPEN_EXISTING, 0, nullptr);
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    if (null_device == INVALID_HANDLE_VALUE || !CreatePipe(&out_read, &out_write, &inherited, 0) ||
        !CreatePipe(&err_read, &err_write, &inherited, 0)) {
        run.errors = "program_run: no pipe\n";
        return run;
    }
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION child = {};
    BOOL started;
    {
        ChildEnvironment environment(env);
        started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 dir.empty() ? nullptr : wide(dir).c_str(), &startup, &child);
    }
    DWORD refused = started ? 0 : GetLastError();
    CloseHandle(out_write);
    CloseHandle(err_write);
    CloseHandle(null_device);
    if (started) {
        read_child(child.hProcess, out_read, err_read, seconds, run);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    } else {
        run.errors = "CreateProcessW failed: " + system_text(refused);
    }
    CloseHandle(out_read);
    CloseHandle(err_read);
    run.out = lines_of(run.out);
    run.errors = lines_of(run.errors);
    return run;
}
