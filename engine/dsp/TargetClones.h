#pragma once

/** Marks a function to be built twice on x86-64 with GCC or Clang: for CPUs with AVX2 and for any such CPU;
    the loader picks the machine's best. Elsewhere the function is built once. */
#if defined(__GNUC__) && defined(__x86_64__)
#define THARNOKE_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define THARNOKE_VECTOR_CLONES
#endif

/** Marks a function to be built twice on x86-64 with GCC or Clang: for CPUs with AVX-512 (x86-64-v4),
    where 32 registers hold more filter states and multiply-adds fuse, and for any such CPU; the
    loader picks the machine's best. Elsewhere the function is built once. */
#if defined(__GNUC__) && defined(__x86_64__)
#define THARNOKE_WIDE_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "default")))
#else
#define THARNOKE_WIDE_CLONES
#endif
