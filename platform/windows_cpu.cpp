/* The ARM processor's NEON vectors on Windows (cpu.h): there wherever
 * Windows runs on ARM. */
#include "platform/cpu.h"

int cpu_has_neon(void) {
#if defined(__aarch64__) || defined(__arm__)
    return 1;
#else
    return 0;
#endif
}
