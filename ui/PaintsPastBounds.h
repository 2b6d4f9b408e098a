#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tn::ui
{
/** A control that paints past its bounds (a glow, a shadow). JUCE paints a child only where the area being drawn
    meets the child's bounds, so whoever repaints an area that reaches such painting must take the child along. */
class PaintsPastBounds
{
public:
    virtual ~PaintsPastBounds() = default;

    /** Everything the control paints, in its own coordinates. */
    virtual juce::Rectangle<int> paintedArea() const = 0;
};
} // namespace tn::ui
