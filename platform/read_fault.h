/* Reading mapped files that may change under the program: another process
 * can truncate a mapped book or the font, and the next read of a page beyond
 * the new end raises SIGBUS. One process-wide handler tells the faults apart
 * by address:
 *   - in the font: one line on standard error and exit status 1;
 *   - in a watched book range, while the range is read "to the end": the
 *     vanished pages are replaced by zero pages and read_fault_seen() is set,
 *     so that code holding memory (a growing page table, a decoder) runs on
 *     and is stopped by the caller;
 *   - in a watched range inside read_fault_run(): a jump back out of it;
 *   - anywhere else: the previous disposition of SIGBUS, as if unhandled.
 * Windows raises an in-page error instead, told apart the same way. One of
 * the seam's calls: the handler is posix_read_fault.cpp's or
 * windows_read_fault.cpp's, chosen in platform/CMakeLists.txt. */
#ifndef READ_FAULT_H
#define READ_FAULT_H

#include <stdint.h>
#include <stddef.h>

#define READ_FAULT_RANGES 2

/* Installs the handler once; the font range is replaced on every call. */
int read_fault_install(const uint8_t *font, size_t font_length);

/* Watches [start, start + length) of a mapped view until read_fault_unwatch;
 * -1 when READ_FAULT_RANGES are watched already. */
int read_fault_watch(const uint8_t *start, size_t length);
void read_fault_unwatch(void);

/* 1 once a watched range has faulted since the last read_fault_forget. */
int read_fault_seen(void);
void read_fault_forget(void);

/* Runs body(arg); a fault in a watched range abandons it. 0 when body
 * returned, -1 when it was abandoned. */
typedef void (*ReadFaultBody)(void *arg);
int read_fault_run(ReadFaultBody body, void *arg);

#endif
