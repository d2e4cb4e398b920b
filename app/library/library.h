/* The library: what the window shows when no book is named, or a folder is.
 * Two lists of one entry a row on the book's grid, the folder and the books
 * read recently; Tab switches between them.
 *
 * A list keeps its names in one block of text, each name NUL-terminated and,
 * in the recent list, followed by the absolute path it opens:
 *
 *     text:    "../\0sub/\0Ch 9.txt\0Ch 10.txt\0"        folder list
 *              "war.txt\0/books/war.txt\0..."             recent list
 *     entries: {name offset, path offset, kind}, in the order shown
 *
 * so that a folder of many entries costs two allocations that grow, not one
 * per name. */
#ifndef APP_LIBRARY_H
#define APP_LIBRARY_H

#include <SDL.h>
#include <stddef.h>

#include "platform/os.h"
#include "text_engine/charactron.h"

/* A folder lists at most this many subfolders and books; the rest are left
 * out, said in the list's more flag, so that a folder of a million files
 * neither takes the memory of a handheld nor keeps the window waiting. */
#define LIBRARY_ENTRIES_MAX 65536

/* Keys typed within this many milliseconds of each other make one prefix. */
#define LIBRARY_TYPING_PAUSE 1000

enum { LIBRARY_PARENT, LIBRARY_FOLDER, LIBRARY_BOOK };

typedef struct LibraryEntry {
    size_t name; /* offsets into the list's text */
    size_t path;
    int kind;
} LibraryEntry;

typedef struct LibraryList {
    char *text;
    size_t used, room;
    LibraryEntry *entries;
    Sint32 count, capacity;
    Sint32 selected; /* 0..count - 1; 0 in an empty list */
    Sint32 top;      /* the first row shown: a whole number of screens down */
    int more;        /* entries past LIBRARY_ENTRIES_MAX were left out */
} LibraryList;

/* ---- Lists ----------------------------------------------------------- */

void library_list_init(LibraryList *list);
void library_list_free(LibraryList *list);
/* Adds an entry named name (size bytes); path is what it opens, null for the
 * name itself. -1 when memory runs out. */
int library_list_add(LibraryList *list, int kind, const char *name, size_t size, const char *path);
const char *library_name(const LibraryList *list, Sint32 index);
const char *library_path(const LibraryList *list, Sint32 index);
/* The entry named name as listed, or -1. */
Sint32 library_find(const LibraryList *list, const char *name);

/* ---- The order ------------------------------------------------------- */

/* Natural order: letters case folded, a run of digits by its value ("Ch 9"
 * before "Ch 10"); names that are equal so are ordered by their bytes, so
 * that the order is total. Bytes that are not UTF-8 sort after every
 * character, by their value. */
int library_compare(const char *a, const char *b);
/* The next character of a name, moving *at past it: a code point, or
 * LIBRARY_STRAY + the byte for a byte that does not begin a well-formed
 * UTF-8 character (no overlong forms, surrogates or values past U+10FFFF). */
#define LIBRARY_STRAY 0x110000
Uint32 library_next_char(const char **at);
/* A character as names are compared: its simple case folding (Unicode's),
 * white space other than ASCII's as a space. */
Uint32 library_fold(Uint32 c);

/* ---- Folders --------------------------------------------------------- */

/* Whether a file name names a book: it ends in ".txt" in any case. */
int library_is_book(const char *name);
/* Lists folder into list, which is emptied first: "../" unless the folder
 * is the root, its subfolders with a trailing '/', then its books, each
 * group in natural order; hidden entries and other files are left out.
 * The selection goes to the first entry. -1 with errno when the folder
 * cannot be read; list is then empty. */
int library_list_folder(LibraryList *list, const char *folder);
/* The path of entry index of a folder list of folder ("../" gives the
 * folder's parent), in out. */
int library_entry_path(const LibraryList *list, Sint32 index, const char *folder, char *out,
                       size_t size);

/* ---- Moving in a list ------------------------------------------------ */

/* Each keeps the selection in the list and its screen, rows entries a
 * screen, in view: top is the selection rounded down to whole screens. */
void library_select(LibraryList *list, Sint32 index, int rows);
void library_move(LibraryList *list, Sint32 step, int rows);
/* The moves the library and the contents share, by action (actions.h): 1
 * when action is one of them and the selection moved, else 0. */
int library_list_act(LibraryList *list, int action, int rows);

/* Typing selects: each character typed within LIBRARY_TYPING_PAUSE of the
 * last one lengthens the prefix; the selection goes to the next entry whose
 * name starts with it (case folded), the selected one included once the
 * prefix is longer than one character. A prefix of one character typed
 * again and again steps through the entries that start with it. 1 when an
 * entry matched; the selection stays where it was otherwise. */
#define LIBRARY_TYPED 64
typedef struct LibraryTyping {
    char typed[LIBRARY_TYPED]; /* UTF-8 */
    Uint32 last;               /* ticks of the last character */
} LibraryTyping;

int library_type(LibraryList *list, LibraryTyping *typing, Uint32 c, Uint32 now, int rows);

/* ---- Names on the grid ----------------------------------------------- */

/* The cells the grid gives character c, as charactron_putc counts them. */
int library_cells(const Charactron *ctx, Uint32 c);
#define LIBRARY_ELLIPSIS 0x2026
/* What of name a row of cells cells shows: all of it, 0; or 1 when it is
 * cut, its first *head bytes and the bytes from *tail on, whole characters
 * either side of the ellipsis "…", the end taking a third of the row. */
int library_fit(const Charactron *ctx, const char *name, int cells, size_t *head, size_t *tail);

/* ---- Recent books ---------------------------------------------------- */

/* The books with a saved place, newest first, those that still exist: the
 * base name as listed, the absolute path as opened. Books of one name show
 * as much of their folders as tells each from the others, "n.txt (A/Travel)"
 * beside "n.txt (B/Travel)". list is emptied first. */
int library_list_recent(LibraryList *list);

/* ---- The library ----------------------------------------------------- */

enum { LIBRARY_SHELF, LIBRARY_RECENT };

/* What went wrong with the last input, said in the caption until the next. */
#define LIBRARY_PROBLEM (OS_PATH_MAX + 256)

typedef struct Library {
    char folder[OS_PATH_MAX]; /* the folder listed, absolute */
    LibraryList shelf;        /* the folder's entries */
    LibraryList recent;
    int shown;        /* LIBRARY_SHELF or LIBRARY_RECENT */
    int rows;         /* entries a screen */
    int folder_error; /* errno when the folder shown could not be read */
    LibraryTyping typing;
    char problem[LIBRARY_PROBLEM];
} Library;

/* The folder shown first is named (a folder), else that of the book read
 * last, with the book selected, else the current folder; a folder opens
 * with its first book selected (else its first folder). A folder that
 * cannot be read is shown with "../" alone and the reason in the caption;
 * -1 only when there is no folder to show at all. */
int library_begin(Library *library, const char *named, int rows);
void library_end(Library *library);
LibraryList *library_shown(Library *library);

/* switch-list: the other list. */
void library_switch(Library *library);
/* open, on the selected entry: a folder is listed in place of the one shown
 * (LIBRARY_MOVED), a book's path is put in book (LIBRARY_BOOK_CHOSEN);
 * LIBRARY_STAYED when nothing was opened, the reason in library->problem. */
enum { LIBRARY_STAYED, LIBRARY_MOVED, LIBRARY_BOOK_CHOSEN };
int library_open(Library *library, char *book, size_t size);
/* parent-folder: the folder above, the folder just left selected; past
 * folders that cannot be read to the nearest that can. */
int library_up(Library *library);
/* After the book at path was read: both lists read again, the book selected
 * in the list shown. */
void library_back_from(Library *library, const char *path);

/* The list shown on the canvas, a screen from its top; an empty list says
 * so ("No books here: .txt files and folders are listed"), followed by
 * other, what reaches the other list ("Tab: the folder"), when it is not
 * null or empty. */
void library_draw(Charactron *ctx, Library *library, const char *other);

/* The caption: "Library: FOLDER — NAME [k/N]" (the folder's own name, "/"
 * for the root) or "Recent: NAME [k/N]", then the problem, if any. */
void library_caption(const Library *library, char *out, size_t size);

/* Whether path names a folder (one that cannot be read included), which
 * the command line shows as a library rather than opens as a book. */
int library_is_folder(const char *path);

#endif
