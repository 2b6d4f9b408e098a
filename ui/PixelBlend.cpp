#include "ui/PixelBlend.h"

#include "engine/dsp/CpuLevel.h"

#include <cstring>

#if THARNOKE_CPU_LEVELS
#include <immintrin.h>
#endif

namespace tn::ui
{
namespace
{
// Every blend below lays `over` on `under` and stores to `out`, which may be `under` itself.

void blendTail (juce::uint32* out, const juce::uint32* under, const juce::uint32* over, int i, int n,
                juce::uint32 extraAlpha) noexcept
{
    for (; i < n; ++i)
    {
        auto s = over[i];
        const auto d = under[i];
        if (extraAlpha < 256)
            s = (((s & 0x00ff00ffu) * extraAlpha >> 8) & 0x00ff00ffu) |
                ((((s >> 8) & 0x00ff00ffu) * extraAlpha) & 0xff00ff00u);
        const auto inverse = 0x100u - (s >> 24);
        auto rb = (s & 0x00ff00ffu) + (((d & 0x00ff00ffu) * inverse >> 8) & 0x00ff00ffu);
        auto ag = ((s >> 8) & 0x00ff00ffu) + ((((d >> 8) & 0x00ff00ffu) * inverse >> 8) & 0x00ff00ffu);
        rb = (rb | (0x01000100u - ((rb >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
        ag = (ag | (0x01000100u - ((ag >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
        out[i] = rb | (ag << 8);
    }
}

void packTail (juce::uint8* out, const juce::uint32* in, int i, int n) noexcept
{
    // An ARGB pixel in memory starts with its blue, green and red bytes, as an RGB pixel is laid out: each pixel
    // is stored as four bytes whose fourth the next pixel overwrites; the last one as three.
    for (; i < n - 1; ++i)
        std::memcpy (out + 3 * i, in + i, 4);
    if (i < n)
        std::memcpy (out + 3 * i, in + i, 3);
}

void expandTail (juce::uint32* out, const juce::uint8* in, int i, int n) noexcept
{
    // Four bytes read per pixel, of which the fourth (the next pixel's blue) is replaced by the opaque alpha;
    // the last pixel is read as three.
    for (; i < n - 1; ++i)
    {
        juce::uint32 pixel;
        std::memcpy (&pixel, in + 3 * i, 4);
        out[i] = pixel | 0xff000000u;
    }
    if (i < n)
    {
        juce::uint32 last = 0;
        std::memcpy (&last, in + 3 * i, 3);
        out[i] = last | 0xff000000u;
    }
}

#if THARNOKE_CPU_LEVELS
// The portable level blends four pixels at a time with SSE2, which every x86-64 runs, and packs and expands with
// the plain loops.
void blendPortable (juce::uint32* out, const juce::uint32* under, const juce::uint32* over, int n,
                    juce::uint32 extraAlpha) noexcept
{
    int i = 0;
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    const auto extra = _mm_set1_epi16 ((short) extraAlpha);
    const auto scaled = extraAlpha < 256;
    const auto blend = [&] (__m128i s, __m128i d)
    {
        if (scaled)
            s = _mm_srli_epi16 (_mm_mullo_epi16 (s, extra), 8);
        auto a = _mm_shufflelo_epi16 (s, _MM_SHUFFLE (3, 3, 3, 3));
        a = _mm_shufflehi_epi16 (a, _MM_SHUFFLE (3, 3, 3, 3));
        return _mm_add_epi16 (s, _mm_srli_epi16 (_mm_mullo_epi16 (d, _mm_sub_epi16 (full, a)), 8));
    };
    for (; i + 4 <= n; i += 4)
    {
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (over + i));
        const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (under + i));
        const auto low = blend (_mm_unpacklo_epi8 (s, zero), _mm_unpacklo_epi8 (d, zero));
        const auto high = blend (_mm_unpackhi_epi8 (s, zero), _mm_unpackhi_epi8 (d, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (low, high));
    }
    blendTail (out, under, over, i, n, extraAlpha);
}

// The AVX2 versions do the same arithmetic eight pixels at a time. Every operation works within 128-bit lanes,
// so pixels keep their places exactly as in the four-pixel version.
THARNOKE_TARGET_AVX2 void blendAvx2 (juce::uint32* out, const juce::uint32* under, const juce::uint32* over, int n,
                                     juce::uint32 extraAlpha) noexcept
{
    int i = 0;
    const auto zero = _mm256_setzero_si256();
    const auto full = _mm256_set1_epi16 (256);
    const auto extra = _mm256_set1_epi16 ((short) extraAlpha);
    const auto scaled = extraAlpha < 256;
    const auto blend = [&] (__m256i s, __m256i d) THARNOKE_TARGET_AVX2
    {
        if (scaled)
            s = _mm256_srli_epi16 (_mm256_mullo_epi16 (s, extra), 8);
        auto a = _mm256_shufflelo_epi16 (s, _MM_SHUFFLE (3, 3, 3, 3));
        a = _mm256_shufflehi_epi16 (a, _MM_SHUFFLE (3, 3, 3, 3));
        return _mm256_add_epi16 (s, _mm256_srli_epi16 (_mm256_mullo_epi16 (d, _mm256_sub_epi16 (full, a)), 8));
    };
    for (; i + 8 <= n; i += 8)
    {
        const auto s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (over + i));
        const auto d = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (under + i));
        const auto low = blend (_mm256_unpacklo_epi8 (s, zero), _mm256_unpacklo_epi8 (d, zero));
        const auto high = blend (_mm256_unpackhi_epi8 (s, zero), _mm256_unpackhi_epi8 (d, zero));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_packus_epi16 (low, high));
    }
    blendPortable (out + i, under + i, over + i, n - i, extraAlpha);
}

// Eight pixels a step, each lane's four as twelve bytes. Each 16-byte store writes four bytes past its twelve,
// which the next store overwrites: the loop stops while two more pixels remain to take them.
THARNOKE_TARGET_AVX2 void packAvx2 (juce::uint8* out, const juce::uint32* in, int n) noexcept
{
    // clang-format off
    const auto order = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // clang-format on
    int i = 0;
    for (; i + 10 <= n; i += 8)
    {
        const auto packed = _mm256_shuffle_epi8 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + i)), order);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 3 * i), _mm256_castsi256_si128 (packed));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 3 * i + 12), _mm256_extracti128_si256 (packed, 1));
    }
    packTail (out, in, i, n);
}

// Eight pixels a step from two 16-byte loads of which twelve bytes are used: the loop stops while the loads
// stay within the pixels there are.
THARNOKE_TARGET_AVX2 void expandAvx2 (juce::uint32* out, const juce::uint8* in, int n) noexcept
{
    // clang-format off
    const auto order = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // clang-format on
    const auto opaque = _mm256_set1_epi32 ((int) 0xff000000u);
    int i = 0;
    for (; i + 10 <= n; i += 8)
    {
        const auto bytes = _mm256_inserti128_si256 (
            _mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + 3 * i))),
            _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + 3 * i + 12)), 1);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i),
                             _mm256_or_si256 (_mm256_shuffle_epi8 (bytes, order), opaque));
    }
    expandTail (out, in, i, n);
}

void packPortable (juce::uint8* out, const juce::uint32* in, int n) noexcept
{
    packTail (out, in, 0, n);
}

void expandPortable (juce::uint32* out, const juce::uint8* in, int n) noexcept
{
    expandTail (out, in, 0, n);
}
#endif
} // namespace

// Each run picks its version for the active level, so that a level set by a test takes effect.
void blendRun (juce::uint32* __restrict out, const juce::uint32* __restrict in, int n, juce::uint32 extraAlpha) noexcept
{
#if THARNOKE_CPU_LEVELS
    tn::cpu::pick (blendPortable, blendAvx2) (out, out, in, n, extraAlpha);
#else
    blendTail (out, out, in, 0, n, extraAlpha);
#endif
}

void blendRunToRgb (juce::uint8* __restrict out, const juce::uint32* under, const juce::uint32* over, int n,
                    juce::uint32* __restrict scratch) noexcept
{
    static_assert (sizeof (juce::PixelRGB) == 3, "packed RGB pixels");
    if (n <= 0)
        return;
#if THARNOKE_CPU_LEVELS
    tn::cpu::pick (blendPortable, blendAvx2) (scratch, under, over, n, 256);
    tn::cpu::pick (packPortable, packAvx2) (out, scratch, n);
#else
    blendTail (scratch, under, over, 0, n, 256);
    packTail (out, scratch, 0, n);
#endif
}

void copyRgbToArgb (juce::uint32* __restrict out, const juce::uint8* __restrict in, int n) noexcept
{
    if (n <= 0)
        return;
#if THARNOKE_CPU_LEVELS
    tn::cpu::pick (expandPortable, expandAvx2) (out, in, n);
#else
    expandTail (out, in, 0, n);
#endif
}

juce::uint32 extraAlphaFor (float opacity) noexcept
{
    // The opacity becomes the fill colour's alpha byte, which the image fill turns into (255 (alpha + 1)) >> 8
    // and draws as it is from 254 up.
    const auto byte = opacity <= 0.0f ? 0u : (opacity >= 1.0f ? 255u : (juce::uint32) (opacity * 255.996f));
    const auto level = (255u * (byte + 1u)) >> 8;
    return level >= 0xfeu ? 256u : level;
}
} // namespace tn::ui
