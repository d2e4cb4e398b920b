/* Marks around the phases a benchmark counts, for both instruction counters:
 * callgrind (bench/page-turn-callgrind), through its client requests where
 * valgrind's header is there, which count only between the marks; and qemu
 * (bench/page-turn-qemu), through a system call that the counting plugin
 * bench/qemu_insn_count.c watches for: write(-1, NULL, PHASE_MARK_TAG | n),
 * which fails and changes nothing. Phase n makes marks 2n (begin) and 2n + 1
 * (end). */
#ifndef PHASE_MARKS_H
#define PHASE_MARKS_H

#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

#define PHASE_MARK_TAG 0x4C540000u

static inline void phase_mark(unsigned mark) {
    syscall(SYS_write, -1, (void *)0, (size_t)(PHASE_MARK_TAG | mark));
}

static inline void phase_begin(unsigned phase) {
    phase_mark(2 * phase);
    CALLGRIND_TOGGLE_COLLECT;
}

/* Callgrind's figures for the phase go to a dump named name. */
static inline void phase_end(unsigned phase, const char *name) {
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
    phase_mark(2 * phase + 1);
}

#endif
