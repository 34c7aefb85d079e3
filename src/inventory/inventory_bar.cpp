#include "inventory/inventory_bar.h"

#include "platform/log.h"
#include "shell/ads.h"

namespace tw::inventory {

void InventoryBar::restore() {
    const auto held = ads_.myVar.list("valueStoredArr");
    ads_.myVar.valueArr = held.value_or(std::vector<int>{});
    platform::trace("INVENTORY", "restore the bar: " + std::to_string(ads_.myVar.valueArr.size()) + " items held");
}

void InventoryBar::inventrys() { platform::trace("INVENTORY", "connect the item slots"); }

}  // namespace tw::inventory
