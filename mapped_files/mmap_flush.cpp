/*
 * Writes part of a mapped view back to its file after checking the range against the span's
 * length.
 */
#include "mapped_files/mmap_record.h"

int SDL_mmap_flush(SDL_MemSpan *span, int offset, int count) {
    /* Negative arguments and a start past 2^31 would reach outside the span. */
    if (offset < 0) {
        SDL_SetError("Offset is beyond end of segment");
        return -1;
    }
    if (count < 0) {
        SDL_SetError("End goes beyond end of segment");
        return -1;
    }
    // Widened before multiplying. With 4096-byte pages and a length of 10000, offset 2 starts at
    // 8192 and leaves room for 1808 bytes.
    Sint64 start = (Sint64)offset * span->pagesize;
    if (start >= span->length) {
        SDL_SetError("Offset is beyond end of segment");
        return -1;
    }
    if (span->length - start < count) {
        SDL_SetError("End goes beyond end of segment");
        return -1;
    }
    if (!FlushViewOfFile(span->data + start, (size_t)count)) {
        set_system_error();
        return -1;
    }
    return 0;
}
