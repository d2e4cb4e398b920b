/* The default rows of the table of bindings, its look-up, and the names of
 * inputs as the file and the guides write them (bindings.h). */
#include "app/bindings/bindings.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Gamepads have no one numbering of their buttons; 6 and 7 are Back
 * (Select) and Start, and 4 and 5 the shoulder buttons, where Linux drives a
 * pad as an Xbox one (xpad and the pads that copy it), the commonest kind.
 * lectov.conf rebinds them. */
#define PAD_SELECT 6
#define PAD_START 7
#define PAD_LEFT_SHOULDER 4
#define PAD_RIGHT_SHOULDER 5

// These rows are copied as they stand, without bindings_set, so nothing removes a repeated one:
// bindings_row stops at the first match, and a second row for the same screen and input would
// never be reached. Their order matters for nothing else in the look-up.
static const Binding DEFAULT_ROWS[] = {
    /* The book: the viewer's keys, then the reader's. */
    {SCREEN_BOOK, INPUT_KEY, SDLK_SPACE, 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_RIGHT, 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_PAGEDOWN, 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_SPACE, INPUT_CTRL, ACTION_FORWARD_TEN},
    {SCREEN_BOOK, INPUT_KEY, SDLK_RIGHT, INPUT_CTRL, ACTION_FORWARD_TEN},
    {SCREEN_BOOK, INPUT_KEY, SDLK_PAGEDOWN, INPUT_CTRL, ACTION_FORWARD_TEN},
    {SCREEN_BOOK, INPUT_KEY, SDLK_BACKSPACE, 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_LEFT, 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_PAGEUP, 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_BACKSPACE, INPUT_CTRL, ACTION_BACK_TEN},
    {SCREEN_BOOK, INPUT_KEY, SDLK_LEFT, INPUT_CTRL, ACTION_BACK_TEN},
    {SCREEN_BOOK, INPUT_KEY, SDLK_PAGEUP, INPUT_CTRL, ACTION_BACK_TEN},
    {SCREEN_BOOK, INPUT_KEY, SDLK_HOME, 0, ACTION_FIRST_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_END, 0, ACTION_LAST_PAGE},
    {SCREEN_BOOK, INPUT_KEY, SDLK_ESCAPE, 0, ACTION_LEAVE},
    {SCREEN_BOOK, INPUT_KEY, '/', 0, ACTION_FIND},
    {SCREEN_BOOK, INPUT_KEY, 'n', 0, ACTION_FIND_AGAIN},
    {SCREEN_BOOK, INPUT_KEY, 'N', 0, ACTION_FIND_BACK},
    {SCREEN_BOOK, INPUT_KEY, '0', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '1', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '2', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '3', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '4', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '5', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '6', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '7', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '8', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, '9', 0, ACTION_GO_TO},
    {SCREEN_BOOK, INPUT_KEY, ']', 0, ACTION_NEXT_CHAPTER},
    {SCREEN_BOOK, INPUT_KEY, '[', 0, ACTION_PREVIOUS_CHAPTER},
    {SCREEN_BOOK, INPUT_KEY, 'c', 0, ACTION_CONTENTS},
    {SCREEN_BOOK, INPUT_KEY, 'm', 0, ACTION_MARK},
    {SCREEN_BOOK, INPUT_KEY, 'r', 0, ACTION_RESUME},
    {SCREEN_BOOK, INPUT_KEY, 'w', 0, ACTION_REFLOW},
    {SCREEN_BOOK, INPUT_KEY, '?', 0, ACTION_HELP},
    {SCREEN_BOOK, INPUT_KEY, SDLK_F1, 0, ACTION_HELP},
    {SCREEN_BOOK, INPUT_CLOSE, 0, 0, ACTION_LEAVE},
    {SCREEN_BOOK, INPUT_POINTER, POINTER_REST, 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_WHEEL, WHEEL_DOWN, 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_POINTER, POINTER_REST, INPUT_CTRL, ACTION_FORWARD_TEN},
    {SCREEN_BOOK, INPUT_WHEEL, WHEEL_DOWN, INPUT_CTRL, ACTION_FORWARD_TEN},
    {SCREEN_BOOK, INPUT_POINTER, POINTER_LEFT_THIRD, 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_WHEEL, WHEEL_UP, 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_POINTER, POINTER_LEFT_THIRD, INPUT_CTRL, ACTION_BACK_TEN},
    {SCREEN_BOOK, INPUT_WHEEL, WHEEL_UP, INPUT_CTRL, ACTION_BACK_TEN},
    {SCREEN_BOOK, INPUT_JOY_BUTTON, 0, 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_JOY_HAT, SDL_HAT_RIGHT, 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_JOY_AXIS, INPUT_AXIS_CODE(0, 1), 0, ACTION_NEXT_PAGE},
    {SCREEN_BOOK, INPUT_JOY_HAT, SDL_HAT_DOWN, 0, ACTION_FORWARD_TEN},
    {SCREEN_BOOK, INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 1), 0, ACTION_FORWARD_TEN},
    {SCREEN_BOOK, INPUT_JOY_BUTTON, 1, 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_JOY_HAT, SDL_HAT_LEFT, 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_JOY_AXIS, INPUT_AXIS_CODE(0, 0), 0, ACTION_PREVIOUS_PAGE},
    {SCREEN_BOOK, INPUT_JOY_HAT, SDL_HAT_UP, 0, ACTION_BACK_TEN},
    {SCREEN_BOOK, INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 0), 0, ACTION_BACK_TEN},
    {SCREEN_BOOK, INPUT_JOY_BUTTON, PAD_RIGHT_SHOULDER, 0, ACTION_NEXT_CHAPTER},
    {SCREEN_BOOK, INPUT_JOY_BUTTON, PAD_LEFT_SHOULDER, 0, ACTION_PREVIOUS_CHAPTER},
    {SCREEN_BOOK, INPUT_JOY_BUTTON, 2, 0, ACTION_CONTENTS},
    {SCREEN_BOOK, INPUT_JOY_BUTTON, PAD_START, 0, ACTION_HELP},
    {SCREEN_BOOK, INPUT_JOY_BUTTON, PAD_SELECT, 0, ACTION_LEAVE},
    /* Every screen. */
    {SCREEN_ANY, INPUT_KEY, SDLK_F11, 0, ACTION_FULLSCREEN},
    /* Ctrl+plus is Shift and = on many keyboards, a key of its own on
     * others, or the keypad's: each, with Ctrl. */
    {SCREEN_ANY, INPUT_KEY, '+', INPUT_CTRL, ACTION_FONT_LARGER},
    {SCREEN_ANY, INPUT_KEY, '=', INPUT_CTRL, ACTION_FONT_LARGER},
    {SCREEN_ANY, INPUT_KEY, SDLK_KP_PLUS, INPUT_CTRL, ACTION_FONT_LARGER},
    {SCREEN_ANY, INPUT_KEY, '-', INPUT_CTRL, ACTION_FONT_SMALLER},
    {SCREEN_ANY, INPUT_KEY, SDLK_KP_MINUS, INPUT_CTRL, ACTION_FONT_SMALLER},
    {SCREEN_ANY, INPUT_KEY, '0', INPUT_CTRL, ACTION_FONT_DESIGNED},
    {SCREEN_ANY, INPUT_KEY, SDLK_KP0, INPUT_CTRL, ACTION_FONT_DESIGNED},
    {SCREEN_ANY, INPUT_KEY, SDLK_q, INPUT_CTRL, ACTION_QUIT},
    /* A prompt: what else types a character is its text. */
    {SCREEN_PROMPT, INPUT_KEY, SDLK_RETURN, 0, ACTION_ACCEPT},
    {SCREEN_PROMPT, INPUT_KEY, SDLK_KP_ENTER, 0, ACTION_ACCEPT},
    {SCREEN_PROMPT, INPUT_KEY, SDLK_BACKSPACE, 0, ACTION_ERASE},
    {SCREEN_PROMPT, INPUT_KEY, SDLK_ESCAPE, 0, ACTION_CLOSE},
    {SCREEN_PROMPT, INPUT_CLOSE, 0, 0, ACTION_LEAVE},
    /* The library: what else types a character selects the next entry so
     * named. A press anywhere on a row opens it. */
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_UP, 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_DOWN, 0, ACTION_SELECT_NEXT},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_PAGEUP, 0, ACTION_SCREEN_BACK},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_PAGEDOWN, 0, ACTION_SCREEN_ON},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_HOME, 0, ACTION_SELECT_FIRST},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_END, 0, ACTION_SELECT_LAST},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_RETURN, 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_KP_ENTER, 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_RIGHT, 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_BACKSPACE, 0, ACTION_PARENT_FOLDER},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_LEFT, 0, ACTION_PARENT_FOLDER},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_TAB, 0, ACTION_SWITCH_LIST},
    {SCREEN_LIBRARY, INPUT_KEY, '?', 0, ACTION_HELP},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_F1, 0, ACTION_HELP},
    {SCREEN_LIBRARY, INPUT_KEY, SDLK_ESCAPE, 0, ACTION_LEAVE_LIBRARY},
    {SCREEN_LIBRARY, INPUT_CLOSE, 0, 0, ACTION_LEAVE_LIBRARY},
    {SCREEN_LIBRARY, INPUT_POINTER, POINTER_LEFT_THIRD, 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_POINTER, POINTER_REST, 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_WHEEL, WHEEL_UP, 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_LIBRARY, INPUT_WHEEL, WHEEL_DOWN, 0, ACTION_SELECT_NEXT},
    {SCREEN_LIBRARY, INPUT_JOY_HAT, SDL_HAT_UP, 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_LIBRARY, INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 0), 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_LIBRARY, INPUT_JOY_HAT, SDL_HAT_DOWN, 0, ACTION_SELECT_NEXT},
    {SCREEN_LIBRARY, INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 1), 0, ACTION_SELECT_NEXT},
    {SCREEN_LIBRARY, INPUT_JOY_BUTTON, PAD_LEFT_SHOULDER, 0, ACTION_SCREEN_BACK},
    {SCREEN_LIBRARY, INPUT_JOY_BUTTON, PAD_RIGHT_SHOULDER, 0, ACTION_SCREEN_ON},
    {SCREEN_LIBRARY, INPUT_JOY_BUTTON, 0, 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_JOY_HAT, SDL_HAT_RIGHT, 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_JOY_AXIS, INPUT_AXIS_CODE(0, 1), 0, ACTION_OPEN},
    {SCREEN_LIBRARY, INPUT_JOY_BUTTON, 1, 0, ACTION_PARENT_FOLDER},
    {SCREEN_LIBRARY, INPUT_JOY_HAT, SDL_HAT_LEFT, 0, ACTION_PARENT_FOLDER},
    {SCREEN_LIBRARY, INPUT_JOY_AXIS, INPUT_AXIS_CODE(0, 0), 0, ACTION_PARENT_FOLDER},
    {SCREEN_LIBRARY, INPUT_JOY_BUTTON, 2, 0, ACTION_SWITCH_LIST},
    {SCREEN_LIBRARY, INPUT_JOY_BUTTON, PAD_START, 0, ACTION_HELP},
    {SCREEN_LIBRARY, INPUT_JOY_BUTTON, PAD_SELECT, 0, ACTION_LEAVE_LIBRARY},
    /* The contents: the library's moves; what else types a character
     * selects the next title so beginning. A press on a row goes there. */
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_UP, 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_DOWN, 0, ACTION_SELECT_NEXT},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_PAGEUP, 0, ACTION_SCREEN_BACK},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_PAGEDOWN, 0, ACTION_SCREEN_ON},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_HOME, 0, ACTION_SELECT_FIRST},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_END, 0, ACTION_SELECT_LAST},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_RETURN, 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_KP_ENTER, 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_RIGHT, 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_ESCAPE, 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_BACKSPACE, 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_LEFT, 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_KEY, '?', 0, ACTION_HELP},
    {SCREEN_CONTENTS, INPUT_KEY, SDLK_F1, 0, ACTION_HELP},
    {SCREEN_CONTENTS, INPUT_CLOSE, 0, 0, ACTION_LEAVE},
    {SCREEN_CONTENTS, INPUT_POINTER, POINTER_LEFT_THIRD, 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_POINTER, POINTER_REST, 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_WHEEL, WHEEL_UP, 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_CONTENTS, INPUT_WHEEL, WHEEL_DOWN, 0, ACTION_SELECT_NEXT},
    {SCREEN_CONTENTS, INPUT_JOY_HAT, SDL_HAT_UP, 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_CONTENTS, INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 0), 0, ACTION_SELECT_PREVIOUS},
    {SCREEN_CONTENTS, INPUT_JOY_HAT, SDL_HAT_DOWN, 0, ACTION_SELECT_NEXT},
    {SCREEN_CONTENTS, INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 1), 0, ACTION_SELECT_NEXT},
    {SCREEN_CONTENTS, INPUT_JOY_BUTTON, PAD_LEFT_SHOULDER, 0, ACTION_SCREEN_BACK},
    {SCREEN_CONTENTS, INPUT_JOY_BUTTON, PAD_RIGHT_SHOULDER, 0, ACTION_SCREEN_ON},
    {SCREEN_CONTENTS, INPUT_JOY_BUTTON, 0, 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_JOY_HAT, SDL_HAT_RIGHT, 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_JOY_AXIS, INPUT_AXIS_CODE(0, 1), 0, ACTION_GO_THERE},
    {SCREEN_CONTENTS, INPUT_JOY_BUTTON, 1, 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_JOY_BUTTON, 2, 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_JOY_BUTTON, PAD_SELECT, 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_JOY_HAT, SDL_HAT_LEFT, 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_JOY_AXIS, INPUT_AXIS_CODE(0, 0), 0, ACTION_BACK_TO_PAGE},
    {SCREEN_CONTENTS, INPUT_JOY_BUTTON, PAD_START, 0, ACTION_HELP},
    /* The help page: any key, press or button returns. */
    {SCREEN_HELP, INPUT_CLOSE, 0, 0, ACTION_LEAVE},
    {SCREEN_HELP, INPUT_KEY, INPUT_ANY, 0, ACTION_CLOSE},
    {SCREEN_HELP, INPUT_POINTER, INPUT_ANY, 0, ACTION_CLOSE},
    {SCREEN_HELP, INPUT_WHEEL, INPUT_ANY, 0, ACTION_CLOSE},
    {SCREEN_HELP, INPUT_JOY_BUTTON, INPUT_ANY, 0, ACTION_CLOSE},
    {SCREEN_HELP, INPUT_JOY_HAT, INPUT_ANY, 0, ACTION_CLOSE},
    {SCREEN_HELP, INPUT_JOY_AXIS, INPUT_ANY, 0, ACTION_CLOSE},
};

// Every earlier binding is dropped, so this comes before any bindings_bind or bindings_set whose
// row is to last.
void bindings_default(Bindings *table) {
    table->count = (int)(sizeof DEFAULT_ROWS / sizeof DEFAULT_ROWS[0]);
    // The copy does not look at the room there is: DEFAULT_ROWS must stay within BINDINGS_MAX
    // rows, and what it leaves free is all that new inputs can be added to.
    memcpy(table->rows, DEFAULT_ROWS, sizeof DEFAULT_ROWS);
}

/* The moves in a list hold in the library and the contents alike. */
static int bindings_list_move(int action) {
    // This rests on the order of enum Action: the six moves stand together from
    // ACTION_SELECT_PREVIOUS to ACTION_SELECT_LAST, and an action put between them would be bound
    // in the contents as well.
    return action >= ACTION_SELECT_PREVIOUS && action <= ACTION_SELECT_LAST;
}

// The caller fills in the input and the action; whatever screen it gives is overwritten. The row
// is passed by value, so changing it here leaves the caller's own as it was.
int bindings_bind(Bindings *table, Binding row) {
    // An action that several screens have goes only to the one in its row of action_infos: a bind
    // of "help" lands on the book, and the library keeps its default keys for it.
    row.screen = (Sint8)action_info(row.action)->screen;
    if (bindings_set(table, row) != 0)
        return -1;
    // A list move has SCREEN_LIBRARY in action_infos, so the first call has bound it there, and
    // this second row is for the contents. If the table fills up between the two, the result is -1
    // but the library's row stays.
    row.screen = SCREEN_CONTENTS;
    return bindings_list_move(row.action) ? bindings_set(table, row) : 0;
}

// The action is left out on purpose: two rows with the same input and different actions are the
// same binding, and the newer has to replace the older.
static int binding_same_input(const Binding *a, const Binding *b) {
    return a->screen == b->screen && a->kind == b->kind && a->code == b->code &&
           a->modifiers == b->modifiers;
}

/* An input bound on every screen is taken from the rows of each screen, so
 * that the last binding of an input is the one that holds wherever it is
 * read; the help page's rows are for any input, and keep. */
static void bindings_take_everywhere(Bindings *table, const Binding *row) {
    // The rows kept are moved down within the same array. kept never passes i, so no row is
    // overwritten before it has been read.
    int kept = 0;
    for (int i = 0; i < table->count; i++) {
        const Binding *old = &table->rows[i];
        // Modifiers count as part of the input: binding x on every screen leaves a screen's row
        // for Ctrl+x alone. A row that is already for every screen is kept, for bindings_set to
        // replace in its place.
        int same = old->kind == row->kind && old->code == row->code &&
                   old->modifiers == row->modifiers && old->screen != SCREEN_ANY;
        if (!same)
            table->rows[kept++] = *old;
    }
    table->count = kept;
}

// A result of -1 means that the table is unchanged: if a row of every screen took anything out,
// there is room for it, and if it took nothing out, nothing was altered.
int bindings_set(Bindings *table, Binding row) {
    // This has to come before the search, since it moves rows and changes the count.
    if (row.screen == SCREEN_ANY)
        bindings_take_everywhere(table, &row);
    for (int i = 0; i < table->count; i++) {
        // At most one row should match, so the first one found is replaced and the search ends.
        if (binding_same_input(&table->rows[i], &row)) {
            table->rows[i] = row;
            return 0;
        }
    }
    // Fullness is tested only once no row was there to replace, so an input already bound can
    // still be rebound in a table of 256 rows.
    if (table->count >= BINDINGS_MAX)
        return -1;
    table->rows[table->count++] = row;
    return 0;
}

// The match is exact, with no fallback to another screen or to no modifiers; the callers build the
// order of preference out of several calls.
static int bindings_row(const Bindings *table, int screen, int kind, int code, int modifiers) {
    for (int i = 0; i < table->count; i++) {
        const Binding *row = &table->rows[i];
        if (row->screen == screen && row->kind == kind && row->code == code &&
            row->modifiers == modifiers)
            return row->action;
    }
    // A row whose action is ACTION_NONE gives the same answer as no row at all, so the callers go
    // on to their next choice in both cases.
    return ACTION_NONE;
}

/* With Ctrl held, the row for the input with Ctrl, else the row without:
 * Ctrl changes only the inputs that have a row of their own for it. */
static int bindings_held(const Bindings *table, int screen, const Input *input) {
    int action = bindings_row(table, screen, input->kind, input->code, input->modifiers);
    // Ctrl+F11 shows the second step: no row has F11 with Ctrl, so the row without it answers, and
    // the screen goes full.
    if (action == ACTION_NONE && input->modifiers)
        action = bindings_row(table, screen, input->kind, input->code, 0);
    return action;
}

static int input_types(const Input *input) {
    // Enter, Tab, Backspace and Escape give control characters below 0x20, and Delete gives 0x7F,
    // so none of them is text. Space is, and so is any character above ASCII.
    return input->kind == INPUT_KEY && input->character >= 0x20 && input->character != 0x7F;
}

/* An input with Ctrl finds a row of every screen for it with Ctrl (Ctrl+0)
 * before the screen's row for it without (0, go to). */
static int bindings_lookup(const Bindings *table, int screen, const Input *input) {
    // The order of these four steps decides which row wins, and each runs only while nothing has
    // been found. On the book, Ctrl+0 has no row of its own there, so the next step finds
    // ACTION_FONT_DESIGNED; were the third step to come first, it would find the row for a plain 0
    // and open go-to.
    int action = bindings_row(table, screen, input->kind, input->code, input->modifiers);
    // This runs before the test for typed text, so Ctrl+Q quits from a prompt too.
    if (action == ACTION_NONE && input->modifiers)
        action = bindings_row(table, SCREEN_ANY, input->kind, input->code, input->modifiers);
    if (action == ACTION_NONE && input->modifiers)
        action = bindings_row(table, screen, input->kind, input->code, 0);
    // On a prompt a printable character stops here with ACTION_NONE, even when a row of every
    // screen binds it, which leaves it to be text. A key such as F11 types nothing and goes on to
    // the rows of every screen.
    if (action == ACTION_NONE && !(screen_types(screen) && input_types(input)))
        action = bindings_held(table, SCREEN_ANY, input);
    return action;
}

/* A key of the keypad that no row binds is the character it types. */
int bindings_find(const Bindings *table, int screen, const Input *input) {
    // The key's own symbol is tried first, so a row for SDLK_KP_PLUS wins over one for the
    // character +.
    int action = bindings_lookup(table, screen, input);
    // The range of symbols keeps this to the keypad, and the range of characters leaves out Keypad
    // Enter, whose character is a control one. Keypad 5 on the book has no row as SDLK_KP5,
    // becomes '5' and gives ACTION_GO_TO.
    if (action == ACTION_NONE && input->kind == INPUT_KEY && input->code >= SDLK_KP0 &&
        input->code <= SDLK_KP_EQUALS && input->character > 0x20 && input->character < 0x7F) {
        // The input belongs to the caller and is const, so a copy takes the new code; its
        // modifiers go along, and Ctrl is tried for the character as well.
        Input typed = *input;
        typed.code = (int)input->character;
        action = bindings_lookup(table, screen, &typed);
    }
    // The rows for any input come last, or they would hide all the others: on the help page F11
    // still finds full screen, while a key no row binds gives ACTION_CLOSE. They are looked for
    // with no modifiers, whatever is held, so they answer with Ctrl too.
    if (action == ACTION_NONE)
        action = bindings_row(table, screen, input->kind, INPUT_ANY, 0);
    return action;
}

// Gives the number, or -1 for text that is not wholly a number from 0 to limit. With a limit of
// 255, "255" gives 255, while "256" and "7x" give -1.
static int binding_number(const char *text, int limit) {
    char *end;
    // strtol would pass over leading spaces and take a sign, so the first character has to be a
    // digit. The cast is needed because isdigit is undefined for a negative char.
    if (!isdigit((unsigned char)*text))
        return -1;
    long value = strtol(text, &end, 10);
    // A number too long for a long comes back from strtol as LONG_MAX, which is above the limit
    // and so is refused as well.
    return *end == '\0' && value <= limit ? (int)value : -1;
}

// Read in both directions: binding_parse_pad goes from name to code, and binding_hat_name from
// code to name, so what is parsed and what is shown agree.
static const struct {
    const char *name;
    int code;
} HAT_NAMES[] = {
    {"up", SDL_HAT_UP}, {"right", SDL_HAT_RIGHT}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT}};

// Only buttons and the hat have a form here; the stick has none, and text for it ends in -1. The
// kind may already be written when the parse fails, so the row is not to be used after -1.
static int binding_parse_pad(const char *text, Binding *row) {
    if (strncmp(text, "joy-button ", 11) == 0) {
        row->kind = INPUT_JOY_BUTTON;
        // The 11 is the length of "joy-button " with its space, as the 8 below is that of "joy-hat
        // "; a changed prefix needs its number changed too.
        row->code = (Sint16)binding_number(text + 11, 255);
        // The failure must be passed on, because a code of -1 in a stored row would be INPUT_ANY
        // and match every button.
        return row->code < 0 ? -1 : 0;
    }
    if (strncmp(text, "joy-hat ", 8) == 0) {
        row->kind = INPUT_JOY_HAT;
        for (const auto &hat : HAT_NAMES) {
            if (strcmp(text + 8, hat.name) == 0) {
                row->code = (Sint16)hat.code;
                return 0;
            }
        }
    }
    return -1;
}

static int binding_parse_key(const char *text, Binding *row) {
    row->kind = INPUT_KEY;
    // A single character is its own code, with its case kept: n and N are two inputs. A space is
    // not accepted in this form and is written by its name.
    if (text[0] > 0x20 && text[0] < 0x7F && text[1] == '\0') {
        row->code = (Sint16)text[0];
        return 0;
    }
    // SDL 1.2 offers no way from a name to a symbol, so each symbol is asked for its name until
    // one matches. The names are SDL's own, not those of KEY_NAMES.
    for (int sym = SDLK_FIRST + 1; sym < SDLK_LAST; sym++) {
        const char *name = SDL_GetKeyName((SDLKey)sym);
        // SDL gives "unknown key" for every symbol without a name; without this test that text
        // would bind the first such symbol.
        if (strcmp(name, "unknown key") != 0 && strcasecmp(name, text) == 0) {
            row->code = (Sint16)sym;
            return 0;
        }
    }
    return -1;
}

/* With Ctrl a letter is read by its key, which types no character then:
 * ctrl+B is the key B, as ctrl+b is. */
int binding_parse_input(const char *text, Binding *row) {
    // The parsers of keys and pads do not set the modifiers, so they are cleared here for all
    // forms. The screen and the action are left to the caller.
    row->modifiers = 0;
    // What follows the prefix must not be empty. Only the first five characters are cut off, so
    // "ctrl++" is Ctrl with the + key.
    if (strncasecmp(text, "ctrl+", 5) == 0 && text[5] != '\0') {
        row->modifiers = INPUT_CTRL;
        // After the prefix only a key is looked for: "ctrl+joy-button 0" is read as the name of a
        // key and refused.
        if (binding_parse_key(text + 5, row) != 0)
            return -1;
        // 'B' is 66, and 66 - 65 + 97 gives 98, the code of 'b'. Without Ctrl the case is kept,
        // since there it tells two inputs apart.
        if (row->code >= 'A' && row->code <= 'Z')
            row->code = (Sint16)(row->code - 'A' + 'a');
        return 0;
    }
    if (strncmp(text, "joy-", 4) == 0)
        return binding_parse_pad(text, row);
    return binding_parse_key(text, row);
}

/* The names of the guides, which hold before SDL names its keys. */
static const struct {
    int sym;
    const char *name;
} KEY_NAMES[] = {
    {SDLK_SPACE, "Space"},
    {SDLK_RIGHT, "Right"},
    {SDLK_PAGEDOWN, "Page Down"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_LEFT, "Left"},
    {SDLK_PAGEUP, "Page Up"},
    {SDLK_HOME, "Home"},
    {SDLK_END, "End"},
    {SDLK_ESCAPE, "Escape"},
    {SDLK_RETURN, "Enter"},
    {SDLK_KP_ENTER, "Keypad Enter"},
    {SDLK_UP, "Up"},
    {SDLK_DOWN, "Down"},
    {SDLK_TAB, "Tab"},
    {SDLK_DELETE, "Delete"},
    {SDLK_INSERT, "Insert"},
    {SDLK_KP_PLUS, "Keypad +"},
    {SDLK_KP_MINUS, "Keypad -"},
    {SDLK_KP0, "Keypad 0"},
};

/* SDL's name with each word capitalised: "page down" is Page Down. */
static void binding_key_name(int code, char *out, size_t size) {
    // These two are spelt out so that Ctrl with + reads "Ctrl+Plus" and not "Ctrl++".
    if (code == '+' || code == '-') {
        snprintf(out, size, "%s", code == '+' ? "Plus" : "Minus");
        return;
    }
    // Space (0x20) and Delete (0x7F) fall just outside the range and get their names from
    // KEY_NAMES below.
    if (code > 0x20 && code < 0x7F) {
        snprintf(out, size, "%c", code);
        return;
    }
    // The symbols from SDLK_F1 to SDLK_F15 are consecutive, so the distance gives the number:
    // SDLK_F11 is 10 after SDLK_F1, and 10 + 1 gives "F11".
    if (code >= SDLK_F1 && code <= SDLK_F15) {
        snprintf(out, size, "F%d", code - SDLK_F1 + 1);
        return;
    }
    for (const auto &key : KEY_NAMES) {
        if (key.sym == code) {
            snprintf(out, size, "%s", key.name);
            return;
        }
    }
    // Only a key that none of the steps above names reaches SDL, whose names are there once video
    // is up.
    snprintf(out, size, "%s", SDL_GetKeyName((SDLKey)code));
    // The test for the start comes first, so c[-1] is not read before the buffer.
    for (char *c = out; *c; c++)
        if ((c == out || c[-1] == ' ') && *c >= 'a' && *c <= 'z')
            *c = (char)(*c - 'a' + 'A');
}

static const char *binding_hat_name(int code) {
    for (const auto &hat : HAT_NAMES)
        if (hat.code == code)
            return hat.name;
    // Any code other than the four single directions ends here, a diagonal among them.
    return "centre";
}

void binding_input_name(const Binding *row, char *out, size_t size) {
    // In the order of INPUT_AXIS_CODE: axis 1 towards the negative side is 1*2 + 0 = 2, "up". A
    // change to the macro has to be followed here.
    static const char *const AXIS_SIDES[] = {"left", "right", "up", "down"};
    // In the order of POINTER_LEFT_THIRD, POINTER_REST and POINTER_OTHER_BUTTON.
    static const char *const POINTER_PLACES[] = {"left third", "right two thirds", "other button"};
    char name[64];
    const char *ctrl = row->modifiers & INPUT_CTRL ? "Ctrl+" : "";

    switch (row->kind) {
    // Only the name changes, not the row: code 'q' with Ctrl is shown as "Ctrl+Q", while a plain
    // 'n' stays small, to be told from 'N'.
    case INPUT_KEY:
        /* With Ctrl a letter is named as on the key, not as it types. */
        binding_key_name(*ctrl && row->code >= 'a' && row->code <= 'z' ? row->code - 'a' + 'A'
                                                                       : row->code,
                         name, sizeof name);
        break;
    case INPUT_POINTER:
        snprintf(name, sizeof name, "%s", POINTER_PLACES[row->code % 3]);
        break;
    case INPUT_WHEEL:
        snprintf(name, sizeof name, "wheel %s", row->code == WHEEL_UP ? "up" : "down");
        break;
    case INPUT_JOY_BUTTON:
        snprintf(name, sizeof name, "button %d", row->code);
        break;
    case INPUT_JOY_HAT:
        snprintf(name, sizeof name, "hat %s", binding_hat_name(row->code));
        break;
    case INPUT_JOY_AXIS:
        snprintf(name, sizeof name, "stick %s", AXIS_SIDES[row->code % 4]);
        break;
    // INPUT_CLOSE is named here; its code plays no part in the name.
    default:
        snprintf(name, sizeof name, "closing the window");
        break;
    }
    // The prefix is joined once for every kind, so a wheel row with Ctrl reads "Ctrl+wheel up". A
    // name longer than size allows is cut short, and still ends in a null character as long as
    // size is not 0.
    snprintf(out, size, "%s%s", ctrl, name);
}
