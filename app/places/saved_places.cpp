/* The saved places file among the program's state (places_format.cpp says
 * what it holds). It is replaced whole (os_replace_file), so a reader sees
 * the old file or the new one; a save reads, merges and replaces it under a
 * lock of its own, so that instances saving together keep every place. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/places/saved_places.h"

int places_file(char *file, size_t size) {
    return os_state_file("positions", file, size);
}

/* The file's text; a missing file is an empty one, and only that (a file
 * below something that is not a folder is missing too). */
static int places_load(const char *file, char **text, size_t *size) {
    if (os_read_file(file, PLACES_FILE_MAX, text, size) == 0)
        return 0;
    if (errno != ENOENT && errno != ENOTDIR)
        return -1;
    *text = NULL;
    *size = 0;
    return 0;
}

int places_list(const char *file, Place **places) {
    char *text;
    size_t size;
    *places = NULL;
    if (places_load(file, &text, &size) != 0)
        return -1;
    int count = text ? places_parse(text, size, places) : 0;
    free(text);
    return count;
}

/* The place found, its chapter and marks copied into told, or none kept. */
static void places_hold(const Place *found, const char *book, Place *place, PlaceTold *told) {
    *place = *found;
    place->book = book;
    place->chapter = "";
    place->marks = NULL;
    place->marks_count = 0;
    if (!told) {
        place->known = 0;
        place->percent = -1;
        return;
    }
    snprintf(told->chapter, sizeof told->chapter, "%s", found->chapter);
    place->chapter = told->chapter;
    place->marks_count =
        found->marks_count < PLACE_MARKS_MAX ? found->marks_count : PLACE_MARKS_MAX;
    memcpy(told->marks, found->marks, (size_t)place->marks_count * sizeof *told->marks);
    place->marks = told->marks;
}

int places_read_told(const char *file, const char *book, Place *place, PlaceTold *told) {
    Place *places;
    int count = places_list(file, &places);
    int found = 0;
    for (int i = 0; i < count && !found; i++) {
        if (strcmp(places[i].book, book) == 0) {
            places_hold(&places[i], book, place, told);
            found = 1;
        }
    }
    free(places);
    return count < 0 ? -1 : found;
}

int places_read(const char *file, const char *book, Place *place) {
    return places_read_told(file, book, place, NULL);
}

static int places_fail(int *step, int which) {
    if (step)
        *step = which;
    return -1;
}

/* What is merged into the file: a place, or the program's own settings. */
typedef struct PlacesChange {
    const Place *place;
    const char *program; /* when place is null */
} PlacesChange;

/* Read, merge, replace: all that must be done under the lock, and no more. */
static int places_merge_into(const char *file, const PlacesChange *change, int *step) {
    char *text, *merged;
    size_t size, length;
    int dropped = 0;
    if (places_load(file, &text, &size) != 0)
        return places_fail(step, PLACES_STEP_READ);
    merged = change->place ? places_merge(text ? text : "", size, change->place, &length, &dropped)
                           : places_merge_program(text ? text : "", size, change->program, &length);
    free(text);
    if (!merged)
        return places_fail(step, PLACES_STEP_WRITE);
    int result = os_replace_file(file, merged, length);
    int saved = errno;
    free(merged);
    errno = saved;
    return result == 0 ? dropped : places_fail(step, PLACES_STEP_WRITE);
}

static int places_change(const char *file, const PlacesChange *change, int wait_ms, int *step) {
    std::string lock_file = std::string(file) + ".lock";
    if (os_make_parents(file) != 0)
        return places_fail(step, PLACES_STEP_FOLDER);
    OsLock *lock = os_lock(lock_file.c_str(), wait_ms);
    if (!lock)
        return places_fail(step, PLACES_STEP_LOCK);
    /* A save killed half way left its temporary file; under the lock no
     * other save is writing one. */
    os_remove_leftovers(file);
    int result = places_merge_into(file, change, step);
    int saved = errno;
    os_unlock(lock);
    errno = saved;
    return result;
}

int places_write(const char *file, const Place *place, int wait_ms, int *step) {
    PlacesChange change = {place, NULL};
    return places_change(file, &change, wait_ms, step);
}

/* ---- The program's own: told once a run ------------------------------ */

static int places_told;

/* Why a file that is there could not be read, in a reader's words. */
static const char *places_reason(int error) {
    if (error == EINVAL)
        return "not a regular file";
    if (error == EFBIG)
        return "too large for saved places";
    return strerror(error);
}

/* The state file, or a message why there is none, naming what is wrong
 * with the environment. */
static int places_state_file(char *file, size_t size, const char *doing) {
    char reason[2 * OS_PATH_MAX + 128];
    if (places_file(file, size) == 0)
        return 0;
    if (!places_told++) {
        if (errno == ENAMETOOLONG)
            fprintf(stderr, "Couldn't %s: the path of the state folder is too long\n", doing);
        else if (os_state_reason(reason, sizeof reason) == 0)
            fprintf(stderr, "Couldn't %s: %s\n", doing, reason);
        else
            fprintf(stderr, "Couldn't %s: the environment names no state folder\n", doing);
    }
    return -1;
}

static void places_tell_unread(const char *file, int error) {
    if (!places_told++)
        fprintf(stderr, "Couldn't read the saved places in %s: %s; the file is left as it is\n",
                file, places_reason(error));
}

int place_lookup(const char *path, Place *place) {
    return place_lookup_told(path, place, NULL);
}

int place_lookup_told(const char *path, Place *place, PlaceTold *told) {
    char file[OS_PATH_MAX];
    char *book = os_absolute_path(path);
    int found = 0;

    if (book && places_state_file(file, sizeof file, "read the saved place") == 0) {
        found = places_read_told(file, book, place, told);
        if (found < 0)
            places_tell_unread(file, errno);
    }
    free(book);
    place->book = path;
    return found;
}

Sint32 place_recall(const char *path) {
    Place place;
    return place_lookup(path, &place) > 0 ? place.offset : -1;
}

void place_remember(const char *path, Sint32 offset) {
    place_store(path, offset, PLACE_REFLOW_UNSET);
}

/* A book whose absolute path cannot be had: longer than any the system
 * takes (opened by a shorter one from a deep folder), or gone. */
static void places_tell_unnamed(const char *path, int error) {
    if (places_told++)
        return;
    if (error == ENAMETOOLONG)
        fprintf(stderr,
                "Couldn't save the place of %s: its absolute path is too long (%d bytes or more)\n",
                path, OS_PATH_MAX);
    else
        fprintf(stderr, "Couldn't save the place of %s: %s\n", path, strerror(error));
}

static void places_tell_unsaved(const char *file, int step, int error) {
    if (step == PLACES_STEP_READ)
        places_tell_unread(file, error);
    else if (places_told++)
        ;
    else if (step == PLACES_STEP_LOCK && error == ETIMEDOUT)
        fprintf(stderr, "Couldn't save the place in %s: another lectov held it for %d s\n", file,
                PLACES_WAIT_MS / 1000);
    else if (step == PLACES_STEP_LOCK)
        fprintf(stderr, "Couldn't lock the saved places with %s.lock: %s\n", file,
                places_reason(error));
    else
        fprintf(stderr, "Couldn't save the place in %s: %s\n", file, strerror(error));
}

void place_store(const char *path, Sint32 offset, int reflow) {
    Place place;
    memset(&place, 0, sizeof place);
    place.book = path;
    place.offset = offset;
    place.reflow = reflow;
    place_save(&place);
}

/* A place that cannot be kept is told once a run; reading goes on. */
void place_save(const Place *saved) {
    char file[OS_PATH_MAX];
    const char *path = saved->book;
    char *book = os_absolute_path(path);
    Place place = *saved;
    int step;

    place.book = book;
    if (!book) {
        places_tell_unnamed(path, errno);
        return;
    }
    if (places_state_file(file, sizeof file, "save the place") != 0) {
        free(book);
        return;
    }
    int dropped = places_write(file, &place, PLACES_WAIT_MS, &step);
    if (dropped < 0)
        places_tell_unsaved(file, step, errno);
    else if (dropped > 0 && !places_told++)
        fprintf(stderr,
                "Couldn't keep every line this version cannot read in %s: %d dropped, to keep "
                "the file within its bound\n",
                file, dropped);
    free(book);
}

int place_history(Place **places) {
    char file[OS_PATH_MAX];
    *places = NULL;
    if (places_state_file(file, sizeof file, "read the saved places") != 0)
        return -1;
    int count = places_list(file, places);
    if (count < 0)
        places_tell_unread(file, errno);
    return count;
}

int place_program_recall(const char *name, char *value, size_t size) {
    char file[OS_PATH_MAX];
    char *text;
    size_t length;
    if (places_state_file(file, sizeof file, "read the saved places") != 0)
        return -1;
    if (places_load(file, &text, &length) != 0) {
        places_tell_unread(file, errno);
        return -1;
    }
    int found = text ? places_program_setting(text, length, name, value, size) : -1;
    free(text);
    return found;
}

void place_program_store(const char *lines) {
    char file[OS_PATH_MAX];
    int step;
    if (places_state_file(file, sizeof file, "save the window") != 0)
        return;
    PlacesChange change = {NULL, lines};
    if (places_change(file, &change, PLACES_WAIT_MS, &step) < 0)
        places_tell_unsaved(file, step, errno);
}
