#include "inventory/inventory_bar.h"

#include "platform/log.h"
#include "shell/ads.h"

namespace tw::inventory {

void InventoryBar::reset(bool keepDragStart) {
    const int keepX = valx;
    const int keepY = valy;
    array.clear();
    total = 25;
    coomonboo = false;
    abcdefgh = false;
    i = a = ans = 0;
    valx = keepDragStart ? keepX : 0;
    valy = keepDragStart ? keepY : 0;
    // DragClip is not a per-game field: the entry of "main" clears it.
}

void InventoryBar::restore() {
    const auto held = ads_.myVar.list(shell::keys::valueStoredArr);
    ads_.myVar.valueArr = held.value_or(std::vector<int>{});
    platform::trace("INVENTORY", "restore the bar: " + std::to_string(ads_.myVar.valueArr.size()) + " items held");
}

void InventoryBar::inventrys() { platform::trace("INVENTORY", "connect the item slots"); }

}  // namespace tw::inventory
