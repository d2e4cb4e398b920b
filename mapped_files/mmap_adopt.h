/* Mapping a file the caller already holds open, such as a temporary file
 * that has no name (platform/os.h, os_temporary_file). Not part of the
 * exported interface: the handle is the platform's own. */
#ifndef MMAP_ADOPT_H
#define MMAP_ADOPT_H

#include "mapped_files/SDL_mmap.h"
#include "platform/wince.h"

/* A new SDL_MMap in the file state over file, which it takes over (closed by
 * SDL_mmap_close, or here on failure). flags are open flags as for
 * SDL_mmap_open and must match how file was opened (SDL_MMAP_READ, maybe with
 * SDL_MMAP_WRITE). Such a record has no path, so it cannot be opened again:
 * after SDL_mmap_truncate closes its mapping object, nothing more can be done
 * with it but close it. Null with SDL's error string set on failure. */
SDL_MMap *SDL_mmap_adopt(HANDLE file, Uint16 flags);

#endif
