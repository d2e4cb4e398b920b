"""The kind of vectors the benchmarks hold the program and its peers to.

The targets are for an x86-64 with AVX2 and no AVX-512; on a processor with
AVX-512 the benchmarks run what such a processor runs: LECTOV_VECTORS holds
our own paths (plain-text masks, layout, census, decoders) to the kind named,
and glibc's tunables take AVX-512 from glibc's own functions (memcpy, iconv's
loops) in our program and in the peer beside it alike.
"""

import os
import platform

KINDS = ["avx512", "avx2", "sse2", "portable"]
NO_AVX512 = "glibc.cpu.hwcaps=-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD"


def processor():
    """The processor's name and whether it has AVX2 and AVX-512."""
    name, flags = platform.machine(), set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name") or line.startswith("Model"):
                    name = line.split(":", 1)[1].strip()
                elif line.startswith("flags") and not flags:
                    flags = set(line.split(":", 1)[1].split())
    except OSError:
        pass
    has = [kind for kind in ("avx512f", "avx2") if kind in flags]
    return "%s (%s)" % (name, ", ".join(has) if has else "neither AVX2 nor AVX-512")


def environment(kind, base=None):
    """The environment for a program held to kind (one of KINDS)."""
    env = dict(os.environ if base is None else base)
    env["LECTOV_VECTORS"] = kind
    if kind != "avx512":
        env["GLIBC_TUNABLES"] = NO_AVX512
    return env


def describe(kind):
    """One line saying what was run."""
    held = "AVX-512 left out of ours and glibc's" if kind != "avx512" else "AVX-512 allowed"
    return "processor: %s; run with %s vectors (%s)" % (processor(), kind, held)


def add_option(parser, default="avx2"):
    parser.add_argument("--vectors", choices=KINDS, default=default,
                        help="the widest vectors ours and glibc's may use (default %s)" % default)
