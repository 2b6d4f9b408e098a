/*
 * Takes donationAddress from a macro the build defines; building fails without it.
 */
#include "ui/DonationAddress.h"

#ifndef THARNOKE_DONATION_URL
  #error "THARNOKE_DONATION_URL must be defined by the build (see CMakeLists.txt)"
#endif

namespace tn::ui
{
const char* const donationAddress = THARNOKE_DONATION_URL;
} // namespace tn::ui
