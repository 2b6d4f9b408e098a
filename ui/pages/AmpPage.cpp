#include "ui/pages/AmpPage.h"

#include "BinaryData.h"

namespace tn::ui
{
AmpPage::AmpPage (TharnokeProcessor& p)
    : Page (p, 190.0f, 1472.0f, 0.0f, 3548.0f, BinaryData::amp_base_jpg, BinaryData::amp_base_jpgSize)
{
}

AmpPage::~AmpPage() = default;
} // namespace tn::ui
