/*
 * Joins opening, measuring, mapping and their undoing into two calls. The length is asked before
 * mapping, because the mapping object then takes the file handle over.
 */
#include "mapped_files/mmap_record.h"

SDL_MemSpan *SDL_mmap_mapfile(const char *path, Uint16 flags, int hint) {
    SDL_MMap *mmap = SDL_mmap_open(path, flags, hint);
    if (mmap == NULL)
        return NULL;
    Uint64 size = 0;
    if (SDL_mmap_len(mmap, &size) < 0) {
        SDL_mmap_close(mmap);
        return NULL;
    }
    if (size > SDL_mmap_maxchunk()) {
        SDL_SetError("File length greater than maximum mappable size");
        SDL_mmap_close(mmap);
        return NULL;
    }
    SDL_MemSpan *span = SDL_mmap(mmap, (int)size, flags, 0);
    if (span == NULL) {
        SDL_mmap_close(mmap);
        return NULL;
    }
    return span;
}

int SDL_mmap_freefile(SDL_MemSpan *span) {
    if (span == NULL)
        return -1;
    // Read first, because SDL_munmap clears the owner and frees the span.
    SDL_MMap *owner = span->owner;
    SDL_munmap(span);
    SDL_mmap_close(owner);
    return 0;
}
