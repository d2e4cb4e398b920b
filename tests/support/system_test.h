/* What a test needs to know of the system it runs on, one implementation per
 * system (system_posix.cpp, system_windows.cpp): how many handles the process
 * holds, the system's own text for an error code, the codes of the refusals
 * tests provoke, changes made to a file from outside the program, folders
 * of a test's own and text in legacy encodings. */
#ifndef SYSTEM_TEST_H
#define SYSTEM_TEST_H

#include <stdint.h>

#include <set>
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

/* The file to put in the place of another, as an editor saving a book
 * does, while the program holds the other open; false where the system
 * cannot do it to an open file (Windows itself refuses). */
bool replace_file_from_outside(const std::string &from, const std::string &to);

/* count empty files 0<suffix>, 1<suffix>, ... made in folder as fast as the
 * system makes them (under Wine by a host program: Wine's own calls take
 * milliseconds a file); true once they are all there. */
bool make_empty_files(const std::string &folder, int count, const std::string &suffix);

/* The folder and everything in it removed, as fast as the system can (under
 * Wine by a host program); true once it is gone. */
bool remove_folder(const std::string &folder);

/* Sets the environment variable, or unsets it for a null value. */
void set_environment(const char *name, const char *value);

/* bytes written into the file at offset; false on failure. */
bool write_file_at(const std::string &path, uint64_t offset, const std::string &bytes);

/* A FIFO at path, as mkfifo makes it: 0, or -1 with errno (ENOSYS where
 * the system's folders hold none, as on Windows). */
int make_fifo(const std::string &path);

/* Gives up the rights of root, where the process has them, for those of the
 * user nobody (65534), so that a folder of mode 000 cannot be read: 0, or
 * -1 when they could not be given up. Windows has no root: 0. */
int leave_root(void);

/* The exit status of a program that std::system ran, from what std::system
 * returned; -1 when the program did not exit of itself (a signal ended it). */
int system_exit_status(int status);

/* A new empty folder among the system's temporary files (where
 * std::filesystem::temp_directory_path points), named stem and a unique
 * ending, for the user alone; "" when none could be made. */
std::string make_temporary_folder(const std::string &stem);

/* Where the program in program_folder looks for its font first (as
 * os_default_font_file finds it, by platform/font_place.cmake's rule):
 * program_folder/../share/lectov/unifont.bin, or program_folder\unifont.bin
 * on Windows. */
std::string font_beside_program(const std::string &program_folder);

/* Whether a file's name is any bytes but '/' and NUL (POSIX), or text that
 * the system keeps in UTF-16 (Windows: bytes that are not UTF-8 cannot name a
 * file, and neither a line break nor a backslash is part of a name). */
extern const bool SYSTEM_NAMES_ARE_BYTES;

/* Whether files and folders keep POSIX mode bits, so that one of mode 000
 * refuses its own user (POSIX), or not (Windows, whose rights are lists of
 * who may do what, and which Wine does not keep). */
extern const bool SYSTEM_HAS_MODE_BITS;

/* The environment variables that place the program's state (saved places)
 * and its settings: XDG_STATE_HOME and XDG_CONFIG_HOME on POSIX,
 * LOCALAPPDATA and APPDATA on Windows. Either way the files are
 * <folder>/lectov/NAME. */
extern const char *const SYSTEM_STATE_HOME;
extern const char *const SYSTEM_CONFIG_HOME;

/* The names of the functions that the program's file exports to code loaded
 * into it: its dynamic symbol table's defined functions (POSIX, read with
 * the build's nm), or its export table (Windows, read from the file). Empty
 * when the file cannot be read. */
std::set<std::string> program_exports(const std::string &program);

/* How many views of the process map a file whose name ends in name: the
 * lines of /proc/self/maps that name it (POSIX), the mapped views whose file
 * the system names so (Windows); -1 when that cannot be learnt. */
int mapped_views_of(const char *name);

/* Whether SDL always finds a display to open a window on, so that a start
 * without one cannot be made: on Windows (its windib driver draws on the
 * desktop) but not on POSIX, where DISPLAY names one or none. */
bool system_display_always_there(void);

/* utf8 in the encoding of iconv's name, as a book written in it holds it
 * (no byte-order mark); false when the system cannot write that encoding
 * or that text in it. */
bool encode_text(const std::string &utf8, const char *encoding, std::string *out);

#endif
