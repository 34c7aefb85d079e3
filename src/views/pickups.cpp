#include "views/pickups.h"

#include <algorithm>

#include "game/context.h"
#include "inventory/catalogue.h"
#include "inventory/inventory_bar.h"
#include "platform/engine/controls.h"
#include "views/completion.h"
#include "views/record.h"

namespace tw::views {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

PointerEventType armedOn(int item) {
    // Counted pieces start on a press, as a press on their slot starts a drag.
    return inventory::stacked(item) ? PointerEventType::Press : PointerEventType::Click;
}

/// The clip of that name beside `from` or beside one of its ancestors.
ClipId nearest(Engine& e, ClipId from, std::string_view name) {
    for (ClipId c = e.parent(from); e.valid(c); c = e.parent(c)) {
        if (const ClipId found = e.child(c, name); e.valid(found)) return found;
    }
    return {};
}

void picked(Engine& e, const PointerEvent& ev) {
    const ClipId self = ev.listener;
    const platform::Params& p = e.params(self);
    game::Context& s = game::context(e);
    game::MyVar& v = s.myVar;
    // The spot's flags, the view's completion and the bar's held list: one commit.
    const game::MyVar::Moment moment(v);
    const int item = p.integer("item");

    if (!p.flag("closing")) v.setNumber(game::keyNamed(p.text("taken")), 1);
    if (!p.text("clue").empty()) v.setBool(game::keyNamed(p.text("clue")), true);
    // The spot's own item counts as taken, though the bar's closing rule writes its flag later.
    // These writes reach storage with the first flush of the bar's pickup (the held list or the
    // count), in one transaction with it: a stop can never leave the view done and the item
    // neither on its spot nor in hand.
    complete(e, p.text("done"), {.picking = p.text("taken"), .noFlush = true});

    platform::disarmButton(e, self, armedOn(item), picked);
    if (const int out = p.integer("removes"); out != 0) s.bar.takeOut(out);
    e.setVisible(self, false);
    if (!p.text("copy").empty()) e.setVisible(nearest(e, self, p.text("copy")), false);
    if (inventory::stacked(item)) {
        s.bar.pickStacked(item);
    } else {
        s.bar.subtakeInv(item);
    }
}

void pickupShown(Engine& e, ClipId self) { showSpot(e, self); }

}  // namespace

void showSpot(Engine& e, ClipId spot) {
    if (!e.valid(spot)) return;
    const platform::Params& p = e.params(spot);
    const game::MyVar& v = game::context(e).myVar;
    const bool waiting = !p.text("after").empty() && !holds(v, p.text("after"));
    if (v.isTrue(game::keyNamed(p.text("taken"))) || waiting) {
        e.setVisible(spot, false);
        return;
    }
    e.setVisible(spot, true);
    platform::armButton(e, spot, armedOn(p.integer("item")), picked);
}

void registerPickupBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "pickup",
           .actions = {{1, pickupShown}},
           .params = {{"item", ParamType::Int, std::nullopt, &inventory::kItemTable},
                      {"taken", ParamType::RecordKey},
                      {"done", ParamType::Text, std::string(), &kViewTable},
                      {"closing", ParamType::Bool, false},
                      {"copy", ParamType::Text, std::string()},
                      {"removes", ParamType::Int, 0, &inventory::kItemTable},
                      {"clue", ParamType::RecordKey, std::string()},
                      {"after", ParamType::RecordKey, std::string()}}});
}

}  // namespace tw::views
