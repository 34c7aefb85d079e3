// Where the items lie: every pickup spot content places (the kind "pickup" of views/pickups.h),
// read from the placements alone, for the bar's repair of a saved record and for the checks that
// count items. Which item a spot holds and which flag says it is taken are the spot's parameters.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/content.h"

namespace tw::inventory {

/// A pickup spot as content places it.
struct PickupSpot {
    int item = 0;
    std::string taken;     ///< its taken flag
    bool closing = false;  ///< the bar's closing rule writes the flag, at the landing
};

/// Every pickup spot placed in content, once per taken flag, in the order of the symbols.
std::vector<PickupSpot> pickupSpots(const platform::ContentSet& content);

}  // namespace tw::inventory
