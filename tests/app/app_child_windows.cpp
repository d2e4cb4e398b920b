/* Child processes of the application tests on Windows: a built program
 * started with CreateProcessW, its standard error read back through a pipe.
 * Windows cannot fork, so a part of a test cannot run in a child of its own
 * there: run_child says so in the outcome it gives. */
#include "app_support.h"

#include "tests/support/program_command.h"
#include "tests/support/system_test.h"

#include <windows.h>

#include <time.h>

#include <string>
#include <utility>
#include <vector>

// The body is never called and status keeps its -1, so a caller that checks for exit status 0
// fails and can print this text.
ChildRun run_child(const std::function<void()> &, unsigned) {
    ChildRun run;
    run.errors = "run_child: no fork on Windows; the part of the test meant for a child of its "
                 "own was not run\n";
    return run;
}

static std::wstring wide(const std::string &text) {
    // A length of -1 makes the count include the terminating NUL, which the resize at the end
    // drops: three ASCII letters give 4 units and a string of 3. If the conversion fails, units is
    // 0 and the one placeholder character is dropped, leaving an empty string.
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
    // An empty word has to go on to be quoted, or it would vanish from the command line and shift
    // the arguments after it. Backslashes alone need no quotes.
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return word;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        // Before a quote, the backslashes held back are doubled and one more escapes the quote:
        // one backslash and a quote come out as three backslashes and a quote. Before other
        // characters they are written as they were.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end of the word stand before the closing quote, so they are doubled to
    // keep it from being escaped.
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
            // An entry without an equals sign is taken whole as the name, with an empty value.
            std::wstring name = wide(entry.substr(0, equals));
            std::wstring value = equals == std::string::npos ? L"" : wide(entry.substr(equals + 1));
            wchar_t old[32767];
            DWORD got = GetEnvironmentVariableW(name.c_str(), old, sizeof old / sizeof *old);
            kept.emplace_back(name, got > 0 && got < sizeof old / sizeof *old ? old : L"");
            was_set.push_back(got > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND);
            SetEnvironmentVariableW(name.c_str(), value.c_str());
        }
    }
    ~ChildEnvironment() {
        // Undone last to first, because a name given twice has the first entry's value saved as
        // its second old value; the original must be written back last. A null value removes a
        // variable that was not set before.
        for (size_t i = kept.size(); i-- > 0;)
            SetEnvironmentVariableW(kept[i].first.c_str(),
                                    was_set[i] ? kept[i].second.c_str() : nullptr);
    }
};

/* Reads what the child writes until it ends, or kills it at the deadline. */
static void read_child(HANDLE process, HANDLE pipe, unsigned seconds, ChildRun &run) {
    time_t deadline = time(nullptr) + seconds;
    char buffer[4096];
    for (;;) {
        // The state of the process is sampled before the pipe is drained, so once it has ended,
        // what it wrote is read before the loop is left. The 20 ms wait also sets the pace of the
        // polling.
        DWORD ended = WaitForSingleObject(process, 20);
        DWORD ready = 0;
        // ReadFile on an empty pipe would block and the deadline would go unchecked, so it is
        // called only when bytes are waiting.
        while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr) && ready > 0) {
            DWORD got = 0;
            if (!ReadFile(pipe, buffer, ready < sizeof buffer ? ready : sizeof buffer, &got,
                          nullptr) ||
                got == 0)
                break;
            run.errors.append(buffer, got);
        }
        if (ended == WAIT_OBJECT_0)
            break;
        if (time(nullptr) >= deadline) {
            TerminateProcess(process, 1);
            // TerminateProcess returns before the process is gone, hence the second wait.
            // Returning from here leaves status at -1, not the 1 passed above.
            WaitForSingleObject(process, INFINITE);
            run.errors += "\n[killed after " + std::to_string(seconds) + " s]\n";
            return;
        }
    }
    DWORD status = 0;
    // Exit codes are unsigned 32-bit values, so a large one turns negative here: an access
    // violation, 0xC0000005, is reported as -1073741819.
    if (GetExitCodeProcess(process, &status))
        run.status = (int)status;
}

ChildRun run_program(const std::string &program, const std::vector<std::string> &args,
                     const std::string &dir, const std::vector<std::string> &env,
                     unsigned seconds) {
    ChildRun run;
    std::wstring command;
    for (const std::string &word : program_argv(program, args))
        command += (command.empty() ? L"" : L" ") + quoted(wide(word));
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE null_device =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    HANDLE read_end = nullptr, write_end = nullptr;
    if (null_device == INVALID_HANDLE_VALUE || !CreatePipe(&read_end, &write_end, &inherited, 0)) {
        run.errors = "no pipe for the child's errors";
        if (null_device != INVALID_HANDLE_VALUE)
            CloseHandle(null_device);
        return run;
    }
    // Both ends were created inheritable, but the child needs only the write end; the read end
    // stays with this process.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = null_device;
    startup.hStdError = write_end;
    PROCESS_INFORMATION child = {};
    BOOL started;
    {
        // With a null environment argument the child gets a copy of this process's variables as
        // they are during the call. The block puts them back as soon as the call returns, before
        // the wait for the child.
        ChildEnvironment environment(env);
        started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 wide(dir).c_str(), &startup, &child);
    }
    DWORD refused = started ? 0 : GetLastError();
    // A started child has inherited handles of its own, so these copies are closed whether or not
    // the start succeeded.
    CloseHandle(write_end);
    CloseHandle(null_device);
    if (started) {
        read_child(child.hProcess, read_end, seconds, run);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    } else {
        run.errors = "CreateProcessW failed: " + system_text(refused);
    }
    CloseHandle(read_end);
    return run;
}

size_t open_descriptors() {
    return (size_t)open_handles();
}
