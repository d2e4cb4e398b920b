/* Memory-mapped files over SDL: open a file for mapping, map and release
 * spans of it, truncate and flush, and check the library's version.
 *
 * Errors: a call that fails returns -1 or NULL and sets SDL's error string
 * (SDL_GetError): one of the messages given below, or "Windows error: " with
 * the system's own text for its refusal (as the system gives it, a line break
 * included on Windows), or "Windows error: Unknown". Nothing is printed, but
 * by _SDL_mmap_ok.
 *
 * Ownership: an SDL_MMap is the caller's from SDL_mmap_open until
 * SDL_mmap_close; an SDL_MemSpan from SDL_mmap until SDL_munmap (or, for
 * SDL_mmap_mapfile, SDL_mmap_freefile). Every span of a file is released
 * before the file is closed. Neither record may be used from two threads at
 * once; the library has no global state.
 *
 * Lengths: while a span of a file is live the file's length cannot change or
 * be asked (SDL_mmap_len and SDL_mmap_truncate refuse); the library itself
 * never reads or copies a file, it only maps views of it. */
#ifndef SDL_MMAP_H
#define SDL_MMAP_H

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SDL_MMAP_MAJOR_VERSION 1
#define SDL_MMAP_MINOR_VERSION 0
#define SDL_MMAP_PATCHLEVEL 0

/* Open flags and view flags (Uint16); only these two bits are looked at. A
 * file is opened for reading, or for reading and writing; writing alone is
 * refused. */
#define SDL_MMAP_READ 1
#define SDL_MMAP_WRITE 2

/* Access hints for SDL_mmap_open: NORMAL and SEQUENTIAL open the file as it
 * is; RANDOM tells the system that reads will jump about. */
#define SDL_MMAP_NORMAL 0
#define SDL_MMAP_SEQUENTIAL 1
#define SDL_MMAP_RANDOM 2

/* An open file prepared for mapping; callers hold it by pointer only. */
typedef struct SDL_MMap SDL_MMap;

/* One mapped view of a file. Callers read data and length and change
 * nothing. */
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

/* Opens the file at path (in the system's 8-bit code page: UTF-8 on Linux
 * and in Lectov's Windows programs) for mapping, with open flags and an
 * access hint. Reading: the file must exist. Reading and writing: a missing
 * file is made, empty. Others may read the file, not write it, while it is
 * open. Returns a new SDL_MMap, or NULL: "Unknown access optimization flag
 * %d\n" (the hint is looked at first), "Win32 does not allow write-only
 * pages", "Cannot open without read or write flags", or the system's error
 * (no path, a name the code page cannot hold, a file that cannot be opened).
 * When the record itself cannot be allocated, the error string is left as
 * it was. */
extern DECLSPEC SDL_MMap *SDLCALL SDL_mmap_open(const char *path, Uint16 flags, int hint);
/* Closes the file and frees its record; NULL does nothing. Its spans must
 * all have been released: this is not checked. */
extern DECLSPEC void SDLCALL SDL_mmap_close(SDL_MMap *mmap);
/* Stores the file's length in bytes in *size and returns 0, or returns -1
 * leaving *size alone: "Cannot do file ops, mappings still exist" while a
 * span is live, or the system's error. Once the file has been mapped it is
 * held by its mapping object only, and the length cannot be asked (the
 * system's error) until SDL_mmap_truncate or SDL_mmap_close. mmap must not
 * be NULL. */
extern DECLSPEC int SDLCALL SDL_mmap_len(SDL_MMap *mmap, Uint64 *size);
/* Maps a view of the file: length bytes (a negative length: from the offset
 * to the end of the file, at most SDL_mmap_maxchunk() bytes) from offset,
 * counted in pages of SDL_mmap_pagesize(); any page will do (the view is
 * mapped from the system's allocation granularity at or below it, 64 KiB on
 * Windows, and data points at the page asked for). A non-negative length is
 * not compared with the file: ask only for bytes that the file holds. View
 * flags: SDL_MMAP_READ, with SDL_MMAP_WRITE for a view written through to the
 * file (which must then be open for writing). Spans of one file may overlap
 * and live at the same time. Returns a new span, or NULL: "File too large to
 * fit in address space" (a negative length over the bound, or an offset past
 * the end), "Cannot do file ops, mappings still exist" (a negative length
 * while another span is live), or the system's error (an empty file, an
 * offset past its end, access it will not give). mmap must not be
 * NULL. */
extern DECLSPEC SDL_MemSpan *SDLCALL SDL_mmap(SDL_MMap *mmap, int length, Uint16 flags,
                                              Uint64 offset);
/* Releases a span: 0, or -1 with "NULL memory span" for NULL, or -1 with the
 * error string unchanged when the system refuses (the span stays live). */
extern DECLSPEC int SDLCALL SDL_munmap(SDL_MemSpan *span);
/* Opens, measures and maps the whole file at path in one call, the same
 * flags serving for the file and the view: a span whose owner is the file,
 * open until SDL_mmap_freefile. NULL as SDL_mmap_open, SDL_mmap_len or
 * SDL_mmap, or with "File length greater than maximum mappable size" for a
 * file longer than SDL_mmap_maxchunk(); nothing stays open then. */
extern DECLSPEC SDL_MemSpan *SDLCALL SDL_mmap_mapfile(const char *path, Uint16 flags, int hint);
/* Releases a span of SDL_mmap_mapfile and closes its file: 0, or -1 for
 * NULL (the error string unchanged). */
extern DECLSPEC int SDLCALL SDL_mmap_freefile(SDL_MemSpan *span);
/* The system's page size in bytes, asked anew on every call: the unit of
 * SDL_mmap's and SDL_mmap_flush's offsets. */
extern DECLSPEC Uint32 SDLCALL SDL_mmap_pagesize(void);
/* 0x40000000 (1 GiB): the most that one span holds when the library works
 * out its length. Test a file's length against it before asking for a
 * span. */
extern DECLSPEC Uint64 SDLCALL SDL_mmap_maxchunk(void);

/* Sets the file's length to length bytes, shorter or longer: 0; 1 with "NULL
 * mmap" for NULL; -1 with "Cannot truncate, mappings still exist\n" while a
 * span is live (nothing changed), or with the system's error. The mapping
 * object is closed first and the file opened again by its name (a file
 * adopted without a name cannot be: "Cannot open the file again: it has no
 * name"); afterwards SDL_mmap_len gives the new length. */
extern DECLSPEC int SDLCALL SDL_mmap_truncate(SDL_MMap *mmap, Uint64 length);
/* Writes count bytes of a span back to the file, from offset pages of the
 * span's own pagesize counted from its first byte: 0, or -1 with "Offset is
 * beyond end of segment" (the start at or past the span's length, or a
 * negative offset), "End goes beyond end of segment" (the count reaches past
 * it, or is negative), or the system's error. The bounds are those of the
 * span's length. span must not be NULL. */
extern DECLSPEC int SDLCALL SDL_mmap_flush(SDL_MemSpan *span, int offset, int count);
/* The library's version (1.0.0), one constant record for the life of the
 * process. */
extern DECLSPEC const SDL_mmap_version *SDLCALL SDL_mmap_linked_version(void);
/* 1 when the library can serve a caller built against major.minor.patch
 * (SDL_MMAP_MAJOR_VERSION, ...), after a warning on the standard error
 * stream when its patch level is lower; 0, with a line on the standard error
 * stream, for another major version or a lower minor one. The error string
 * is not touched. */
extern DECLSPEC int SDLCALL _SDL_mmap_ok(int major, int minor, int patch);

#ifdef __cplusplus
}
#endif

#endif
