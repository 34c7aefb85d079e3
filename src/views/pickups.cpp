#include "views/pickups.h"

#include "inventory/catalogue.h"
#include "platform/controls.h"
#include "shell/ads.h"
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
    shell::Ads& s = shell::ads(e);
    shell::MyVar& v = s.myVar;
    const int item = p.integer("item");

    if (!p.flag("closing")) v.setNumber(shell::keyNamed(p.text("taken")), 1);
    if (!p.text("clue").empty()) v.setBool(shell::keyNamed(p.text("clue")), true);
    if (!p.text("done").empty()) {
        bool complete = true;
        for (const std::string& need : p.texts("needs")) {
            if (need != p.text("taken") && !holds(v, need)) complete = false;
        }
        if (complete) v.setBool(shell::keyNamed(p.text("done")), true);
    }
    v.flush();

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

void pickupShown(Engine& e, ClipId self) {
    const platform::Params& p = e.params(self);
    const auto taken = shell::ads(e).myVar.integer(shell::keyNamed(p.text("taken")), 0, 1);
    if (taken && *taken == 1) {
        e.setVisible(self, false);
        return;
    }
    e.setVisible(self, true);
    platform::armButton(e, self, armedOn(p.integer("item")), picked);
}

}  // namespace

void registerPickupBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "pickup",
           .actions = {{1, pickupShown}},
           .params = {{"item", ParamType::Int, std::nullopt, &inventory::kItemTable},
                      {"taken", ParamType::RecordKey},
                      {"done", ParamType::RecordKey, std::string()},
                      {"needs", ParamType::RecordKeys, std::vector<std::string>{}},
                      {"closing", ParamType::Bool, false},
                      {"copy", ParamType::Text, std::string()},
                      {"removes", ParamType::Int, 0, &inventory::kItemTable},
                      {"clue", ParamType::RecordKey, std::string()}}});
}

}  // namespace tw::views
