/* The reader: what the program's loop (event_loop.h) does with a book, on
 * its three screens: the page, a prompt over it, the help page. The designed
 * viewer's keys do what view_event does with them. */
#ifndef APP_READER_H
#define APP_READER_H

#include <SDL.h>

#include "app/find/book_search.h"
#include "app/reading/book_layout.h"
#include "app/input/input_event.h"
#include "app/lectov_main.h"
#include "app/reading/page_viewer.h"
#include "app/places/saved_places.h"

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
    int marked;     /* match is marked on its page, until the next input */
    FindMatch match;
    int ended; /* READER_* */
    InputState input;
    PlaceKeeper keeper;      /* the place saved as the book is read */
    BookLayout *layout;      /* reflowed or not; null: as designed, for good */
    Sint32 relaid_from;      /* the page shown before the layout last changed, */
    Sint32 relaid_to;        /* and the page it showed then */
    char typed[READER_TEXT]; /* the prompt's text, UTF-8 */
    char last[READER_TEXT];  /* the text last searched for */
} Reader;

void reader_begin(Reader *reader, const Sint32 *pages, const char *path);
/* The book laid out by layout from now on (reader_begin leaves none). */
void reader_lay_out(Reader *reader, BookLayout *layout);
/* The reflow choice to save with the place: PLACE_REFLOW_UNSET while the
 * book is laid out as the settings' default has it, so that a later
 * default applies to it. */
int reader_reflow_choice(const Reader *reader);
/* The book's handler: does action, found for input on reader->screen. 1
 * when it ends the reading, reader->ended telling how. */
int reader_act(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span,
               int action, const Input *input);
/* One event through the program's loop; 1 when it ends the reading. */
int reader_event(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span,
                 const SDL_Event *event);
void reader_show(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span);
/* The program's loop over the book from reader_begin's state until it is
 * left; the page shown then is reader->view.page. */
void reader_loop(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span);

#endif
