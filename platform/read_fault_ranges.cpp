/* The watched ranges and the fault flag (read_fault_ranges.h); the handler
 * that reads them is each system's own. */
#include "platform/read_fault_ranges.h"

// Keeps a small table of mapped address ranges that a fault handler searches by address; watching
// appends to it, unwatching empties it whole, and the seen flag outlasts both until forgotten.
ReadFaultRanges read_fault_ranges;

const char READ_FAULT_FONT_MESSAGE[] = "Font unifont.bin changed while open; ending\n";
const size_t READ_FAULT_FONT_MESSAGE_SIZE = sizeof READ_FAULT_FONT_MESSAGE - 1;

ReadFaultRange read_fault_range(const uint8_t *start, size_t length) {
    uintptr_t page = read_fault_ranges.page_size;
    ReadFaultRange range;
    range.start = (uintptr_t)start;
    // The mask needs a power-of-two page size: with 4096, start 0x10000 and length 5000 end at
    // 0x12000, while a null start with length 0 holds no address.
    range.end = (range.start + length + page - 1) & ~(page - 1);
    return range;
}

const ReadFaultRange *read_fault_watched(uintptr_t at) {
    for (sig_atomic_t i = 0; i < read_fault_ranges.count; i++)
        if (read_fault_inside(&read_fault_ranges.ranges[i], at))
            return &read_fault_ranges.ranges[i];
    return NULL;
}

int read_fault_watch(const uint8_t *start, size_t length) {
    if (read_fault_ranges.count >= READ_FAULT_RANGES)
        return -1;
    read_fault_ranges.ranges[read_fault_ranges.count] = read_fault_range(start, length);
    read_fault_ranges.count = read_fault_ranges.count + 1;
    return 0;
}

void read_fault_unwatch(void) {
    // Old slots keep their contents, but the search stops at count.
    read_fault_ranges.count = 0;
}

int read_fault_seen(void) {
    return read_fault_ranges.seen;
}

void read_fault_forget(void) {
    read_fault_ranges.seen = 0;
}
