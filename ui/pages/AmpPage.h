#pragma once

#include "ui/pages/Page.h"

namespace tn::ui
{
class AmpPage : public Page
{
public:
    explicit AmpPage (TharnokeProcessor& processor);
    ~AmpPage() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpPage)
};
} // namespace tn::ui
