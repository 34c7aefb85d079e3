#include "inventory/inventory_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/context.h"
#include "inventory/catalogue.h"
#include "inventory/drag.h"
#include "inventory/drop_rules.h"
#include "platform/audio/audio.h"
#include "platform/engine/log.h"
#include "rooms/navigation.h"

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
constexpr double kKeptTapPollMs = 50;   // a kept tap looks this often whether the lock has ended

/// Hears the releases on the stage while a flight holds the lock: the presses under the lock
/// reach no one, so a tap there is known by its release.
void tapDuringFlight(Engine& e, const platform::PointerEvent& ev) {
    if (e.inputLocked()) game::context(e).bar.keepTap(ev.stage);
}

}  // namespace

void InventoryBar::reset(bool keepDragStart) {
    const int keepX = valx;
    const int keepY = valy;
    array.clear();
    total = static_cast<int>(catalogue().size());
    coomonboo = false;
    abcdefgh = false;
    i = a = ans = 0;
    anothermov = {};
    removed = false;
    valx = keepDragStart ? keepX : 0;
    valy = keepDragStart ? keepY : 0;
    // DragClip is not a per-game field: the entry of "main" clears it.
}

ClipId InventoryBar::content() const { return ctx_.engine.find(ctx_.root(), "pannals.content"); }

ClipId InventoryBar::slot(int id) const { return ctx_.engine.child(content(), "md" + std::to_string(id)); }

ClipId InventoryBar::anchor(int position) const {
    return ctx_.engine.child(content(), "nn" + std::to_string(position));
}

bool InventoryBar::holds(int id) const {
    const auto& held = ctx_.myVar.valueArr;
    return std::find(held.begin(), held.end(), id) != held.end();
}

void InventoryBar::saveList() {
    ctx_.myVar.set(game::keys::valueStoredArr, ctx_.myVar.valueArr);
    ctx_.myVar.flush();
}

bool InventoryBar::dropEntry(int id) {
    auto& ids = ctx_.myVar.valueArr;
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
    Engine& e = ctx_.engine;
    for (int id = 1; id <= total; ++id) {
        const ClipId s = slot(id);
        if (!e.valid(s)) continue;
        e.setFocusExcluded(s, true);
        if (SlotState* st = e.state<SlotState>(s)) st->id = id;
    }
    if (!removed) connectSlots(e);
}

namespace {

/// The taken flags of a stacked item's spots, as content places them.
std::vector<const PickupSpot*> spotsOf(std::span<const PickupSpot> spots, int id) {
    std::vector<const PickupSpot*> out;
    for (const PickupSpot& spot : spots) {
        if (spot.item == id) out.push_back(&spot);
    }
    return out;
}

int placedOf(const game::MyVar& v, const StackedItem& s) {
    int placed = 0;
    for (int n = 1; n <= kStackedPlaces; ++n) placed += v.isTrue(s.placed(n)) ? 1 : 0;
    return placed;
}

int takenOf(const game::MyVar& v, const std::vector<const PickupSpot*>& spots) {
    int taken = 0;
    for (const PickupSpot* spot : spots) taken += v.isTrue(game::keyNamed(spot->taken)) ? 1 : 0;
    return taken;
}

}  // namespace

RepairedRecord repairRecord(game::MyVar& v, std::span<const PickupSpot> spots) {
    RepairedRecord out;
    const std::vector<int> stored = v.list(game::keys::valueStoredArr).value_or(std::vector<int>{});

    // A damaged list keeps its first entry of each known item only.
    std::vector<int>& held = out.held;
    for (int id : stored) {
        if (item(id) && std::find(held.begin(), held.end(), id) == held.end()) held.push_back(id);
    }
    // Every flag in its own form, read the one way every reader reads it.
    out.values = v.repairFlags();

    // Repairs for a stop in the middle of a move, from the record alone:
    // - a container's item is saved as held when its flight starts, but its taken flag only at
    //   the landing: held with the flag unset means the flight was cut, so the flag is written
    //   now and the spot no longer offers it;
    // - a stacked count is the pieces taken less those placed: a piece on the pointer comes back,
    //   and a piece cut in its flight from a closing container has its flag written as above.
    //   The slot is held exactly when that count is at least 1.
    for (const ClosingRow& row : closingRows()) {
        if (stacked(row.item)) continue;
        if (std::find(held.begin(), held.end(), row.item) != held.end() && !v.isTrue(row.flag)) {
            v.setNumber(row.flag, 1);
            out.values = true;
        }
    }
    // - an item is in the bar exactly while it has been taken and is not gone for good: one
    //   used whose effect waits for the end of its target's animation (the wine bottle until
    //   its glass is filled, the mirror until the light has turned) comes back, and one whose
    //   effect is recorded but whose removal was cut leaves. An item that comes back is the
    //   newest in the bar, first, as its cut flight would have set it. One whose taken flag
    //   says it still lies on its spot is not in the bar either (the closing containers' items,
    //   the one case of a flight cut before its flag, were flagged above).
    for (const Item& it : catalogue()) {
        if (it.taken.empty()) continue;
        const auto at = std::find(held.begin(), held.end(), it.id);
        const bool gone = goneForGood(v, it);
        if (at != held.end() && (gone || !v.isTrue(game::keyNamed(it.taken)))) {
            held.erase(at);
        } else if (at == held.end() && !gone && v.isTrue(game::keyNamed(it.taken))) {
            held.insert(held.begin(), it.id);
        }
    }
    // The counts, whatever the record holds for them (another type, out of range, absent), are
    // rebuilt from the spots content places and the places filled.
    for (const StackedItem& s : stackedItems()) {
        const auto mine = spotsOf(spots, s.id);
        int taken = takenOf(v, mine);
        const int placed = placedOf(v, s);
        const auto storedCount = v.read(s.count);
        const double* storedNumber = storedCount ? std::get_if<double>(&*storedCount) : nullptr;
        for (const PickupSpot* spot : mine) {
            const game::Key flag = game::keyNamed(spot->taken);
            if (spot->closing && !v.isTrue(flag) && storedNumber && *storedNumber == taken - placed + 1) {
                v.setNumber(flag, 1);
                ++taken;
                out.values = true;
            }
        }
        const int count = std::max(0, taken - placed);
        if (!storedCount || *storedCount != platform::StoreValue(static_cast<double>(count))) {
            v.setNumber(s.count, count);
            out.values = true;
        }
        const auto at = std::find(held.begin(), held.end(), s.id);
        if (count >= 1 && at == held.end()) {
            held.insert(held.begin(), s.id);
        } else if (count == 0 && at != held.end()) {
            held.erase(at);
        }
    }
    // - a set filled by its last placement whose check, 100 ms later, never ran is complete.
    if (writeFullSets(v)) {
        platform::trace("INVENTORY", "a full set's flag written after a stop before its check");
        out.values = true;
    }
    out.list = held != stored && (v.has(game::keys::valueStoredArr) || !held.empty());
    if (out.list) v.set(game::keys::valueStoredArr, held);
    return out;
}

std::vector<std::string> conservationProblems(const game::MyVar& v, std::span<const PickupSpot> spots) {
    std::vector<std::string> problems;
    const std::vector<int> held = v.list(game::keys::valueStoredArr).value_or(std::vector<int>{});
    const auto inBar = [&](int id) { return std::count(held.begin(), held.end(), id); };
    for (int id : held) {
        if (!item(id)) problems.push_back("the bar holds " + std::to_string(id) + ", which is no item");
    }
    for (const Item& it : catalogue()) {
        const std::string name(it.name);
        if (inBar(it.id) > 1) problems.push_back(name + " is in the bar twice");
        if (it.taken.empty()) continue;
        const bool onSpot = !v.isTrue(game::keyNamed(it.taken));
        const bool gone = goneForGood(v, it);
        const bool bar = inBar(it.id) > 0;
        if (onSpot && (bar || gone)) problems.push_back(name + " is on its spot and " + (bar ? "in the bar" : "used"));
        if (bar && gone) problems.push_back(name + " is in the bar and used");
        if (!onSpot && !bar && !gone) problems.push_back(name + " is taken but neither in the bar nor used");
    }
    for (const StackedItem& s : stackedItems()) {
        const std::string name(item(s.id)->name);
        const auto mine = spotsOf(spots, s.id);
        const int onSpots = static_cast<int>(mine.size()) - takenOf(v, mine);
        const auto count = v.integer(s.count, 0, static_cast<int>(mine.size()));
        const int placed = placedOf(v, s);
        if (!count) {
            problems.push_back(name + ": the count is not a number of pieces");
            continue;
        }
        if (onSpots + *count + placed != static_cast<int>(mine.size())) {
            problems.push_back(name + ": " + std::to_string(onSpots) + " on their spots, " + std::to_string(*count) +
                               " in hand and " + std::to_string(placed) + " placed do not make " +
                               std::to_string(mine.size()));
        }
        if ((*count >= 1) != (inBar(s.id) > 0)) problems.push_back(name + ": the bar and the count disagree");
    }
    return problems;
}

void InventoryBar::restore() {
    Engine& e = ctx_.engine;
    game::MyVar& v = ctx_.myVar;
    const RepairedRecord repaired = repairRecord(v, pickupSpots(e.content()));
    const std::vector<int> held = repaired.held;
    if (repaired.list) platform::trace("INVENTORY", "the bar's record repaired after a stop during a move");
    if (repaired.values) platform::trace("INVENTORY", "the record's flags and counts repaired to their own forms and ranges");
    if (repaired.list || repaired.values) v.flush();

    v.valueArr = held;
    array.clear();
    for (std::size_t k = 0; k < held.size(); ++k) {
        const ClipId s = slot(held[k]);
        const ClipId nn = anchor(static_cast<int>(k));
        array.push_back(s);
        e.setPosition(s, e.x(nn), e.y(nn));
    }

    // The changed pictures, each on its own flag.
    if (v.isTrue(game::keys::NewsensClue)) e.gotoAndStop(slot(8), "a2");
    if (v.isTrue(game::keys::piece1_hitted)) e.gotoAndStop(slot(17), "a2");
    if (v.isTrue(game::keys::DotDone)) e.gotoAndStop(slot(23), "a2");

    for (const StackedItem& s : stackedItems()) {
        if (v.has(s.count) && countOf(v, s.count) != 0) showCount(s.id, false);
    }
    if (e.valid(content())) showArrows(e.y(content()));
}

// --- the pickup flight --------------------------------------------------------------------------

void InventoryBar::playSound(std::string_view which) {
    ctx_.engine.sound().play(ctx_.engine.params(ctx_.root()).text(which));
}

void InventoryBar::moveFlying(platform::TweenTo to, double seconds, Ease ease, std::function<void(Engine&)> end) {
    settleFlying();
    flightEnd_ = std::move(end);
    flight_ = ctx_.engine.tween(ctx_.control("called"), to, seconds, ease, [](Engine& en) {
        InventoryBar& bar = game::context(en).bar;
        auto done = std::move(bar.flightEnd_);
        bar.flightEnd_ = {};
        if (done) done(en);
    });
}

void InventoryBar::settleFlying() {
    Engine& e = ctx_.engine;
    // A pickup's three legs start one another from their ends; a few rounds settle any chain.
    for (int round = 0; round < 8 && e.running(flight_); ++round) {
        e.cancel(flight_);
        auto done = std::move(flightEnd_);
        flightEnd_ = {};
        if (done) done(e);
    }
}

void InventoryBar::placeFlying(int id) {
    Engine& e = ctx_.engine;
    settleFlying();
    const ClipId called = ctx_.control("called");
    e.gotoAndStop(called, id);
    const platform::Point at = e.globalToLocal(e.parent(called), e.pointer());
    e.setPosition(called, at.x, at.y);
    e.setScale(called, 1, 1);
    e.setAlpha(called, 1);
    e.setVisible(called, true);
}

void InventoryBar::subtakeInv(int id) {
    if (!item(id)) return;
    Engine& e = ctx_.engine;
    game::MyVar& v = ctx_.myVar;

    // One entry per item: an item already held moves to the head instead of showing twice.
    dropEntry(id);
    const ClipId s = slot(id);
    array.insert(array.begin(), s);
    v.valueArr.insert(v.valueArr.begin(), id);
    saveList();
    e.setY(s, kSlotEntryY);

    placeFlying(id);
    playSound("flightSound");
    ctx_.nav.DisabledFunc();
    watchTaps();
    const ClipId called = ctx_.control("called");
    if (const StackedItem* st = stacked(id)) {
        const ClipId inner = e.child(called, "md" + std::to_string(id));
        e.setVisible(inner, true);
        e.setText(e.child(inner, "stext"), std::to_string(countOf(v, st->count)));
    }

    // A later page of the bar goes back to the first, so the player sees where the item lands.
    const ClipId c = content();
    if (e.y(c) < 0) e.tween(c, {.y = 0.0}, kPageS, Ease::QuadOut);

    auto land = [id](Engine& en) {
        InventoryBar& bar = game::context(en).bar;
        en.setX(game::context(en).control("called"), kParkAfterFlight);
        bar.playSound("landSound");
        bar.funloop(id);
        bar.endWatch();
    };
    bool giveBack = false;
    for (int n = 1; n <= 4 && id == 1; ++n) giveBack = giveBack || v.isTrue(game::keys::winebottleHitted(n));
    if (giveBack) {
        moveFlying({.x = kBarHeadX, .y = kBarHeadY}, kGiveBackS, Ease::QuadOut, land);
        return;
    }
    moveFlying({.x = kFlightMidX, .y = kFlightMidY, .scaleX = kFlightMidScale, .scaleY = kFlightMidScale},
               kFlightOutS, Ease::QuadOut, [land](Engine& en) {
                   // zoomfun1: back to its size in the middle.
                   game::Context& sh = game::context(en);
                   sh.nav.DisabledFunc();
                   sh.bar.moveFlying({.scaleX = 1.0, .scaleY = 1.0}, kFlightShrinkS, Ease::QuadOut, [land](Engine& en2) {
                       // zoomfun2: on to the head of the bar.
                       game::Context& a2 = game::context(en2);
                       a2.nav.DisabledFunc();
                       a2.bar.moveFlying({.x = kBarHeadX, .y = kBarHeadY}, kFlightInS, Ease::SineIn, land);
                   });
               });
}

// --- relayout and the closing rule --------------------------------------------------------------

void InventoryBar::funloop(std::optional<int> landed, bool keepLock) {
    Engine& e = ctx_.engine;
    for (std::size_t k = 0; k < array.size(); ++k) {
        const ClipId nn = anchor(static_cast<int>(k));
        e.setX(array[k], e.x(nn));
        e.tween(array[k], {.y = e.y(nn)}, kSlideS, Ease::QuadOut);
    }
    pageBackToLastHeld();
    if (landed && closingHolds(*landed)) {
        closeContainer(*landed);
        return;
    }
    if (!keepLock) ctx_.nav.EnabledFunc();
}

namespace {

/// The page the bar shows with its content at y, 0 the first.
std::size_t pageAt(double contentY) {
    return static_cast<std::size_t>(std::max(0.0, std::round(-contentY / InventoryBar::kPageStepPx)));
}

}  // namespace

bool InventoryBar::page(int step, std::function<void(Engine&)> moved) {
    Engine& e = ctx_.engine;
    const ClipId pages = content();
    if (!e.valid(pages)) return false;
    const double y = e.y(pages);
    const std::size_t shown = pageAt(y);
    if (step > 0 && (shown + 1) * kSlotsPerPage >= ctx_.myVar.valueArr.size()) return false;
    if (step < 0 && !(y < 0)) return false;
    ctx_.nav.DisabledFunc();
    e.tween(pages, {.y = y - step * kPageStepPx}, kPageMoveS, Ease::QuadOut, std::move(moved));
    showArrows(y - step * kPageStepPx);
    return true;
}

void InventoryBar::watchTaps() {
    kept_ = Tap::None;
    watching_ = true;
    ctx_.engine.listenStage(platform::PointerEventType::Release, tapDuringFlight);
}

void InventoryBar::endWatch() {
    if (!watching_) return;
    watching_ = false;
    ctx_.engine.unlistenStage(platform::PointerEventType::Release, tapDuringFlight);
    if (kept_ != Tap::None) doKeptTap(0);
}

void InventoryBar::keepTap(platform::Point at) {
    if (!watching_ || kept_ != Tap::None) return;
    Engine& e = ctx_.engine;
    const auto on = [&](ClipId c) { return e.valid(c) && e.shown(c) && e.artCovers(c, at); };
    const ClipId pannals = ctx_.control("pannals");
    if (on(e.child(pannals, "Down_Arr"))) kept_ = Tap::PageNext;
    else if (on(e.child(pannals, "Up_Arr"))) kept_ = Tap::PageBack;
    else if (on(ctx_.control("Down_btn"))) kept_ = Tap::Back;
}

void InventoryBar::doKeptTap(double waitedMs) {
    Engine& e = ctx_.engine;
    if (kept_ == Tap::None || watching_) return;  // done, or a new flight keeps its own
    if (e.inputLocked()) {
        if (waitedMs >= kKeptTapMs) {
            kept_ = Tap::None;
            return;
        }
        e.after(kKeptTapPollMs, [waitedMs](Engine& en) { game::context(en).bar.doKeptTap(waitedMs + kKeptTapPollMs); });
        return;
    }
    const Tap tap = kept_;
    kept_ = Tap::None;
    switch (tap) {
        case Tap::PageNext:
        case Tap::PageBack:
            page(tap == Tap::PageNext ? 1 : -1, [](Engine& en) { game::context(en).nav.EnabledFunc(); });
            break;
        case Tap::Back:
            if (e.shown(ctx_.control("Down_btn"))) ctx_.nav.Down_btnFun();
            break;
        case Tap::None: break;
    }
}

void InventoryBar::pageBackToLastHeld() {
    Engine& e = ctx_.engine;
    const ClipId pages = content();
    if (!e.valid(pages)) return;
    const std::size_t held = ctx_.myVar.valueArr.size();
    const std::size_t lastHeld = held == 0 ? 0 : (held - 1) / kSlotsPerPage;
    if (pageAt(e.y(pages)) <= lastHeld) {
        showArrows(e.y(pages));
        return;
    }
    const double y = -static_cast<double>(lastHeld) * kPageStepPx;
    e.tween(pages, {.y = y}, kPageMoveS, Ease::QuadOut);
    showArrows(y);
}

void InventoryBar::showArrows(double contentY) {
    Engine& e = ctx_.engine;
    const ClipId pannals = ctx_.control("pannals");
    if (!e.valid(pannals)) return;
    const std::size_t shown = pageAt(contentY);
    const bool later = (shown + 1) * kSlotsPerPage < ctx_.myVar.valueArr.size();
    const bool before = shown > 0;
    for (const auto& [arrow, full] : {std::pair{"Down_Arr", later}, std::pair{"Up_Arr", before}}) {
        const ClipId c = e.child(pannals, arrow);
        if (e.valid(c)) e.setAlpha(c, full ? 1.0 : kFaintArrow);
    }
}

bool InventoryBar::closingHolds(int id) const {
    const ClosingRow* row = closingRow(id);
    if (!row) return false;
    const Engine& e = ctx_.engine;
    if (e.currentLabel(ctx_.root()) != row->scene) return false;
    const ClipId view = e.find(ctx_.root(), row->view);
    if (!e.valid(view) || e.currentLabel(view) != "a2") return false;
    const ClipId container = e.find(view, row->container);
    if (!e.valid(container) || e.currentLabel(container) != row->restsAt) return false;
    return ctx_.myVar.isFalse(row->flag);
}

void InventoryBar::closeContainer(int id) {
    const ClosingRow* row = closingRow(id);
    Engine& e = ctx_.engine;
    ctx_.myVar.setNumber(row->flag, 1);
    ctx_.myVar.flush();
    // The container's closing animation gives input back at its end.
    ctx_.nav.DisabledFunc();
    e.gotoAndPlay(e.find(e.find(ctx_.root(), row->view), row->container), row->playsFrom);
}

// --- removals -----------------------------------------------------------------------------------

void InventoryBar::takeOut(int id) {
    const ClipId s = slot(id);
    ctx_.engine.setX(s, kParkTaken);
    dropEntry(id);
    funloop(std::nullopt);
}

void InventoryBar::flyOut(int id, ClipId into) {
    Engine& e = ctx_.engine;
    const ClipId s = slot(id);
    const bool shown = holds(id) && e.valid(into);
    const platform::Point from = e.localToGlobal(e.parent(s), platform::Point{e.x(s), e.y(s)});
    takeOut(id);
    if (!shown) return;
    placeFlying(id);
    const ClipId called = ctx_.control("called");
    const platform::Rect box = e.bounds(into);
    const platform::Point start = e.globalToLocal(e.parent(called), from);
    const platform::Point end = e.globalToLocal(e.parent(called), platform::Point{box.x + box.w / 2, box.y + box.h / 2});
    e.setPosition(called, start.x, start.y);
    moveFlying({.x = end.x, .y = end.y, .scaleX = 0.4, .scaleY = 0.4}, kFlyOutS, Ease::SineIn,
               [](Engine& en) {
                   const ClipId c = game::context(en).control("called");
                   en.setVisible(c, false);
                   en.setX(c, kParkAfterFlight);
               });
}

// --- stacked items ------------------------------------------------------------------------------

void InventoryBar::showCount(int id, bool animate) {
    Engine& e = ctx_.engine;
    const StackedItem* st = stacked(id);
    if (!st) return;
    const ClipId s = slot(id);
    if (animate) e.gotoAndPlay(s, "a2");
    const ClipId txt = e.child(s, "txt");
    e.setVisible(txt, true);
    e.setText(e.child(txt, "stext"), std::to_string(countOf(ctx_.myVar, st->count)));
}

void InventoryBar::countRefresh(int id) {
    ctx_.nav.EnabledFunc();
    showCount(id, true);
}

void InventoryBar::pickStacked(int id) {
    const StackedItem* st = stacked(id);
    if (!st) return;
    game::MyVar& v = ctx_.myVar;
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
    Engine& e = ctx_.engine;
    ctx_.nav.DisabledFunc();
    watchTaps();
    placeFlying(id);
    // The piece flies showing the count it makes.
    const ClipId inner = e.child(ctx_.control("called"), "md" + std::to_string(id));
    e.setVisible(inner, true);
    e.setText(e.child(inner, "stext"), std::to_string(countOf(ctx_.myVar, stacked(id)->count)));
    moveFlying({.x = kFlightMidX, .y = kFlightMidY, .scaleX = kFlightMidScale, .scaleY = kFlightMidScale},
            kFlightOutS, Ease::QuadOut, [id](Engine& en) {
                game::context(en).bar.moveFlying({.scaleX = 1.0, .scaleY = 1.0}, kFlightShrinkS,
                         Ease::QuadOut, [id](Engine& en2) {
                             game::Context& sh = game::context(en2);
                             en2.setX(sh.control("called"), kParkAfterFlight);
                             InventoryBar& bar = sh.bar;
                             if (!bar.closingHolds(id)) {
                                 bar.countRefresh(id);
                                 bar.endWatch();
                                 return;
                             }
                             // The container closes a moment after the piece has gone.
                             const ClosingRow* row = closingRow(id);
                             sh.myVar.setNumber(row->flag, 1);
                             sh.myVar.flush();
                             en2.after(kCloseDelayMs, [id](Engine& en3) {
                                 InventoryBar& b = game::context(en3).bar;
                                 b.countRefresh(id);
                                 b.closeContainer(id);
                                 b.endWatch();
                             });
                         });
            });
}

void InventoryBar::takeOne(int id) {
    const StackedItem* st = stacked(id);
    if (!st) return;
    const int count = countOf(ctx_.myVar, st->count);
    if (count < 1) return;
    ctx_.myVar.setNumber(st->count, count - 1);
    ctx_.myVar.flush();
    showCount(id, true);
}

void InventoryBar::giveOneBack(int id) {
    const StackedItem* st = stacked(id);
    if (!st) return;
    ctx_.myVar.setNumber(st->count, std::max(countOf(ctx_.myVar, st->count), 0) + 1);
    ctx_.myVar.flush();
    showCount(id, true);
}

}  // namespace tw::inventory
