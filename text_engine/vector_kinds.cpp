/* The kinds of vectors allowed, from LECTOV_VECTORS. */
#include "text_engine/vector_kinds.h"

#include <stdlib.h>
#include <string.h>

static int vectors_named(const char *name) {
    static const struct {
        const char *name;
        int kind;
    } KINDS[] = {{"portable", VECTORS_PORTABLE},
                 {"sse2", VECTORS_128},
                 {"neon", VECTORS_128},
                 {"avx2", VECTORS_256},
                 {"avx512", VECTORS_512}};
    for (size_t i = 0; name != NULL && i < sizeof KINDS / sizeof KINDS[0]; i++)
        if (strcmp(name, KINDS[i].name) == 0)
            return KINDS[i].kind;
    return VECTORS_512;
}

int vectors_allowed(void) {
    static int allowed = -1;
    if (allowed < 0)
        allowed = vectors_named(getenv("LECTOV_VECTORS"));
    return allowed;
}

int vectors_bmi2(void) {
    static int has = -1;
    if (has < 0) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        has = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
        has = 0;
#endif
    }
    return has;
}

int vectors_avx2(void) {
    static int has = -1;
    if (has < 0) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        has = vectors_allowed() >= VECTORS_256 && __builtin_cpu_supports("avx2") && vectors_bmi2();
#else
        has = 0;
#endif
    }
    return has;
}
