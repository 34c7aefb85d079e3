// The inventory bar as the scene entry sees it: rebuilding the held list from the save record
// and connecting the item slots. The bar's clips (pannals, content, md1..md25, nn0..nn24) exist
// on every scene frame; what they do is filled in with the bar itself. Until then each call
// writes a trace line.
#pragma once

#include "platform/engine.h"

namespace tw::shell {
class Ads;
}

namespace tw::inventory {

class InventoryBar {
public:
    explicit InventoryBar(shell::Ads& ads) : ads_(ads) {}

    /// Rebuilds the held list from valueStoredArr and restores the count texts (once a game).
    void restore();
    /// Connects the 25 item slots and the examine panel's close button (every scene entry).
    void inventrys();

private:
    shell::Ads& ads_;
};

}  // namespace tw::inventory
