#include "ui/pages/Footer.h"

#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"

namespace tn::ui
{
Footer::Footer (TharnokeProcessor& p) : processor (p) { setOpaque (true); }

Footer::~Footer() = default;

void Footer::paint (juce::Graphics& g)
{
    Theme::drawChromeTexture (g, *this);
}

void Footer::update() {}
} // namespace tn::ui
