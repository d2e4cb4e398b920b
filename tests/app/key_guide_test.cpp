/* What the reader is told about the inputs comes from the table of
 * bindings: the help page and --help are written from it, and the manual's
 * and the README's lists are held to it here, written out the same way. */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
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

std::string all_pages(const Bindings &table, const GuideScreen &screen, int group, int columns,
                      int rows) {
    std::string text;
    for (const std::string &page : guide_pages(&table, &screen, group, columns, rows))
        text += page + "\n";
    return text;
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
    GuideScreen book = guide_book(0);
    ::testing::internal::CaptureStdout();
    usage_print(REQUEST_HELP);
    std::string usage = ::testing::internal::GetCapturedStdout();
    std::string keys = all_pages(table, book, GUIDE_KEYS, 45, 24);
    std::string pad = all_pages(table, book, GUIDE_GAMEPAD, 45, 24);
    for (const std::string &line : lines_of(keys + "\n" + pad))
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
        EXPECT_NE((gamepad ? pad : keys).find(shown), std::string::npos);
    }
}

/* The label column of a page: where each line's label starts, after the
 * widest inputs and two blanks; -1 for a line of inputs alone. */
int label_column(const std::string &line, const std::vector<std::string> &labels) {
    for (const std::string &label : labels) {
        size_t at = line.rfind(label);
        if (at != std::string::npos && at + label.size() == line.size() && at >= 2 &&
            line.compare(at - 2, 2, "  ") == 0)
            return (int)at;
    }
    return -1;
}

/* The help pages fit the grid they are shown on, every line and every page,
 * and between them hold every action of the screen: one page when it fits,
 * a blank line under the title when there is room; else pages, each titled
 * with its number and ending with the input that turns to the next (the
 * last back to the one before), no entry split over two. */
TEST(KeyGuide, TheHelpPagesFitTheGrid) {
    Bindings table = defaults();
    GuideScreen book = guide_book(0), library = guide_library();
    const struct {
        int columns, rows;
    } grids[] = {{45, 24}, {45, 60}, {60, 22}, {45, 12}, {30, 12}, {20, 6}, {127, 3}, {2, 1}};
    for (const auto &grid : grids) {
        for (const GuideScreen *screen : {&book, &library}) {
            for (int group : {GUIDE_KEYS, GUIDE_GAMEPAD}) {
                SCOPED_TRACE(std::to_string(grid.columns) + " x " + std::to_string(grid.rows) +
                             (screen == &book ? " book" : " library") +
                             (group == GUIDE_KEYS ? " keys" : " gamepad"));
                std::vector<std::string> pages =
                    guide_pages(&table, screen, group, grid.columns, grid.rows);
                ASSERT_FALSE(pages.empty());
                std::string text;
                for (size_t k = 0; k < pages.size(); k++) {
                    std::vector<std::string> lines = lines_of(pages[k]);
                    EXPECT_LE((int)lines.size(), grid.rows);
                    for (const std::string &line : lines)
                        EXPECT_LE((int)line.size(), grid.columns) << line;
                    if (pages.size() > 1 && grid.columns >= 30 && grid.rows >= 6) {
                        std::string number =
                            std::to_string(k + 1) + "/" + std::to_string(pages.size());
                        EXPECT_NE(lines[0].find(number), std::string::npos) << lines[0];
                        std::string want =
                            k + 1 < pages.size()
                                ? (group == GUIDE_KEYS ? "Space: page " : "button 0: page ") +
                                      std::to_string(k + 2)
                                : (group == GUIDE_KEYS ? "Backspace: page " : "button 1: page ") +
                                      std::to_string(k);
                        EXPECT_EQ(lines.back().rfind(want, 0), 0u) << lines.back();
                        EXPECT_NE(lines[1], "") << "no blank line at the top of a page";
                    }
                    text += pages[k] + "\n";
                }
                if (grid.columns < 30 || grid.rows < 6)
                    continue;
                for (const GuideLine &line : guide_lines(&table, screen->screen, group)) {
                    if (line.inputs == "closing the window")
                        continue;
                    EXPECT_NE(text.find(action_info(line.action)->label), std::string::npos)
                        << action_info(line.action)->name;
                }
            }
        }
    }
    ASSERT_EQ(guide_pages(&table, &book, GUIDE_KEYS, 45, 60).size(), 1u);
    std::vector<std::string> roomy = lines_of(guide_pages(&table, &book, GUIDE_KEYS, 45, 60)[0]);
    EXPECT_EQ(roomy[0], "Lectov keys (any key returns)");
    EXPECT_EQ(roomy[1], "");
    EXPECT_NE(std::find(roomy.begin(), roomy.end(), "Pointer or stylus:"), roomy.end());
    int fewer = (int)roomy.size() - 1;
    std::vector<std::string> tight = guide_pages(&table, &book, GUIDE_KEYS, 45, fewer);
    ASSERT_EQ(tight.size(), 1u) << "the blank line under the title goes first";
    EXPECT_EQ(lines_of(tight[0]).size(), roomy.size() - 1);
    EXPECT_EQ(lines_of(tight[0])[1], roomy[2]);
    EXPECT_GT(guide_pages(&table, &book, GUIDE_KEYS, 45, fewer - 1).size(), 1u)
        << "then it takes pages";
}

/* However long the inputs bound grow, the labels keep a column of their own
 * two blanks clear of them, the inputs going on over lines of their own; the
 * pointer stays, on a page of its own if need be, its heading with it. */
TEST(KeyGuide, TheKeyColumnKeepsClearOfTheLabels) {
    Bindings table = defaults();
    for (int key : {(int)'x', (int)'j', (int)'q', (int)'z', (int)SDLK_DOWN, (int)SDLK_INSERT})
        ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, (Sint16)key, 0, ACTION_NEXT_PAGE}),
                  0);
    GuideScreen book = guide_book(0);
    std::vector<std::string> labels;
    for (const GuideLine &line : guide_lines(&table, SCREEN_BOOK, GUIDE_KEYS))
        labels.push_back(action_info(line.action)->label);
    for (const GuideLine &line : guide_lines(&table, SCREEN_BOOK, GUIDE_POINTER))
        labels.push_back(action_info(line.action)->label);
    std::vector<std::string> pages = guide_pages(&table, &book, GUIDE_KEYS, 45, 24);
    ASSERT_GT(pages.size(), 1u);
    int column = -1;
    bool pointer = false;
    for (const std::string &page : pages) {
        std::vector<std::string> lines = lines_of(page);
        for (size_t i = 1; i + 1 < lines.size(); i++) {
            const std::string &line = lines[i];
            if (line == "Pointer or stylus:") {
                pointer = true;
                ASSERT_LT(i + 2, lines.size()) << "the heading with its first entry";
                continue;
            }
            if (line.empty())
                continue;
            int at = label_column(line, labels);
            if (at < 0) {
                EXPECT_EQ(line.rfind("  ", 0), 0u) << "inputs going on, indented: " << line;
                continue;
            }
            if (column < 0)
                column = at;
            EXPECT_EQ(at, column) << line;
        }
    }
    EXPECT_TRUE(pointer) << "the pointer's section is on a page";
    std::string text;
    for (const std::string &page : pages)
        text += page;
    EXPECT_NE(text.find("Space, Right, Page Down,"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  x, j, q, z, Down,\n  Insert"), std::string::npos) << text;
}

/* Written from the table in use: a key bound in the file is on the page;
 * each screen's page tells what it does its own way. */
TEST(KeyGuide, TheHelpPageShowsTheBindingsInUse) {
    Bindings table = defaults();
    GuideScreen book = guide_book(0), from_library = guide_book(1), library = guide_library();
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, 'm', 0, ACTION_FIND_AGAIN}), 0);
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_JOY_BUTTON, 3, 0, ACTION_FIND}), 0);
    EXPECT_NE(all_pages(table, book, GUIDE_KEYS, 45, 24).find("n, m"), std::string::npos);
    EXPECT_NE(all_pages(table, book, GUIDE_GAMEPAD, 45, 24).find("button 3"), std::string::npos);
    std::string lines =
        guide_inputs(&table, SCREEN_BOOK, GUIDE_KEYS, ACTION_FORWARD_TEN, ACTION_NEXT_PAGE);
    EXPECT_EQ(lines, "Ctrl with those");
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, SDLK_SPACE, 0, ACTION_LAST_PAGE}), 0);
    EXPECT_EQ(guide_inputs(&table, SCREEN_BOOK, GUIDE_KEYS, ACTION_FORWARD_TEN, ACTION_NEXT_PAGE),
              "Ctrl+Space, Ctrl+Right, Ctrl+Page Down")
        << "no longer the same keys with Ctrl";

    std::string named = all_pages(table, book, GUIDE_KEYS, 45, 24);
    std::string read = all_pages(table, from_library, GUIDE_KEYS, 45, 24);
    EXPECT_NE(named.find("next book, or quit"), std::string::npos);
    EXPECT_EQ(named.find("back to the library"), std::string::npos);
    EXPECT_NE(read.find("back to the library"), std::string::npos) << "Escape goes back there";
    EXPECT_EQ(read.find("next book, or quit"), std::string::npos);
    std::string shelf = all_pages(table, library, GUIDE_KEYS, 45, 24);
    EXPECT_EQ(shelf.rfind("Lectov library keys", 0), 0u) << shelf;
    EXPECT_NE(shelf.find("letters typed"), std::string::npos) << "typing to select";
    EXPECT_NE(shelf.find("F11"), std::string::npos) << "the rows of every screen";
    EXPECT_EQ(all_pages(table, library, GUIDE_GAMEPAD, 45, 24).find("letters typed"),
              std::string::npos);

    /* A key bound to quit is told as quitting, and no longer turns pages. */
    ASSERT_EQ(bindings_set(&table, {SCREEN_ANY, INPUT_KEY, SDLK_RIGHT, 0, ACTION_QUIT}), 0);
    EXPECT_EQ(guide_inputs(&table, SCREEN_BOOK, GUIDE_KEYS, ACTION_QUIT, ACTION_NONE),
              "Ctrl+Q, Right");
    EXPECT_EQ(guide_inputs(&table, SCREEN_BOOK, GUIDE_KEYS, ACTION_NEXT_PAGE, ACTION_NONE),
              "Page Down");
}

} // namespace
