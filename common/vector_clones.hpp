// Vector loops compiled for the wider vectors of the processor in hand as
// well (AVX-512, AVX2, the baseline), chosen when the program starts.
// Every lane must do the same operations, with no fused multiply-adds
// (the library is compiled with -ffp-contract=off) and no sums across
// lanes, so that every choice gives the same numbers.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TYX_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define TYX_VECTOR_CLONES
#endif
