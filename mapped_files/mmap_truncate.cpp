#include "mapped_files/mmap_record.h"

/* Moves the file position to a 64-bit byte position; -1 with the system's
 * error when it can't. */
static int seek_to(HANDLE file, Uint64 position) {
    LONG high = (LONG)(DWORD)(position >> 32);
    DWORD low = SetFilePointer(file, (LONG)(DWORD)position, &high, FILE_BEGIN);
    /* A low word of all ones is also a real position when no error is set. */
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return -1;
    return 0;
}

int SDL_mmap_truncate(SDL_MMap *mmap, Uint64 length) {
    if (mmap == NULL) {
        SDL_SetError("NULL mmap");
        return 1;
    }
    if (mmap->spans != 0) {
        SDL_SetError("Cannot truncate, mappings still exist\n");
        return -1;
    }
    if (prepare_file_ops(mmap) < 0)
        return -1;
    if (seek_to(mmap->file, length) < 0) {
        set_system_error();
        return -1;
    }
    /* A size that could not be set is reported, not passed over as done. */
    int result = 0;
    if (!SetEndOfFile(mmap->file)) {
        set_system_error();
        result = -1;
    }
    seek_to(mmap->file, 0);
    return result;
}
