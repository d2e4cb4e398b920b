/* A C program that knows the library only by its public header and archive:
 * it writes a file through a span, reads it back through another, checks the
 * version and the refusals, and exits 0 when everything held. */
#include "mapped_files/SDL_mmap.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void check(int condition, const char *what) {
    if (!condition) {
        fprintf(stderr, "c_consumer: %s (%s)\n", what, SDL_GetError());
        failures++;
    }
}

int main(int argc, char **argv) {
    /* In the test's own working folder, which only this test writes to. */
    const char *path = "c_consumer.book";
    const char text[] = "Hello from C";
    SDL_MMap *mmap;
    SDL_MemSpan *span;
    Uint64 size = 0;
    (void)argc;
    (void)argv;

    remove(path);
    check(_SDL_mmap_ok(SDL_MMAP_MAJOR_VERSION, SDL_MMAP_MINOR_VERSION, SDL_MMAP_PATCHLEVEL),
          "version check");
    check(SDL_mmap_linked_version()->major == 1, "major version");
    check(SDL_mmap_maxchunk() == 0x40000000u, "largest span");
    check(SDL_mmap_pagesize() > 0, "page size");

    mmap = SDL_mmap_open(path, SDL_MMAP_READ | SDL_MMAP_WRITE, SDL_MMAP_NORMAL);
    check(mmap != NULL, "open read-write creates the file");
    if (mmap != NULL) {
        check(SDL_mmap_truncate(mmap, sizeof text) == 0, "truncate");
        check(SDL_mmap_len(mmap, &size) == 0 && size == sizeof text, "length");
        span = SDL_mmap(mmap, -1, SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
        check(span != NULL && span->length == (Sint32)sizeof text, "span over the file");
        if (span != NULL) {
            memcpy(span->data, text, sizeof text);
            check(SDL_mmap_flush(span, 0, span->length) == 0, "flush");
            check(SDL_mmap_flush(span, 0, span->length + 1) == -1, "flush past the end");
            check(SDL_munmap(span) == 0, "unmap");
        }
        SDL_mmap_close(mmap);
    }

    span = SDL_mmap_mapfile(path, SDL_MMAP_READ, SDL_MMAP_RANDOM);
    check(span != NULL, "map the whole file");
    if (span != NULL) {
        check(memcmp(span->data, text, sizeof text) == 0, "content read back");
        check(SDL_mmap_freefile(span) == 0, "free the file");
    }

    check(SDL_mmap_open(path, SDL_MMAP_WRITE, SDL_MMAP_NORMAL) == NULL &&
              strcmp(SDL_GetError(), "Win32 does not allow write-only pages") == 0,
          "write-only refused");
    check(SDL_munmap(NULL) == -1 && strcmp(SDL_GetError(), "NULL memory span") == 0,
          "null span refused");

    remove(path);
    if (failures == 0)
        printf("c_consumer: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
