/* Preloaded into the program by an end-to-end test: every fsync takes 700 ms
 * longer, so that the test can act while a file is being replaced. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>

int fsync(int fd) {
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    struct timespec pause = {0, 700 * 1000 * 1000};
    while (nanosleep(&pause, &pause) != 0)
        ;
    return real(fd);
}
