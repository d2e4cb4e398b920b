/* The vectored exception handler for mapped files that fail under the
 * program (read_fault.h). Windows does not let a mapped file be cut short,
 * but a view of a file on a network drive or a removable disk raises an
 * in-page error when the read of a page fails; such faults are told apart by
 * address as on POSIX.
 *
 * Why the handler may do what it does: the fault is raised by the faulting
 * read itself, so the handler knows which code it interrupted (the book's
 * own reads or the blits from the font), none of which holds the heap's or
 * the C library's locks when it reads a mapped byte:
 *   - WriteFile and TerminateProcess end the program after a font fault;
 *   - the view is replaced by one of zero pages at the same address (a
 *     pagefile-backed section), after which the read is tried again;
 *   - a jump out of read_fault_run is made by resuming the faulting thread,
 *     once the system is done with the exception, in a function that jumps;
 *     the jump restores registers only (no unwinding), as siglongjmp does. */
#include "platform/read_fault.h"

#include "platform/read_fault_ranges.h"

#include "platform/wince.h"

#include <stdint.h>
#include <string.h>

typedef struct ReadFaultState {
    PVOID handler;
    volatile LONG jumping;
    void *leave[5]; /* __builtin_setjmp's buffer */
} ReadFaultState;

static ReadFaultState read_fault;

/* A view is unmapped whole: the range becomes zero pages from its start,
 * which holds the bytes already read by then and nothing the caller reads
 * again. The new view is unmapped by SDL_munmap as the old one would be. */
static int read_fault_zero(const ReadFaultRange *range) {
    SIZE_T size = range->end - range->start;
    HANDLE zero = (CreateFileMappingW)(INVALID_HANDLE_VALUE, NULL, PAGE_READONLY,
                                       (DWORD)((uint64_t)size >> 32), (DWORD)size, NULL);
    if (zero == NULL)
        return -1;
    void *view = NULL;
    if ((UnmapViewOfFile)((void *)range->start))
        view = MapViewOfFileEx(zero, FILE_MAP_READ, 0, 0, size, (void *)range->start);
    CloseHandle(zero);
    return view == (void *)range->start ? 0 : -1;
}

static void read_fault_jump(void) {
    __builtin_longjmp(read_fault.leave, 1);
}

/* As if the faulting code had called read_fault_jump: a return address's
 * room below an aligned stack, beyond the red zone. */
static void read_fault_resume_in_jump(CONTEXT *context) {
#ifdef _WIN64
    context->Rsp = ((context->Rsp - 256) & ~(DWORD64)15) - 8;
    context->Rip = (DWORD64)(uintptr_t)read_fault_jump;
#else
    context->Esp = ((context->Esp - 256) & ~(DWORD)15) - 4;
    context->Eip = (DWORD)(uintptr_t)read_fault_jump;
#endif
}

static LONG CALLBACK read_fault_handler(EXCEPTION_POINTERS *exception) {
    const EXCEPTION_RECORD *record = exception->ExceptionRecord;
    /* Windows tells a page that could not be read in; Wine, whose files can
     * be cut short under a view by the host, an access violation. Either
     * counts only inside a watched range. */
    if ((record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
         record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    uintptr_t at = (uintptr_t)record->ExceptionInformation[1];
    if (read_fault_inside(&read_fault_ranges.font, at)) {
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), READ_FAULT_FONT_MESSAGE,
                  READ_FAULT_FONT_MESSAGE_SIZE, &written, NULL);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    const ReadFaultRange *range = read_fault_watched(at);
    if (!range)
        return EXCEPTION_CONTINUE_SEARCH;
    read_fault_ranges.seen = 1;
    if (read_fault.jumping) {
        read_fault_resume_in_jump(exception->ContextRecord);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return read_fault_zero(range) == 0 ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

int read_fault_install(const uint8_t *font, size_t font_length) {
    if (!read_fault.handler) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        read_fault_ranges.page_size = info.dwPageSize;
        read_fault.handler = AddVectoredExceptionHandler(1, read_fault_handler);
        if (!read_fault.handler)
            return -1;
    }
    read_fault_ranges.font = read_fault_range(font, font ? font_length : 0);
    return 0;
}

int read_fault_run(ReadFaultBody body, void *arg) {
    if (__builtin_setjmp(read_fault.leave)) {
        read_fault.jumping = 0;
        return -1;
    }
    read_fault.jumping = 1;
    body(arg);
    read_fault.jumping = 0;
    return 0;
}
