/* What a test needs to know of the system it runs on, one implementation per
 * system (system_posix.cpp, system_windows.cpp): how many handles the process
 * holds, the system's own text for an error code, the codes of the refusals
 * tests provoke, and changes made to a file from outside the program. */
#ifndef SYSTEM_TEST_H
#define SYSTEM_TEST_H

#include <stdint.h>

#include <string>

#include "platform/wince.h"

/* Open file descriptors (POSIX) or handles (Windows) of this process. */
int open_handles(void);

/* The text set_system_error shows for code, after "Windows error: ". */
std::string system_text(DWORD code);

/* What the system says when ... */
extern const DWORD SYSTEM_NO_SUCH_FILE;     /* a file to open is missing */
extern const DWORD SYSTEM_BAD_HANDLE;       /* a handle is no longer good */
extern const DWORD SYSTEM_MAP_ALIGNMENT;    /* a view's offset is off the granularity */
extern const DWORD SYSTEM_ACCESS_DENIED;    /* writing where only reading is open */
extern const DWORD SYSTEM_EMPTY_FILE;       /* an empty file is to be mapped */
extern const DWORD SYSTEM_FILE_TOO_LARGE;   /* a file cannot be made that large */
extern const DWORD SYSTEM_INVALID_ARGUMENT; /* a position before the file's start */
extern const DWORD SYSTEM_NO_ADDRESS_SPACE; /* a view larger than the address space */
extern const DWORD SYSTEM_NO_FILE_TO_MAP;   /* a mapping object without a file */
/* ... the size of a file opened for reading only is to be set (Windows says
 * access denied, Wine invalid parameter). */
DWORD system_read_only_resize(void);
/* Whether a view asked for with no access at all is made (Wine makes one
 * that reads; Windows and the stand-in refuse). */
bool system_grants_view_without_access(void);

/* The size of a file changed by another process, as if an editor had cut it
 * short while the program maps it; false where the system cannot do it to a
 * mapped file. */
bool cut_file_from_outside(const std::string &path, uint64_t size);

/* Sets the environment variable, or unsets it for a null value. */
void set_environment(const char *name, const char *value);

/* bytes written into the file at offset; false on failure. */
bool write_file_at(const std::string &path, uint64_t offset, const std::string &bytes);

#endif
