/* A prompt over a screen: a line of text typed into the caption over what
 * that screen shows (find's text, a page to go to), the caption drawn over
 * the page's last row too while the prompt is open, then accepted into it
 * with Enter or closed with Escape; closing the window from it leaves the
 * screen under it too. What may be typed, what the screen does with the
 * text and how it shows itself under the caption are its opener's. */
#ifndef APP_PROMPT_SCREEN_H
#define APP_PROMPT_SCREEN_H

#include "app/screens/program.h"

#define PROMPT_TEXT 256

typedef struct PromptCalls {
    const char *label; /* before the text in the caption: "Find: " */
    /* Whether c may be typed after the text typed so far. */
    int (*accepts)(const char *typed, Uint32 c);
    /* The text accepted, not empty, into the screen under the prompt. */
    void (*accept)(Screen *under, Program *program, const char *typed);
    /* The screen under the prompt shown with the prompt's caption. */
    void (*show)(Screen *under, Program *program, const char *caption);
} PromptCalls;

typedef struct PromptScreen {
    Screen screen;
    const PromptCalls *calls;
    char typed[PROMPT_TEXT]; /* UTF-8 */
} PromptScreen;

/* Pushed over under, with first typed in it already (0 for none). 0, or -1
 * when it could not be opened. */
int prompt_open(Program *program, Screen *under, const PromptCalls *calls, Uint32 first);

/* A character that is text: printable, and no lone surrogate half. */
int prompt_typable(const char *typed, Uint32 c);

#endif
