/* The x86 processor's extensions (cpu.h), asked of the processor itself
 * (cpuid, through the compiler's builtins) on every system, once each. */
#include "platform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
/* The builtins take their feature's name as a constant, hence a macro. */
#define CPU_ASKED(feature)                                                                         \
    static int has = -1;                                                                           \
    if (has < 0) {                                                                                 \
        __builtin_cpu_init();                                                                      \
        has = __builtin_cpu_supports(feature) ? 1 : 0;                                             \
    }                                                                                              \
    return has

int cpu_has_ssse3(void) {
    CPU_ASKED("ssse3");
}

int cpu_has_avx2(void) {
    CPU_ASKED("avx2");
}

int cpu_has_avx512bw(void) {
    CPU_ASKED("avx512bw");
}

static int cpu_has_popcnt(void) {
    CPU_ASKED("popcnt");
}

static int cpu_has_bmi2_alone(void) {
    CPU_ASKED("bmi2");
}

int cpu_has_bmi2(void) {
    return cpu_has_bmi2_alone() && cpu_has_popcnt();
}
#else
int cpu_has_ssse3(void) {
    return 0;
}

int cpu_has_avx2(void) {
    return 0;
}

int cpu_has_avx512bw(void) {
    return 0;
}

int cpu_has_bmi2(void) {
    return 0;
}
#endif
