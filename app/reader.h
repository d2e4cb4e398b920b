/* Reading beyond paging: find, go to page, the saved place, the help page,
 * the pointer, the progress of pagination and the quit signals. They live in
 * keys and events that the page viewer leaves to redraw the page. */
#ifndef READER_H
#define READER_H

#include <SDL.h>

#include "app/lectov_app.h"
#include "platform/os.h"

/* The poll of a book's pagination: the caption tells how far it has come,
 * and Escape, a quit event or a quit signal arriving meanwhile abandons it.
 * Events queued before it began are left to the viewer. */
typedef struct PaginationProgress {
    const char *name;
    Uint32 captioned; /* ticks of the last caption */
    Uint32 pumped;    /* ticks of the last look at the events */
    int started;
    int earlier; /* events queued before pagination began */
    int abandoned;
} PaginationProgress;

void progress_begin(PaginationProgress *progress, const char *name);
int progress_poll(void *arg, Sint32 offset, Sint32 length);

/* Find: the first occurrence of size bytes of needle that starts in
 * [from, to) of bytes[0, length), ASCII letters in either case; -1 if none. */
Sint32 find_bytes(const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to, const Uint8 *needle,
                  Sint32 size);
Sint32 find_bytes_reference(const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to,
                            const Uint8 *needle, Sint32 size);
/* The page holding a byte offset. */
Sint32 page_of_offset(const Sint32 *pages, Sint32 offset);
/* The page of the first occurrence of text from the start of the page after
 * page, wrapping from the start of the book; 0 if there is none. */
Sint32 find_in_book(const Sint32 *pages, const SDL_MemSpan *span, Sint32 page, const char *text);

/* The saved places: where each book was left, by its absolute path. */
#define PLACES_KEPT 1000
int places_file(char *file, size_t size);
Sint32 places_read(const char *file, const char *book);
int places_write(const char *file, const char *book, Sint32 offset);
Sint32 place_recall(const char *path);
void place_remember(const char *path, Sint32 offset);

/* The help page, drawn like a page of the book. */
extern const char help_text[];
void help_show(Charactron *ctx);

/* The pointer: +1 forward, -1 back, 0 for a press that turns no page. */
int pointer_turn(const SDL_MouseButtonEvent *button, int width);

/* The reader: the viewer with all of the above. Returns the page shown when
 * the book was left. */
#define READER_TEXT 256
enum { READER_PAGE, READER_FIND, READER_GOTO, READER_HELP };

typedef struct Reader {
    ViewState view;
    const char *path;
    int mode;
    int not_found;
    char typed[READER_TEXT]; /* the prompt's text, UTF-8 */
    char last[READER_TEXT];  /* the text last searched for */
} Reader;

void reader_begin(Reader *reader, const Sint32 *pages, const char *path);
int reader_event(Reader *reader, const Sint32 *pages, const SDL_MemSpan *span,
                 const SDL_Event *event);
void reader_show(const Reader *reader, Charactron *ctx, const Sint32 *pages,
                 const SDL_MemSpan *span);
Sint32 read_book(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span, const char *path);
/* The same from page (clamped to the book). */
Sint32 read_book_from(Charactron *ctx, const Sint32 *pages, const SDL_MemSpan *span,
                      const char *path, Sint32 page);

/* The command line's own requests. */
enum { REQUEST_NONE, REQUEST_HELP, REQUEST_VERSION };
int command_line_request(int argc, char **argv);
void usage_print(int request);
extern const char usage_line[];

#endif
