/* The ARM processor's NEON vectors on POSIX (cpu.h): always there on 64-bit
 * ARM; on 32-bit ARM the kernel's hardware capabilities tell. */
#include "platform/cpu.h"

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

static int cpu_ask_neon(void) {
#if defined(__aarch64__)
    return 1;
#elif defined(__arm__) && defined(__linux__)
    return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#else
    return 0;
#endif
}

int cpu_has_neon(void) {
    static int has = -1;
    if (has < 0)
        has = cpu_ask_neon();
    return has;
}
