/* What the reader can ask for, by name, and the screens that answer.
 *
 * The rows of the table of bindings (app/bindings/bindings.h) are kept per
 * screen: the book, a prompt over it, the help page, the library. Each input
 * is looked up in the rows of the screen on top of the stack
 * (app/screens/screen.h), and the action found is done by that screen.
 *
 * To add an action: a value below, its row in action_infos (actions.cpp)
 * with the rows it belongs to, its default rows in bindings.cpp, and a case
 * in the act of the screen that does it (book_screen.cpp for the book's,
 * library_screen.cpp for the library's, contents_screen.cpp for the
 * contents'; screen_loop.cpp for one that every
 * screen has, as full screen). The help pages, --help, and the tables the
 * README and the manual hold (a test compares them) follow the rows. To
 * add the rows of a new screen: a value of ScreenRows, its default rows,
 * and a screen that names them (app/screens/screen.h). */
#ifndef APP_ACTIONS_H
#define APP_ACTIONS_H

enum ScreenRows {
    SCREEN_ANY = -1, /* rows that hold on every screen below its own rows */
    SCREEN_BOOK,
    SCREEN_PROMPT, /* find or go to, typed over the page */
    SCREEN_HELP,
    SCREEN_PROGRESS, /* a book being opened: its pagination takes the book's rows */
    SCREEN_LIBRARY,  /* the folder or the recent books; what else types a character selects */
    SCREEN_CONTENTS, /* a book's chapters and marks, over its page; typing selects too */
    SCREEN_COUNT
};

/* In the order the guides list them. */
enum Action {
    ACTION_NONE,
    ACTION_NEXT_PAGE,
    ACTION_FORWARD_TEN,
    ACTION_PREVIOUS_PAGE,
    ACTION_BACK_TEN,
    ACTION_FIRST_PAGE,
    ACTION_LAST_PAGE,
    ACTION_NEXT_CHAPTER,
    ACTION_PREVIOUS_CHAPTER,
    ACTION_CONTENTS,
    ACTION_MARK,
    ACTION_FIND,
    ACTION_FIND_AGAIN,
    ACTION_FIND_BACK,
    ACTION_GO_TO,
    ACTION_RESUME,
    ACTION_REFLOW,
    ACTION_HELP,
    ACTION_FULLSCREEN,
    ACTION_FONT_LARGER, /* Unifont's own cells, one size larger */
    ACTION_FONT_SMALLER,
    ACTION_FONT_DESIGNED, /* the designed 2/3 picture again */
    ACTION_LEAVE,
    ACTION_QUIT,
    ACTION_ACCEPT,          /* the prompt's text: find it, or go to that page */
    ACTION_ERASE,           /* the prompt's last character */
    ACTION_CLOSE,           /* back to the page */
    ACTION_SELECT_PREVIOUS, /* the library's, and the moves the contents' too */
    ACTION_SELECT_NEXT,
    ACTION_SCREEN_BACK,
    ACTION_SCREEN_ON,
    ACTION_SELECT_FIRST,
    ACTION_SELECT_LAST,
    ACTION_OPEN,
    ACTION_PARENT_FOLDER,
    ACTION_SWITCH_LIST,
    ACTION_LEAVE_LIBRARY,
    ACTION_GO_THERE, /* the contents' */
    ACTION_BACK_TO_PAGE,
    ACTION_COUNT
};

typedef struct ActionInfo {
    const char *name;        /* as the configuration file names it */
    int screen;              /* where a bind puts it */
    const char *label;       /* on the help page, at most 20 cells */
    const char *description; /* in --help, the manual and the README */
} ActionInfo;

const ActionInfo *action_info(int action);
/* ACTION_NONE for a name no action has. */
int action_named(const char *name);

/* 1 for a screen where a key that types a character, and that the screen
 * binds to nothing itself, is text for it rather than a key of every screen
 * (the prompts). In the library a character selects only when no row binds
 * it, its own or every screen's: "bind x quit" quits there too. */
int screen_types(int screen);

#endif
