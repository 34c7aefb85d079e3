// The inventory bar: the held list and its save key, the pickup flight of the flying item
// `called` into the bar, the short flight of one more piece of a stacked item, the relayout
// that closes the bar up after every change, the closing rule of the containers that close
// once their item has landed, the removals, the bar's pages and the taps kept while an item
// flies, and the rebuilding of the bar from the record once a game. Also the bar's working
// fields and the guards of a press or drag on a slot.
//
// Coordinates: anchors and slots are in the bar content's units; the flying item in the
// shell's, which are game-area pixels. Times in seconds for moves, milliseconds for waits.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/my_var.h"
#include "inventory/spots.h"
#include "platform/engine/engine.h"

namespace tw::game {
struct Context;
}

namespace tw::inventory {

/// What repairRecord() did: the held list it leaves, and whether it rewrote the list or other
/// values (a flag in another form, a count out of its range, a taken flag a cut flight left).
struct RepairedRecord {
    std::vector<int> held;
    bool list = false;
    bool values = false;
};

/// Brings the record's items to one consistent state after a stop at any moment (a kill during
/// a flight, a drag or a target's animation) or a damaged value: every flag in its own form,
/// every count equal to the pieces taken from the spots content places less the pieces placed,
/// every item in the bar exactly while it is taken and not used. Writes what it changes, not
/// flushed.
RepairedRecord repairRecord(game::MyVar& record, std::span<const PickupSpot> spots);

/// What breaks the conservation of items in the record, one line each; empty when every item is
/// on its spot, in the bar, or used with its effect recorded, none twice, and the pieces of each
/// stacked item on their spots, in hand and placed add up to its spots.
std::vector<std::string> conservationProblems(const game::MyVar& record, std::span<const PickupSpot> spots);

/// The state a slot clip keeps: its item id, set at slot set-up.
struct SlotState {
    int id = 0;
};

class InventoryBar {
public:
    explicit InventoryBar(game::Context& context) : ctx_(context) {}

    // Where things go. The flight's middle is where the item shows large.
    static constexpr double kFlightMidX = 440, kFlightMidY = 230, kFlightMidScale = 3;
    static constexpr double kBarHeadX = 40, kBarHeadY = 110;  ///< shell units: the head of the bar
    static constexpr double kSlotEntryY = 74.2;                ///< content units: a new slot slides from here
    static constexpr double kParkAfterFlight = -500, kParkAfterDrag = 1500;
    static constexpr double kParkTaken = 1500, kParkUsed = -500;
    static constexpr double kFlyOutS = 0.45;  ///< an item taken by a lock, from the bar to the lock
    /// The bar's pages: the content moves by a page's height, and the held slots fill the pages
    /// from the first, five a page.
    static constexpr double kPageStepPx = 347, kPageMoveS = 0.5;
    static constexpr std::size_t kSlotsPerPage = 5;

    /// Rebuilds the held list from valueStoredArr, the changed pictures and the count texts
    /// (once a game, at the first scene entry). No flight, no closing rule, no input change.
    /// Repairs what a stop during a flight can leave behind; see the definition.
    void restore();
    /// Slot set-up on every scene entry: each slot out of the focus order with its id, and the
    /// slots and the examine panel's close button connected (until the game's end tears them
    /// down, see allremovedfuns).
    void inventrys();
    /// The per-game reset of the fields below; `keepDragStart` keeps valx and valy.
    void reset(bool keepDragStart);

    /// Adds item `id` at the head of the bar, saves the list, and flies the item in; input stays
    /// locked until it has landed (and, under the closing rule, until its container has closed).
    void subtakeInv(int id);
    /// Lays the held slots out on their anchors. `landed`: the item that has just landed, for the
    /// closing rule. Ends the input lock unless `keepLock` or the closing rule keeps it.
    void funloop(std::optional<int> landed, bool keepLock = false);
    /// The page shown moves back to the last page holding an item when the pages from it on hold
    /// none (an item used or taken from the last page): an empty bar reads as items lost.
    void pageBackToLastHeld();
    /// The page arrows as the bar will stand with its content at `contentY`: each drawn full
    /// while it has a page to show (the foot's arrow, Down_Arr, a later page holding an item; the
    /// head's, Up_Arr, any page before), faint (kFaintArrow) while it has none, so a player sees
    /// which way the other items lie.
    void showArrows(double contentY);
    static constexpr double kFaintArrow = 0.3;
    /// The bar's pages, as a list on a phone scrolls: `step` +1 shows the next page (the arrow at
    /// the bar's foot; only when a later page holds an item), -1 the one before (the arrow at its
    /// head; only off the first). The content moves a page in kPageMoveS
    /// under the input lock, and `moved` runs at its end (it gives input back). False when the
    /// bar does not move.
    bool page(int step, std::function<void(platform::Engine&)> moved);
    /// A tap made while a flight into the bar holds the input lock, on one of the bar's page
    /// arrows (pannals.Up_Arr, pannals.Down_Arr) or on the shell's back button (Down_btn), is
    /// kept, the first of them, and done once the lock has ended (the flight landed and any
    /// container closed), within kKeptTapMs: the tap a player makes right after a pickup is
    /// not lost. Called for every release heard on the stage during a flight.
    void keepTap(platform::Point at);
    static constexpr double kKeptTapMs = 3000;
    /// Takes a single item out of the bar: its slot parks at x = 1500 and the bar closes up. An
    /// item not held only parks and relayouts.
    void takeOut(int id);
    /// takeOut(id), and the item seen going to the lock that takes it: the flying item leaves the
    /// slot's place in the bar and shrinks into the centre of `into` (kFlyOutS), then parks. It
    /// changes no input lock: the lock holds it through its wait.
    void flyOut(int id, platform::ClipId into);
    void WinebottleTakeFun() { takeOut(1); }
    void MobileTakeFun() { takeOut(7); }
    void Paper1TakeFun() { takeOut(8); }
    void Piece2TakeFun() { takeOut(17); }
    void RodTakeFun() { takeOut(23); }

    // Stacked items (tablet 3, glass 9, wheel 10).
    /// A piece picked up at a spot: the first one in hand takes the pickup flight and brings the
    /// slot in; a further one takes the short flight and raises the count.
    void pickStacked(int id);
    /// The short flight of one more piece: large in the middle, then gone; the count follows.
    void shortFlight(int id);
    /// Input lock off, the slot's count animation from frame 2, and its count shown.
    void countRefresh(int id);
    /// The press of a drag: one piece out of the count (not below 0).
    void takeOne(int id);
    /// A drop on nothing: the piece back into the count.
    void giveOneBack(int id);

    /// Starts a move of the flying item. Whatever move it was making first comes to its end at
    /// once (settleFlying): a move never replaces another and leaves that one's end undone.
    void moveFlying(platform::TweenTo to, double seconds, platform::Ease ease, std::function<void(platform::Engine&)> end);
    /// Brings the flying item's move, and any move its end starts, to its end now: a return's
    /// slots shown, a pickup's item landed. Called before anything else takes the flying item.
    void settleFlying();

    /// The slot of an item (md<id> in the bar's content); invalid off the scene screens.
    platform::ClipId slot(int id) const;
    bool holds(int id) const;
    /// Removes an item's entries from both lists and saves; true when it was held.
    bool dropEntry(int id);
    /// The sound hook: the effect the root symbol names under that parameter ("buttonSound").
    void playSound(std::string_view which);

    std::vector<platform::ClipId> array;  ///< the held slots, newest first, in step with valueArr
    int total = 0;                ///< number of item slots: the catalogue's size (reset)
    bool coomonboo = false;       ///< a press on an item slot is being handled
    bool abcdefgh = false;        ///< a released item has just been handled
    int i = 0;
    int a = 0;
    int ans = 0;                  ///< the item of the pressed slot
    platform::ClipId anothermov;  ///< the slot that was pressed
    bool removed = false;         ///< the game's end has torn the bar's input down
    int valx = 0;                 ///< where the last drag began
    int valy = 0;
    bool DragClip = false;        ///< the examine panel is open; cleared at each entry of "main"

private:
    platform::ClipId content() const;
    platform::ClipId anchor(int position) const;
    void saveList();
    /// The closing rule's row for the item holds in what the shell shows now.
    bool closingHolds(int id) const;
    /// Writes the row's flag and plays its container from the closing label.
    void closeContainer(int id);
    void placeFlying(int id);
    /// Starts and ends the hearing of taps during a flight (keepTap); the end does the kept tap.
    void watchTaps();
    void endWatch();
    /// The kept tap, once the input lock has ended: polled every kKeptTapPollMs until then.
    void doKeptTap(double waitedMs);
    enum class Tap { None, PageNext, PageBack, Back };
    Tap kept_ = Tap::None;
    bool watching_ = false;
    void showCount(int id, bool animate);
    game::Context& ctx_;
    platform::TweenId flight_;                        ///< the flying item's move, while it runs
    std::function<void(platform::Engine&)> flightEnd_;  ///< what that move does at its end
};

}  // namespace tw::inventory
