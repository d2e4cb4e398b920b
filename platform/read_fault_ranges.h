/* What the fault handlers of both systems share: the watched ranges of
 * mapped views, told apart by address, and the flag a fault sets. The
 * handler reads these while the program may be between two writes of them,
 * so a range is written in full before count takes it in. */
#ifndef READ_FAULT_RANGES_H
#define READ_FAULT_RANGES_H

#include <signal.h>
#include <stdint.h>

#include "platform/read_fault.h"

typedef struct ReadFaultRange {
    uintptr_t start;
    uintptr_t end; /* rounded up to a page: the view reaches that far */
} ReadFaultRange;

typedef struct ReadFaultRanges {
    uintptr_t page_size; /* set by read_fault_install before any range */
    ReadFaultRange font;
    ReadFaultRange ranges[READ_FAULT_RANGES];
    volatile sig_atomic_t count;
    volatile sig_atomic_t seen;
} ReadFaultRanges;

extern ReadFaultRanges read_fault_ranges;

extern const char READ_FAULT_FONT_MESSAGE[];
extern const size_t READ_FAULT_FONT_MESSAGE_SIZE; /* without its NUL */

/* [start, start + length) with its end rounded up to a page. */
ReadFaultRange read_fault_range(const uint8_t *start, size_t length);

static inline int read_fault_inside(const ReadFaultRange *range, uintptr_t at) {
    return at >= range->start && at < range->end;
}

/* The watched range that holds address at, or null. */
const ReadFaultRange *read_fault_watched(uintptr_t at);

#endif
