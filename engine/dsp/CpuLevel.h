#pragma once

/** The one place that knows about processor instruction sets.

    Hot loops may come in two versions: portable C++ (any x86-64, or any other processor) and AVX2 with fused
    multiply-add. (AVX-512 builds of the same loops ran no faster, so there are none.) The machine's level is
    detected once; `active()` says which version to run, and a test, a benchmark or the user (environment variable
    THARNOKE_CPU_LEVEL = portable or avx2) can hold it at a level, never above the machine's. A unit picks its
    version through `pick` on every call, so a level held between calls takes effect at the next one.

    An AVX2 version is a function marked THARNOKE_TARGET_AVX2; a body shared by both versions is marked
    THARNOKE_ALWAYS_INLINE, so that each version compiles it with its own instructions. x86 intrinsics appear only
    under THARNOKE_CPU_LEVELS, with a plain C++ loop beside them. Where a version exists only there, the call has
    one form: `#if THARNOKE_CPU_LEVELS` pick (portable, avx2) (...) `#else` the plain loop `#endif`. */
namespace tn::cpu
{
enum class Level : int
{
    portable = 0,
    avx2 = 1 // AVX2 and FMA
};

constexpr int numLevels = 2;

/** The highest level this processor and its operating system run. */
Level detected() noexcept;

/** The level versions are chosen for: the detected one, or lower when THARNOKE_CPU_LEVEL or `setLevel` asks. */
Level active() noexcept;

/** Holds the active level at `level`, or at the detected one where that is lower: it lowers the level and raises
    it again, never above what the machine runs. Thread-safe. */
void setLevel (Level level) noexcept;

/** "portable" or "avx2". */
const char* name (Level level) noexcept;

/** Reads a level's name; false (and `level` unchanged) for anything else. */
bool parse (const char* text, Level& level) noexcept;

/** The version for the active level: pick (portableVersion, avx2Version) (arguments...). */
template <typename Function> Function pick (Function portable, Function avx2) noexcept
{
    return active() >= Level::avx2 ? avx2 : portable;
}

/** Holds the active level (as `setLevel` does) for as long as it lives, then puts the previous one back. */
class ScopedLevel
{
public:
    explicit ScopedLevel (Level level) noexcept
        : previous (active())
    {
        setLevel (level);
    }
    ~ScopedLevel() { setLevel (previous); }
    ScopedLevel (const ScopedLevel&) = delete;
    ScopedLevel& operator= (const ScopedLevel&) = delete;

private:
    Level previous;
};
} // namespace tn::cpu

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/** True where the AVX2 versions are built (x86-64 with GCC or clang), and x86 intrinsics may be used: SSE2 in any
    function (the x86-64 baseline), AVX2 and FMA only in functions marked THARNOKE_TARGET_AVX2. */
#define THARNOKE_CPU_LEVELS 1
#define THARNOKE_TARGET_AVX2 __attribute__ ((target ("avx2,fma")))
#else
#define THARNOKE_CPU_LEVELS 0
#define THARNOKE_TARGET_AVX2
#endif

#if defined(__GNUC__) || defined(__clang__)
#define THARNOKE_ALWAYS_INLINE __attribute__ ((always_inline)) inline
#else
#define THARNOKE_ALWAYS_INLINE inline
#endif
