/* The process-wide default font: unifont.bin, mapped once and kept.
 *
 * Candidates, in order:
 *   1. <directory of the running program>/../share/lectov/unifont.bin, the
 *      installed data directory; programs built in <build>/bin find
 *      <build>/share/lectov/unifont.bin the same way;
 *   2. ../unifont.bin and 3. unifont.bin, relative to the working directory. */
#include <SDL.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

#ifndef LECTOV_DATA_SUBDIR
#define LECTOV_DATA_SUBDIR "share/lectov"
#endif

static const char DEFAULT_FONT_BESIDE_PROGRAM[] = "/../" LECTOV_DATA_SUBDIR "/unifont.bin";

static SDL_MemSpan *default_font_slot;
static char default_font_installed[PATH_MAX + sizeof DEFAULT_FONT_BESIDE_PROGRAM];

/* The first candidate's name, or null when the program's own path is unknown. */
static const char *default_font_installed_name(void) {
    ssize_t n = readlink("/proc/self/exe", default_font_installed, PATH_MAX);
    if (n <= 0 || n >= PATH_MAX)
        return NULL;
    default_font_installed[n] = '\0';
    char *slash = strrchr(default_font_installed, '/');
    if (!slash)
        return NULL;
    memcpy(slash, DEFAULT_FONT_BESIDE_PROGRAM, sizeof DEFAULT_FONT_BESIDE_PROGRAM);
    return default_font_installed;
}

const Uint8 *open_default_font(void) {
    if (default_font_slot)
        return default_font_slot->data;
    const char *names[3] = {default_font_installed_name(), "../unifont.bin", "unifont.bin"};
    for (int i = 0; i < 3; i++) {
        if (!names[i])
            continue;
        default_font_slot = SDL_mmap_mapfile(names[i], SDL_MMAP_READ, SDL_MMAP_RANDOM);
        if (!default_font_slot)
            continue;
        /* The engine reads the tables and the sheet at fixed offsets. */
        if (default_font_slot->length != CHARACTRON_FONT_SIZE) {
            fprintf(stderr, "Font file %s has %d bytes, expected %d; ignored\n", names[i],
                    (int)default_font_slot->length, CHARACTRON_FONT_SIZE);
            SDL_mmap_freefile(default_font_slot);
            default_font_slot = NULL;
            continue;
        }
        return default_font_slot->data;
    }
    fprintf(stderr, "Couldn't find or open unifont.bin\n");
    return NULL;
}

void close_default_font(void) {
    if (!default_font_slot)
        return;
    SDL_mmap_freefile(default_font_slot);
    default_font_slot = NULL;
}
