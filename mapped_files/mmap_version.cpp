/*
 * Reports the library's version and judges whether a caller built against another one can use it.
 * Major must match, minor must not be lower, and a lower patch level only warns: with library
 * 1.0.0, a caller's 1.1.0 gives 0 and 1.0.3 gives 1.
 */
#include "mapped_files/mmap_record.h"

#include <stdio.h>

static const SDL_mmap_version library_version = {SDL_MMAP_MAJOR_VERSION, SDL_MMAP_MINOR_VERSION,
                                                 SDL_MMAP_PATCHLEVEL};

const SDL_mmap_version *SDL_mmap_linked_version(void) {
    return &library_version;
}

int _SDL_mmap_ok(int major, int minor, int patch) {
    if (major != library_version.major) {
        fprintf(stderr, "Linked version of SDL_mmap has a different major version\n");
        return 0;
    }
    if (library_version.minor < minor) {
        fprintf(stderr, "Linked version of SDL_mmap has a smaller minor version\n");
        return 0;
    }
    if (library_version.patch < patch)
        fprintf(stderr, "Warning, compiled with %d.%d.%d but linked %d.%d.%d\n", major, minor,
                patch, library_version.major, library_version.minor, library_version.patch);
    return 1;
}
