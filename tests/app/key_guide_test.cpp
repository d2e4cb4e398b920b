/* What the reader is told about the inputs comes from the table of
 * bindings: the help page and --help are written from it, and the manual's
 * and the README's lists are held to it here, written out the same way. */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/bindings/key_guide.h"
#include "app/settings/usage.h"
#include "tests/support/system_test.h"

namespace {

std::string source_file(const std::string &name) {
    std::ifstream in(std::string(LECTOV_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

Bindings defaults() {
    Bindings table;
    bindings_default(&table);
    return table;
}

/* Per action of a screen, its inputs in each group, in the guides' order. */
std::vector<std::pair<int, std::vector<std::string>>> rows_of(const Bindings &table, int screen,
                                                              int groups) {
    std::map<int, std::vector<std::string>> cells;
    for (int group = 0; group < groups; group++)
        for (const GuideLine &line : guide_lines(&table, screen, group)) {
            cells[line.action].resize(groups);
            cells[line.action][group] = line.inputs;
        }
    return std::vector<std::pair<int, std::vector<std::string>>>(cells.begin(), cells.end());
}

/* The README's tables of the book's and the prompts' inputs. */
std::string markdown(const Bindings &table) {
    std::string text = "| Action | Keys | Pointer or stylus | Gamepad |\n|---|---|---|---|\n";
    for (const auto &row : rows_of(table, SCREEN_BOOK, GUIDE_GROUPS)) {
        text += std::string("| ") + action_info(row.first)->description;
        for (const std::string &cell : row.second)
            text += " | " + cell;
        text += " |\n";
    }
    text += "\n| In the find and go-to prompts | Keys |\n|---|---|\n";
    for (const auto &row : rows_of(table, SCREEN_PROMPT, 1))
        text += std::string("| ") + action_info(row.first)->description + " | " + row.second[0] +
                " |\n";
    return text;
}

/* The README's table of the library's inputs, or another list's. */
std::string markdown_library(const Bindings &table, int screen = SCREEN_LIBRARY,
                             const char *heading = "In the library") {
    std::string text = std::string("| ") + heading +
                       " | Keys | Pointer or stylus | Gamepad |\n|---|---|---|---|\n";
    for (const auto &row : rows_of(table, screen, GUIDE_GROUPS)) {
        text += std::string("| ") + action_info(row.first)->description;
        for (const std::string &cell : row.second)
            text += " | " + cell;
        text += " |\n";
    }
    return text;
}

std::string troff(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

struct ManualList {
    const char *heading;
    int screen, group;
};

/* The manual's lists, one tagged paragraph an action. */
std::string manual(const Bindings &table, const std::vector<ManualList> &lists) {
    std::string text;
    for (const auto &list : lists) {
        text += std::string(".SS ") + list.heading + "\n";
        for (const GuideLine &line : guide_lines(&table, list.screen, list.group)) {
            std::string what = action_info(line.action)->description;
            what[0] = (char)toupper((unsigned char)what[0]);
            text += ".TP\n.B " + troff(line.inputs) + "\n" + troff(what) + ".\n";
        }
    }
    return text;
}

TEST(KeyGuide, TheReadmeAndTheManualListTheTable) {
    Bindings table = defaults();
    std::string readme = source_file("README.md"), page = source_file("app/lectov.1");
    std::string want = markdown(table);
    EXPECT_NE(readme.find(want), std::string::npos)
        << "README.md should hold the tables of the inputs, as the table of bindings has them:\n"
        << want;
    want = manual(table, {{"Keys", SCREEN_BOOK, GUIDE_KEYS},
                          {"In the find and go-to prompts", SCREEN_PROMPT, GUIDE_KEYS},
                          {"Pointer or stylus", SCREEN_BOOK, GUIDE_POINTER},
                          {"Gamepad", SCREEN_BOOK, GUIDE_GAMEPAD}});
    EXPECT_NE(page.find(want), std::string::npos)
        << "app/lectov.1 should hold the lists of the inputs, as the table has them:\n"
        << want;
    want = markdown_library(table);
    EXPECT_NE(readme.find(want), std::string::npos)
        << "README.md should hold the table of the library's inputs:\n"
        << want;
    want = manual(table, {{"Library keys", SCREEN_LIBRARY, GUIDE_KEYS},
                          {"Library pointer or stylus", SCREEN_LIBRARY, GUIDE_POINTER},
                          {"Library gamepad", SCREEN_LIBRARY, GUIDE_GAMEPAD}});
    EXPECT_NE(page.find(want), std::string::npos)
        << "app/lectov.1 should hold the lists of the library's inputs:\n"
        << want;
    want = markdown_library(table, SCREEN_CONTENTS, "In the contents");
    EXPECT_NE(readme.find(want), std::string::npos)
        << "README.md should hold the table of the contents' inputs:\n"
        << want;
    want = manual(table, {{"Contents keys", SCREEN_CONTENTS, GUIDE_KEYS},
                          {"Contents pointer or stylus", SCREEN_CONTENTS, GUIDE_POINTER},
                          {"Contents gamepad", SCREEN_CONTENTS, GUIDE_GAMEPAD}});
    EXPECT_NE(page.find(want), std::string::npos)
        << "app/lectov.1 should hold the lists of the contents' inputs:\n"
        << want;
}

/* --help names the settings file where the system keeps it: the default of
 * XDG_CONFIG_HOME on POSIX, %APPDATA% on Windows. */
TEST(KeyGuide, HelpNamesTheSettingsFileOfTheSystem) {
    ::testing::internal::CaptureStdout();
    usage_print(REQUEST_HELP);
    std::string usage = ::testing::internal::GetCapturedStdout();
    std::string file = std::string(SYSTEM_CONFIG_HOME) == "APPDATA"
                           ? "%APPDATA%\\lectov\\lectov.conf"
                           : "~/.config/lectov/lectov.conf";
    EXPECT_NE(usage.find("Settings and keys of your own go in " + file + "\n(see lectov(1))"),
              std::string::npos)
        << usage;
}

/* Every input of the book's default rows is named in --help and on a help
 * page (the keys and the gamepad's at 45 x 24, the pointer's where the grid
 * has room for it), and no line of a help page is wider than the grid. */
TEST(KeyGuide, HelpNamesEveryInput) {
    Bindings table = defaults();
    ::testing::internal::CaptureStdout();
    usage_print(REQUEST_HELP);
    std::string usage = ::testing::internal::GetCapturedStdout();
    std::string keys = guide_help_page(&table, GUIDE_KEYS, 45, 24);
    std::string pad = guide_help_page(&table, GUIDE_GAMEPAD, 45, 24);
    std::string roomy = guide_help_page(&table, GUIDE_KEYS, 45, 60);
    for (const std::string &line : lines_of(keys + "\n" + pad + "\n" + roomy))
        EXPECT_LE(line.size(), 45u) << line;
    for (int i = 0; i < table.count; i++) {
        const Binding &row = table.rows[i];
        if (row.code == INPUT_ANY || (row.screen != SCREEN_BOOK && row.screen != SCREEN_ANY))
            continue;
        char name[64];
        binding_input_name(&row, name, sizeof name);
        std::string shown = name;
        if (row.modifiers && shown != "Ctrl+Q")
            shown = "Ctrl with those";
        else if (row.action == ACTION_GO_TO)
            shown = "0-9";
        SCOPED_TRACE(name);
        EXPECT_NE(usage.find(shown), std::string::npos);
        if (row.kind == INPUT_CLOSE)
            continue;
        bool gamepad =
            row.kind == INPUT_JOY_BUTTON || row.kind == INPUT_JOY_HAT || row.kind == INPUT_JOY_AXIS;
        bool pointer = row.kind == INPUT_POINTER || row.kind == INPUT_WHEEL;
        EXPECT_NE((gamepad ? pad : pointer ? roomy : keys).find(shown), std::string::npos);
    }
}

/* The help page is one page of the grid: with room, all of it; when the page
 * is short the blank lines go first, then the pointer gives way to the keys.
 * At 45 x 24 every binding is on it, or when they are more than it holds,
 * every key. */
TEST(KeyGuide, TheHelpPageFitsTheGrid) {
    Bindings table = defaults();
    std::vector<std::string> roomy = lines_of(guide_help_page(&table, GUIDE_KEYS, 45, 60));
    EXPECT_EQ(roomy[0], "Lectov keys (any key returns)");
    EXPECT_EQ(roomy[1], "");
    size_t pointer = 0;
    for (size_t i = 0; i < roomy.size(); i++)
        if (roomy[i] == "Pointer or stylus:")
            pointer = i;
    ASSERT_GT(pointer, 0u);
    EXPECT_EQ(roomy[pointer - 1], "");

    std::vector<std::string> tight =
        lines_of(guide_help_page(&table, GUIDE_KEYS, 45, (int)roomy.size() - 1));
    EXPECT_EQ(tight.size(), roomy.size() - 2) << "both blank lines go";

    std::vector<std::string> standard = lines_of(guide_help_page(&table, GUIDE_KEYS, 45, 24));
    EXPECT_LE(standard.size(), 24u);
    std::vector<std::string> filled;
    for (const std::string &line : roomy)
        if (!line.empty())
            filled.push_back(line);
    if (roomy.size() <= 24)
        EXPECT_EQ(standard, roomy);
    else if (filled.size() <= 24)
        EXPECT_EQ(standard, filled) << "every binding at 45 x 24";
    else
        EXPECT_EQ(standard.size(), pointer - 2) << "every key at 45 x 24, without the pointer";

    int short_page = (int)filled.size() - 1;
    std::vector<std::string> small = lines_of(guide_help_page(&table, GUIDE_KEYS, 60, short_page));
    EXPECT_LE(small.size(), (size_t)short_page);
    EXPECT_EQ(small.size(), pointer - 2) << "the keys alone, without the pointer";
}

/* Written from the table in use: a key bound in the file is on the page. */
TEST(KeyGuide, TheHelpPageShowsTheBindingsInUse) {
    Bindings table = defaults();
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, 'm', 0, ACTION_FIND_AGAIN}), 0);
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_JOY_BUTTON, 3, 0, ACTION_FIND}), 0);
    EXPECT_NE(guide_help_page(&table, GUIDE_KEYS, 45, 24).find("n, m"), std::string::npos);
    EXPECT_NE(guide_help_page(&table, GUIDE_GAMEPAD, 45, 24).find("button 3"), std::string::npos);
    std::string lines =
        guide_inputs(&table, SCREEN_BOOK, GUIDE_KEYS, ACTION_FORWARD_TEN, ACTION_NEXT_PAGE);
    EXPECT_EQ(lines, "Ctrl with those");
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, SDLK_SPACE, 0, ACTION_LAST_PAGE}), 0);
    EXPECT_EQ(guide_inputs(&table, SCREEN_BOOK, GUIDE_KEYS, ACTION_FORWARD_TEN, ACTION_NEXT_PAGE),
              "Ctrl+Space, Ctrl+Right, Ctrl+Page Down")
        << "no longer the same keys with Ctrl";
}

} // namespace
