// The inventory bar: the held list, the bar's working fields and the guards of a press or drag
// on a slot, rebuilding the held list from the save record, and connecting the item slots. The
// bar's clips (pannals, content, md1..md25, nn0..nn24) exist on every scene frame; what they do
// is filled in with the bar itself. Until then the restore and the slot set-up write a trace
// line each.
#pragma once

#include <vector>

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
    /// The per-game reset of the fields below; `keepDragStart` keeps valx and valy.
    void reset(bool keepDragStart);

    std::vector<platform::ClipId> array;  ///< the bar's working list of slots, newest first
    int total = 25;               ///< number of item slots
    bool coomonboo = false;       ///< a press on an item slot is being handled
    bool abcdefgh = false;        ///< a released item has just been handled
    int i = 0;
    int a = 0;
    int ans = 0;
    int valx = 0;                 ///< where the last drag began
    int valy = 0;
    bool DragClip = false;        ///< the examine panel is open; cleared at each entry of "main"

private:
    shell::Ads& ads_;
};

}  // namespace tw::inventory
