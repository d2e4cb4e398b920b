/* What the program asks of its operating system besides the file-mapping
 * calls of wince.h: where its own files live, temporary files, whole small
 * files read and replaced safely, locks, folders, quit requests and the
 * conversion of legacy text. One small set of calls, implemented once per
 * system (posix_*.cpp here; windows_*.cpp on Windows) and chosen in
 * platform/CMakeLists.txt; nothing above this header asks which system it
 * runs on.
 *
 *     char file[OS_PATH_MAX];
 *     if (os_state_file("positions", file, sizeof file) == 0) {
 *         char *bytes; size_t size;
 *         if (os_read_file(file, 1 << 20, &bytes, &size) == 0) { ...; free(bytes); }
 *     }
 *
 * Conventions. Paths and names are UTF-8 strings in and out (the Windows
 * side converts them to UTF-16 itself). A call that fills a buffer writes a
 * NUL-terminated string and fails with ENAMETOOLONG when it would not fit,
 * never truncating. Results are 0 (or a count) on success and -1 on failure
 * with errno set to a POSIX code (the Windows side maps its own codes onto
 * them); creators return null, or INVALID_HANDLE_VALUE for a handle. Nothing
 * here prints. Memory handed out is the caller's, released with free(). */
#ifndef PLATFORM_OS_H
#define PLATFORM_OS_H

#include <stddef.h>
#include <stdint.h>

#include "platform/wince.h"

/* Room for any path this seam hands out. */
#define OS_PATH_MAX 4096

/* ---- The program's own places ---------------------------------------- */

/* The file NAME among the program's state, kept between runs (saved places):
 *   POSIX:   $XDG_STATE_HOME/lectov/NAME, else $HOME/.local/state/lectov/NAME
 *   Windows: %LOCALAPPDATA%\lectov\NAME
 * An environment variable that is empty or relative is passed over. ENOENT
 * when the environment names no place at all, ENAMETOOLONG when the path
 * does not fit. The folders are not made: see os_make_parents. */
int os_state_file(const char *name, char *out, size_t size);

/* Why os_state_file names no file, in the reader's words: each variable
 * looked at and what is wrong with it,
 *   POSIX:   "neither XDG_STATE_HOME nor HOME is set", or for each
 *            "X is not set" or "X is \"v\", not an absolute path", joined
 *            by "and";
 *   Windows: "LOCALAPPDATA is not set", or "... is \"v\", not an absolute
 *            path".
 * ENAMETOOLONG when it does not fit. */
int os_state_reason(char *out, size_t size);

/* The file NAME among the user's settings (the configuration file):
 *   POSIX:   $XDG_CONFIG_HOME/lectov/NAME, else $HOME/.config/lectov/NAME
 *   Windows: %APPDATA%\lectov\NAME
 * Errors as os_state_file. */
int os_config_file(const char *name, char *out, size_t size);

/* Where the default font is installed beside the running program, as
 * platform/font_place.cmake decides for the build tree and the packages too:
 *   POSIX:   <program's folder>/../share/lectov/unifont.bin
 *   Windows: <program's folder>\unifont.bin
 * ENOENT when the program's own path cannot be found. */
int os_default_font_file(char *out, size_t size);

/* Makes the folders leading to the file at path, each readable by the user
 * alone, as far as they are missing. 0 when they all exist afterwards. */
int os_make_parents(const char *path);

/* The absolute path of an existing file with every link resolved, in a
 * buffer for free(); null with errno when the file cannot be reached. */
char *os_absolute_path(const char *path);

/* ---- Files ----------------------------------------------------------- */

/* Reads the whole regular file at path into a new buffer (one byte longer
 * than *size, that byte NUL). Refuses, without blocking, what is not a
 * regular file (a FIFO, a device, a folder: EINVAL) and a file longer than
 * limit bytes (EFBIG). ENOENT means only that there is no such file; every
 * other errno is a file that is there but could not be read. */
int os_read_file(const char *path, size_t limit, char **bytes, size_t *size);

/* Replaces the file at path with size bytes so that every reader sees the old
 * file or the new one whole: the bytes go to a temporary file beside it, are
 * flushed to the disk and renamed over it. A path that is a symbolic link
 * stays one: the file replaced is the one it leads to, the temporary file
 * beside that. On failure the old file stays as it was and no temporary
 * file is left behind. The folder must exist. */
int os_replace_file(const char *path, const void *bytes, size_t size);

/* Removes the temporary files that os_replace_file of path left beside it
 * (beside the file its links lead to) when the process ended inside it
 * without a chance to clean up (killed, the power lost). Only while no
 * other process may be replacing path, under the lock that guards it. The
 * count removed, or -1 with errno when the folder could not be read. */
int os_remove_leftovers(const char *path);

/* A file's identity as far as a change to it shows: its size and the time it
 * was last written (nanoseconds since the epoch, as fine as the system keeps
 * it). Two stamps that differ in either field are of a changed file. */
typedef struct OsFileStamp {
    uint64_t size;
    int64_t modified;
} OsFileStamp;

int os_file_stamp(const char *path, OsFileStamp *stamp);

/* An exclusive lock between processes on the file at path, made if it is
 * missing (its folder must exist; the file counts the times the lock was
 * taken). Waits as long as the lock changes hands, each holder letting go
 * in its own time (the saves of many instances one after another on a slow
 * machine), and gives up only on a holder that has kept it wait_ms, one
 * that is stuck (ETIMEDOUT then); a holder that dies lets go. Held until
 * os_unlock, or until the process ends however it ends. */
typedef struct OsLock OsLock;

OsLock *os_lock(const char *path, int wait_ms);
void os_unlock(OsLock *lock);

/* ---- Temporary files ------------------------------------------------- */

/* A new empty temporary file, read-write, that no other process can open by
 * name and that is gone once its handle is closed or the process ends,
 * however it ends. place counts the folders to try, from 0:
 *   POSIX:   $TMPDIR, /var/tmp, /tmp, those on a disk before those in memory
 *            (tmpfs), each once;
 *   Windows: GetTempPathW, then the folder of the user's local state.
 * so that a caller whose disk fills can go on with place + 1. The folder
 * used is written to folder (may be null). INVALID_HANDLE_VALUE with ENOENT
 * once the places are used up, or with the system's reason for this one.
 * The handle is a file handle of wince.h: write to it with os_write_file,
 * then map it with SDL_mmap_adopt (mapped_files/mmap_adopt.h), which takes
 * it over, or close it with CloseHandle. */
HANDLE os_temporary_file(int place, char *folder, size_t folder_size);

/* Writes all size bytes at the file's position; -1 with errno (ENOSPC when
 * the disk is full) after writing perhaps part of them. */
int os_write_file(HANDLE file, const void *bytes, size_t size);

/* Reserves room on the disk for size bytes about to be written to the file,
 * leaving its size as it is, so that the writes need not find room page by
 * page. A hint: -1 with errno when the system cannot (ENOSPC, EOPNOTSUPP),
 * and the writes then find room as they go. */
int os_reserve_file(HANDLE file, uint64_t size);

/* 1 when error, the errno of a failed os_write_file or os_reserve_file, says
 * that the disk holds no more of the file, else 0:
 *   POSIX:   ENOSPC, or EDQUOT (the user's quota is used up);
 *   Windows: ENOSPC. */
int os_disk_full(int error);

/* ---- Folders --------------------------------------------------------- */

enum { OS_ENTRY_FILE, OS_ENTRY_FOLDER, OS_ENTRY_OTHER };

/* One entry of a folder as os_list_folder sees it: name is its own name (not
 * the path, valid during the call only), kind one of OS_ENTRY_* after
 * following links (a link to a regular file is a file), hidden set for a
 * name starting with '.' (and, on Windows, the hidden attribute). */
typedef struct OsEntry {
    const char *name;
    int kind;
    int hidden;
} OsEntry;

/* Calls visit(arg, entry) for every entry of the folder but "." and "..", in
 * the order the system gives them; visit returns non-zero to stop. 0 when
 * the folder was read to the end or visit stopped it. */
typedef int (*OsVisit)(void *arg, const OsEntry *entry);
int os_list_folder(const char *path, OsVisit visit, void *arg);

/* The folder holding path (its text before the last separator; "/" for the
 * root's children, "." for a bare name). */
int os_parent_folder(const char *path, char *out, size_t size);

/* The name at the end of path: its text after the last separator ('/' on
 * POSIX, where a backslash is a character of a name like any other; '\\' or
 * '/' on Windows, and after a drive's "C:"), "" when path ends in one. */
const char *os_base_name(const char *path);

/* What goes between a folder and a name inside it: "/" (POSIX), "\\"
 * (Windows). */
extern const char OS_SEPARATOR[];

/* The settings file as the user's help names it (os_config_file's rule):
 * "~/.config/lectov/lectov.conf" (POSIX), "%APPDATA%\\lectov\\lectov.conf"
 * (Windows). */
extern const char OS_CONFIG_FILE_SHOWN[];

/* ---- Quit requests --------------------------------------------------- */

/* Requests from outside to end the program (POSIX: SIGINT, SIGTERM, SIGHUP;
 * Windows: the console's Ctrl-C, Ctrl-Break, close, logoff and shutdown),
 * caught from os_quit_catch until os_quit_release. A request only sets what
 * os_quit_requested reports; the program looks at it between events and
 * leaves in its own time. A second request of a kind ends the program at
 * once. Requests ignored when the program started stay ignored. */
void os_quit_catch(void);
void os_quit_release(void);
/* 0 until a request arrives; then its number (the POSIX signal number, and
 * the nearest of them for a Windows console event). */
int os_quit_requested(void);
/* The exit status: status until a request came, then 128 + its number. */
int os_quit_status(int status);

/* ---- Text ------------------------------------------------------------ */

/* Conversion from a legacy encoding to UTF-8, with iconv's contract:
 * os_convert converts as much of *in as fits in *out, moving both on, and
 * returns a count, or (size_t)-1 with errno E2BIG (out is full), EILSEQ (an
 * invalid sequence at *in) or EINVAL (an incomplete one at the end of *in).
 * A null in flushes a stateful encoding's closing bytes. Names are iconv's
 * ("GB18030", "SHIFT_JIS", "WINDOWS-1252", "UTF-16LE"); the Windows side knows
 * them as the system's code pages. os_converter_open gives null with EINVAL
 * when the system cannot convert from that encoding. */
typedef struct OsConverter OsConverter;

OsConverter *os_converter_open(const char *encoding);
size_t os_convert(OsConverter *converter, const char **in, size_t *in_left, char **out,
                  size_t *out_left);
void os_converter_close(OsConverter *converter);

/* The encoding the user's locale reads text in, by iconv's name ("UTF-8",
 * "ISO-8859-1", "GB18030"; POSIX from LC_ALL, LC_CTYPE and LANG without
 * changing the program's own locale; Windows from the ANSI code page). */
int os_locale_encoding(char *out, size_t size);

/* The user's locale for the character types alone, for the window system's
 * text: Xlib writes a window's title only in characters the program's
 * locale has, and the C locale has none past Latin-1, so that a title of
 * "红楼梦.txt" or with a dash in it would lose them. Windows takes the title
 * as UTF-16, and nothing changes there. */
void os_window_text_locale(void);

#endif
