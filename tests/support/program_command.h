/* How a test starts a program that the build made. In a cross build the
 * program is for another machine and runs under the build's emulator (qemu
 * with the sysroot), as ctest runs the test programs themselves; natively it
 * runs as it is. Every test that starts a built program goes through these. */
#ifndef PROGRAM_COMMAND_H
#define PROGRAM_COMMAND_H

#include <string>
#include <vector>

/* The words to exec: the emulator's, if any, then program and args. */
std::vector<std::string> program_argv(const std::string &program,
                                      const std::vector<std::string> &args = {});

/* True in a cross build, where built programs (and this one) run under the
 * emulator. */
bool program_emulated(void);

/* The same words as the start of a shell command, each word quoted; the
 * caller appends the program's arguments and redirections. */
std::string program_shell_command(const std::string &program);

#endif
