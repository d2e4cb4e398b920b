/* The processor's extensions on POSIX (cpu.h): x86 by cpuid, 32-bit ARM by
 * the kernel's hardware capabilities. */
#include "platform/cpu.h"

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
static int cpu_ask_avx2(void) {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}

static int cpu_ask_avx512bw(void) {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") ? 1 : 0;
}
#else
static int cpu_ask_avx2(void) {
    return 0;
}

static int cpu_ask_avx512bw(void) {
    return 0;
}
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

int cpu_has_avx2(void) {
    static int has = -1;
    if (has < 0)
        has = cpu_ask_avx2();
    return has;
}

int cpu_has_avx512bw(void) {
    static int has = -1;
    if (has < 0)
        has = cpu_ask_avx512bw();
    return has;
}

int cpu_has_neon(void) {
    static int has = -1;
    if (has < 0)
        has = cpu_ask_neon();
    return has;
}
