#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/settings/command_line.h"
#include "tests/support/system_test.h"

namespace {

struct ColorCase {
    const char *text;
    int result;
    SDL_Color expected; /* starting from {1, 2, 3, 0xAA} */
};

/* A failed scan changes only the fields it converted, and never the fourth byte. */
const ColorCase COLOR_CASES[] = {
    {"ff8000", 0, {255, 128, 0, 0}},
    {"FF8000", 0, {255, 128, 0, 0}},
    {"ff8000zz", 0, {255, 128, 0, 0}},
    {"000000", 0, {0, 0, 0, 0}},
    {"ffffff\n", 0, {255, 255, 255, 0}},
    {"f8000", 0, {0xf8, 0x00, 0x00, 0}},
    {"12 34 56", 0, {0x12, 0x34, 0x56, 0}},
    {"ff80", -1, {255, 128, 3, 0xAA}},
    {"ff", -1, {255, 2, 3, 0xAA}},
    {"#ff8000", -1, {1, 2, 3, 0xAA}},
    {"xyz", -1, {1, 2, 3, 0xAA}},
    {"", -1, {1, 2, 3, 0xAA}},
    /* scanf's hexadecimal conversion takes a sign: "-b" is 0xF5 */
    {"-bg", -1, {0xF5, 2, 3, 0xAA}},
    {"12zz", -1, {0x12, 2, 3, 0xAA}},
};

TEST(ParseColor, CasesTable) {
    for (const ColorCase &c : COLOR_CASES) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // No field starts at zero, so one left alone can be told from one set to 0. A full scan
        // clears the fourth field from 0xAA to 0; "ff80" fails after two fields and leaves {255,
        // 128, 3, 0xAA}.
        SDL_Color color = {1, 2, 3, 0xAA};
        EXPECT_EQ(parse_color(c.text, &color), c.result);
        EXPECT_EQ(color.r, c.expected.r);
        EXPECT_EQ(color.g, c.expected.g);
        EXPECT_EQ(color.b, c.expected.b);
        EXPECT_EQ(color.unused, c.expected.unused);
    }
}

/* What counts as a colour on the command line: six hexadecimal digits, no
 * more, no fewer, nothing else. */
TEST(ColorValue, ExactlySixHexadecimalDigits) {
    // Six characters are not enough: "-1-1-1" would scan as three signed pairs, and "0x1234" has
    // an x where a digit belongs.
    const struct {
        const char *text;
        int valid;
    } cases[] = {
        {"ff8000", 1}, {"FF8000", 1},   {"0a0B0c", 1},  {"ff8000zz", 0}, {"1234567", 0},
        {"12345", 0},  {"", 0},         {"-1-1-1", 0},  {"#ff800", 0},   {"12 345", 0},
        {"ff800g", 0}, {"ffffff\n", 0}, {" ffffff", 0}, {"0x1234", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(color_value_valid(c.text), c.valid) << "\"" << c.text << "\"";
}

/* --help and --version anywhere but as the value of a colour option. */
TEST(CommandLineRequest, HelpAndVersion) {
    const struct {
        std::vector<std::string> args;
        int request;
    } cases[] = {
        {{}, REQUEST_NONE},
        {{"a.txt"}, REQUEST_NONE},
        {{"--help"}, REQUEST_HELP},
        {{"--version"}, REQUEST_VERSION},
        {{"a.txt", "--version", "--help"}, REQUEST_VERSION},
        {{"./--help"}, REQUEST_NONE},
        {{"-fg", "--help"}, REQUEST_NONE},
        {{"-bg", "--version", "a.txt"}, REQUEST_NONE},
        {{"-fg", "ffffff", "--help"}, REQUEST_HELP},
        {{"a.txt", "-fg"}, REQUEST_NONE},
        {{"--HELP", "-help", "-H", "-v"}, REQUEST_NONE},
        {{"-h"}, REQUEST_HELP},
        {{"a.txt", "-V"}, REQUEST_VERSION},
        {{"-scale", "-h", "a.txt"}, REQUEST_NONE},
        {{"-encoding", "--version"}, REQUEST_NONE},
        {{"-reflow", "-h"}, REQUEST_HELP},
        {{"-fullscreen", "-V"}, REQUEST_VERSION},
        {{"a.txt", "-size"}, REQUEST_NONE},
        {{"--", "--help"}, REQUEST_NONE},
        {{"--bogus", "-h"}, REQUEST_HELP},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "lectov");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        EXPECT_EQ(command_line_request((int)args.size(), argv.data()), c.request)
            << ::testing::PrintToString(c.args);
    }
}

std::vector<char *> argv_of(std::vector<std::string> &args) {
    args.insert(args.begin(), "lectov");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return argv;
}

/* Each argument as the walk meets it: options with their values, books,
 * unknown options, and "--", after which everything names a book. */
TEST(CommandLineWalk, EachArgumentsKind) {
    const struct {
        std::vector<std::string> args;
        std::string kinds; /* O option, B book, U unknown, E end of the options */
    } cases[] = {
        {{}, ""},
        {{"a.txt", "-fg", "000000", "b.txt"}, "BOB"},
        /* A misspelt option with a value takes it along; one without none. */
        {{"--scale", "2", "book"}, "UB"},
        {{"-FG", "ff0000"}, "U"},
        {{"-SIZE", "320x240", "b.txt"}, "UB"},
        {{"--scale"}, "U"},
        {{"--scale", "book.txt"}, "UB"},
        {{"--reflow", "x.txt"}, "UB"},
        {{"--bogus", "x.txt"}, "UB"},
        {{"--" + std::string(40, 's'), "x.txt"}, "UB"},
        {{"-fg", "--bogus"}, "O"},
        {{"-", "-x"}, "BU"},
        {{"--", "-fg", "000000", "--", "-notes.txt"}, "EBBBB"},
        {{"a.txt", "-bg"}, "BB"},
        {{"-reflow", "--help", "-h"}, "OOO"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        std::vector<char *> argv = argv_of(args);
        CommandLine walk;
        command_line_begin(&walk, (int)args.size(), argv.data());
        std::string kinds;
        const SettingRow *row;
        int at, kind;
        while ((kind = command_line_next(&walk, &at, &row)) >= 0)
            kinds += "BOUE"[kind];
        EXPECT_EQ(kinds, c.kinds) << ::testing::PrintToString(c.args);
    }
}

/* What is told before anything is shown: each unknown option, and each
 * option for the books after the last book, which nothing then follows. */
TEST(CommandLineCheck, UnknownAndTrailingOptions) {
    const struct {
        std::vector<std::string> args;
        std::string told;
    } cases[] = {
        {{"a.txt", "-bg", "000000", "b.txt"}, ""},
        {{"-bg", "000000"}, ""},
        {{"--scale", "2", "book"}, "Unknown option --scale; lectov -h lists them\n"},
        {{"welcome.txt", "-bg", "000000"}, "-bg 000000 after the last book: no book follows it\n"},
        {{"a.txt", "-reflow", "-scale", "2", "-encoding", "GBK"},
         "-reflow after the last book: no book follows it\n"
         "-encoding GBK after the last book: no book follows it\n"},
        {{"-x", "folder", "-fg", "ffffff", "-y"},
         "Unknown option -x; lectov -h lists them\nUnknown option -y; lectov -h lists them\n"
         "-fg ffffff after the last book: no book follows it\n"},
        {{"a.txt", "--", "-fg", "ffffff"}, ""},
        {{"a.txt", "-fg"}, ""},
        {{"a.txt", "-fullscreen", "-size", "320x240"}, ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        std::vector<char *> argv = argv_of(args);
        ::testing::internal::CaptureStderr();
        int told = command_line_check((int)args.size(), argv.data());
        std::string text = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(text, c.told) << ::testing::PrintToString(c.args);
        EXPECT_EQ(told, (int)std::count(text.begin(), text.end(), '\n'));
    }
}

struct NameCase {
    const char *path;
    size_t offset;  /* where the name starts inside the path */
    size_t windows; /* the same where '\\' and a drive's ':' separate too */
};

/* On POSIX only '/' separates directories: a backslash belongs to the name.
 * On Windows, whose names hold no backslash, it separates them as well. */
const NameCase NAME_CASES[] = {
    {"war.txt", 0, 0},
    {"books/war.txt", 6, 6},
    {"/home/reader/books/war.txt", 19, 19},
    {"c:\\books\\war.txt", 0, 9},
    {"c:\\books/sub\\war.txt", 9, 13},
    {"books\\sub/war.txt", 10, 10},
    {"back\\slash.txt", 0, 5},
    {"books/", 6, 6},
    {"books\\", 0, 6},
    {"c:war.txt", 0, 2},
    {"/", 1, 1},
    {"", 0, 0},
    {"a//b", 3, 3},
};

TEST(BaseName, PointsIntoThePathAfterTheLastSeparator) {
    for (const NameCase &c : NAME_CASES) {
        SCOPED_TRACE(std::string("path \"") + c.path + "\"");
        EXPECT_EQ(base_name(c.path), c.path + (SYSTEM_NAMES_ARE_BYTES ? c.offset : c.windows));
    }
}

} // namespace
