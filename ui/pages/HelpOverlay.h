#pragma once

#include "ui/ArtButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tn::ui
{
/** The on-screen manual: a dark backdrop over the whole window with a centred panel, its title, a close box and
    the scrolling text of ten sections. It only reports the wish to close (Escape, a click on the backdrop or the
    close box) through onClose; the editor shows and hides it. */
class HelpOverlay : public juce::Component
{
public:
    /** The laid-out manual text; the viewport scrolls it. */
    class Content : public juce::Component
    {
    public:
        Content() = default;
        ~Content() override;

        void paint (juce::Graphics&) override;

        std::vector<juce::TextLayout> layouts;
        std::vector<float> offsets;
    };

    struct Section
    {
        juce::String title;
        juce::String text;
    };

    /** The manual's ten sections, built once per process. */
    static const std::vector<Section>& sections();

    HelpOverlay();
    ~HelpOverlay() override;

    bool keyPressed (const juce::KeyPress&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The centred panel: 0.64 of the width, 0.86 of the height. */
    juce::Rectangle<float> getPanelBounds() const;

    /** The wrap width of the text (the viewport's width less room for the scroll bar). */
    float getTextWidth() const noexcept { return textWidth; }

    std::function<void()> onClose;

    std::unique_ptr<Content> content;
    juce::Viewport viewport;
    ArtButton closeButton;

private:
    void onCloseClicked();
    static void paintCloseButton (juce::Graphics&, juce::Rectangle<float> r, bool hover);
    void layoutText();

    float textWidth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpOverlay)
};
} // namespace tn::ui
