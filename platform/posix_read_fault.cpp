/* The SIGBUS handler for mapped files cut short while open.
 *
 * Why the handler may do what it does: a bus fault on a mapped page is
 * raised synchronously by the faulting read, so the handler knows which code
 * it interrupted: the book's own reads (the scanner, the layout, the
 * decoder's copies with memcpy) or the blits from the font. None of them is
 * inside malloc, stdio or a lock when it reads a mapped byte, so
 *   - write and _exit (async-signal-safe) end the program after a font fault;
 *   - mmap over the faulting view (a system call, no library state) replaces
 *     the vanished pages with zero pages, after which the read restarts;
 *   - siglongjmp out of read_fault_run abandons code that holds nothing of
 *     its own on the heap (the viewer), and sigsetjmp(..., 1) restores the
 *     signal mask. What that code leaves half done in the engine (flags,
 *     cursor, surface locks) is put back by the caller. */
#include "platform/read_fault.h"

#include "platform/read_fault_ranges.h"

#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

typedef struct ReadFaultState {
    int installed;
    struct sigaction previous;
    volatile sig_atomic_t jumping;
    sigjmp_buf leave;
} ReadFaultState;

static ReadFaultState read_fault;

/* From the faulting page to the end of the view: a truncated file loses
 * everything behind its new end at once. */
static int read_fault_zero(uintptr_t at, const ReadFaultRange *range) {
    uintptr_t page = at & ~(read_fault_ranges.page_size - 1);
    void *zero = mmap((void *)page, range->end - page, PROT_READ,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return zero == MAP_FAILED ? -1 : 0;
}

static void read_fault_handler(int signal, siginfo_t *info, void *context) {
    (void)signal;
    (void)context;
    uintptr_t at = (uintptr_t)info->si_addr;
    if (read_fault_inside(&read_fault_ranges.font, at)) {
        ssize_t ignored = write(2, READ_FAULT_FONT_MESSAGE, READ_FAULT_FONT_MESSAGE_SIZE);
        (void)ignored;
        _exit(1);
    }
    const ReadFaultRange *range = read_fault_watched(at);
    if (range) {
        read_fault_ranges.seen = 1;
        if (read_fault.jumping)
            siglongjmp(read_fault.leave, 1);
        if (read_fault_zero(at, range) == 0)
            return;
    }
    /* Not ours: the read restarts and meets the disposition we replaced. */
    sigaction(SIGBUS, &read_fault.previous, NULL);
}

int read_fault_install(const uint8_t *font, size_t font_length) {
    if (!read_fault.installed) {
        read_fault_ranges.page_size = (uintptr_t)sysconf(_SC_PAGESIZE);
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_sigaction = read_fault_handler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGBUS, &action, &read_fault.previous) != 0)
            return -1;
        read_fault.installed = 1;
    }
    read_fault_ranges.font = read_fault_range(font, font ? font_length : 0);
    return 0;
}

int read_fault_run(ReadFaultBody body, void *arg) {
    if (sigsetjmp(read_fault.leave, 1)) {
        read_fault.jumping = 0;
        return -1;
    }
    read_fault.jumping = 1;
    body(arg);
    read_fault.jumping = 0;
    return 0;
}
