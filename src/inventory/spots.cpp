/*
 * Walks the placements of every symbol in content and gathers those whose symbol behaves as a
 * pickup into one flat list, reading the parameters and running none of the content.
 */
#include "inventory/spots.h"

#include <algorithm>
#include <string_view>
#include <variant>

namespace tw::inventory {
namespace {

/// A parameter as the placement gives it, else as its symbol does.
const platform::ParamValue* param(const platform::Placement& p, const platform::SymbolDef& s, std::string_view name) {
    if (const auto found = p.params.find(name); found != p.params.end()) return &found->second;
    if (const auto found = s.params.find(name); found != s.params.end()) return &found->second;
    return nullptr;
}

}  // namespace

std::vector<PickupSpot> pickupSpots(const platform::ContentSet& content) {
    std::vector<PickupSpot> spots;
    for (const auto& [name, parent] : content.symbols) {
        for (const platform::Placement& p : parent.placements) {
            const platform::SymbolDef* s = p.kind == platform::PlacementKind::Symbol ? content.symbol(p.ref) : nullptr;
            if (s == nullptr || s->behaviour != "pickup") continue;
            const auto* item = param(p, *s, "item");
            const auto* taken = param(p, *s, "taken");
            const auto* closing = param(p, *s, "closing");
            PickupSpot spot;
            // A parameter that is absent or of another type leaves the field's default. An item of
            // 0 still gets listed, while an empty flag drops the spot below.
            if (item && std::holds_alternative<double>(*item)) spot.item = static_cast<int>(std::get<double>(*item));
            if (taken && std::holds_alternative<std::string>(*taken)) spot.taken = std::get<std::string>(*taken);
            spot.closing = closing && std::holds_alternative<bool>(*closing) && std::get<bool>(*closing);
            // The first placement met with a flag wins and later ones are dropped, whatever item
            // they name, so two placements sharing one flag count as a single piece.
            const bool seen = std::any_of(spots.begin(), spots.end(), [&](const PickupSpot& o) { return o.taken == spot.taken; });
            if (!spot.taken.empty() && !seen) spots.push_back(std::move(spot));
        }
    }
    return spots;
}

}  // namespace tw::inventory
