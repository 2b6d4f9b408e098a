#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tn::ui
{
class Atmosphere;

/** The kept image of the shown page with the atmosphere's picture already laid over it, so the window takes the
    page area as one plain copy instead of a copy and a blend: the areas that breathe on every tick cost that much
    less. Only what was invalidated is drawn again, and only what the page or the atmosphere changed is laid over
    again. At a display scale other than one pixel per unit the page is kept alone and the atmosphere draws
    itself over it. */
class PageBuffer : public juce::CachedComponentImage
{
public:
    PageBuffer (juce::Component& page, Atmosphere& overlay);
    ~PageBuffer() override;

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** A page's buffer picture (opaque ARGB, page coordinates) while the page draws itself into it at one pixel
        per unit, with the area being drawn, which the page may also write directly; a null image otherwise. */
    struct Target
    {
        juce::Image* image = nullptr;
        juce::RectangleList<int> area;
    };
    static Target targetOf (juce::Component& page);

    /** While the page draws itself into this buffer: copies an opaque RGB picture of the page's size over the
        area being drawn, as drawing it would, and returns true; false (nothing done) otherwise. */
    bool copyIntoContent (const juce::Image& picture);

private:
    juce::Component& owner;
    Atmosphere& overlay;
    juce::Image content; // the page and its children
    juce::Image shown;   // the content with the atmosphere laid over, as the window takes it
    juce::RectangleList<int> invalid; // content to draw again
    juce::RectangleList<int> unlaid;  // shown to lay over again
    juce::RectangleList<int> drawingArea;
    std::vector<juce::uint32> scratch, clear;
    float scale = 0.0f;
    bool drawing = false;

    void drawContent (float pixelScale);
    void layOver (juce::Rectangle<int> r, juce::Rectangle<int> overlayArea);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageBuffer)
};
} // namespace tn::ui
