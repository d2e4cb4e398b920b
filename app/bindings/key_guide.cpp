/* The help pages and the keys of --help, written from the table of
 * bindings (key_guide.h). */
#include "app/bindings/key_guide.h"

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
        int on_screen = row.screen == screen || (screen == SCREEN_BOOK && row.screen == SCREEN_ANY);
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

/* left in a column of width, then right; a left too wide goes on over
 * lines of its own, broken after its commas, with right on the first. */
static std::vector<std::string> guide_two_columns(const std::string &left, const std::string &right,
                                                  size_t width) {
    std::vector<std::string> parts, lines;
    size_t at = 0;
    std::string line;
    while (at < left.size()) {
        size_t comma = left.find(", ", at);
        std::string piece =
            left.substr(at, comma == std::string::npos ? std::string::npos : comma + 1 - at);
        at = comma == std::string::npos ? left.size() : comma + 2;
        if (!line.empty() && line.size() + 1 + piece.size() >= width) {
            parts.push_back(line);
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += piece;
    }
    parts.push_back(line);
    for (size_t i = 0; i < parts.size(); i++) {
        std::string text = parts[i];
        if (i == 0) {
            text.resize(text.size() < width ? width : text.size() + 1, ' ');
            text += right;
        }
        lines.push_back(text);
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

static int guide_font_action(int action) {
    return action == ACTION_FONT_LARGER || action == ACTION_FONT_SMALLER ||
           action == ACTION_FONT_DESIGNED;
}

/* The font sizes take one line of the help page, so that it still holds
 * every binding on the designed grid: the first input of each, as
 * "Ctrl+Plus, Minus, 0", from the first of them on. */
static std::string guide_font_sizes(std::vector<GuideLine>::const_iterator line,
                                    std::vector<GuideLine>::const_iterator end) {
    std::string inputs;
    for (; line != end && guide_font_action(line->action); ++line) {
        std::string first = line->inputs.substr(0, line->inputs.find(", "));
        if (!inputs.empty() && first.compare(0, 5, "Ctrl+") == 0 &&
            inputs.compare(0, 5, "Ctrl+") == 0)
            first.erase(0, 5);
        inputs += (inputs.empty() ? "" : ", ") + first;
    }
    return inputs;
}

static void guide_section(std::vector<std::string> *out, const Bindings *table, int screen,
                          int group, size_t width, int labels, const char *indent) {
    std::vector<GuideLine> lines = guide_lines(table, screen, group);
    for (auto at = lines.begin(); at != lines.end(); ++at) {
        const ActionInfo *info = action_info(at->action);
        std::string inputs = at->inputs;
        const char *label = labels ? info->label : info->description;
        if (labels && guide_font_action(at->action)) {
            if (at != lines.begin() && guide_font_action((at - 1)->action))
                continue;
            inputs = guide_font_sizes(at, lines.end());
            label = "larger, smaller, 2/3";
        }
        /* The help page is in the window, which closing leaves at once. */
        if (labels) {
            inputs = guide_without(inputs, "closing the window");
            if (inputs.empty())
                continue;
        }
        for (const std::string &text : guide_two_columns(inputs, label, width))
            out->push_back(std::string(indent) + text);
    }
}

/* The page's lines without the ones left out: blank lines, then the
 * pointer, while it is taller than rows. */
static std::string guide_fit(std::vector<std::string> head, std::vector<std::string> pointer,
                             int rows) {
    int blanks = 1;
    for (;;) {
        std::vector<std::string> lines = head;
        if (!pointer.empty()) {
            if (blanks)
                lines.push_back("");
            lines.insert(lines.end(), pointer.begin(), pointer.end());
        }
        if ((int)lines.size() <= rows || (!blanks && pointer.empty())) {
            std::string text;
            for (const std::string &line : lines) {
                if (!text.empty())
                    text += '\n';
                text += line;
            }
            return text;
        }
        if (blanks) {
            blanks = 0;
            if (head.size() > 1 && head[1].empty())
                head.erase(head.begin() + 1);
        } else {
            pointer.clear();
        }
    }
}

std::string guide_screen_page(const Bindings *table, int screen, const char *what, int group,
                              int columns, int rows) {
    size_t width = columns >= 45 ? 25 : (size_t)columns / 2;
    std::vector<std::string> head, pointer;
    if (group == GUIDE_GAMEPAD) {
        head = {std::string("Lectov ") + what + "gamepad (any button returns)", ""};
        guide_section(&head, table, screen, GUIDE_GAMEPAD, width, 1, "");
    } else {
        head = {std::string("Lectov ") + what + "keys (any key returns)", ""};
        guide_section(&head, table, screen, GUIDE_KEYS, width, 1, "");
        guide_section(&pointer, table, screen, GUIDE_POINTER, width, 1, "");
        if (!pointer.empty())
            pointer.insert(pointer.begin(), "Pointer or stylus:");
    }
    return guide_fit(head, pointer, rows);
}

std::string guide_help_page(const Bindings *table, int group, int columns, int rows) {
    return guide_screen_page(table, SCREEN_BOOK, "", group, columns, rows);
}

std::string guide_library_page(const Bindings *table, int group, int columns, int rows) {
    return guide_screen_page(table, SCREEN_LIBRARY, "library ", group, columns, rows);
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
        guide_section(&lines, table, section.screen, section.group, 30, 0, "  ");
        if (lines.empty())
            continue;
        text += std::string(section.title) + "\n";
        for (const std::string &line : lines)
            text += line + "\n";
    }
    return text;
}
