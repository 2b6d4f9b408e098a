#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class TharnokeProcessor;
class SpectrumAnalyser;

namespace tn::ui
{
/** Base of the four pages: maps the page's design frame onto its bounds, caches the artwork plus the page's
    static drawing as one image per size and display scale, and offers the hooks the editor drives. */
class Page : public juce::Component
{
public:
    /** The design coordinate space a page shows (not necessarily the artwork's pixel size). */
    struct ArtworkFrame
    {
        float top = 0.0f, height = 1.0f, left = 0.0f, width = 1.0f;
    };

    Page (TharnokeProcessor& processor, float top, float height, float left, float width, const void* artworkData,
          int artworkSize);
    ~Page() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Per-tick poll while the page is shown. */
    virtual void refresh() {}
    /** Rectangles (page coordinates) over which the atmosphere's particles fade; base: the visible children. */
    virtual std::vector<juce::Rectangle<float>> obstacleBounds();
    virtual void layoutControls() {}
    /** Static drawing rendered once into the cached background, above the artwork. */
    virtual void drawBackground (juce::Graphics&) {}
    /** Live drawing on every paint, above the cached background and below the children. */
    virtual void paintOverlay (juce::Graphics&) {}

    /** Drops the cached background and repaints the whole page. */
    void invalidateBackground();

    juce::Point<float> artworkToLocal (float ax, float ay) const;
    juce::Rectangle<float> artworkBoundsCentred (float ax, float ay, float w, float h) const;
    juce::Rectangle<float> artworkBoundsBetween (float x1, float y1, float x2, float y2) const;
    void placeAtArtwork (juce::Component& c, float ax, float ay, float size) const;

    /** The global bypass parameter. */
    bool isBypassed() const;

    void drawUnitPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title,
                        const juce::String& plate, bool lit) const;
    void drawValueTag (juce::Graphics& g, const juce::String& text, juce::Point<float> anchor, float size) const;

    const juce::Image& getCachedBackground() const noexcept { return cachedBackground; }

protected:
    TharnokeProcessor& processor;
    const ArtworkFrame artworkFrame;
    juce::Image artwork;

public:
    /** Set by the editor to its analyser before the page is shown. */
    SpectrumAnalyser* analyser = nullptr;

private:
    juce::Image cachedBackground;
    float cachedScale = 0.0f;

    void renderBackground (int cw, int ch, float pixelScale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace tn::ui
