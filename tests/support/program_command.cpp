/*
 * Builds the command that starts a built program: program_argv puts the words of the
 * null-terminated LECTOV_EMULATOR_WORDS first, and program_shell_command quotes and joins that
 * same list.
 */
#include "tests/support/program_command.h"

#include "tests/support/emulator_words.h"

std::vector<std::string> program_argv(const std::string &program,
                                      const std::vector<std::string> &args) {
    std::vector<std::string> argv;
    for (const char *const *word = LECTOV_EMULATOR_WORDS; *word != nullptr; ++word)
        argv.push_back(*word);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

bool program_emulated(void) {
    return LECTOV_EMULATOR_WORDS[0] != nullptr;
}

static std::string shell_quoted(const std::string &word) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens: it's becomes 'it'\''s'.
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string program_shell_command(const std::string &program) {
    std::string command;
    for (const std::string &word : program_argv(program))
        command += (command.empty() ? "" : " ") + shell_quoted(word);
    return command;
}
