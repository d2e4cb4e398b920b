/* The reader: the program's one loop over a book. It reads an event, finds
 * its action in the table of bindings for the screen shown (the page, a
 * prompt over it, the help page) and does it; the designed viewer's keys do
 * what view_event does with them. */
#ifndef APP_READER_H
#define APP_READER_H

#include <SDL.h>

#include "app/input_event.h"
#include "app/lectov_main.h"
#include "app/page_viewer.h"

#define READER_TEXT 256

enum { PROMPT_FIND, PROMPT_GO_TO };
enum { READER_READING, READER_LEFT, READER_QUIT };

typedef struct Reader {
    ViewState view;
    const char *path;
    int screen;     /* SCREEN_BOOK, SCREEN_PROMPT or SCREEN_HELP */
    int prompt;     /* PROMPT_* on SCREEN_PROMPT */
    int help_group; /* GUIDE_KEYS, or GUIDE_GAMEPAD when a gamepad asked */
    int not_found;  /* until the next input */
    int ended;      /* READER_* */
    InputState input;
    char typed[READER_TEXT]; /* the prompt's text, UTF-8 */
    char last[READER_TEXT];  /* the text last searched for */
} Reader;

void reader_begin(Reader *reader, const Sint32 *pages, const char *path);
/* 1 when the event ends the reading, reader->ended telling how. */
int reader_event(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span,
                 const SDL_Event *event);
void reader_show(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span);
/* The wait for the next event of every screen: 1 for an event, 0 once a
 * quit signal has arrived, 2 when the caption drawn in the window has had
 * its time and the frame is to be shown again. */
int reader_wait(Program *program, SDL_Event *event);
/* Shows the book from reader_begin's state until it is left; the page shown
 * then is reader->view.page. */
void reader_loop(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span);

#endif
