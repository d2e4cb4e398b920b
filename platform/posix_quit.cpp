/* Quit requests on a POSIX system: SIGINT, SIGTERM and SIGHUP. */
#include "platform/os.h"

#include <signal.h>
#include <string.h>

static const int quit_numbers[] = {SIGINT, SIGTERM, SIGHUP};
#define QUIT_KINDS (int)(sizeof quit_numbers / sizeof quit_numbers[0])
static struct sigaction quit_before[QUIT_KINDS];
static volatile sig_atomic_t quit_caught;

static void os_quit_handler(int number) {
    quit_caught = number;
}

/* Installed before SDL starts: SDL then leaves its own handlers out, which
 * would turn these signals into a quit event, the end of one book only. A
 * signal that the program was started with ignored stays ignored, and a
 * second one of a kind ends the program at once (SA_RESETHAND). */
void os_quit_catch(void) {
    for (int i = 0; i < QUIT_KINDS; i++) {
        int number = quit_numbers[i];
        struct sigaction action;
        if (sigaction(number, NULL, &quit_before[i]) != 0 || quit_before[i].sa_handler == SIG_IGN)
            continue;
        memset(&action, 0, sizeof action);
        action.sa_handler = os_quit_handler;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, NULL);
    }
}

/* The handlers found, back in place once the program is done. */
void os_quit_release(void) {
    for (int i = 0; i < QUIT_KINDS; i++)
        sigaction(quit_numbers[i], &quit_before[i], NULL);
}

int os_quit_requested(void) {
    return quit_caught;
}

int os_quit_status(int status) {
    return quit_caught ? 128 + quit_caught : status;
}
