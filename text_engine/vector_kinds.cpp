/* The kinds of vectors allowed, from LECTOV_VECTORS. */
#include "text_engine/vector_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "platform/cpu.h"

// The match is exact and case-sensitive: "AVX2" in capitals matches nothing and so sets no cap.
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
    // Kinds count from 0, so -1 can only mean not yet read, and VECTORS_PORTABLE is remembered
    // too.
    static int allowed = -1;
    if (allowed < 0)
        allowed = vectors_named(getenv("LECTOV_VECTORS"));
    return allowed;
}

int vectors_bmi2(void) {
    return cpu_has_bmi2();
}

/* Asked on every page: remembered here, the environment's cap with it. */
int vectors_avx2(void) {
    static int has = -1;
    // The cap is tested first: under "sse2", 1 >= 2 fails, 0 is stored and the processor is never
    // asked.
    if (has < 0)
        has = vectors_allowed() >= VECTORS_256 && cpu_has_avx2() && cpu_has_bmi2();
    return has;
}
