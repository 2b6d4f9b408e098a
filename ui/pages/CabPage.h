#pragma once

#include "ui/pages/CabSlot.h"
#include "ui/pages/Page.h"

namespace tn::ui
{
/** The CAB page: slot A (the primary cabinet) and slot B (the blend cabinet) side by side over a
    faint square grid. */
class CabPage : public Page
{
public:
    explicit CabPage (TharnokeProcessor& processor);
    ~CabPage() override;

    void refresh() override;
    void layoutControls() override;
    void drawBackground (juce::Graphics&) override;

    CabSlot slotA;
    CabSlot slotB;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabPage)
};
} // namespace tn::ui
