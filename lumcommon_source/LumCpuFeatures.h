#pragma once
// What the processor running the program offers, asked once: the kernels choose their wide
// forms by these answers. Each first call reads the processor's model itself, so an answer is
// right even in a static initialiser that runs before the runtime has read it.

// The target of the functions in the 512-bit kernels' forms: the ones HasAvx512Kernels asks for.
#define LUM_AVX512_KERNELS_TARGET "avx512f,avx512dq,avx512vl"

namespace LumCpu {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LUM_CPU_ANSWER(feature_test)      \
    static const bool s_bHas = [] {       \
        __builtin_cpu_init();             \
        return (feature_test);            \
    }();                                  \
    return s_bHas
#else
#define LUM_CPU_ANSWER(feature_test) return false
#endif

inline bool HasAvx() { LUM_CPU_ANSWER(__builtin_cpu_supports("avx") != 0); }

inline bool HasAvx2() { LUM_CPU_ANSWER(__builtin_cpu_supports("avx2") != 0); }

inline bool HasAvx512f() { LUM_CPU_ANSWER(__builtin_cpu_supports("avx512f") != 0); }

// AVX-512 with the doubleword and vector-length forms the 512-bit skin kernels use.
inline bool HasAvx512Kernels()
{
    LUM_CPU_ANSWER(__builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0 &&
                   __builtin_cpu_supports("avx512vl") != 0);
}

#undef LUM_CPU_ANSWER

}  // namespace LumCpu
