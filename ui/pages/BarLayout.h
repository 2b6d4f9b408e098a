#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tn::ui::detail
{
/** A design rectangle of a bar (header or footer) scaled by s, each coordinate rounded on its own. */
inline void placeScaled (juce::Component& c, float s, float x, float y, float w, float h)
{
    c.setBounds (juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s));
}
} // namespace tn::ui::detail
