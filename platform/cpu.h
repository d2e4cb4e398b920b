/* What the processor runs beyond what the program was compiled for, for the
 * fast paths that choose their vectors when the program starts (the census
 * of a book's bytes, the masks of the layout). Asked of the system once and
 * remembered; each answers 1 or 0:
 *
 *     if (cpu_has_avx2())
 *         return census_avx2(bytes, length);
 *
 * x86 asks the processor itself (cpuid, through the compiler's builtins);
 * 32-bit ARM asks the kernel on Linux (getauxval), and Windows on ARM has
 * NEON always: that part is implemented once per system (posix_cpu.cpp,
 * windows_cpu.cpp) and chosen in platform/CMakeLists.txt, as the rest of the
 * seam is. */
#ifndef PLATFORM_CPU_H
#define PLATFORM_CPU_H

/* x86: SSSE3's byte shuffles, AVX2, AVX-512 with its byte and word
 * instructions (BW), and BMI2 with POPCNT (the bit scatters and gathers that
 * go with the AVX2 masks); 0 elsewhere. Asked of the processor on every
 * system alike (x86_cpu.cpp). */
int cpu_has_ssse3(void);
int cpu_has_avx2(void);
int cpu_has_avx512bw(void);
int cpu_has_bmi2(void);

/* ARM: the NEON vectors (always there on 64-bit ARM); 0 elsewhere. */
int cpu_has_neon(void);

#endif
