/* A built program run to its end as a child process, the same way on every
 * system: started directly (execv after fork on POSIX, CreateProcessW on
 * Windows; under the build's emulator in a cross build), never through a
 * shell, with its standard output and standard error read back. */
#ifndef PROGRAM_RUN_H
#define PROGRAM_RUN_H

#include <string>
#include <vector>

/* The outcome: the exit status (-1 when the program did not exit of itself:
 * a signal, or killed at the deadline), and what it wrote. Lines come back
 * ending in "\n" as the program meant them, though a Windows program's
 * standard streams end them in CR LF. */
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string errors;
};

/* Runs program with args in the folder dir ("" for this one), with the
 * environment entries NAME=VALUE added to this process's, and the standard
 * input on the null device. A program still running after seconds is
 * killed, and errors ends with a line saying so. */
ProgramRun program_run(const std::string &program, const std::vector<std::string> &args,
                       const std::string &dir = "", const std::vector<std::string> &env = {},
                       unsigned seconds = 120);

#endif
