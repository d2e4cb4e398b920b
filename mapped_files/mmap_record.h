/* The open-file record behind SDL_MMap and the library's internal routines. */
#ifndef MMAP_RECORD_H
#define MMAP_RECORD_H

#include "mapped_files/SDL_mmap.h"
#include "platform/wince.h"

/* File state: file held, mapping INVALID_HANDLE_VALUE. Mapped state: mapping
 * held, file INVALID_HANDLE_VALUE (the mapping object took the file over).
 * Neither: a re-opening for a file operation failed. */
struct SDL_MMap {
    WCHAR *path;       /* owned, UTF-16; kept to open the file again */
    DWORD protect;     /* PAGE_READONLY or PAGE_READWRITE */
    DWORD attributes;  /* FILE_ATTRIBUTE_NORMAL, maybe with FILE_FLAG_RANDOM_ACCESS */
    DWORD disposition; /* OPEN_EXISTING or OPEN_ALWAYS */
    DWORD access;      /* GENERIC_READ, maybe with GENERIC_WRITE */
    Sint32 spans;      /* live spans made from this file */
    HANDLE file;
    HANDLE mapping;
};

#define SDL_MMAP_MAX_CHUNK 0x40000000u

void set_system_error(void);
int prepare_file_ops(SDL_MMap *mmap);
int create_mapping(SDL_MMap *mmap);

#endif
