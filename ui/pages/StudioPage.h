#pragma once

#include "ui/pages/Page.h"

namespace tn::ui
{
class StudioPage : public Page
{
public:
    explicit StudioPage (TharnokeProcessor& processor);
    ~StudioPage() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioPage)
};
} // namespace tn::ui
