#pragma once

/** The one place that knows about processor instruction sets.

    Hot loops may come in up to three versions: portable C++ (any x86-64, or any other processor), AVX2 with fused
    multiply-add, and AVX-512. The machine's level is detected once; `active()` says which version to run, and a
    test, a benchmark or the user (environment variable THARNOKE_CPU_LEVEL = portable, avx2 or avx512) can hold it
    lower. A unit picks its version through `pick` on every call, so a level forced between calls takes effect at
    the next one.

    A version above portable is a function marked THARNOKE_TARGET_AVX2 or THARNOKE_TARGET_AVX512; a body shared by
    several versions is marked THARNOKE_ALWAYS_INLINE, so that each version compiles it with its own instructions.
    Vector types and intrinsics appear only inside such versions. */
namespace tn::cpu
{
enum class Level : int
{
    portable = 0,
    avx2 = 1,  // AVX2 and FMA (x86-64-v3)
    avx512 = 2 // AVX-512 F, VL, DQ and BW (x86-64-v4)
};

constexpr int numLevels = 3;

/** The highest level this processor and its operating system run. */
Level detected() noexcept;

/** The level versions are chosen for: the detected one, or lower when THARNOKE_CPU_LEVEL or `setCeiling` asks. */
Level active() noexcept;

/** Holds the active level at or below `ceiling` (never above the detected level). Thread-safe. */
void setCeiling (Level ceiling) noexcept;

/** "portable", "avx2" or "avx512". */
const char* name (Level level) noexcept;

/** Reads a level's name; false (and `level` unchanged) for anything else. */
bool parse (const char* text, Level& level) noexcept;

/** The version for the active level: the highest non-null one at or below it. `portable` must not be null. */
template <typename Function>
Function pick (Function portable, Function avx2, Function avx512) noexcept
{
    const auto level = active();
    if (level >= Level::avx512 && avx512 != nullptr)
        return avx512;
    if (level >= Level::avx2 && avx2 != nullptr)
        return avx2;
    return portable;
}

/** Sets a ceiling for as long as it lives, then puts the previous active level back. */
class ScopedCeiling
{
public:
    explicit ScopedCeiling (Level ceiling) noexcept : previous (active()) { setCeiling (ceiling); }
    ~ScopedCeiling() { setCeiling (previous); }
    ScopedCeiling (const ScopedCeiling&) = delete;
    ScopedCeiling& operator= (const ScopedCeiling&) = delete;

private:
    Level previous;
};
} // namespace tn::cpu

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/** True where the AVX2 and AVX-512 versions are built (x86-64 with GCC or clang). */
#define THARNOKE_CPU_LEVELS 1
#define THARNOKE_TARGET_AVX2 __attribute__ ((target ("avx2,fma")))
#define THARNOKE_TARGET_AVX512 __attribute__ ((target ("avx2,fma,avx512f,avx512vl,avx512dq,avx512bw")))
#else
#define THARNOKE_CPU_LEVELS 0
#define THARNOKE_TARGET_AVX2
#define THARNOKE_TARGET_AVX512
#endif

#if defined(__GNUC__) || defined(__clang__)
#define THARNOKE_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#else
#define THARNOKE_ALWAYS_INLINE inline
#endif
