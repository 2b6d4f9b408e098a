#include "ui/pages/StudioPage.h"

#include "BinaryData.h"

namespace tn::ui
{
StudioPage::StudioPage (TharnokeProcessor& p)
    : Page (p, 0.0f, 1248.0f, 0.0f, 3008.0f, BinaryData::page_dark_jpg, BinaryData::page_dark_jpgSize)
{
}

StudioPage::~StudioPage() = default;
} // namespace tn::ui
