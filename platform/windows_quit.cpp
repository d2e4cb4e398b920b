/* Quit requests on Windows: the console's control events. The system calls
 * the handler on a thread of its own, so it only records the request. */
#include "platform/windows_os.h"

#include <signal.h>

/* POSIX's numbers, which the exit status is made of. */
#define OS_SIGHUP 1
#define OS_SIGINT 2
#define OS_SIGTERM 15

static volatile LONG quit_caught;
static volatile LONG quit_seen[CTRL_SHUTDOWN_EVENT + 1];

static int os_quit_number(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return OS_SIGINT;
    case CTRL_CLOSE_EVENT:
        return OS_SIGHUP;
    default:
        return OS_SIGTERM;
    }
}

/* Ctrl-C and Ctrl-Break are answered at once. After a close, logoff or
 * shutdown the system ends the process as soon as the handler returns, so
 * the handler waits there while the program leaves in its own time (the
 * system allows it a few seconds). A second request of a kind is not
 * handled: the system's own handler ends the program at once. */
static BOOL WINAPI os_quit_handler(DWORD event) {
    if (event > CTRL_SHUTDOWN_EVENT)
        return FALSE;
    if (InterlockedExchange(&quit_seen[event], 1))
        return FALSE;
    InterlockedCompareExchange(&quit_caught, os_quit_number(event), 0);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    Sleep(INFINITE);
    return TRUE;
}

void os_quit_catch(void) {
    SetConsoleCtrlHandler(os_quit_handler, TRUE);
}

void os_quit_release(void) {
    SetConsoleCtrlHandler(os_quit_handler, FALSE);
}

int os_quit_requested(void) {
    return (int)quit_caught;
}

int os_quit_status(int status) {
    return quit_caught ? 128 + (int)quit_caught : status;
}
