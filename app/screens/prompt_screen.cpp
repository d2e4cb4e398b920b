/* The prompt as a screen (prompt_screen.h). */
#include "app/screens/prompt_screen.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/screens/screen_loop.h"
#include "text_engine/utf8_lead.h"

// Edits one line of text in a fixed buffer and hands it to the screen underneath. prompt_open
// pushes the record, prompt_act changes or accepts the text, and prompt_show has the screen
// underneath draw itself with label and text as caption. The opener's PromptCalls decide what may
// be typed and what accepting does, and are kept by pointer, so they must outlive the prompt.
#define PROMPT_CAPTION 1024

// Has the signature of PromptCalls.accepts, so it can serve there directly. Control characters are
// refused, and with them the 0 of a key that gives no character.
int prompt_typable(const char *, Uint32 c) {
    return c >= 0x20 && c != 0x7F && (c < 0xD800 || c > 0xDFFF);
}

/* What does not fit is not typed. */
static void prompt_append(char *text, Uint32 c) {
    size_t used = strlen(text);
    char bytes[4];
    size_t size = utf8_encode(c, bytes);

    // Strictly less, to leave room for the ending zero: after 253 bytes a 2-byte character fits,
    // while a 3-byte one is dropped whole, never cut.
    if (used + size < PROMPT_TEXT) {
        memcpy(text + used, bytes, size);
        text[used + size] = '\0';
    }
}

/* Backspace takes the last character, all of its bytes. */
static void prompt_erase(char *text) {
    size_t used = strlen(text);
    // Steps back over continuation bytes and stops on the lead byte: for 61 C3 A9 it passes A9,
    // stops at C3, and leaves 61. Empty text stays empty.
    while (used > 0 && utf8_is_continuation((Uint8)text[--used]))
        ;
    text[used] = '\0';
}

static void prompt_show(Screen *screen, Program *program) {
    PromptScreen *prompt = (PromptScreen *)screen;
    char caption[PROMPT_CAPTION];
    snprintf(caption, sizeof caption, "%s%s", prompt->calls->label, prompt->typed);
    /* What is typed shows on the page as well as in the title bar. */
    window_hold_caption(&program->window, 1);
    prompt->calls->show(screen->under, program, caption);
}

/* Every key shows it again, and every input that does something. */
static void prompt_act(Screen *screen, Program *program, int action, const Input *input) {
    PromptScreen *prompt = (PromptScreen *)screen;
    switch (action) {
    case ACTION_ACCEPT:
        screen->done = 1;
        // Empty text only closes the prompt, which keeps the promise that accept never gets an
        // empty string.
        if (prompt->typed[0])
            prompt->calls->accept(screen->under, program, prompt->typed);
        break;
    case ACTION_ERASE:
        prompt_erase(prompt->typed);
        break;
    case ACTION_CLOSE:
        screen->done = 1;
        break;
    case ACTION_LEAVE:
        screen->done = 1;
        screen->under->done = 1;
        break;
    default:
        if (input->kind == INPUT_KEY && prompt->calls->accepts(prompt->typed, input->character))
            prompt_append(prompt->typed, input->character);
        break;
    }
    if (input->kind == INPUT_KEY || action != ACTION_NONE)
        screen->redraw = 1;
}

static void prompt_leave(Screen *screen, Program *program) {
    // Undoes the hold that prompt_show sets at each frame, however the prompt was ended.
    window_hold_caption(&program->window, 0);
    free(screen);
}

static const ScreenCalls PROMPT_CALLS = {prompt_show, prompt_act, NULL, prompt_leave,
                                         NULL,        NULL,       NULL};

int prompt_open(Program *program, Screen *under, const PromptCalls *calls, Uint32 first) {
    PromptScreen *prompt = (PromptScreen *)malloc(sizeof *prompt);
    if (!prompt)
        return -1;
    screen_over(&prompt->screen, &PROMPT_CALLS, SCREEN_PROMPT, under);
    prompt->calls = calls;
    prompt->typed[0] = '\0';
    // This character goes in without asking calls->accepts, so the caller must pass one that the
    // prompt takes.
    if (first)
        prompt_append(prompt->typed, first);
    return screens_open(program, &prompt->screen);
}
