#pragma once

namespace tn::ui
{
/** The address of the maker's donation page, set when the program is built (the THARNOKE_DONATION_URL cache
    variable). The footer's donate button, its accessibility title and the manual's last section all quote it. */
extern const char* const donationAddress;
} // namespace tn::ui
