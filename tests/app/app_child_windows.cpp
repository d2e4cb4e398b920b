/* Child processes of the application tests on Windows, which cannot fork: a
 * part of a test runs in the test program started again for that test alone
 * (run_child), and a built program is started as program_run starts it.
 *
 * The child is told by its environment which call of run_child is its own:
 *   LECTOV_TEST_CHILD        the test's name
 *   LECTOV_TEST_CALL         the number of the call, from 0
 *   LECTOV_TEST_RESULTS      a file with the outcomes of the calls before it,
 *                            one after another: "<status> <bytes>\n<errors>"
 *   LECTOV_TEST_DIRECTORIES  the parent's directories (TempDir) */
#include "app_support.h"

#include "tests/support/program_run.h"
#include "tests/support/system_test.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

/* In the child, what the test writes to the standard error stream goes out
 * at once, from before anything is written: body ends the process with
 * _exit, which leaves the C library's buffers unwritten. */
static int unbuffered_in_child(void) {
    if (getenv("LECTOV_TEST_CHILD"))
        setvbuf(stderr, nullptr, _IONBF, 0);
    return 0;
}
static const int child_unbuffered = unbuffered_in_child();

static std::string this_program() {
    wchar_t path[MAX_PATH];
    DWORD units = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (units == 0 || units >= MAX_PATH)
        return "";
    char narrow[4 * MAX_PATH];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    return bytes > 0 ? narrow : "";
}

/* The calls of run_child made so far by the running test, and their
 * outcomes. */
struct Calls {
    std::string test;
    std::vector<ChildRun> outcomes;
};

static Calls &calls_of(const std::string &test) {
    static Calls calls;
    if (calls.test != test) {
        calls.test = test;
        calls.outcomes.clear();
    }
    return calls;
}

static ChildRun recorded_outcome(size_t call) {
    ChildRun outcome;
    const char *file = getenv("LECTOV_TEST_RESULTS");
    std::ifstream in(file ? file : "", std::ios::binary);
    for (size_t i = 0; i <= call && in; i++) {
        size_t bytes = 0;
        in >> outcome.status >> bytes;
        in.get();
        outcome.errors.assign(bytes, '\0');
        in.read(&outcome.errors[0], (std::streamsize)bytes);
    }
    return outcome;
}

ChildRun run_child(const std::function<void()> &body, unsigned seconds) {
    std::string name = test_name();
    Calls &calls = calls_of(name);
    size_t call = calls.outcomes.size();
    const char *child_of = getenv("LECTOV_TEST_CHILD");
    if (child_of && name == child_of) {
        const char *own = getenv("LECTOV_TEST_CALL");
        if (own && std::to_string(call) == own) {
            /* Nothing of what body writes may wait in a buffer for an exit
             * that _exit does not make. */
            setvbuf(stderr, nullptr, _IONBF, 0);
            body();
            _exit(125);
        }
        calls.outcomes.push_back(recorded_outcome(call));
        return calls.outcomes.back();
    }
    std::string directories;
    for (const std::string &directory : test_directories())
        directories += (directories.empty() ? "" : "|") + directory;
    std::string results = make_temporary_folder("lectov-child-");
    std::string results_file = results + "\\results";
    {
        std::ofstream out(results_file, std::ios::binary);
        for (const ChildRun &outcome : calls.outcomes)
            out << outcome.status << " " << outcome.errors.size() << "\n" << outcome.errors;
    }
    ProgramRun run = program_run(
        this_program(), {"--gtest_filter=" + name}, "",
        {"LECTOV_TEST_CHILD=" + name, "LECTOV_TEST_CALL=" + std::to_string(call),
         "LECTOV_TEST_RESULTS=" + results_file, "LECTOV_TEST_DIRECTORIES=" + directories},
        seconds);
    std::error_code ignored;
    std::filesystem::remove_all(results, ignored);
    ChildRun outcome;
    outcome.status = run.status;
    outcome.errors = run.errors;
    /* The test's own steps failed in the child before body ran. */
    if (run.out.find("[  FAILED  ]") != std::string::npos)
        outcome.errors += "\n[the child's test failed before its body ran]\n" + run.out;
    calls.outcomes.push_back(outcome);
    return outcome;
}

ChildRun run_program(const std::string &program, const std::vector<std::string> &args,
                     const std::string &dir, const std::vector<std::string> &env,
                     unsigned seconds) {
    ProgramRun run = program_run(program, args, dir, env, seconds);
    ChildRun outcome;
    outcome.status = run.status;
    outcome.errors = run.errors;
    return outcome;
}

size_t open_descriptors() {
    return (size_t)open_handles();
}
