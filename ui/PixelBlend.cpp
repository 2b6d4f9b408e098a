#include "ui/PixelBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tn::ui
{
void blendRun (juce::uint32* __restrict out, const juce::uint32* __restrict in, int n, juce::uint32 extraAlpha) noexcept
{
    int i = 0;
#if defined(__SSE2__)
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
#endif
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

juce::uint32 extraAlphaFor (float opacity) noexcept
{
    // The opacity becomes the fill colour's alpha byte, which the image fill turns into (255 (alpha + 1)) >> 8
    // and draws as it is from 254 up.
    const auto byte = opacity <= 0.0f ? 0u : (opacity >= 1.0f ? 255u : (juce::uint32) (opacity * 255.996f));
    const auto level = (255u * (byte + 1u)) >> 8;
    return level >= 0xfeu ? 256u : level;
}
} // namespace tn::ui
