/* What the table of bindings says, written out for the reader: the help
 * page and the keys of --help. The manual and the README hold the same
 * lists, which a test writes from the table in the same way and compares. */
#ifndef APP_KEY_GUIDE_H
#define APP_KEY_GUIDE_H

#include <string>
#include <vector>

#include "app/bindings/bindings.h"

enum { GUIDE_KEYS, GUIDE_POINTER, GUIDE_GAMEPAD, GUIDE_GROUPS };

/* The inputs of a group that do action on screen (the book's and the
 * library's with the rows of every screen), named and joined by ", ", a run of three or more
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

/* A help page's screen: its rows, its title's word for it ("" for the book,
 * "library "), its own label for an action it does its own way (a book
 * opened from the library goes back to it), and a line for what no row
 * binds (the library's typing), each null or ACTION_NONE for none. */
struct GuideScreen {
    int screen;
    const char *what;
    int relabelled;
    const char *label;
    const char *unbound, *unbound_label;
};
GuideScreen guide_book(int from_library);
GuideScreen guide_library(void);
GuideScreen guide_contents(void);

/* The help pages of a screen for a group (GUIDE_KEYS also names the
 * pointer), each at most rows lines of at most columns cells, in two
 * columns sized from what they hold, or, on a grid too narrow for them, the
 * label over its inputs. One page is titled "Lectov WHATkeys (any key
 * returns)"; several are "Lectov WHATkeys 1/2", with a last line naming the
 * input that turns to the next page or back ("Space: page 2; other keys
 * return"): a help page turns with the inputs that turn a book's page. */
std::vector<std::string> guide_pages(const Bindings *table, const GuideScreen *screen, int group,
                                     int columns, int rows);

/* The keys, pointer and gamepad of --help. */
std::string guide_usage(const Bindings *table);

#endif
