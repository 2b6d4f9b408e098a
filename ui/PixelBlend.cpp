#include "ui/PixelBlend.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tn::ui
{
namespace
{
void blendTail (juce::uint32* __restrict out, const juce::uint32* __restrict in, int i, int n,
                juce::uint32 extraAlpha) noexcept
{
    for (; i < n; ++i)
    {
        auto s = in[i];
        const auto d = out[i];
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

#if defined(__SSE2__)
void blendSse2 (juce::uint32* __restrict out, const juce::uint32* __restrict in, int n, juce::uint32 extraAlpha) noexcept
{
    int i = 0;
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    const auto extra = _mm_set1_epi16 ((short) extraAlpha);
    const auto scaled = extraAlpha < 256;
    const auto over = [&] (__m128i s, __m128i d)
    {
        if (scaled)
            s = _mm_srli_epi16 (_mm_mullo_epi16 (s, extra), 8);
        auto a = _mm_shufflelo_epi16 (s, _MM_SHUFFLE (3, 3, 3, 3));
        a = _mm_shufflehi_epi16 (a, _MM_SHUFFLE (3, 3, 3, 3));
        return _mm_add_epi16 (s, _mm_srli_epi16 (_mm_mullo_epi16 (d, _mm_sub_epi16 (full, a)), 8));
    };
    for (; i + 4 <= n; i += 4)
    {
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + i));
        const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (out + i));
        const auto low = over (_mm_unpacklo_epi8 (s, zero), _mm_unpacklo_epi8 (d, zero));
        const auto high = over (_mm_unpackhi_epi8 (s, zero), _mm_unpackhi_epi8 (d, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (low, high));
    }
    blendTail (out, in, i, n, extraAlpha);
}

// The same arithmetic eight pixels at a time: every operation works within 128-bit lanes, so pixels keep
// their places exactly as in the four-pixel version.
__attribute__ ((target ("avx2"))) void blendAvx2 (juce::uint32* __restrict out, const juce::uint32* __restrict in,
                                                  int n, juce::uint32 extraAlpha) noexcept
{
    int i = 0;
    const auto zero = _mm256_setzero_si256();
    const auto full = _mm256_set1_epi16 (256);
    const auto extra = _mm256_set1_epi16 ((short) extraAlpha);
    const auto scaled = extraAlpha < 256;
    const auto over = [&] (__m256i s, __m256i d) __attribute__ ((target ("avx2")))
    {
        if (scaled)
            s = _mm256_srli_epi16 (_mm256_mullo_epi16 (s, extra), 8);
        auto a = _mm256_shufflelo_epi16 (s, _MM_SHUFFLE (3, 3, 3, 3));
        a = _mm256_shufflehi_epi16 (a, _MM_SHUFFLE (3, 3, 3, 3));
        return _mm256_add_epi16 (s, _mm256_srli_epi16 (_mm256_mullo_epi16 (d, _mm256_sub_epi16 (full, a)), 8));
    };
    for (; i + 8 <= n; i += 8)
    {
        const auto s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + i));
        const auto d = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (out + i));
        const auto low = over (_mm256_unpacklo_epi8 (s, zero), _mm256_unpacklo_epi8 (d, zero));
        const auto high = over (_mm256_unpackhi_epi8 (s, zero), _mm256_unpackhi_epi8 (d, zero));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_packus_epi16 (low, high));
    }
    blendSse2 (out + i, in + i, n - i, extraAlpha);
}
#endif

using BlendFunction = void (*) (juce::uint32* __restrict, const juce::uint32* __restrict, int, juce::uint32) noexcept;

BlendFunction chooseBlend() noexcept
{
#if defined(__SSE2__)
    return __builtin_cpu_supports ("avx2") ? blendAvx2 : blendSse2;
#else
    return [] (juce::uint32* __restrict out, const juce::uint32* __restrict in, int n, juce::uint32 extraAlpha) noexcept
    { blendTail (out, in, 0, n, extraAlpha); };
#endif
}
} // namespace

void blendRun (juce::uint32* __restrict out, const juce::uint32* __restrict in, int n, juce::uint32 extraAlpha) noexcept
{
    static const auto blend = chooseBlend();
    blend (out, in, n, extraAlpha);
}

void blendRunToRgb (juce::uint8* __restrict out, const juce::uint32* under, const juce::uint32* over, int n,
                    juce::uint32* __restrict scratch) noexcept
{
    if (n <= 0)
        return;
    std::memcpy (scratch, under, (size_t) n * sizeof (juce::uint32));
    blendRun (scratch, over, n);

    // An ARGB pixel in memory starts with its blue, green and red bytes, as an RGB pixel is laid out: each pixel
    // is stored as four bytes whose fourth the next pixel overwrites; the last one as three.
    static_assert (sizeof (juce::PixelRGB) == 3, "packed RGB pixels");
    for (int i = 0; i < n - 1; ++i)
        std::memcpy (out + 3 * i, scratch + i, 4);
    std::memcpy (out + 3 * (n - 1), scratch + (n - 1), 3);
}

void copyRgbToArgb (juce::uint32* __restrict out, const juce::uint8* __restrict in, int n) noexcept
{
    if (n <= 0)
        return;
    // Four bytes read per pixel, of which the fourth (the next pixel's blue) is replaced by the opaque alpha;
    // the last pixel is read as three.
    for (int i = 0; i < n - 1; ++i)
    {
        juce::uint32 pixel;
        std::memcpy (&pixel, in + 3 * i, 4);
        out[i] = pixel | 0xff000000u;
    }
    juce::uint32 last = 0;
    std::memcpy (&last, in + 3 * (n - 1), 3);
    out[n - 1] = last | 0xff000000u;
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
