#include <signal.h>
#include <string.h>

#include "app/reader.h"

static const int quit_numbers[] = {SIGINT, SIGTERM, SIGHUP};
static struct sigaction quit_before[3];
static volatile sig_atomic_t caught;

static void quit_signal_handler(int number) {
    caught = number;
}

/* Installed before SDL starts: SDL then leaves its own handlers out, which
 * would turn these signals into a quit event, the end of one book only. A
 * signal that the program was started with ignored stays ignored, and a
 * second one of a kind ends the program at once (SA_RESETHAND). */
void quit_signals_catch(void) {
    for (int i = 0; i < 3; i++) {
        int number = quit_numbers[i];
        struct sigaction action;
        if (sigaction(number, NULL, &quit_before[i]) != 0 || quit_before[i].sa_handler == SIG_IGN)
            continue;
        memset(&action, 0, sizeof action);
        action.sa_handler = quit_signal_handler;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, NULL);
    }
}

/* The handlers found, back in place once the program is done. */
void quit_signals_release(void) {
    for (int i = 0; i < 3; i++)
        sigaction(quit_numbers[i], &quit_before[i], NULL);
}

int quit_signal(void) {
    return caught;
}

int quit_status(int status) {
    return caught ? 128 + caught : status;
}
