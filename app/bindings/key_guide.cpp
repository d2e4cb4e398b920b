/* The help pages and the keys of --help, written from the table of
 * bindings (key_guide.h). */
#include "app/bindings/key_guide.h"

#include <algorithm>

#include "app/bindings/actions.h"

static int guide_group_of(int kind) {
    switch (kind) {
    case INPUT_KEY:
    case INPUT_CLOSE:
        return GUIDE_KEYS;
    case INPUT_POINTER:
    case INPUT_WHEEL:
        return GUIDE_POINTER;
    default:
        return GUIDE_GAMEPAD;
    }
}

/* The rows that do action on screen in group, in the table's order. */
static std::vector<Binding> guide_rows(const Bindings *table, int screen, int group, int action) {
    std::vector<Binding> rows;
    for (int i = 0; i < table->count; i++) {
        const Binding &row = table->rows[i];
        /* The rows of every screen are told with those of the screens one
         * reads on, the book and the library. */
        int on_screen =
            row.screen == screen ||
            (row.screen == SCREEN_ANY && (screen == SCREEN_BOOK || screen == SCREEN_LIBRARY));
        /* The window is closed the same way wherever the reader is; the
         * library tells it apart, as it leaves the library. */
        int told = row.kind != INPUT_CLOSE || screen == SCREEN_BOOK || screen == SCREEN_LIBRARY;
        if (on_screen && told && row.action == action && row.code != INPUT_ANY &&
            guide_group_of(row.kind) == group)
            rows.push_back(row);
    }
    return rows;
}

static int guide_with_ctrl(const std::vector<Binding> &rows, const std::vector<Binding> &plain) {
    if (rows.empty() || rows.size() != plain.size())
        return 0;
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i].kind != plain[i].kind || rows[i].code != plain[i].code ||
            plain[i].modifiers != 0 || rows[i].modifiers != INPUT_CTRL)
            return 0;
    return 1;
}

static int guide_character(const Binding &row) {
    return row.kind == INPUT_KEY && row.code > 0x20 && row.code < 0x7F;
}

static std::string guide_name(const Binding &row) {
    char name[96];
    binding_input_name(&row, name, sizeof name);
    return name;
}

std::string guide_inputs(const Bindings *table, int screen, int group, int action, int previous) {
    std::vector<Binding> rows = guide_rows(table, screen, group, action);
    if (previous != ACTION_NONE &&
        guide_with_ctrl(rows, guide_rows(table, screen, group, previous)))
        return "Ctrl with those";
    std::string out;
    for (size_t i = 0; i < rows.size(); i++) {
        size_t last = i;
        while (last + 1 < rows.size() && guide_character(rows[i]) &&
               guide_character(rows[last + 1]) && rows[last + 1].code == rows[last].code + 1 &&
               rows[last + 1].modifiers == rows[i].modifiers)
            last++;
        if (!out.empty())
            out += ", ";
        if (last - i >= 2) {
            out += guide_name(rows[i]) + "-" +
                   guide_name(rows[last]).substr(rows[last].modifiers ? 5 : 0);
            i = last;
        } else {
            out += guide_name(rows[i]);
        }
    }
    return out;
}

std::vector<GuideLine> guide_lines(const Bindings *table, int screen, int group) {
    std::vector<GuideLine> lines;
    int previous = ACTION_NONE;
    for (int action = ACTION_NONE + 1; action < ACTION_COUNT; action++) {
        std::string inputs = guide_inputs(table, screen, group, action, previous);
        if (inputs.empty())
            continue;
        lines.push_back({action, inputs});
        previous = action;
    }
    return lines;
}

/* inputs without the one named name. */
static std::string guide_without(std::string inputs, const std::string &name) {
    size_t at = inputs.find(name);
    if (at == std::string::npos)
        return inputs;
    size_t end = at + name.size();
    if (end < inputs.size())
        end += 2;
    else if (at >= 2)
        at -= 2;
    return inputs.erase(at, end - at);
}

/* ---- The help pages ------------------------------------------------- */

/* Blanks between the column of the inputs and the labels; the indent of the
 * inputs that go on over more lines. */
#define GUIDE_GAP 2
#define GUIDE_INDENT 2

GuideScreen guide_book(int from_library) {
    GuideScreen screen = {SCREEN_BOOK, "", ACTION_NONE, NULL, NULL, NULL};
    if (from_library) {
        screen.relabelled = ACTION_LEAVE;
        screen.label = "back to the library";
    }
    return screen;
}

GuideScreen guide_library(void) {
    return GuideScreen{SCREEN_LIBRARY, "library ",      ACTION_NONE,
                       NULL,           "letters typed", "select by name"};
}

GuideScreen guide_contents(void) {
    return GuideScreen{SCREEN_CONTENTS, "contents ",      ACTION_NONE, NULL,
                       "letters typed", "select by title"};
}

/* One line of the guide: what does it, and what it does. */
struct GuideEntry {
    std::string inputs, label;
};

/* The inputs a piece at a time, each with the comma after it. */
static std::vector<std::string> guide_pieces(const std::string &inputs) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < inputs.size()) {
        size_t comma = inputs.find(", ", at);
        size_t end = comma == std::string::npos ? inputs.size() : comma + 1;
        pieces.push_back(inputs.substr(at, end - at));
        at = comma == std::string::npos ? inputs.size() : comma + 2;
    }
    return pieces;
}

/* The pieces joined into lines, the first of at most first cells, the
 * others of at most rest; a piece wider than its line is cut to it. */
static std::vector<std::string> guide_wrap(const std::string &inputs, size_t first, size_t rest) {
    std::vector<std::string> lines(1);
    for (std::string piece : guide_pieces(inputs)) {
        size_t room = lines.size() == 1 ? first : rest;
        if (!lines.back().empty() && lines.back().size() + 1 + piece.size() > room) {
            lines.emplace_back();
            room = rest;
        }
        if (!lines.back().empty())
            lines.back() += ' ';
        if (piece.size() > room)
            piece.resize(room);
        lines.back() += piece;
    }
    return lines;
}

/* The entries of a screen's rows in a group, as the help page names them:
 * the screen's own label where it has one; closing the window left out,
 * since the page is in the window that closing leaves at once. */
static std::vector<GuideEntry> guide_entries(const Bindings *table, const GuideScreen *screen,
                                             int group) {
    std::vector<GuideEntry> entries;
    for (const GuideLine &line : guide_lines(table, screen->screen, group)) {
        std::string inputs = guide_without(line.inputs, "closing the window");
        if (inputs.empty())
            continue;
        const char *label = line.action == screen->relabelled && screen->label
                                ? screen->label
                                : action_info(line.action)->label;
        entries.push_back({inputs, label});
    }
    if (group == GUIDE_KEYS && screen->unbound)
        entries.push_back({screen->unbound, screen->unbound_label});
    return entries;
}

/* The column of the inputs: as wide as the widest inputs, so long as the
 * widest label still fits beside it after two blanks; never narrower than
 * one input's name. 0 when the grid is too narrow for two columns. */
static size_t guide_column(const std::vector<GuideEntry> &entries, size_t columns) {
    size_t widest = 0, label = 0, piece = 0;
    for (const GuideEntry &entry : entries) {
        widest = std::max(widest, entry.inputs.size());
        label = std::max(label, entry.label.size());
        for (const std::string &one : guide_pieces(entry.inputs))
            piece = std::max(piece, one.size());
    }
    size_t room = columns > label + GUIDE_GAP ? columns - label - GUIDE_GAP : 0;
    size_t width = std::max(std::min(widest, room), piece);
    return width + GUIDE_GAP + label <= columns && width >= GUIDE_INDENT + 4 ? width : 0;
}

/* An entry's lines, kept together on a page: the inputs in their column and
 * the label beside the first line, the rest of the inputs indented below;
 * where the grid is too narrow, the label and the inputs indented under it. */
static std::vector<std::string> guide_entry_lines(const GuideEntry &entry, size_t width,
                                                  size_t columns) {
    std::vector<std::string> lines;
    if (width == 0) {
        lines.push_back(entry.label.substr(0, columns));
        size_t room = columns > GUIDE_INDENT ? columns - GUIDE_INDENT : 1;
        for (const std::string &line : guide_wrap(entry.inputs, room, room))
            lines.push_back(std::string(GUIDE_INDENT, ' ') + line);
        return lines;
    }
    std::vector<std::string> inputs = guide_wrap(entry.inputs, width, width - GUIDE_INDENT);
    for (size_t i = 0; i < inputs.size(); i++) {
        if (i == 0)
            lines.push_back(inputs[0] + std::string(width + GUIDE_GAP - inputs[0].size(), ' ') +
                            entry.label);
        else
            lines.push_back(std::string(GUIDE_INDENT, ' ') + inputs[i]);
    }
    return lines;
}

/* --help's lines of a screen's rows in a group: the inputs in a column of
 * width cells, the descriptions beside them. */
static void guide_section(std::vector<std::string> *out, const Bindings *table, int screen,
                          int group, size_t width, const char *indent) {
    for (const GuideLine &line : guide_lines(table, screen, group))
        for (const std::string &text :
             guide_entry_lines({line.inputs, action_info(line.action)->description}, width, 0))
            out->push_back(std::string(indent) + text);
}

/* The lines of a page kept together: an entry, with the entry after it
 * when that one is "Ctrl with those", or a section's heading with its first
 * entry; a blank block stands between sections and goes where a page
 * begins or ends. The first block of a section says how many lines the
 * section takes, so that a section that fits on a page is not split. */
struct GuideBlock {
    std::vector<std::string> lines;
    size_t section; /* the section's lines, on its first block; else 0 */
};

static void guide_section_blocks(std::vector<GuideBlock> *blocks,
                                 const std::vector<GuideEntry> &entries, const char *heading,
                                 size_t width, size_t columns) {
    size_t first = blocks->size(), lines = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        std::vector<std::string> entry = guide_entry_lines(entries[i], width, columns);
        lines += entry.size();
        if (i > 0 && entries[i].inputs == "Ctrl with those") {
            std::vector<std::string> &last = blocks->back().lines;
            last.insert(last.end(), entry.begin(), entry.end());
            continue;
        }
        if (i == 0 && heading) {
            blocks->push_back(GuideBlock{{}, 0});
            first = blocks->size();
            entry.insert(entry.begin(), std::string(heading).substr(0, columns));
            lines++;
        }
        blocks->push_back(GuideBlock{entry, 0});
    }
    if (first < blocks->size())
        (*blocks)[first].section = lines;
}

static std::string guide_join(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

/* The blocks laid on pages of room lines each; a blank block at the start
 * or the end of a page is left out, and a block taller than a page cut. */
static std::vector<std::vector<std::string>> guide_paginate(const std::vector<GuideBlock> &blocks,
                                                            size_t room) {
    std::vector<std::vector<std::string>> pages(1);
    for (const GuideBlock &block : blocks) {
        std::vector<std::string> *page = &pages.back();
        if (block.lines.empty()) {
            if (!page->empty() && page->size() < room)
                page->push_back("");
            continue;
        }
        size_t keep = block.section && block.section <= room ? block.section : block.lines.size();
        if (!page->empty() && page->size() + keep > room) {
            if (page->back().empty())
                page->pop_back();
            pages.emplace_back();
            page = &pages.back();
        }
        for (const std::string &line : block.lines)
            if (page->size() < room)
                page->push_back(line);
    }
    if (!pages.back().empty() && pages.back().back().empty())
        pages.back().pop_back();
    return pages;
}

/* The first input that turns a book's page on, or back, in the group: what
 * turns the help's pages too. */
static std::string guide_turn(const Bindings *table, int group, int action) {
    std::vector<std::string> pieces =
        guide_pieces(guide_inputs(table, SCREEN_BOOK, group, action, ACTION_NONE));
    if (pieces.empty())
        return "";
    std::string first = pieces[0];
    if (!first.empty() && first.back() == ',')
        first.pop_back();
    return first;
}

std::vector<std::string> guide_pages(const Bindings *table, const GuideScreen *screen, int group,
                                     int columns, int rows) {
    size_t cells = columns > 1 ? (size_t)columns : 1;
    size_t lines = rows > 1 ? (size_t)rows : 1;
    int gamepad = group == GUIDE_GAMEPAD;
    std::vector<GuideEntry> entries =
        guide_entries(table, screen, gamepad ? GUIDE_GAMEPAD : GUIDE_KEYS);
    std::vector<GuideEntry> pointer;
    if (!gamepad)
        pointer = guide_entries(table, screen, GUIDE_POINTER);
    std::vector<GuideEntry> all = entries;
    all.insert(all.end(), pointer.begin(), pointer.end());
    size_t width = guide_column(all, cells);

    std::vector<GuideBlock> blocks;
    guide_section_blocks(&blocks, entries, NULL, width, cells);
    guide_section_blocks(&blocks, pointer, "Pointer or stylus:", width, cells);
    std::string name = std::string("Lectov ") + screen->what + (gamepad ? "gamepad" : "keys");
    const char *others = gamepad ? "other buttons return" : "other keys return";

    /* One page when it fits, with a blank line under the title if there is
     * room for it; else pages with a line at the foot that turns them. */
    std::vector<std::vector<std::string>> one = guide_paginate(blocks, lines - 1);
    if (one.size() == 1) {
        std::vector<std::string> page = {
            (name + (gamepad ? " (any button returns)" : " (any key returns)")).substr(0, cells)};
        if (one[0].size() + 2 <= lines)
            page.push_back("");
        page.insert(page.end(), one[0].begin(), one[0].end());
        return {guide_join(page)};
    }
    std::vector<std::vector<std::string>> laid = guide_paginate(blocks, lines > 2 ? lines - 2 : 1);
    std::string on = guide_turn(table, group, ACTION_NEXT_PAGE);
    std::string back = guide_turn(table, group, ACTION_PREVIOUS_PAGE);
    std::vector<std::string> pages;
    for (size_t k = 0; k < laid.size(); k++) {
        std::vector<std::string> page = {
            (name + " " + std::to_string(k + 1) + "/" + std::to_string(laid.size()))
                .substr(0, cells)};
        page.insert(page.end(), laid[k].begin(), laid[k].end());
        std::string turn = k + 1 < laid.size() ? on : back;
        size_t to = k + 1 < laid.size() ? k + 2 : k;
        std::string foot = turn.empty()
                               ? std::string(gamepad ? "any button returns" : "any key returns")
                               : turn + ": page " + std::to_string(to) + "; " + others;
        if (foot.size() > cells && !turn.empty())
            foot = turn + ": page " + std::to_string(to);
        if (page.size() + 2 <= lines)
            page.push_back("");
        if (lines > 1)
            page.push_back(foot.substr(0, cells));
        pages.push_back(guide_join(page));
    }
    return pages;
}

std::string guide_usage(const Bindings *table) {
    static const struct {
        const char *title;
        int screen, group;
    } SECTIONS[] = {
        {"Keys:", SCREEN_BOOK, GUIDE_KEYS},
        {"In the find and go-to prompts:", SCREEN_PROMPT, GUIDE_KEYS},
        {"Pointer or stylus (the left third of the page, or the rest):", SCREEN_BOOK,
         GUIDE_POINTER},
        {"Gamepad (its first stick as its hat):", SCREEN_BOOK, GUIDE_GAMEPAD},
        {"In the library (letters typed select the next name so beginning):", SCREEN_LIBRARY,
         GUIDE_KEYS},
        {"Pointer or stylus in the library:", SCREEN_LIBRARY, GUIDE_POINTER},
        {"Gamepad in the library:", SCREEN_LIBRARY, GUIDE_GAMEPAD},
        {"In the contents (letters typed select the next title so beginning):", SCREEN_CONTENTS,
         GUIDE_KEYS},
        {"Pointer or stylus in the contents:", SCREEN_CONTENTS, GUIDE_POINTER},
        {"Gamepad in the contents:", SCREEN_CONTENTS, GUIDE_GAMEPAD},
    };
    std::string text;
    for (const auto &section : SECTIONS) {
        std::vector<std::string> lines;
        guide_section(&lines, table, section.screen, section.group, 30 - GUIDE_GAP, "  ");
        if (lines.empty())
            continue;
        text += std::string(section.title) + "\n";
        for (const std::string &line : lines)
            text += line + "\n";
    }
    return text;
}
