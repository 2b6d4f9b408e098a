#include "ui/pages/EqPage.h"

#include "BinaryData.h"

namespace tn::ui
{
EqPage::EqPage (TharnokeProcessor& p)
    : Page (p, 0.0f, 1248.0f, 0.0f, 3008.0f, BinaryData::page_dark_jpg, BinaryData::page_dark_jpgSize)
{
}

EqPage::~EqPage() = default;
} // namespace tn::ui
