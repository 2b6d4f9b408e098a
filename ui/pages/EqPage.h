#pragma once

#include "ui/pages/Page.h"

namespace tn::ui
{
class EqPage : public Page
{
public:
    explicit EqPage (TharnokeProcessor& processor);
    ~EqPage() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPage)
};
} // namespace tn::ui
