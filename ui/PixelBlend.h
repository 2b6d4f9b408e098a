#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tn::ui
{
/** Lays n premultiplied pixels, each first scaled by extraAlpha / 256 (256: as they are), over n others as the
    software renderer blends them: per channel, source plus destination times (256 - source alpha) shifted down by
    8, saturated. Four pixels at a time where SSE2 is there. */
void blendRun (juce::uint32* __restrict out, const juce::uint32* __restrict in, int n,
               juce::uint32 extraAlpha = 256) noexcept;

/** The multiplier the renderer applies to an image drawn at `opacity`: 256 when it draws it as it is. */
juce::uint32 extraAlphaFor (float opacity) noexcept;
} // namespace tn::ui
