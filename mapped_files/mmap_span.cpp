/* Spans: views of an open file mapped at a page offset, and released. */
#include "mapped_files/mmap_record.h"

#include <stdlib.h>

int create_mapping(SDL_MMap *mmap) {
    if (mmap->mapping != INVALID_HANDLE_VALUE)
        return 0;
    HANDLE mapping = CreateFileMappingW(mmap->file, NULL, mmap->protect, 0, 0, NULL);
    if (mapping == NULL) {
        set_system_error();
        return -1;
    }
    mmap->mapping = mapping;
    /* The mapping object now stands for the file; closing it releases both. */
    mmap->file = INVALID_HANDLE_VALUE;
    return 0;
}

/* Bytes from offset pages to the end of the file, or -1 (error set) when that
 * can't be learnt or is more than one span may hold. */
static int rest_of_file(SDL_MMap *mmap, Uint64 offset) {
    Uint64 size = 0;
    if (SDL_mmap_len(mmap, &size) < 0)
        return -1;
    /* An offset past the end wraps to a huge rest and is refused with it. */
    Uint64 rest = size - offset * SDL_mmap_pagesize();
    if (rest > SDL_mmap_maxchunk()) {
        SDL_SetError("File too large to fit in address space");
        return -1;
    }
    return (int)rest;
}

/* The system maps views only from a multiple of its allocation granularity
 * (64 KiB on Windows), while spans start at any page. A span's view starts at
 * the granule at or below its first byte, and data points that far into it:
 *
 *     view  granule start      data = view + lead            end of file
 *     |<------ lead ------>|<------- the span ------- ... ---->|
 *
 * lead is what lies before data: the span's byte offset modulo the
 * granularity, the same every time it is asked of the span. */
static Uint64 view_lead(Uint64 byte_offset) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return byte_offset % info.dwAllocationGranularity;
}

static DWORD view_access(Uint16 flags) {
    DWORD access = 0;
    if (flags & SDL_MMAP_WRITE)
        access |= FILE_MAP_WRITE;
    if (flags & SDL_MMAP_READ)
        access |= FILE_MAP_READ;
    return access;
}

SDL_MemSpan *SDL_mmap(SDL_MMap *mmap, int length, Uint16 flags, Uint64 offset) {
    if (length < 0) {
        length = rest_of_file(mmap, offset);
        if (length < 0)
            return NULL;
    }
    if (create_mapping(mmap) < 0)
        return NULL;
    SDL_MemSpan *span = (SDL_MemSpan *)malloc(sizeof *span);
    if (span == NULL)
        return NULL;
    DWORD access = view_access(flags);
    span->pagesize = SDL_mmap_pagesize();
    span->length = length;
    span->offset = offset;
    span->owner = mmap;
    Uint64 byte_offset = offset * span->pagesize;
    Uint64 lead = view_lead(byte_offset);
    Uint64 view_offset = byte_offset - lead;
    Uint8 *view = (Uint8 *)MapViewOfFile(mmap->mapping, access, (DWORD)(view_offset >> 32),
                                         (DWORD)view_offset, 0);
    if (view == NULL) {
        set_system_error();
        free(span);
        return NULL;
    }
    span->data = view + lead;
    mmap->spans++;
    return span;
}

int SDL_munmap(SDL_MemSpan *span) {
    if (span == NULL) {
        SDL_SetError("NULL memory span");
        return -1;
    }
    if (span->data != NULL) {
        Uint8 *view = span->data - view_lead(span->offset * span->pagesize);
        if (!UnmapViewOfFile(view))
            return -1;
    }
    span->owner->spans--;
    span->owner = NULL;
    free(span);
    return 0;
}

Uint32 SDL_mmap_pagesize(void) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

Uint64 SDL_mmap_maxchunk(void) {
    return SDL_MMAP_MAX_CHUNK;
}
