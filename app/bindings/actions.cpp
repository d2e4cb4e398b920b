/* The actions by name, with their rows, labels and descriptions (actions.h). */
#include "app/bindings/actions.h"

#include <string.h>

// Gives each action its name, its screen, its label and its description, found by position:
// action_info indexes the table with the value of enum Action, and action_named walks it and
// returns the index. The rows must therefore stand in the order of enum Action, or one action
// would answer with another's name and screen. ACTION_COUNT fixes the size, so a table with a row
// left out still compiles: the rows after the gap move up by one, and the last one has a null
// name, which strcmp in action_named cannot take.
static const ActionInfo action_infos[ACTION_COUNT] = {
    {"none", SCREEN_BOOK, "", ""},
    {"next-page", SCREEN_BOOK, "next page", "next page"},
    {"forward-ten", SCREEN_BOOK, "ten pages on", "ten pages forward"},
    {"previous-page", SCREEN_BOOK, "previous page", "previous page"},
    {"back-ten", SCREEN_BOOK, "ten pages back", "ten pages back"},
    {"first-page", SCREEN_BOOK, "first page", "first page"},
    {"last-page", SCREEN_BOOK, "last page", "last page"},
    {"next-chapter", SCREEN_BOOK, "next chapter", "the next chapter's first page"},
    {"previous-chapter", SCREEN_BOOK, "previous chapter",
     "the first page of the chapter shown, or of the one before"},
    {"contents", SCREEN_BOOK, "contents and marks",
     "the contents: the chapters and the marks, to go to one"},
    {"mark", SCREEN_BOOK, "mark the page", "mark the page shown, or take its mark away"},
    {"find", SCREEN_BOOK, "find text", "find text: type it, then Enter"},
    {"find-again", SCREEN_BOOK, "find it again", "find the same text again"},
    {"find-back", SCREEN_BOOK, "find it backwards", "find the same text again, backwards"},
    {"go-to", SCREEN_BOOK, "go to page, or 50%",
     "go to a page: type its number or 50%, then Enter"},
    {"resume", SCREEN_BOOK, "back where you left", "return to where the book was left last time"},
    {"reflow", SCREEN_BOOK, "reflow paragraphs", "reflow paragraphs, or lay out lines as they are"},
    {"help", SCREEN_BOOK, "this help",
     "help, its pages turned as a book's; any other key or button returns"},
    {"fullscreen", SCREEN_ANY, "full screen", "full screen, or back to the window"},
    {"font-larger", SCREEN_ANY, "larger text", "larger text: Unifont's own cells, a size up"},
    {"font-smaller", SCREEN_ANY, "smaller text", "smaller text, a size down"},
    {"font-designed", SCREEN_ANY, "the designed text", "the designed picture of the text again"},
    {"leave", SCREEN_BOOK, "next book, or quit",
     "leave the book for the next; after the last, quit"},
    {"quit", SCREEN_ANY, "quit", "quit, keeping the place"},
    {"accept", SCREEN_PROMPT, "find, or go", "find the text, or go to the page"},
    {"erase", SCREEN_PROMPT, "delete", "delete the last character"},
    {"close", SCREEN_PROMPT, "close", "close the prompt"},
    {"select-previous", SCREEN_LIBRARY, "the entry before", "the entry before"},
    {"select-next", SCREEN_LIBRARY, "the entry after", "the entry after"},
    {"screen-back", SCREEN_LIBRARY, "a screen back", "a screen of entries back"},
    {"screen-on", SCREEN_LIBRARY, "a screen on", "a screen of entries on"},
    {"select-first", SCREEN_LIBRARY, "first entry", "the first entry"},
    {"select-last", SCREEN_LIBRARY, "last entry", "the last entry"},
    {"open", SCREEN_LIBRARY, "open book or folder",
     "open the folder, or read the book from where it was left"},
    {"parent-folder", SCREEN_LIBRARY, "the folder above",
     "the folder above, with the one left selected"},
    {"switch-list", SCREEN_LIBRARY, "folder, recent books",
     "the folder, or the books read recently"},
    {"leave-library", SCREEN_LIBRARY, "quit",
     "quit; when a folder was named among books, the next book"},
    {"go-there", SCREEN_CONTENTS, "go there", "go to the chapter or the mark selected"},
    {"back-to-page", SCREEN_CONTENTS, "back to the page", "back to the page shown before"},
};

// The pointer leads into the static table, so it is never null, stays valid for the whole run and
// is not to be freed; bindings_bind reads through it without a check.
const ActionInfo *action_info(int action) {
    // A value out of range is read as ACTION_NONE: -1 or ACTION_COUNT gives the row "none" rather
    // than memory outside the table.
    return &action_infos[action > ACTION_NONE && action < ACTION_COUNT ? action : ACTION_NONE];
}

// The comparison is exact, capitals included: "quit" is found and "Quit" is not.
int action_named(const char *name) {
    // Row 0 is passed over, but "none" still ends as ACTION_NONE below, so a caller cannot tell it
    // from an unknown name.
    for (int action = ACTION_NONE + 1; action < ACTION_COUNT; action++)
        if (strcmp(action_infos[action].name, name) == 0)
            return action;
    return ACTION_NONE;
}

int screen_types(int screen) {
    // A new screen that takes text has to be named here, or a character bound on every screen
    // would do its action there instead of being typed.
    return screen == SCREEN_PROMPT;
}
