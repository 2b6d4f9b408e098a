#pragma once

#include "ui/Atmosphere.h"
#include "ui/GrainOverlay.h"
#include "ui/SpectrumAnalyser.h"
#include "ui/Theme.h"
#include "ui/pages/Footer.h"
#include "ui/pages/Header.h"
#include "ui/pages/TabRail.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class TharnokeProcessor;

namespace tn::ui
{
class Page;
class AmpPage;
class StudioPage;
class CabPage;
class EqPage;
class HelpOverlay;
} // namespace tn::ui

/** The painted editor: a 1600 x 800 design canvas scaled into the window and centred, with the header, tab rail,
    one of four pages, the footer, the atmosphere and grain layers and, on request, the manual. Its 33 ms timer is
    the interface's only periodic driver; it polls the processor and never calls into the audio thread. */
class TharnokeEditor : public juce::AudioProcessorEditor,
                       public juce::Timer
{
public:
    static constexpr int designWidth = 1600;
    static constexpr int designHeight = 800;
    static constexpr int timerIntervalMs = 33;

    explicit TharnokeEditor (TharnokeProcessor& processor);
    ~TharnokeEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void showPage (int index);
    void showHelp (bool show);
    void updateAtmosphereMask();

    /** One tick of the 33 ms poll; public so tests, the snapshot tool and the benchmark can drive it. */
    void timerCallback() override;

    int getCurrentPage() const noexcept { return currentPage; }
    juce::Rectangle<int> getCanvas() const noexcept { return canvas; }
    float getScale() const noexcept { return scale; }
    tn::ui::Page& getPage (int index) const { return *pages[(size_t) juce::jlimit (0, 3, index)]; }
    tn::ui::Header& getHeader() noexcept { return header; }
    tn::ui::TabRail& getTabRail() noexcept { return tabRail; }
    tn::ui::Footer& getFooter() noexcept { return footer; }
    tn::ui::Atmosphere& getAtmosphere() noexcept { return atmosphere; }
    tn::ui::GrainOverlay& getGrainOverlay() noexcept { return grainOverlay; }
    tn::ui::HelpOverlay* getHelpOverlay() const noexcept { return helpOverlay.get(); }
    SpectrumAnalyser& getAnalyser() noexcept { return analyser; }

private:
    TharnokeProcessor& processor;
    std::shared_ptr<juce::SharedResourcePointer<tn::ui::Theme::FontCache>> fontCache;
    SpectrumAnalyser analyser;
    tn::ui::Header header;
    tn::ui::TabRail tabRail;
    tn::ui::Footer footer;
    std::unique_ptr<tn::ui::AmpPage> ampPage;
    std::unique_ptr<tn::ui::StudioPage> studioPage;
    std::unique_ptr<tn::ui::CabPage> cabPage;
    std::unique_ptr<tn::ui::EqPage> eqPage;
    std::unique_ptr<tn::ui::HelpOverlay> helpOverlay;
    tn::ui::Atmosphere atmosphere;
    tn::ui::GrainOverlay grainOverlay;
    juce::TooltipWindow tooltipWindow { this, 600 };
    std::array<tn::ui::Page*, 4> pages {};
    int currentPage = 0;
    int grainTick = 0;
    bool lastGlobalBypass = false;
    bool lastPageBypassed = false;
    bool onsetSeen = false;
    bool ready = false;
    int lastOnsetCount = 0;
    float scale = 1.0f;
    juce::Rectangle<int> canvas;

    void showOnly (int index);
    void toggleHelp();
    void updateGrainHole();
    bool isHelpShown() const;
    void easeAccentColours();
    juce::Rectangle<int> toWindow (float x, float y, float w, float h) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TharnokeEditor)
};
