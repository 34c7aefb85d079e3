#include "inventory/inventory_bar.h"

#include <algorithm>
#include <string>

#include "inventory/catalogue.h"
#include "inventory/drag.h"
#include "inventory/drop_rules.h"
#include "platform/log.h"
#include "shell/ads.h"

namespace tw::inventory {

using platform::ClipId;
using platform::Ease;
using platform::Engine;

namespace {

constexpr double kFlightOutS = 0.5;     // to the middle, growing
constexpr double kFlightShrinkS = 0.2;  // back to its size in the middle
constexpr double kFlightInS = 0.2;      // from the middle to the head of the bar
constexpr double kGiveBackS = 0.4;      // the wine bottle straight back to the bar
constexpr double kSlideS = 0.5;         // a slot onto its position
constexpr double kPageS = 0.5;          // the bar back to its first page
constexpr double kCloseDelayMs = 300;   // a short flight's container waits this long to close

}  // namespace

void InventoryBar::reset(bool keepDragStart) {
    const int keepX = valx;
    const int keepY = valy;
    array.clear();
    total = 25;
    coomonboo = false;
    abcdefgh = false;
    i = a = ans = 0;
    anothermov = {};
    removed = false;
    valx = keepDragStart ? keepX : 0;
    valy = keepDragStart ? keepY : 0;
    // DragClip is not a per-game field: the entry of "main" clears it.
}

ClipId InventoryBar::content() const { return ads_.engine.find(ads_.root(), "pannals.content"); }

ClipId InventoryBar::slot(int id) const { return ads_.engine.child(content(), "md" + std::to_string(id)); }

ClipId InventoryBar::anchor(int position) const {
    return ads_.engine.child(content(), "nn" + std::to_string(position));
}

bool InventoryBar::holds(int id) const {
    const auto& held = ads_.myVar.valueArr;
    return std::find(held.begin(), held.end(), id) != held.end();
}

void InventoryBar::saveList() {
    ads_.myVar.set(shell::keys::valueStoredArr, ads_.myVar.valueArr);
    ads_.myVar.flush();
}

bool InventoryBar::dropEntry(int id) {
    auto& ids = ads_.myVar.valueArr;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (ids[k] != id) continue;
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(k));
        if (k < array.size()) array.erase(array.begin() + static_cast<std::ptrdiff_t>(k));
        saveList();
        return true;
    }
    return false;
}

// --- slot set-up and restore ------------------------------------------------------------------

void InventoryBar::inventrys() {
    Engine& e = ads_.engine;
    for (int id = 1; id <= total; ++id) {
        const ClipId s = slot(id);
        if (!e.valid(s)) continue;
        e.setFocusExcluded(s, true);
        if (SlotState* st = e.state<SlotState>(s)) st->id = id;
    }
    if (!removed) connectSlots(e);
}

void InventoryBar::restore() {
    Engine& e = ads_.engine;
    shell::MyVar& v = ads_.myVar;
    const std::vector<int> stored = v.list(shell::keys::valueStoredArr).value_or(std::vector<int>{});
    const bool present = v.has(shell::keys::valueStoredArr);

    // A damaged list keeps its first entry of each known item only.
    std::vector<int> held;
    for (int id : stored) {
        if (item(id) && std::find(held.begin(), held.end(), id) == held.end()) held.push_back(id);
    }

    // Repairs for a stop in the middle of a move, from the record alone:
    // - a container's item is saved as held when its flight starts, but its taken flag only at
    //   the landing: held with the flag 0 means the flight was cut, so the flag is written now
    //   and the spot no longer offers it;
    // - a stacked count is the pieces taken less those placed: a piece on the pointer comes back,
    //   and a piece cut in its flight from a closing container has its flag written as above.
    //   The slot is held exactly when that count is at least 1.
    bool repaired = held != stored;
    for (const ClosingRow& row : closingRows()) {
        if (stacked(row.item)) continue;
        if (std::find(held.begin(), held.end(), row.item) != held.end() && v.integer(row.flag, 0, 0)) {
            v.setNumber(row.flag, 1);
            repaired = true;
        }
    }
    // - an item is in the bar exactly while it has been taken and is not gone for good: one
    //   used whose effect waits for the end of its target's animation (the wine bottle until
    //   its glass is filled, the mirror until the light has turned) comes back, and one whose
    //   effect is recorded but whose removal was cut leaves.
    for (const Item& it : catalogue()) {
        if (it.taken.empty()) continue;
        const auto at = std::find(held.begin(), held.end(), it.id);
        const bool gone = goneForGood(v, it);
        if (at != held.end() && gone) {
            held.erase(at);
            repaired = true;
        } else if (at == held.end() && !gone && v.integer(shell::keyNamed(it.taken), 1, 1)) {
            held.push_back(it.id);
            repaired = true;
        }
    }
    for (const StackedItem& s : stackedItems()) {
        int taken = 0, placed = 0;
        for (int n = 1; n <= 4; ++n) {
            taken += v.holds(s.taken(n)) ? 1 : 0;
            placed += v.holds(s.placed(n)) ? 1 : 0;
        }
        const int stored_count = countOf(v, s.count);
        if (s.deferredSpot != 0 && !v.holds(s.taken(s.deferredSpot)) && stored_count == taken - placed + 1) {
            v.setNumber(s.taken(s.deferredSpot), 1);
            ++taken;
        }
        const int count = std::max(0, taken - placed);
        if (count != stored_count && v.has(s.count)) {
            v.setNumber(s.count, count);
            repaired = true;
        }
        const auto at = std::find(held.begin(), held.end(), s.id);
        if (count >= 1 && at == held.end()) {
            held.push_back(s.id);
            repaired = true;
        } else if (count == 0 && at != held.end()) {
            held.erase(at);
            repaired = true;
        }
    }

    // - a set filled by its last placement whose check, 100 ms later, never ran is complete.
    if (writeFullSets(v)) {
        platform::trace("INVENTORY", "a full set's flag written after a stop before its check");
        v.flush();
    }

    v.valueArr = held;
    array.clear();
    if (repaired && (present || !held.empty())) {
        platform::trace("INVENTORY", "the bar's record repaired after a stop during a move");
        saveList();
    }
    for (std::size_t k = 0; k < held.size(); ++k) {
        const ClipId s = slot(held[k]);
        const ClipId nn = anchor(static_cast<int>(k));
        array.push_back(s);
        e.setPosition(s, e.x(nn), e.y(nn));
    }

    // The changed pictures, each on its own flag.
    if (v.isTrue(shell::keys::NewsensClue)) e.gotoAndStop(slot(8), "a2");
    if (v.isTrue(shell::keys::piece1_hitted)) e.gotoAndStop(slot(17), "a2");
    if (v.isTrue(shell::keys::DotDone)) e.gotoAndStop(slot(23), "a2");

    for (const StackedItem& s : stackedItems()) {
        if (v.has(s.count) && countOf(v, s.count) != 0) showCount(s.id, false);
    }
}

// --- the pickup flight --------------------------------------------------------------------------

void InventoryBar::placeFlying(int id) {
    Engine& e = ads_.engine;
    const ClipId called = ads_.control("called");
    e.gotoAndStop(called, id);
    const platform::Point at = e.globalToLocal(e.parent(called), e.pointer());
    e.setPosition(called, at.x, at.y);
    e.setScale(called, 1, 1);
    e.setAlpha(called, 1);
    e.setVisible(called, true);
}

void InventoryBar::subtakeInv(int id) {
    if (!item(id)) return;
    Engine& e = ads_.engine;
    shell::MyVar& v = ads_.myVar;

    // One entry per item: an item already held moves to the head instead of showing twice.
    dropEntry(id);
    const ClipId s = slot(id);
    array.insert(array.begin(), s);
    v.valueArr.insert(v.valueArr.begin(), id);
    saveList();
    e.setY(s, kSlotEntryY);

    placeFlying(id);
    ads_.DisabledFun();
    const ClipId called = ads_.control("called");
    if (const StackedItem* st = stacked(id)) {
        const ClipId inner = e.child(called, "md" + std::to_string(id));
        e.setVisible(inner, true);
        e.setText(e.child(inner, "stext"), std::to_string(countOf(v, st->count)));
    }

    // A later page of the bar goes back to the first, so the player sees where the item lands.
    const ClipId c = content();
    if (e.y(c) < 0) e.tween(c, {.y = 0.0}, kPageS, Ease::QuadOut);

    auto land = [id](Engine& en) {
        InventoryBar& bar = shell::ads(en).bar;
        en.setX(shell::ads(en).control("called"), kParkAfterFlight);
        bar.funloop(id);
    };
    bool giveBack = false;
    for (int n = 1; n <= 4 && id == 1; ++n) giveBack = giveBack || v.isTrue(shell::keys::winebottleHitted(n));
    if (giveBack) {
        e.tween(called, {.x = kBarHeadX, .y = kBarHeadY}, kGiveBackS, Ease::QuadOut, land);
        return;
    }
    e.tween(called, {.x = kFlightMidX, .y = kFlightMidY, .scaleX = kFlightMidScale, .scaleY = kFlightMidScale},
            kFlightOutS, Ease::QuadOut, [land](Engine& en) {
                // zoomfun1: back to its size in the middle.
                shell::Ads& sh = shell::ads(en);
                sh.DisabledFun();
                en.tween(sh.control("called"), {.scaleX = 1.0, .scaleY = 1.0}, kFlightShrinkS, Ease::QuadOut,
                         [land](Engine& en2) {
                             // zoomfun2: on to the head of the bar.
                             shell::Ads& a2 = shell::ads(en2);
                             a2.DisabledFun();
                             en2.tween(a2.control("called"), {.x = kBarHeadX, .y = kBarHeadY}, kFlightInS,
                                       Ease::SineIn, land);
                         });
            });
}

// --- relayout and the closing rule --------------------------------------------------------------

void InventoryBar::funloop(std::optional<int> landed, bool keepLock) {
    Engine& e = ads_.engine;
    for (std::size_t k = 0; k < array.size(); ++k) {
        const ClipId nn = anchor(static_cast<int>(k));
        e.setX(array[k], e.x(nn));
        e.tween(array[k], {.y = e.y(nn)}, kSlideS, Ease::QuadOut);
    }
    if (landed && closingHolds(*landed)) {
        closeContainer(*landed);
        return;
    }
    if (!keepLock) ads_.EnabledFun();
}

bool InventoryBar::closingHolds(int id) const {
    const ClosingRow* row = closingRow(id);
    if (!row) return false;
    const Engine& e = ads_.engine;
    if (e.currentLabel(ads_.root()) != row->scene) return false;
    const ClipId view = e.find(ads_.root(), row->view);
    if (!e.valid(view) || e.currentLabel(view) != "a2") return false;
    const ClipId container = e.find(view, row->container);
    if (!e.valid(container) || e.currentLabel(container) != row->restsAt) return false;
    return ads_.myVar.integer(row->flag, 0, 0).has_value();
}

void InventoryBar::closeContainer(int id) {
    const ClosingRow* row = closingRow(id);
    Engine& e = ads_.engine;
    ads_.myVar.setNumber(row->flag, 1);
    ads_.myVar.flush();
    // The container's closing animation gives input back at its end.
    ads_.DisabledFun();
    e.gotoAndPlay(e.find(e.find(ads_.root(), row->view), row->container), row->playsFrom);
}

// --- removals -----------------------------------------------------------------------------------

void InventoryBar::takeOut(int id) {
    const ClipId s = slot(id);
    ads_.engine.setX(s, kParkTaken);
    dropEntry(id);
    funloop(std::nullopt);
}

// --- stacked items ------------------------------------------------------------------------------

void InventoryBar::showCount(int id, bool animate) {
    Engine& e = ads_.engine;
    const StackedItem* st = stacked(id);
    if (!st) return;
    const ClipId s = slot(id);
    if (animate) e.gotoAndPlay(s, "a2");
    const ClipId txt = e.child(s, "txt");
    e.setVisible(txt, true);
    e.setText(e.child(txt, "stext"), std::to_string(countOf(ads_.myVar, st->count)));
}

void InventoryBar::countRefresh(int id) {
    ads_.EnabledFun();
    showCount(id, true);
}

void InventoryBar::pickStacked(int id) {
    const StackedItem* st = stacked(id);
    if (!st) return;
    shell::MyVar& v = ads_.myVar;
    const int count = countOf(v, st->count);
    v.setNumber(st->count, std::max(count, 0) + 1);
    v.flush();
    if (count <= 0) {
        countRefresh(id);
        subtakeInv(id);
    } else {
        shortFlight(id);
    }
}

void InventoryBar::shortFlight(int id) {
    Engine& e = ads_.engine;
    ads_.DisabledFun();
    placeFlying(id);
    const ClipId called = ads_.control("called");
    e.tween(called, {.x = kFlightMidX, .y = kFlightMidY, .scaleX = kFlightMidScale, .scaleY = kFlightMidScale},
            kFlightOutS, Ease::QuadOut, [id](Engine& en) {
                en.tween(shell::ads(en).control("called"), {.scaleX = 1.0, .scaleY = 1.0}, kFlightShrinkS,
                         Ease::QuadOut, [id](Engine& en2) {
                             shell::Ads& sh = shell::ads(en2);
                             en2.setX(sh.control("called"), kParkAfterFlight);
                             InventoryBar& bar = sh.bar;
                             if (!bar.closingHolds(id)) {
                                 bar.countRefresh(id);
                                 return;
                             }
                             // The container closes a moment after the piece has gone.
                             const ClosingRow* row = closingRow(id);
                             sh.myVar.setNumber(row->flag, 1);
                             sh.myVar.flush();
                             en2.after(kCloseDelayMs, [id](Engine& en3) {
                                 InventoryBar& b = shell::ads(en3).bar;
                                 b.countRefresh(id);
                                 b.closeContainer(id);
                             });
                         });
            });
}

void InventoryBar::takeOne(int id) {
    const StackedItem* st = stacked(id);
    if (!st) return;
    const int count = countOf(ads_.myVar, st->count);
    if (count < 1) return;
    ads_.myVar.setNumber(st->count, count - 1);
    ads_.myVar.flush();
    showCount(id, true);
}

void InventoryBar::giveOneBack(int id) {
    const StackedItem* st = stacked(id);
    if (!st) return;
    ads_.myVar.setNumber(st->count, std::max(countOf(ads_.myVar, st->count), 0) + 1);
    ads_.myVar.flush();
    showCount(id, true);
}

}  // namespace tw::inventory
