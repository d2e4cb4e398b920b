/*
 * Wraps a file handle that is already open in a new record in the file state, so that the mapping
 * calls can use it. Ownership passes at the call: each refusal after the first test closes the
 * handle, so the caller must not close it again.
 */
#include "mapped_files/mmap_adopt.h"

#include <stdlib.h>

#include "mapped_files/mmap_record.h"

SDL_MMap *SDL_mmap_adopt(HANDLE file, Uint16 flags) {
    if (file == INVALID_HANDLE_VALUE || file == NULL) {
        SDL_SetError("No file to map");
        return NULL;
    }
    Uint16 mode = flags & (SDL_MMAP_READ | SDL_MMAP_WRITE);
    if (mode != SDL_MMAP_READ && mode != (SDL_MMAP_READ | SDL_MMAP_WRITE)) {
        CloseHandle(file);
        SDL_SetError(mode == SDL_MMAP_WRITE ? "Win32 does not allow write-only pages"
                                            : "Cannot open without read or write flags");
        return NULL;
    }
    SDL_MMap *mmap = (SDL_MMap *)malloc(sizeof *mmap);
    if (mmap == NULL) {
        CloseHandle(file);
        SDL_SetError("Out of memory");
        return NULL;
    }
    int writable = mode & SDL_MMAP_WRITE;
    // The null path makes prepare_file_ops refuse to open the file again.
    mmap->path = NULL;
    mmap->protect = writable ? PAGE_READWRITE : PAGE_READONLY;
    mmap->attributes = FILE_ATTRIBUTE_NORMAL;
    mmap->disposition = OPEN_EXISTING;
    mmap->access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    mmap->spans = 0;
    mmap->file = file;
    mmap->mapping = INVALID_HANDLE_VALUE;
    return mmap;
}
