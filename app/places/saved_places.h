/* The saved places: where each book was left, by its absolute path, and how
 * it was shown there, kept across runs in one small file of the program's
 * state, newest first. Many instances may save at once (a logout ends them
 * all together): every save merges under a lock. A file that is there but
 * cannot be read is never replaced. */
#ifndef APP_SAVED_PLACES_H
#define APP_SAVED_PLACES_H

#include <stddef.h>

#include <SDL.h>

#include "platform/os.h"

#define PLACES_KEPT 1000

/* The reflow choice of a place written by a program that kept none. */
#define PLACE_REFLOW_UNSET (-1)

/* What a place tells beside where it is (Place.known): how far the book was
 * read there, and the book's marks. A save that does not tell one keeps it
 * as it was saved; a place read tells those the file holds. */
#define PLACE_PROGRESS 1
#define PLACE_MARKS 2

/* A book's marks, at most: three setting lines of them, whatever their
 * offsets (places_format.cpp). */
#define PLACE_MARKS_MAX 64

typedef struct Place {
    const char *book;    /* absolute path */
    Sint32 offset;       /* byte offset of the page shown */
    int reflow;          /* 1 reflowed, 0 laid out as designed, or PLACE_REFLOW_UNSET */
    int known;           /* PLACE_PROGRESS, PLACE_MARKS */
    int percent;         /* PLACE_PROGRESS: the share read, to the page's end (0 to 100), or -1 */
    const char *chapter; /* PLACE_PROGRESS: the title of the chapter there, or "" */
    const Sint32 *marks; /* PLACE_MARKS: the marked pages' offsets, ascending */
    int marks_count;
} Place;

/* ---- The file's text (places_format.cpp) ----------------------------- */

/* Bounds of what is read: one line of a place (a path fits in OS_PATH_MAX,
 * and is at most twice as long written out), one line of a setting, the
 * settings of one place, and so the whole file. */
#define PLACES_LINE_MAX (2 * OS_PATH_MAX + 16)
#define PLACES_SETTING_MAX 256
#define PLACES_SETTINGS_MAX 8
#define PLACES_FILE_MAX                                                                            \
    ((size_t)PLACES_KEPT * (PLACES_LINE_MAX + 1 + PLACES_SETTINGS_MAX * (PLACES_SETTING_MAX + 1)))

/* The places that text holds, newest first, one for each book: a count,
 * with *places one block for free() (null when there are none); -1 with
 * errno ENOMEM. */
int places_parse(const char *text, size_t size, Place **places);

/* The text with place first and every other book's place after it as it
 * was, the oldest beyond PLACES_KEPT dropped; a reflow choice left unset
 * keeps the one saved before, as do the progress and the marks a place does
 * not know (Place.known), and settings this program does not know are
 * kept, as are the lines it cannot read (places_format.cpp says where). A
 * buffer for free() with *length its size and a NUL after it (the lines
 * kept may hold NULs of their own); *dropped (when not null) counts the
 * lines that could not be kept within PLACES_FILE_MAX. Null with errno
 * ENAMETOOLONG for a path too long to be kept, EINVAL for a negative
 * offset, ENOMEM. */
char *places_merge(const char *text, size_t size, const Place *place, size_t *length, int *dropped);

/* The program's own settings, kept before the first place (the window as
 * the reader left it): the value of the one named name, copied into value
 * (size bytes with its NUL), and its length; -1 when text holds none. */
int places_program_setting(const char *text, size_t size, const char *name, char *value,
                           size_t value_size);

/* The text with the settings of lines ("NAME VALUE\n" each) in place of
 * the program's settings of the same names; its others, every place and
 * the lines it cannot read kept. As places_merge gives it; null with errno
 * ENOMEM. */
char *places_merge_program(const char *text, size_t size, const char *lines, size_t *length);

/* ---- The file (saved_places.cpp) ------------------------------------- */

/* The program's state file "positions" (os_state_file). */
int places_file(char *file, size_t size);

/* Where book was left: 1 with *place filled (place->book is book), 0 when
 * the file holds no place of it or there is no file, -1 with errno when the
 * file is there but cannot be read. */
int places_read(const char *file, const char *book, Place *place);

/* What a place read alone tells beyond where it is, held for it by the
 * caller: the place's chapter and marks point here. places_read and
 * place_lookup keep none of it (chapter "", no marks, known 0). */
typedef struct PlaceTold {
    char chapter[PLACES_SETTING_MAX + 1];
    Sint32 marks[PLACE_MARKS_MAX];
} PlaceTold;
int places_read_told(const char *file, const char *book, Place *place, PlaceTold *told);

/* Every place in the file, as places_parse gives them; 0 when there is no
 * file, -1 with errno when it is there but cannot be read. */
int places_list(const char *file, Place **places);

/* The step of places_write that failed. */
enum { PLACES_STEP_FOLDER, PLACES_STEP_LOCK, PLACES_STEP_READ, PLACES_STEP_WRITE };

/* Saves place, merged under the file's lock (file + ".lock") with what the
 * file holds then. Waits for other savers as long as the lock changes
 * hands, and gives up on one that has held it wait_ms (os_lock). Only a
 * missing file is started afresh: a file that cannot be read is left as it
 * is. The count of lines that could not be kept (places_merge), 0 as a
 * rule; or -1 with errno and *step (when not null) one of PLACES_STEP_*. */
int places_write(const char *file, const Place *place, int wait_ms, int *step);

/* ---- The program's own saved places ---------------------------------- */

/* How long a save waits for another instance's save that makes no
 * progress. */
#define PLACES_WAIT_MS 5000

/* Where the book at path was left: 1 with *place filled (place->book is
 * path), 0 when it has no saved place, -1 when the file cannot be read. */
int place_lookup(const char *path, Place *place);
/* The same, with what the place tells held in told. */
int place_lookup_told(const char *path, Place *place, PlaceTold *told);
/* The offset at which the book at path was left, or -1. */
Sint32 place_recall(const char *path);
/* Saves where the book at path is shown and how: reflow as in Place. */
void place_store(const char *path, Sint32 offset, int reflow);
/* Saves place, whose book is a path as named; what it does not know is kept
 * as saved. */
void place_save(const Place *place);
/* place_store keeping the reflow choice saved before. */
void place_remember(const char *path, Sint32 offset);
/* Every saved place, newest first: a count with *places for free(), or -1.
 * The books may have gone since they were saved. */
int place_history(Place **places);

/* The program's own setting name as the file holds it (places_program_setting);
 * -1 when it holds none or cannot be read (told once). */
int place_program_recall(const char *name, char *value, size_t size);
/* The program's own settings of lines saved, merged under the lock as a
 * place is; told once when they cannot be. */
void place_program_store(const char *lines);

/* ---- Kept as you read (place_keeper.cpp) ----------------------------- */

/* Besides the save on leaving, the place is saved while reading once the
 * page shown has stayed for PLACE_KEEP_MS, and at most once every
 * PLACE_KEEP_MS (flash memory wears), so that a crash, a kill or a flat
 * battery loses at most the last few pages. The page the book opened at is
 * not saved by time: a reader who opens a book and waits before going back
 * to the place saved keeps that place. */
#define PLACE_KEEP_MS 10000

/* A place as the keeper knows it: the page's offset and its layout. */
typedef struct KeptPlace {
    Sint32 offset;
    int reflow;
} KeptPlace;

/* A book's marks, the offsets of the pages marked, ascending. */
typedef struct PlaceMarks {
    Sint32 at[PLACE_MARKS_MAX];
    int count;
} PlaceMarks;

typedef struct PlaceKeeper {
    const char *path;                     /* the book as named */
    Sint32 had;                           /* the place saved for the book when it opened, or the
                                           * one r went back to since; -1 for none */
    int moved;                            /* the reader has gone to another page since */
    KeptPlace kept;                       /* the place saved last, or the one the book opened at */
    KeptPlace shown;                      /* the place shown */
    Uint32 shown_at;                      /* ticks when it was shown */
    int percent;                          /* how far the page shown is read, or -1 when not told */
    char chapter[PLACES_SETTING_MAX + 1]; /* its chapter's title, or "" */
    PlaceMarks marks;                     /* the book's, once known (keeper_use_marks) */
    int marks_known;                      /* saved with the place; else the saved ones are kept */
    int marks_changed;
    Uint32 marked_at; /* ticks of the last change */
} PlaceKeeper;

/* The book opened at offset, laid out as reflow says; had is the offset of
 * the place it had saved, or -1. No progress told, no marks known. */
void keeper_begin(PlaceKeeper *keeper, const char *path, Sint32 offset, int reflow, Sint32 had,
                  Uint32 now);
/* The book's marks from now on, as saved (or none): saved with its place. */
void keeper_use_marks(PlaceKeeper *keeper, const Sint32 *marks, int count);
/* keeper->marks was changed: saved once it has stayed PLACE_KEEP_MS, or on
 * leaving. */
void keeper_marked(PlaceKeeper *keeper, Uint32 now);
/* How far the page shown is read (percent, -1 for unknown) and its
 * chapter's title ("" for none), saved with it when it is the place. */
void keeper_progress(PlaceKeeper *keeper, int percent, const char *chapter);
/* The page at offset is shown, laid out as reflow says (shown again, after
 * a redraw, it keeps its time). A page shown in another layout is no move. */
void keeper_show(PlaceKeeper *keeper, Sint32 offset, int reflow, Uint32 now);
/* The reader went to another page: a turn, a find, a page gone to. */
void keeper_moved(PlaceKeeper *keeper);
/* The reader went back to the place saved, at offset had (r). */
void keeper_returned(PlaceKeeper *keeper, Sint32 had);

/* What a save writes, the one rule of what replaces a book's saved place:
 * only where the reader read to. Until the reader moves from the page the
 * book opened at (or r went back to), that is the place the book had, to
 * the byte, laid out as shown, with the progress saved with it; once the
 * reader moved, the page shown and its progress. A book without a place is
 * saved at the page shown. */
KeptPlace keeper_place(const PlaceKeeper *keeper);
/* The place keeper_place says as a save writes it, with the progress that
 * goes with it and the marks when they are known. */
Place keeper_saved(const PlaceKeeper *keeper);

/* 1 when a save is due: a place shown, or marks changed, that stayed. */
int keeper_due(const PlaceKeeper *keeper, Uint32 now);
/* Saves the place when it is due; for a reader waiting for input, never
 * between an input and its page. */
void keeper_poll(PlaceKeeper *keeper, Uint32 now);
/* The save on leaving the book, shown at offset as reflow says. */
void keeper_leave(PlaceKeeper *keeper, Sint32 offset, int reflow);

#endif
