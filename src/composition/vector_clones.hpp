// TARNEVO_VECTOR_CLONES: compiles a hot loop's function once for the portable
// x86-64 baseline and once each for the AVX2 and the AVX-512 levels, and picks
// the best the running processor has when the program starts (GCC's function
// multiversioning). One binary then runs everywhere and uses what it finds.
// The clones differ only in vector width: every build turns multiply-add
// fusion off, so each value is the same bits in every clone.
//
// Elsewhere (clang, another processor family, the sanitizer builds) the
// attribute is empty and the function is compiled once, as any other.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(TARNEVO_NO_VECTOR_CLONES)
#define TARNEVO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TARNEVO_VECTOR_CLONES
#endif
