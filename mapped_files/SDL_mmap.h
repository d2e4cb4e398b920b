/* Memory-mapped files over SDL: open a file for mapping, map and release
 * spans of it, truncate and flush, and check the library's version.
 * Failures are reported through SDL_SetError; only _SDL_mmap_ok prints. */
#ifndef SDL_MMAP_H
#define SDL_MMAP_H

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SDL_MMAP_MAJOR_VERSION 1
#define SDL_MMAP_MINOR_VERSION 0
#define SDL_MMAP_PATCHLEVEL 0

/* Open flags and view flags; only these two bits are looked at. */
#define SDL_MMAP_READ 1
#define SDL_MMAP_WRITE 2

/* Access hints. */
#define SDL_MMAP_NORMAL 0
#define SDL_MMAP_SEQUENTIAL 1
#define SDL_MMAP_RANDOM 2

/* An open file prepared for mapping; callers hold it by pointer only. */
typedef struct SDL_MMap SDL_MMap;

/* One mapped view of a file. Callers read data and length. */
typedef struct SDL_MemSpan {
    Uint8 *data;     /* the file's byte at offset * pagesize */
    Uint32 pagesize; /* system page size when the span was made */
    Uint64 offset;   /* start of the span in the file, in pages */
    Sint32 length;   /* bytes */
    SDL_MMap *owner; /* null once released */
} SDL_MemSpan;

typedef struct SDL_mmap_version {
    Uint8 major;
    Uint8 minor;
    Uint8 patch;
} SDL_mmap_version;

extern DECLSPEC SDL_MMap *SDLCALL SDL_mmap_open(const char *path, Uint16 flags, int hint);
extern DECLSPEC void SDLCALL SDL_mmap_close(SDL_MMap *mmap);
extern DECLSPEC int SDLCALL SDL_mmap_len(SDL_MMap *mmap, Uint64 *size);
extern DECLSPEC SDL_MemSpan *SDLCALL SDL_mmap(SDL_MMap *mmap, int length, Uint16 flags,
                                              Uint64 offset);
extern DECLSPEC int SDLCALL SDL_munmap(SDL_MemSpan *span);
extern DECLSPEC SDL_MemSpan *SDLCALL SDL_mmap_mapfile(const char *path, Uint16 flags, int hint);
extern DECLSPEC int SDLCALL SDL_mmap_freefile(SDL_MemSpan *span);
extern DECLSPEC Uint32 SDLCALL SDL_mmap_pagesize(void);
extern DECLSPEC Uint64 SDLCALL SDL_mmap_maxchunk(void);

extern DECLSPEC int SDLCALL SDL_mmap_truncate(SDL_MMap *mmap, Uint64 length);
extern DECLSPEC int SDLCALL SDL_mmap_flush(SDL_MemSpan *span, int offset, int count);
extern DECLSPEC const SDL_mmap_version *SDLCALL SDL_mmap_linked_version(void);
extern DECLSPEC int SDLCALL _SDL_mmap_ok(int major, int minor, int patch);

#ifdef __cplusplus
}
#endif

#endif
