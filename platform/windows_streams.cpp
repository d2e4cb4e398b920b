/* The standard error stream of every Windows program of the build, as on
 * POSIX: unbuffered. The C runtime buffers it when it is not a console (a
 * pipe, a file), and the program's messages would come only at its end.
 * Compiled into each program that links the platform layer (an interface
 * source of os), before its main runs. */
#include <stdio.h>

static int os_errors_unbuffered(void) {
    setvbuf(stderr, NULL, _IONBF, 0);
    return 0;
}

static const int os_errors_unbuffered_at_start = os_errors_unbuffered();
