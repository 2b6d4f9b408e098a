#include "ui/pages/Header.h"

#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"

namespace tn::ui
{
Header::Header (TharnokeProcessor& p) : processor (p)
{
    bypassAttachment = std::make_unique<juce::ParameterAttachment> (
        *processor.parameters.getParameter ("bypass"),
        [this] (float value)
        {
            bypassed = value >= 0.5f;
            repaint();
        });
    bypassAttachment->sendInitialUpdate();
    setOpaque (true);
}

Header::~Header() = default;

void Header::paint (juce::Graphics& g)
{
    Theme::drawChromeTexture (g, *this);
}

void Header::updatePresetState() {}
} // namespace tn::ui
