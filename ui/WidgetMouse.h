#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tn::ui::detail
{
/** True when a mouse event lies inside the component's own bounds (0 <= x < width, 0 <= y < height): a button
    released after the mouse left it does not click. */
inline bool isInside (const juce::MouseEvent& e, const juce::Component& component) noexcept
{
    const auto p = e.position;
    return p.x >= 0.0f && p.y >= 0.0f && p.x < (float) component.getWidth() && p.y < (float) component.getHeight();
}

/** A choice value in its own units as a valid index: rounded half away from zero, clamped to 0..count - 1. */
inline int choiceIndex (float value, int count) noexcept
{
    return juce::jlimit (0, juce::jmax (count - 1, 0), (int) std::lround (value));
}
} // namespace tn::ui::detail
