// The inventory's tables held against content at load: every drop rule and every closing
// container names a scene, a view, paths inside it and labels of what those paths lead to, and
// each of them must exist in content, or the rule could never hold (or would play nothing). A
// fault names the content file and symbol that lack the thing, the row that names it, and the fix.
#pragma once

#include <optional>
#include <span>

#include "inventory/catalogue.h"
#include "inventory/drop_rules.h"
#include "platform/engine/content.h"

namespace tw::inventory {

/// The bar held against the catalogue: the bar's content ("pannals.content") places a slot
/// md<id>, a placed symbol, for every item and none for an id past the catalogue, an anchor
/// nn<k> for every bar position (0 to the catalogue's size less one), and the flying item
/// ("called") shows an art piece at the frame of every item; the first fault, or nothing.
std::optional<platform::ContentError> checkBar(const platform::ContentSet& content, std::span<const Item> items);

/// The pickup spots held against the catalogue: a single or examined item's spot has the item's
/// taken flag, two spots share a taken flag only when they show one single item in two places (a
/// stacked item's pieces each have their own); the first fault, or nothing.
std::optional<platform::ContentError> checkPickups(const platform::ContentSet& content);

/// The first drop rule that names what content lacks, or nothing.
std::optional<platform::ContentError> checkDropRules(const platform::ContentSet& content,
                                                     std::span<const DropRule> rules = dropRules());

/// The first closing row that names what content lacks, or nothing.
std::optional<platform::ContentError> checkClosingRows(const platform::ContentSet& content,
                                                       std::span<const ClosingRow> rows = closingRows());

}  // namespace tw::inventory
