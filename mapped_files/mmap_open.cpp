/*
 * Opens, reopens, measures and closes the file behind a record. SDL_mmap_open fills in the access
 * settings and the path, then leaves the opening itself to prepare_file_ops, which
 * SDL_mmap_truncate also calls to get a plain file handle back after mapping. The settings
 * therefore stay in the record for its whole life.
 */
#include "mapped_files/mmap_record.h"

#include <stdlib.h>
#include <string.h>

/* Sets access, disposition and protect from bits 0-1 of the open flags; for
 * a mode that cannot be opened, sets the error and returns -1. */
static int set_open_mode(SDL_MMap *mmap, Uint16 flags) {
    switch (flags & (SDL_MMAP_READ | SDL_MMAP_WRITE)) {
    case SDL_MMAP_READ:
        mmap->access = GENERIC_READ;
        mmap->disposition = OPEN_EXISTING;
        mmap->protect = PAGE_READONLY;
        return 0;
    case SDL_MMAP_READ | SDL_MMAP_WRITE:
        mmap->access = GENERIC_READ | GENERIC_WRITE;
        mmap->disposition = OPEN_ALWAYS;
        mmap->protect = PAGE_READWRITE;
        return 0;
    case SDL_MMAP_WRITE:
        SDL_SetError("Win32 does not allow write-only pages");
        return -1;
    default:
        SDL_SetError("Cannot open without read or write flags");
        return -1;
    }
}

/* The path in UTF-16, or null when there is none or it can't be converted. */
static WCHAR *wide_path(const char *path) {
    if (path == NULL)
        return NULL;
    // One unit per byte is enough: a UTF-8 character of two or three bytes becomes one unit, one
    // of four bytes becomes two.
    size_t units = strlen(path) + 1;
    WCHAR *wide = (WCHAR *)malloc(units * sizeof(WCHAR));
    if (wide != NULL && MultiByteToWideChar(CP_ACP, 0, path, -1, wide, (int)units) == 0) {
        free(wide);
        wide = NULL;
    }
    return wide;
}

SDL_MMap *SDL_mmap_open(const char *path, Uint16 flags, int hint) {
    SDL_MMap *mmap = (SDL_MMap *)malloc(sizeof *mmap);
    if (mmap == NULL)
        return NULL;
    mmap->attributes = FILE_ATTRIBUTE_NORMAL;
    if (hint == SDL_MMAP_RANDOM) {
        mmap->attributes |= FILE_FLAG_RANDOM_ACCESS;
    } else if (hint != SDL_MMAP_NORMAL && hint != SDL_MMAP_SEQUENTIAL) {
        free(mmap);
        SDL_SetError("Unknown access optimization flag %d\n", hint);
        return NULL;
    }
    // Up to here the record owns nothing but its own memory, so free is enough on failure.
    if (set_open_mode(mmap, flags) < 0) {
        free(mmap);
        return NULL;
    }
    // Both handles and the path must be set before SDL_mmap_close may be called on the record,
    // since it tests or frees each of them.
    mmap->file = INVALID_HANDLE_VALUE;
    mmap->mapping = INVALID_HANDLE_VALUE;
    mmap->spans = 0;
    mmap->path = wide_path(path);
    if (mmap->path == NULL || prepare_file_ops(mmap) < 0) {
        set_system_error();
        SDL_mmap_close(mmap);
        return NULL;
    }
    return mmap;
}

// Brings the record to the file state from any state without live spans: a held file is kept, a
// mapping is given up, and a missing file is opened by name.
int prepare_file_ops(SDL_MMap *mmap) {
    if (mmap->spans != 0) {
        SDL_SetError("Cannot do file ops, mappings still exist");
        return -1;
    }
    if (mmap->mapping != INVALID_HANDLE_VALUE) {
        CloseHandle(mmap->mapping);
        // Cleared at once, so that if the opening below fails, SDL_mmap_close does not close the
        // same handle again.
        mmap->mapping = INVALID_HANDLE_VALUE;
    }
    if (mmap->file != INVALID_HANDLE_VALUE)
        return 0;
    /* An adopted file (mmap_adopt.h) has no name to be opened by again. */
    if (mmap->path == NULL) {
        SDL_SetError("Cannot open the file again: it has no name");
        return -1;
    }
    HANDLE file = CreateFileForMappingW(mmap->path, mmap->access, FILE_SHARE_READ, NULL,
                                        mmap->disposition, mmap->attributes, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        set_system_error();
        return -1;
    }
    mmap->file = file;
    return 0;
}

int SDL_mmap_len(SDL_MMap *mmap, Uint64 *size) {
    if (mmap->spans != 0) {
        SDL_SetError("Cannot do file ops, mappings still exist");
        return -1;
    }
    DWORD high = 0;
    // The size comes in two halves: high 1 and low 5 mean 4294967301 bytes.
    DWORD low = GetFileSize(mmap->file, &high);
    /* A low word of all ones is also a real size when no error is set. */
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        set_system_error();
        return -1;
    }
    *size = ((Uint64)high << 32) | low;
    return 0;
}

void SDL_mmap_close(SDL_MMap *mmap) {
    if (mmap == NULL)
        return;
    if (mmap->mapping != INVALID_HANDLE_VALUE)
        CloseHandle(mmap->mapping);
    if (mmap->file != INVALID_HANDLE_VALUE)
        CloseHandle(mmap->file);
    // The path is null for an adopted file or a failed conversion; free accepts that.
    free(mmap->path);
    free(mmap);
}
