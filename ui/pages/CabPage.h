#pragma once

#include "ui/pages/Page.h"

namespace tn::ui
{
class CabPage : public Page
{
public:
    explicit CabPage (TharnokeProcessor& processor);
    ~CabPage() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabPage)
};
} // namespace tn::ui
