/* What the table of bindings says, written out for the reader: the help
 * page and the keys of --help. The manual and the README hold the same
 * lists, which a test writes from the table in the same way and compares. */
#ifndef APP_KEY_GUIDE_H
#define APP_KEY_GUIDE_H

#include <string>
#include <vector>

#include "app/bindings/bindings.h"

enum { GUIDE_KEYS, GUIDE_POINTER, GUIDE_GAMEPAD, GUIDE_GROUPS };

/* The inputs of a group that do action on screen (the book's with the rows
 * of every screen), named and joined by ", ", a run of three or more
 * characters as "0-9"; "Ctrl with those" when they are the inputs that do
 * previous, each with Ctrl; "" when there are none. */
std::string guide_inputs(const Bindings *table, int screen, int group, int action, int previous);

/* The actions of a screen in the order of the guides, each with the action
 * before it that has inputs in the group, for guide_inputs. */
struct GuideLine {
    int action;
    std::string inputs;
};
std::vector<GuideLine> guide_lines(const Bindings *table, int screen, int group);

/* The help page of a screen's rows for a group (GUIDE_KEYS also names the
 * pointer) for a grid of columns x rows, titled "Lectov WHATkeys" (what is
 * "" for the book, "library " for the library): what does not fit is left
 * out, blank lines first, then the pointer. */
std::string guide_screen_page(const Bindings *table, int screen, const char *what, int group,
                              int columns, int rows);
/* The book's help page, and the library's. */
std::string guide_help_page(const Bindings *table, int group, int columns, int rows);
std::string guide_library_page(const Bindings *table, int group, int columns, int rows);

/* The keys, pointer and gamepad of --help. */
std::string guide_usage(const Bindings *table);

#endif
