/* The widest kind of vectors that the fast paths may take: the widest the
 * processor has, unless the environment's LECTOV_VECTORS names a narrower
 * kind, so that the narrower paths can be run and measured on a processor
 * that has wider ones (the benchmarks set it). */
#ifndef VECTOR_KINDS_H
#define VECTOR_KINDS_H

/* In order of width; VECTORS_128 is SSE2 on x86-64 and NEON on ARM, and
 * VECTORS_256 is AVX2 with BMI2. */
enum { VECTORS_PORTABLE, VECTORS_128, VECTORS_256, VECTORS_512 };

/* The kind LECTOV_VECTORS names ("portable", "sse2" or "neon", "avx2",
 * "avx512"), read once; VECTORS_512 when it is unset or names none of them. */
int vectors_allowed(void);

/* Whether this processor has AVX2 and BMI2 and they are allowed. */
int vectors_avx2(void);

/* Whether this processor has BMI2 and POPCNT, allowed or not: the paths that
 * go with the AVX2 masks take them when the processor has them. */
int vectors_bmi2(void);

#endif
