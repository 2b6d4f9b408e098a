#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tn::ui
{
/** Lays n premultiplied pixels, each first scaled by extraAlpha / 256 (256: as they are), over n others as the
    software renderer blends them: per channel, source plus destination times (256 - source alpha) shifted down by
    8, saturated. Four pixels at a time with SSE2, eight with AVX2. */
void blendRun (juce::uint32* __restrict out, const juce::uint32* __restrict in, int n,
               juce::uint32 extraAlpha = 256) noexcept;

/** Lays n premultiplied pixels `over` n opaque ARGB pixels `under` as blendRun does, and writes the results as
    packed RGB pixels (the byte order of the renderer's RGB images) to `out`. `scratch` holds n pixels. */
void blendRunToRgb (juce::uint8* __restrict out, const juce::uint32* under, const juce::uint32* over, int n,
                    juce::uint32* __restrict scratch) noexcept;

/** Copies n packed RGB pixels (the renderer's RGB image layout) to n opaque ARGB pixels. */
void copyRgbToArgb (juce::uint32* __restrict out, const juce::uint8* __restrict in, int n) noexcept;

/** The multiplier the renderer applies to an image drawn at `opacity`: 256 when it draws it as it is. */
juce::uint32 extraAlphaFor (float opacity) noexcept;
} // namespace tn::ui
