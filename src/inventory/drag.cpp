#include "inventory/drag.h"

#include <string>

#include "game/context.h"
#include "inventory/catalogue.h"
#include "inventory/drop_rules.h"
#include "inventory/inventory_bar.h"
#include "platform/engine/controls.h"
#include "rooms/navigation.h"

namespace tw::inventory {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

namespace {

constexpr double kBarRightPx = 85;  // the bar's right edge in game-area pixels

ClipId flying(Engine& e) { return game::context(e).control("called"); }

/// The pointer back, the flying item no longer following it, the release no longer heard.
void endDrag(Engine& e) {
    e.setSystemPointerVisible(true);
    e.stopDrag();
    e.unlistenStage(PointerEventType::Release, hitfunscheck);
}

void openPanel(Engine& e, const Item& it) {
    game::Context& s = game::context(e);
    // The view stays open on screen, but a restart no longer reopens it (not flushed here).
    s.myVar.setBool(game::keys::mClipPressed, false);
    s.bar.DragClip = true;
    const ClipId panel = s.control("panel");
    e.setPosition(panel, kPanelOpenX, kPanelOpenY);
    e.gotoAndStop(panel, it.panelFrame);
    s.bar.coomonboo = false;
}

}  // namespace

void connectSlots(Engine& e) {
    game::Context& s = game::context(e);
    for (int id = 1; id <= s.bar.total; ++id) {
        const ClipId slot = s.bar.slot(id);
        if (e.valid(slot)) platform::armButton(e, slot, PointerEventType::Press, pannalscontentclicks);
    }
    platform::armButton(e, e.child(s.control("panel"), "btn"), PointerEventType::Press, btncloserfuns);
    platform::passPresses(e, flying(e));
}

void pannalscontentclicks(Engine& e, const PointerEvent& ev) {
    game::Context& s = game::context(e);
    InventoryBar& bar = s.bar;
    bar.playSound("buttonSound");
    if (bar.coomonboo) return;
    const SlotState* pressed = e.state<SlotState>(ev.listener);
    const int id = pressed ? pressed->id : 0;
    const Item* it = item(id);
    if (!it) return;

    // A return still flying shows its slots first, before the press takes the flying item.
    bar.settleFlying();
    bar.coomonboo = true;
    bar.anothermov = ev.listener;
    bar.ans = id;
    const ClipId called = flying(e);
    if (SlotState* fs = e.state<SlotState>(called)) fs->id = id;
    e.gotoAndStop(called, id);
    const platform::Point pick = e.globalToLocal(e.parent(called), ev.stage);
    bar.valx = static_cast<int>(pick.x);
    bar.valy = static_cast<int>(pick.y);
    e.setScale(called, 1, 1);

    if (it->kind == ItemKind::Examined) {
        const int shown = e.currentFrame(s.control("panel"));
        if (shown == 1 || shown == it->panelFrame) {
            openPanel(e, *it);
            return;
        }
    }

    if (const StackedItem* st = stacked(id)) {
        // One piece is on the pointer: the count its pickup flight carried does not go with it.
        e.setText(e.child(e.child(called, "md" + std::to_string(id)), "stext"), "");
        if (countOf(s.myVar, st->count) >= 1) {
            bar.takeOne(id);
            if (countOf(s.myVar, st->count) == 0) e.setVisible(ev.listener, false);
        }
    } else {
        e.setVisible(ev.listener, false);
    }
    e.setSystemPointerVisible(false);
    e.setAlpha(called, 1);
    e.setVisible(called, true);
    e.startDrag(called, true);
    s.nav.DisabledFunc();
    e.listenStage(PointerEventType::Release, hitfunscheck);
}

void guardRelease(Engine& e) {
    game::context(e).bar.abcdefgh = true;
    e.after(kReleaseGuardMs, boolabcdstru);
}

void boolabcdstru(Engine& e) { game::context(e).bar.abcdefgh = false; }

void hitfunscheck(Engine& e, const PointerEvent&) {
    game::Context& s = game::context(e);
    InventoryBar& bar = s.bar;
    if (bar.abcdefgh) return;
    if (const DropRule* rule = matchingRule(e, bar.ans)) {
        bar.playSound("fitSound");
        // The target's flags and the used item leaving the bar: one commit.
        const game::MyVar::Moment moment(s.myVar);
        applyRule(e, *rule);
        guardRelease(e);
        return;
    }
    // Let go out in the room where it does nothing, the item says no on its way back; let go over
    // the bar, it simply goes back.
    const bool inRoom = e.pointer().x > kBarRightPx;
    if (stacked(bar.ans)) bar.giveOneBack(bar.ans);
    if (inRoom) {
        bar.playSound("noFitSound");
        refusedReturn(e);
    } else {
        allhidefun(e);
    }
    guardRelease(e);
    s.nav.EnabledFunc();
}

void coomonremo(Engine& e, bool keepLock) {
    game::Context& s = game::context(e);
    InventoryBar& bar = s.bar;
    bar.playSound("buttonSound");
    endDrag(e);
    e.setX(flying(e), InventoryBar::kParkAfterDrag);
    bar.coomonboo = false;
    bar.dropEntry(bar.ans);
    // Parked where a used item goes; it stays hidden.
    e.setX(bar.slot(bar.ans), InventoryBar::kParkUsed);
    bar.funloop(std::nullopt, keepLock);
}

void allhidefun(Engine& e) {
    game::Context& s = game::context(e);
    endDrag(e);
    s.bar.coomonboo = false;
    s.bar.moveFlying({.x = static_cast<double>(s.bar.valx), .y = static_cast<double>(s.bar.valy)}, kReturnS,
                     platform::Ease::SineIn, showobjects);
}

namespace {

/// One leg of the refusal's swing, from the centre `x0`; the leg after the last flies home.
void refuseSwing(Engine& e, double x0, int leg) {
    InventoryBar& bar = game::context(e).bar;
    if (leg == kRefuseSwings) {
        bar.moveFlying({.x = static_cast<double>(bar.valx), .y = static_cast<double>(bar.valy)}, kRefusedReturnS,
                       platform::Ease::SineIn, showobjects);
        return;
    }
    // Right, left, right, ... and the last leg back to the centre.
    const double to = leg == kRefuseSwings - 1 ? x0 : x0 + (leg % 2 == 0 ? kRefuseSwingPx : -kRefuseSwingPx);
    const double s = leg == 0 || leg == kRefuseSwings - 1 ? kRefuseSwingS / 2 : kRefuseSwingS;
    bar.moveFlying({.x = to}, s, platform::Ease::Linear, [x0, leg](Engine& en) { refuseSwing(en, x0, leg + 1); });
}

}  // namespace

void refusedReturn(Engine& e) {
    game::Context& s = game::context(e);
    endDrag(e);
    s.bar.coomonboo = false;
    refuseSwing(e, e.x(flying(e)), 0);
}

void showobjects(Engine& e) {
    game::Context& s = game::context(e);
    e.setX(flying(e), InventoryBar::kParkAfterDrag);
    for (int id = 1; id <= s.bar.total; ++id) e.setVisible(s.bar.slot(id), true);
}

// Transparent rather than parked, because `stackedTakeFun` may still send the clip through the
// return flight. The next press or pickup sets its alpha back to 1.
void stackedEndingStart(Engine& e) {
    endDrag(e);
    e.setAlpha(flying(e), 0);
}

void stackedTakeFun(Engine& e, int id) {
    const StackedItem* st = stacked(id);
    if (!st) return;
    game::Context& s = game::context(e);
    game::MyVar& v = s.myVar;
    bool allPlaced = true;
    for (int n = 1; n <= kStackedPlaces; ++n) allPlaced = allPlaced && v.isTrue(st->placed(n));
    if (countOf(v, st->count) > 0 && !allPlaced) {
        // Pieces remain and a place is free: the slot stays with its count.
        s.nav.EnabledFunc();
        allhidefun(e);
        return;
    }
    if (allPlaced) {
        // The last piece placed: nothing flies back, and the flying item is parked as after any drop.
        endDrag(e);
        e.setX(flying(e), InventoryBar::kParkAfterDrag);
    } else {
        allhidefun(e);
    }
    e.setX(s.bar.slot(id), InventoryBar::kParkTaken);
    s.bar.dropEntry(id);
    s.bar.coomonboo = false;
    e.setVisible(e.child(flying(e), "md" + std::to_string(id)), false);
    s.bar.funloop(std::nullopt);
}

void btncloserfuns(Engine& e, const PointerEvent&) {
    game::Context& s = game::context(e);
    s.bar.DragClip = false;
    const ClipId panel = s.control("panel");
    e.setPosition(panel, kPanelClosedX, kPanelClosedY);
    e.gotoAndStop(panel, "closed");
}

void allremovedfuns(Engine& e) {
    game::Context& s = game::context(e);
    s.clock.stop();
    s.nav.disconnectArrows();
    s.clock.disarmPause();
    for (int id = 1; id <= s.bar.total; ++id) {
        const ClipId slot = s.bar.slot(id);
        e.setHandCursor(slot, false);
        e.unlisten(slot, PointerEventType::Press, pannalscontentclicks);
    }
    // The bar as a whole shows the hand too; with no slot left to press, it no longer does.
    e.setHandCursor(s.control("pannals"), false);
    e.unlistenStage(PointerEventType::Release, hitfunscheck);
    s.bar.removed = true;
}

}  // namespace tw::inventory
