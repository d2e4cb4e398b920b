/* SDL events as inputs of the table: what a key types, where a press lands
 * on a scaled or full-screen frame, a gamepad's hat and stick. */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "app/input/input_event.h"

namespace {

// Clearing the whole union makes fields a test does not set read as 0, such as the number of the
// pad button pressed.
SDL_Event made(Uint8 type) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

// sym is the key itself and unicode the character it types, 0 when there is none; the tests set
// the two apart to see which one wins.
SDL_Event key_down(SDLKey sym, Uint16 unicode) {
    SDL_Event event = made(SDL_KEYDOWN);
    event.key.keysym.sym = sym;
    event.key.keysym.unicode = unicode;
    return event;
}

SDL_Event press(Uint8 button, Uint16 x, Uint16 y) {
    SDL_Event event = made(SDL_MOUSEBUTTONDOWN);
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// which is the pad and number the axis on it; value runs from -32768 to 32767 with rest at 0.
SDL_Event axis(Uint8 which, Uint8 number, Sint16 value) {
    SDL_Event event = made(SDL_JOYAXISMOTION);
    event.jaxis.which = which;
    event.jaxis.axis = number;
    event.jaxis.value = value;
    return event;
}

SDL_Event hat(Uint8 value) {
    SDL_Event event = made(SDL_JOYHATMOTION);
    event.jhat.value = value;
    return event;
}

// Starts SDL's video for each test and gives it a fresh input state. The modifier state belongs to
// SDL and not to the fixture, so it is cleared on both sides of a test.
class InputEvents : public ::testing::Test {
  protected:
    // Carried from one input_read to the next, which is how a stick still held over is told from a
    // new push.
    InputState state;
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_SetModState(KMOD_NONE);
        input_begin(&state);
    }
    void TearDown() override {
        SDL_SetModState(KMOD_NONE);
        SDL_Quit();
    }
};

/* A key's code is what it types when that is printable ASCII, else its
 * symbol: '?' typed with Shift on the slash key is '?', Ctrl+Q's control
 * character leaves the key's own symbol. */
TEST_F(InputEvents, KeysByWhatTheyType) {
    // held is set in SDL before the read. Only Ctrl is expected in modifiers: Shift shows in the
    // character typed, and Alt is not reported. 17 is the control character of Q, 81 - 64, so it
    // fails the printable test and the code falls back to the symbol.
    const struct {
        const char *name;
        SDL_Event event;
        SDLMod held;
        int code, modifiers;
        Uint32 character;
    } cases[] = {
        {"letter", key_down(SDLK_n, 'n'), KMOD_NONE, 'n', 0, 'n'},
        {"shifted letter", key_down(SDLK_n, 'N'), KMOD_LSHIFT, 'N', 0, 'N'},
        {"shifted slash", key_down(SDLK_SLASH, '?'), KMOD_RSHIFT, '?', 0, '?'},
        {"no translation", key_down(SDLK_SLASH, 0), KMOD_NONE, '/', 0, '/'},
        {"space", key_down(SDLK_SPACE, ' '), KMOD_NONE, SDLK_SPACE, 0, ' '},
        {"ctrl letter", key_down(SDLK_q, 17), KMOD_LCTRL, SDLK_q, INPUT_CTRL, 17},
        {"ctrl page down", key_down(SDLK_PAGEDOWN, 0), KMOD_RCTRL, SDLK_PAGEDOWN, INPUT_CTRL, 0},
        {"backspace", key_down(SDLK_BACKSPACE, 8), KMOD_NONE, SDLK_BACKSPACE, 0, 8},
        {"accented", key_down(SDLK_WORLD_73, 0xE9), KMOD_NONE, SDLK_WORLD_73, 0, 0xE9},
        {"function key", key_down(SDLK_F11, 0), KMOD_LALT, SDLK_F11, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SDL_SetModState(c.held);
        Input input;
        ASSERT_EQ(input_read(&state, NULL, &c.event, &input), 1);
        EXPECT_EQ(input.kind, INPUT_KEY);
        EXPECT_EQ(input.code, c.code);
        EXPECT_EQ(input.modifiers, c.modifiers);
        EXPECT_EQ(input.character, c.character);
    }
}

/* The modifiers are those held when the event is read, not the recorded ones. */
TEST_F(InputEvents, CtrlIsWhatIsHeldNow) {
    // The event records Ctrl as held, while SetUp left SDL's own state at none, so the two
    // disagree and 0 shows which was read.
    SDL_Event event = key_down(SDLK_SPACE, ' ');
    event.key.keysym.mod = KMOD_LCTRL;
    Input input;
    ASSERT_EQ(input_read(&state, NULL, &event, &input), 1);
    EXPECT_EQ(input.modifiers, 0);
}

/* The window at scale 3, and the whole screen of 1000 x 800 where the
 * frame shows at scale 3 from (140, 4): a press is placed on the frame. */
TEST_F(InputEvents, PressesLandOnTheFrame) {
    Window window = {};
    window.profile = display_profile_default();
    window.scale = 3;
    window.shown = 3;
    // Any pointer but null will do. It does not point to a surface, so nothing reached from this
    // test may read through it.
    window.offscreen = (SDL_Surface *)&window; /* only its presence counts here */
    // In frame pixels. At scale 3, window x = third * 3 - 1 falls on frame column third - 1, the
    // last of the left third, and third * 3 on the first column after it.
    const int third = DISPLAY_WIDTH / 3;
    const struct {
        const char *name;
        int fullscreen, x;
        int code;
    } cases[] = {
        {"left edge", 0, 0, POINTER_LEFT_THIRD},
        {"last of the third", 0, third * 3 - 1, POINTER_LEFT_THIRD},
        {"first of the rest", 0, third * 3, POINTER_REST},
        {"right edge", 0, DISPLAY_WIDTH * 3 - 1, POINTER_REST},
        {"border left of the frame", 1, 10, POINTER_LEFT_THIRD},
        {"frame's first pixel", 1, 140, POINTER_LEFT_THIRD},
        {"frame's third", 1, 140 + third * 3, POINTER_REST},
        {"border right of the frame", 1, 990, POINTER_REST},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.fullscreen = c.fullscreen;
        // In a window the frame starts at the corner; on the full screen its origin has to be
        // taken off before dividing by the scale. A press at x = 10 is then left of the frame and
        // still counts as the left third.
        window.frame.x = c.fullscreen ? 140 : 0;
        window.frame.y = c.fullscreen ? 4 : 0;
        SDL_Event event = press(SDL_BUTTON_LEFT, (Uint16)c.x, 100);
        Input input;
        ASSERT_EQ(input_read(&state, &window, &event, &input), 1);
        EXPECT_EQ(input.kind, INPUT_POINTER);
        EXPECT_EQ(input.code, c.code);
    }
    int x, y;
    window.fullscreen = 1;
    window.frame.x = 140;
    window.frame.y = 4;
    // 32 pixels into the frame is column 32 / 3 = 10, the remainder dropped, and 15 down is row 5.
    window_frame_point(&window, 140 + 3 * 10 + 2, 4 + 3 * 5, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 5);
    // One pixel outside must give -1. Plain integer division would turn -1 / 3 into 0 and place
    // the point on the frame's first pixel.
    window_frame_point(&window, 139, 3, &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

TEST_F(InputEvents, ButtonsWheelHatsAndClosing) {
    // With no window given, a press is taken as already in frame pixels, so the boundary lies
    // between 79 and 80. The wheel arrives as button presses and gives its direction wherever the
    // pointer is. A hat gives an input for a single direction, not for a corner or its return to
    // the centre.
    const struct {
        const char *name;
        SDL_Event event;
        int is_input, kind, code;
    } cases[] = {
        {"left press, unscaled", press(SDL_BUTTON_LEFT, 79, 0), 1, INPUT_POINTER,
         POINTER_LEFT_THIRD},
        {"left press at the third", press(SDL_BUTTON_LEFT, 80, 0), 1, INPUT_POINTER, POINTER_REST},
        {"middle", press(SDL_BUTTON_MIDDLE, 10, 0), 1, INPUT_POINTER, POINTER_OTHER_BUTTON},
        {"wheel up", press(SDL_BUTTON_WHEELUP, 200, 0), 1, INPUT_WHEEL, WHEEL_UP},
        {"wheel down", press(SDL_BUTTON_WHEELDOWN, 0, 0), 1, INPUT_WHEEL, WHEEL_DOWN},
        {"release", made(SDL_MOUSEBUTTONUP), 0, 0, 0},
        {"motion", made(SDL_MOUSEMOTION), 0, 0, 0},
        {"key release", made(SDL_KEYUP), 0, 0, 0},
        {"expose", made(SDL_VIDEOEXPOSE), 0, 0, 0},
        {"pad button", made(SDL_JOYBUTTONDOWN), 1, INPUT_JOY_BUTTON, 0},
        {"pad button release", made(SDL_JOYBUTTONUP), 0, 0, 0},
        {"hat left", hat(SDL_HAT_LEFT), 1, INPUT_JOY_HAT, SDL_HAT_LEFT},
        {"hat down", hat(SDL_HAT_DOWN), 1, INPUT_JOY_HAT, SDL_HAT_DOWN},
        {"hat centred", hat(SDL_HAT_CENTERED), 0, 0, 0},
        {"hat corner", hat(SDL_HAT_RIGHTUP), 0, 0, 0},
        {"closing", made(SDL_QUIT), 1, INPUT_CLOSE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Input input;
        ASSERT_EQ(input_read(&state, NULL, &c.event, &input), c.is_input);
        // kind and code are compared only when the event was an input; input starts out unset.
        if (!c.is_input)
            continue;
        EXPECT_EQ(input.kind, c.kind);
        EXPECT_EQ(input.code, c.code);
    }
}

/* A stick pushed past half way counts once, until it comes back within a
 * quarter; each pad and each of the first two axes apart; later axes are
 * not read. */
TEST_F(InputEvents, ASticksPushCountsOnce) {
    // The steps share one state, so their order matters. 20000 is past half and counts; 12000 is
    // back under half but not within a quarter, 8192, so the next 20000 is still the same push;
    // 4000 ends it and 30000 counts anew. Going straight to -30000 is a push the other way and
    // counts at once. Half way itself, 16384, is not enough, and 16385 is.
    const struct {
        SDL_Event event;
        int code; /* -1: not an input */
    } steps[] = {
        {axis(0, 0, 10000), -1},
        {axis(0, 0, 20000), INPUT_AXIS_CODE(0, 1)},
        {axis(0, 0, 32767), -1},
        {axis(0, 0, 12000), -1},
        {axis(0, 0, 20000), -1},
        {axis(0, 0, 4000), -1},
        {axis(0, 0, 30000), INPUT_AXIS_CODE(0, 1)},
        {axis(0, 0, -30000), INPUT_AXIS_CODE(0, 0)},
        {axis(1, 0, 30000), INPUT_AXIS_CODE(0, 1)},
        {axis(0, 1, -16385), INPUT_AXIS_CODE(1, 0)},
        {axis(0, 1, 16384), -1},
        {axis(0, 1, 16385), INPUT_AXIS_CODE(1, 1)},
        {axis(0, 2, 30000), -1},
    };
    int i = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        Input input;
        // The code holds the axis and the direction, 1 for positive and 0 for negative, but not
        // the pad: pad 1 gives the same code as pad 0, yet its push is counted on its own.
        int is_input = input_read(&state, NULL, &s.event, &input);
        EXPECT_EQ(is_input, s.code >= 0);
        if (is_input) {
            EXPECT_EQ(input.kind, INPUT_JOY_AXIS);
            EXPECT_EQ(input.code, s.code);
        }
    }
}

} // namespace
