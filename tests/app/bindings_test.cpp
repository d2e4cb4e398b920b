/* The table of bindings: how an input finds its action on a screen, how the
 * configuration file names inputs, and how the guides name them. */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/bindings/bindings.h"

namespace {

// A key press as bindings_find takes it: code is the SDL key symbol, and character is what the key
// typed. A character of 0 means that it typed nothing, which matters on the screens where typed
// text comes before the plain rows.
Input key(int code, int modifiers = 0, Uint32 character = 0) {
    Input input = {};
    input.kind = INPUT_KEY;
    input.code = code;
    input.modifiers = modifiers;
    input.character = character;
    return input;
}

// An input that is not a key: a pointer press, the wheel, a joystick part or the closing of the
// window. What code means depends on kind, and the character stays 0.
Input other(int kind, int code, int modifiers = 0) {
    Input input = {};
    input.kind = kind;
    input.code = code;
    input.modifiers = modifiers;
    return input;
}

// One lookup in the default table: the screen the input arrives on, the input, and the action it
// must give. ACTION_NONE means that no row applies or that the input is left to the screen as
// text.
struct FindCase {
    const char *name;
    int screen;
    Input input;
    int action;
};

/* The default table: a row with Ctrl wins over the plain row, Ctrl falls
 * back on the plain row, every screen's rows come after the screen's own,
 * a character typed in a prompt is the prompt's, and the help page takes
 * any input. */
const FindCase FIND_CASES[] = {
    {"plain key", SCREEN_BOOK, key(SDLK_SPACE), ACTION_NEXT_PAGE},
    {"ctrl row", SCREEN_BOOK, key(SDLK_SPACE, INPUT_CTRL), ACTION_FORWARD_TEN},
    {"ctrl falls back", SCREEN_BOOK, key(SDLK_HOME, INPUT_CTRL), ACTION_FIRST_PAGE},
    {"ctrl escape still leaves", SCREEN_BOOK, key(SDLK_ESCAPE, INPUT_CTRL), ACTION_LEAVE},
    {"unbound key", SCREEN_BOOK, key(SDLK_UP), ACTION_NONE},
    {"a character", SCREEN_BOOK, key('?', 0, '?'), ACTION_HELP},
    {"a digit", SCREEN_BOOK, key('7', 0, '7'), ACTION_GO_TO},
    {"upper case is another character", SCREEN_BOOK, key('N', 0, 'N'), ACTION_FIND_BACK},
    {"every screen's row", SCREEN_BOOK, key(SDLK_F11), ACTION_FULLSCREEN},
    {"every screen's row with ctrl", SCREEN_HELP, key(SDLK_q, INPUT_CTRL, 17), ACTION_QUIT},
    {"plain q is no quit", SCREEN_BOOK, key('q', 0, 'q'), ACTION_NONE},
    {"prompt's own row", SCREEN_PROMPT, key(SDLK_BACKSPACE, 0, 8), ACTION_ERASE},
    {"prompt keeps escape", SCREEN_PROMPT, key(SDLK_ESCAPE, 0, 27), ACTION_CLOSE},
    {"prompt's characters are text", SCREEN_PROMPT, key('r', 0, 'r'), ACTION_NONE},
    {"prompt takes F11 from every screen", SCREEN_PROMPT, key(SDLK_F11), ACTION_FULLSCREEN},
    {"help takes any key", SCREEN_HELP, key(SDLK_LEFT), ACTION_CLOSE},
    {"help takes a key with ctrl", SCREEN_HELP, key(SDLK_LEFT, INPUT_CTRL), ACTION_CLOSE},
    {"help takes any button", SCREEN_HELP, other(INPUT_JOY_BUTTON, 9), ACTION_CLOSE},
    {"help left by closing", SCREEN_HELP, other(INPUT_CLOSE, 0), ACTION_LEAVE},
    {"left third", SCREEN_BOOK, other(INPUT_POINTER, POINTER_LEFT_THIRD), ACTION_PREVIOUS_PAGE},
    {"rest with ctrl", SCREEN_BOOK, other(INPUT_POINTER, POINTER_REST, INPUT_CTRL),
     ACTION_FORWARD_TEN},
    {"middle button", SCREEN_BOOK, other(INPUT_POINTER, POINTER_OTHER_BUTTON), ACTION_NONE},
    {"wheel", SCREEN_BOOK, other(INPUT_WHEEL, WHEEL_UP), ACTION_PREVIOUS_PAGE},
    {"pad button", SCREEN_BOOK, other(INPUT_JOY_BUTTON, 1), ACTION_PREVIOUS_PAGE},
    {"pad button with ctrl", SCREEN_BOOK, other(INPUT_JOY_BUTTON, 0, INPUT_CTRL), ACTION_NEXT_PAGE},
    {"hat", SCREEN_BOOK, other(INPUT_JOY_HAT, SDL_HAT_UP), ACTION_BACK_TEN},
    {"stick", SCREEN_BOOK, other(INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 1)), ACTION_FORWARD_TEN},
    {"closing the window", SCREEN_BOOK, other(INPUT_CLOSE, 0), ACTION_LEAVE},
    {"pointer in a prompt", SCREEN_PROMPT, other(INPUT_POINTER, POINTER_REST), ACTION_NONE},
    /* The library: its own keys, and characters typed to select. */
    {"library key", SCREEN_LIBRARY, key(SDLK_UP), ACTION_SELECT_PREVIOUS},
    {"library enter", SCREEN_LIBRARY, key(SDLK_RETURN, 0, 13), ACTION_OPEN},
    {"library right", SCREEN_LIBRARY, key(SDLK_RIGHT), ACTION_OPEN},
    {"library backspace", SCREEN_LIBRARY, key(SDLK_BACKSPACE, 0, 8), ACTION_PARENT_FOLDER},
    {"library tab", SCREEN_LIBRARY, key(SDLK_TAB, 0, 9), ACTION_SWITCH_LIST},
    {"library help", SCREEN_LIBRARY, key('?', 0, '?'), ACTION_HELP},
    {"library letters select", SCREEN_LIBRARY, key('n', 0, 'n'), ACTION_NONE},
    {"library space selects", SCREEN_LIBRARY, key(SDLK_SPACE, 0, ' '), ACTION_NONE},
    {"library escape", SCREEN_LIBRARY, key(SDLK_ESCAPE, 0, 27), ACTION_LEAVE_LIBRARY},
    {"library closed", SCREEN_LIBRARY, other(INPUT_CLOSE, 0), ACTION_LEAVE_LIBRARY},
    {"library ctrl+q quits", SCREEN_LIBRARY, key(SDLK_q, INPUT_CTRL, 17), ACTION_QUIT},
    {"library F11", SCREEN_LIBRARY, key(SDLK_F11), ACTION_FULLSCREEN},
    {"library press anywhere", SCREEN_LIBRARY, other(INPUT_POINTER, POINTER_LEFT_THIRD),
     ACTION_OPEN},
    {"library wheel", SCREEN_LIBRARY, other(INPUT_WHEEL, WHEEL_DOWN), ACTION_SELECT_NEXT},
    {"library hat", SCREEN_LIBRARY, other(INPUT_JOY_HAT, SDL_HAT_LEFT), ACTION_PARENT_FOLDER},
    {"library start", SCREEN_LIBRARY, other(INPUT_JOY_BUTTON, 7), ACTION_HELP},
    /* The keypad's keys, unbound, are the characters they type. */
    {"keypad digit", SCREEN_BOOK, key(SDLK_KP5, 0, '5'), ACTION_GO_TO},
    {"keypad digit typed", SCREEN_PROMPT, key(SDLK_KP5, 0, '5'), ACTION_NONE},
    {"keypad without a character", SCREEN_BOOK, key(SDLK_KP5), ACTION_NONE},
    {"keypad enter", SCREEN_PROMPT, key(SDLK_KP_ENTER, 0, 13), ACTION_ACCEPT},
    /* The font sizes, with Ctrl on every key that is plus on some keyboard;
     * Ctrl+0 finds every screen's row before the book's 0 without Ctrl. */
    {"ctrl plus", SCREEN_BOOK, key('+', INPUT_CTRL, '+'), ACTION_FONT_LARGER},
    {"ctrl equals", SCREEN_BOOK, key('=', INPUT_CTRL, '='), ACTION_FONT_LARGER},
    {"ctrl keypad plus", SCREEN_BOOK, key(SDLK_KP_PLUS, INPUT_CTRL), ACTION_FONT_LARGER},
    {"ctrl minus", SCREEN_BOOK, key('-', INPUT_CTRL, '-'), ACTION_FONT_SMALLER},
    {"ctrl keypad minus", SCREEN_BOOK, key(SDLK_KP_MINUS, INPUT_CTRL), ACTION_FONT_SMALLER},
    {"ctrl 0", SCREEN_BOOK, key('0', INPUT_CTRL, '0'), ACTION_FONT_DESIGNED},
    {"ctrl keypad 0", SCREEN_BOOK, key(SDLK_KP0, INPUT_CTRL), ACTION_FONT_DESIGNED},
    {"0 alone goes to", SCREEN_BOOK, key('0', 0, '0'), ACTION_GO_TO},
    {"ctrl 7 still goes to", SCREEN_BOOK, key('7', INPUT_CTRL, '7'), ACTION_GO_TO},
    {"plus alone", SCREEN_BOOK, key('+', 0, '+'), ACTION_NONE},
    {"prompt takes ctrl plus", SCREEN_PROMPT, key('=', INPUT_CTRL, '='), ACTION_FONT_LARGER},
    {"prompt types equals", SCREEN_PROMPT, key('=', 0, '='), ACTION_NONE},
    {"library ctrl minus", SCREEN_LIBRARY, key('-', INPUT_CTRL, '-'), ACTION_FONT_SMALLER},
    {"library types minus", SCREEN_LIBRARY, key('-', 0, '-'), ACTION_NONE},
    {"help closes on ctrl 0", SCREEN_HELP, key('0', INPUT_CTRL, '0'), ACTION_FONT_DESIGNED},
};

// The cases pin down the order of the search. Ctrl+0 in a book gives the font action although the
// book has a 0 of its own, because a row with Ctrl on every screen comes before a plain row of the
// screen. Ctrl+7 has no such row and falls back on plain 7. The help page's row for any input
// comes after both, so Ctrl+Q still quits there while Left closes the page. The character 17 given
// with Ctrl+Q is the control character of that key, not text.
TEST(Bindings, FindTheActionOfAnInputOnAScreen) {
    Bindings table;
    bindings_default(&table);
    for (const FindCase &c : FIND_CASES)
        EXPECT_EQ(bindings_find(&table, c.screen, &c.input), c.action) << c.name;
}

// A row is identified by its screen, kind, code and modifiers together. Setting one that matches
// in all four changes its action in place, and any other takes a new place in the table, up to
// BINDINGS_MAX.
TEST(Bindings, ARowReplacesTheOneForItsInputOrIsAdded) {
    Bindings table;
    bindings_default(&table);
    int rows = table.count;
    Input space = key(SDLK_SPACE);
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, SDLK_SPACE, 0, ACTION_LAST_PAGE}), 0);
    // An unchanged count shows that the old row was overwritten; a second row for the same input
    // could leave the old action to be found.
    EXPECT_EQ(table.count, rows);
    EXPECT_EQ(bindings_find(&table, SCREEN_BOOK, &space), ACTION_LAST_PAGE);
    /* The Ctrl row of the same key is a row of its own. */
    Input ctrl_space = key(SDLK_SPACE, INPUT_CTRL);
    EXPECT_EQ(bindings_find(&table, SCREEN_BOOK, &ctrl_space), ACTION_FORWARD_TEN);

    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, 'z', 0, ACTION_FIND_AGAIN}), 0);
    // The default table has no row for z in a book, so this one is added.
    EXPECT_EQ(table.count, rows + 1);
    Input upper = key('z', 0, 'z');
    EXPECT_EQ(bindings_find(&table, SCREEN_BOOK, &upper), ACTION_FIND_AGAIN);

    /* A row of every screen gives way to a screen's own. */
    ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, SDLK_F11, 0, ACTION_HELP}), 0);
    Input f11 = key(SDLK_F11);
    EXPECT_EQ(bindings_find(&table, SCREEN_BOOK, &f11), ACTION_HELP);
    // The prompt has no F11 row of its own, so the row of every screen still answers there.
    EXPECT_EQ(bindings_find(&table, SCREEN_PROMPT, &f11), ACTION_FULLSCREEN);

    // Each code is the current count, so it differs from those added before it. A code already in
    // the table would replace its row, the count would stay as it is, and the loop would not end.
    // The action 1 is only a filler, since these rows are not looked up.
    while (table.count < BINDINGS_MAX)
        ASSERT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_JOY_BUTTON, (Sint16)table.count, 0, 1}),
                  0);
    // Button 1000 has no row yet, so it needs a new place and a full table refuses it.
    EXPECT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_JOY_BUTTON, 1000, 0, 1}), -1);
    EXPECT_EQ(bindings_set(&table, {SCREEN_BOOK, INPUT_KEY, SDLK_SPACE, 0, ACTION_QUIT}), 0)
        << "a full table still takes a row it replaces";
}

/* Rows bound in turn, as the file binds them (each on its action's screen),
 * and what an input then does on each screen: the last binding of an input
 * holds wherever it is read. */
TEST(Bindings, TheLastBindingOfAnInputHolds) {
    // Each case binds its rows in order on a fresh default table, then looks one input up on all
    // four screens. With x bound to quit and then to the next page, the book turns the page, while
    // the library and the help page still quit. In the other order, quit comes last and takes the
    // book's row for x away, so x quits there too. The prompt gives ACTION_NONE for x and for
    // Space because both type a character there; Tab and Escape type only control characters, so
    // their bindings hold in the prompt as well.
    const struct {
        const char *name;
        std::vector<std::pair<Input, int>> binds; /* input, action */
        Input input;
        int book, library, prompt, help;
    } cases[] = {
        {"space quits",
         {{key(SDLK_SPACE), ACTION_QUIT}},
         key(SDLK_SPACE, 0, ' '),
         ACTION_QUIT,
         ACTION_QUIT,
         ACTION_NONE,
         ACTION_QUIT},
        {"space goes full screen",
         {{key(SDLK_SPACE), ACTION_FULLSCREEN}},
         key(SDLK_SPACE, 0, ' '),
         ACTION_FULLSCREEN,
         ACTION_FULLSCREEN,
         ACTION_NONE,
         ACTION_FULLSCREEN},
        {"x: next, previous, quit",
         {{key('x'), ACTION_NEXT_PAGE}, {key('x'), ACTION_PREVIOUS_PAGE}, {key('x'), ACTION_QUIT}},
         key('x', 0, 'x'),
         ACTION_QUIT,
         ACTION_QUIT,
         ACTION_NONE,
         ACTION_QUIT},
        {"x: quit, then next",
         {{key('x'), ACTION_QUIT}, {key('x'), ACTION_NEXT_PAGE}},
         key('x', 0, 'x'),
         ACTION_NEXT_PAGE,
         ACTION_QUIT,
         ACTION_NONE,
         ACTION_QUIT},
        {"ctrl+space quits, space still turns",
         {{key(SDLK_SPACE, INPUT_CTRL), ACTION_QUIT}},
         key(SDLK_SPACE, INPUT_CTRL),
         ACTION_QUIT,
         ACTION_QUIT,
         ACTION_QUIT,
         ACTION_QUIT},
        {"tab quits the library too",
         {{key(SDLK_TAB), ACTION_QUIT}},
         key(SDLK_TAB, 0, 9),
         ACTION_QUIT,
         ACTION_QUIT,
         ACTION_QUIT,
         ACTION_QUIT},
        {"escape goes full screen, the prompt's own too",
         {{key(SDLK_ESCAPE), ACTION_FULLSCREEN}},
         key(SDLK_ESCAPE, 0, 27),
         ACTION_FULLSCREEN,
         ACTION_FULLSCREEN,
         ACTION_FULLSCREEN,
         ACTION_FULLSCREEN},
        {"a letter of the library's",
         {{key('j'), ACTION_SELECT_NEXT}},
         key('j', 0, 'j'),
         ACTION_NONE,
         ACTION_SELECT_NEXT,
         ACTION_NONE,
         ACTION_CLOSE},
        {"keypad 5 bound",
         {{key(SDLK_KP5), ACTION_LAST_PAGE}},
         key(SDLK_KP5, 0, '5'),
         ACTION_LAST_PAGE,
         ACTION_NONE,
         ACTION_NONE,
         ACTION_CLOSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so that no binding carries over to the next.
        Bindings table;
        bindings_default(&table);
        for (const auto &bind : c.binds) {
            // The screen comes from the action and not from the case: an action for all screens
            // makes a row for all screens, and a book's action makes a row for the book alone. The
            // casts are needed because braces do not allow an int to be narrowed silently.
            Binding row = {(Sint8)action_info(bind.second)->screen, (Uint8)bind.first.kind,
                           (Sint16)bind.first.code, (Uint8)bind.first.modifiers,
                           (Uint8)bind.second};
            ASSERT_EQ(bindings_set(&table, row), 0);
        }
        EXPECT_EQ(bindings_find(&table, SCREEN_BOOK, &c.input), c.book);
        EXPECT_EQ(bindings_find(&table, SCREEN_LIBRARY, &c.input), c.library);
        EXPECT_EQ(bindings_find(&table, SCREEN_PROMPT, &c.input), c.prompt);
        EXPECT_EQ(bindings_find(&table, SCREEN_HELP, &c.input), c.help);
    }
    // The same rule seen in the table itself. The default has a plain Space row for the book;
    // binding Space on every screen removes that row and adds one, so the count comes out even.
    Bindings table;
    bindings_default(&table);
    int rows = table.count;
    ASSERT_EQ(bindings_set(&table, {SCREEN_ANY, INPUT_KEY, SDLK_SPACE, 0, ACTION_QUIT}), 0);
    EXPECT_EQ(table.count, rows) << "the book's row for Space gave way to the new one";
    // Carries Ctrl, unlike the row just set, so it must still find the book's own Ctrl row.
    Input space = key(SDLK_SPACE, INPUT_CTRL);
    EXPECT_EQ(bindings_find(&table, SCREEN_BOOK, &space), ACTION_FORWARD_TEN)
        << "Ctrl+Space is a row of its own";
}

/* Key names are SDL's, which it has once video is up. */
class KeyNames : public ::testing::Test {
  protected:
    void SetUp() override {
        // When this fails, gtest skips the body of the test but still runs TearDown.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
    }
};

// Case does not matter in a key's name, but spaces do: "Page Down" is found and "pagedown" is not.
// A single letter keeps its case, so "N" and "n" are two inputs, except after "ctrl+", where
// "ctrl+B" gives the code of b. "return" is the main key and "enter" the one on the keypad. Button
// numbers run from 0 to 255, and Ctrl is refused with a joystick input. "unknown key" is what SDL
// calls any key it has no name for, so it must not match one of those.
TEST_F(KeyNames, TheFileNamesInputsAsSdlDoes) {
    const struct {
        const char *text;
        // A result of 0 means parsed and -1 refused; the other three are compared only when the
        // text was parsed.
        int result, kind, code, modifiers;
    } cases[] = {
        {"page down", 0, INPUT_KEY, SDLK_PAGEDOWN, 0},
        {"Page Down", 0, INPUT_KEY, SDLK_PAGEDOWN, 0},
        {"f1", 0, INPUT_KEY, SDLK_F1, 0},
        {"return", 0, INPUT_KEY, SDLK_RETURN, 0},
        {"enter", 0, INPUT_KEY, SDLK_KP_ENTER, 0},
        {"space", 0, INPUT_KEY, SDLK_SPACE, 0},
        {"n", 0, INPUT_KEY, 'n', 0},
        {"N", 0, INPUT_KEY, 'N', 0},
        {"?", 0, INPUT_KEY, '?', 0},
        {"ctrl+q", 0, INPUT_KEY, 'q', INPUT_CTRL},
        {"ctrl+B", 0, INPUT_KEY, 'b', INPUT_CTRL},
        {"B", 0, INPUT_KEY, 'B', 0},
        {"[5]", 0, INPUT_KEY, SDLK_KP5, 0},
        {"Ctrl+Left", 0, INPUT_KEY, SDLK_LEFT, INPUT_CTRL},
        {"joy-button 3", 0, INPUT_JOY_BUTTON, 3, 0},
        {"joy-button 255", 0, INPUT_JOY_BUTTON, 255, 0},
        {"joy-hat left", 0, INPUT_JOY_HAT, SDL_HAT_LEFT, 0},
        {"joy-hat down", 0, INPUT_JOY_HAT, SDL_HAT_DOWN, 0},
        {"joy-button 256", -1, 0, 0, 0},
        {"joy-button -1", -1, 0, 0, 0},
        {"joy-button x", -1, 0, 0, 0},
        {"joy-button", -1, 0, 0, 0},
        {"joy-hat north", -1, 0, 0, 0},
        {"ctrl+joy-button 1", -1, 0, 0, 0},
        {"ctrl+", -1, 0, 0, 0},
        {"unknown key", -1, 0, 0, 0},
        {"pagedown", -1, 0, 0, 0},
        {"", -1, 0, 0, 0},
        {" ", -1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // The added quotes keep the empty text and the single space apart in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        Binding row = {};
        // A wrong result ends the whole test here, since the fields of the row would then mean
        // nothing.
        ASSERT_EQ(binding_parse_input(c.text, &row), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.code, c.code);
        EXPECT_EQ(row.modifiers, c.modifiers);
    }
}

// A plain TEST without the KeyNames fixture, so these names must come out right with no SDL_Init
// before them. They are also not the names the file takes: the main Return key is "Enter" here,
// while "enter" in the file is the keypad's. A letter with Ctrl is shown in upper case, as in
// "Ctrl+Q", but alone it keeps its case, because n and N are different inputs.
TEST(InputNames, TheGuidesNameInputsWithoutSdl) {
    const struct {
        // The last field, the action, is 0 throughout, as only the input is named. INPUT_AXIS_CODE
        // takes the axis and then the direction: (0, 0) is left and (1, 1) is down.
        Binding row;
        const char *name;
    } cases[] = {
        {{SCREEN_BOOK, INPUT_KEY, SDLK_PAGEDOWN, 0, 0}, "Page Down"},
        {{SCREEN_BOOK, INPUT_KEY, SDLK_PAGEDOWN, INPUT_CTRL, 0}, "Ctrl+Page Down"},
        {{SCREEN_BOOK, INPUT_KEY, SDLK_F11, 0, 0}, "F11"},
        {{SCREEN_BOOK, INPUT_KEY, SDLK_RETURN, 0, 0}, "Enter"},
        {{SCREEN_BOOK, INPUT_KEY, 'n', 0, 0}, "n"},
        {{SCREEN_BOOK, INPUT_KEY, 'N', 0, 0}, "N"},
        {{SCREEN_BOOK, INPUT_KEY, 'q', INPUT_CTRL, 0}, "Ctrl+Q"},
        {{SCREEN_BOOK, INPUT_POINTER, POINTER_LEFT_THIRD, 0, 0}, "left third"},
        {{SCREEN_BOOK, INPUT_WHEEL, WHEEL_DOWN, INPUT_CTRL, 0}, "Ctrl+wheel down"},
        {{SCREEN_BOOK, INPUT_JOY_BUTTON, 7, 0, 0}, "button 7"},
        {{SCREEN_BOOK, INPUT_JOY_HAT, SDL_HAT_UP, 0, 0}, "hat up"},
        {{SCREEN_BOOK, INPUT_JOY_AXIS, INPUT_AXIS_CODE(0, 0), 0, 0}, "stick left"},
        {{SCREEN_BOOK, INPUT_JOY_AXIS, INPUT_AXIS_CODE(1, 1), 0, 0}, "stick down"},
        {{SCREEN_BOOK, INPUT_CLOSE, 0, 0, 0}, "closing the window"},
    };
    for (const auto &c : cases) {
        char name[64];
        binding_input_name(&c.row, name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
}

// Walks every action between ACTION_NONE and ACTION_COUNT, so an action added to the enumeration
// is tested without a change here.
TEST(Actions, EveryActionHasANameThatFindsIt) {
    for (int action = ACTION_NONE + 1; action < ACTION_COUNT; action++) {
        const ActionInfo *info = action_info(action);
        // There and back through the name. This also catches two actions sharing a name, since the
        // search can return only one of them and the other would fail.
        EXPECT_EQ(action_named(info->name), action) << info->name;
        // A label may have at most 20 bytes, so one written in UTF-8 with longer characters has
        // room for fewer letters.
        EXPECT_LE(strlen(info->label), 20u) << info->name;
        EXPECT_GT(strlen(info->description), 0u) << info->name;
    }
    // A name that is not known gives ACTION_NONE. An underscore in "next_page" is enough to miss,
    // and "none" is not a name that can be asked for, so a caller can take ACTION_NONE to mean
    // that nothing was found.
    EXPECT_EQ(action_named("next_page"), ACTION_NONE);
    EXPECT_EQ(action_named("none"), ACTION_NONE);
    EXPECT_EQ(action_named(""), ACTION_NONE);
}

} // namespace
