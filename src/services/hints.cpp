#include "services/hints.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <variant>

#include "game/save_keys.h"
#include "inventory/drop_rules.h"

namespace tw::services {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::Script;
using platform::ScriptStep;

std::vector<HintStep>& table() {
    static std::vector<HintStep> steps;
    return steps;
}

/// The target of a pointer action (click, press, drag: where it starts), or null.
const std::string* pointerTarget(const ScriptStep& s) {
    const std::string& verb = s.words[0];
    if ((verb == "click" || verb == "press" || verb == "drag") && s.words.size() > 1) return &s.words[1];
    return nullptr;
}

/// A dotted path of instance names, not an @name or a point.
bool isPath(const std::string& target) {
    return !target.empty() && target[0] != '@' && target.find(',') == std::string::npos;
}

std::string where(const ScriptStep& s) { return s.file + ":" + std::to_string(s.line); }

/// Why the content places no clip at the path, or nothing.
std::optional<std::string> unplaced(const platform::ContentSet& content, const std::string& path) {
    const platform::SymbolDef* root = content.symbol(content.root);
    if (root == nullptr) return "the content has no root symbol";
    const auto w = content.walk(*root, path);
    if (w.placement != nullptr) return std::nullopt;
    return (w.in != nullptr ? w.in->name : std::string("the root")) + " places no " + w.missing;
}

/// The clip is on screen where a tap reaches it (itself or a child of it answers there).
bool takesTapNow(Engine& e, ClipId clip, const std::string& path) {
    if (!e.valid(clip) || !e.shown(clip)) return false;
    const auto at = platform::scenarioTargetPoint(e, path);
    const auto* p = std::get_if<platform::Point>(&at);
    if (p == nullptr || p->x < 0 || p->y < 0 || p->x > e.content().width || p->y > e.content().height) return false;
    for (ClipId hit = e.hitTest(*p); e.valid(hit); hit = e.parent(hit)) {
        if (hit == clip) return true;
    }
    return false;
}

/// The clip is shown and its point lies on the game area (a drop area need not take taps).
bool onScreen(Engine& e, ClipId clip, const std::string& path) {
    if (!e.valid(clip) || !e.shown(clip)) return false;
    const auto at = platform::scenarioTargetPoint(e, path);
    const auto* p = std::get_if<platform::Point>(&at);
    return p != nullptr && p->x >= 0 && p->y >= 0 && p->x <= e.content().width && p->y <= e.content().height;
}

/// A close-up is open (the record's mClipPressed).
bool inCloseUp(const platform::Store& record) {
    const auto v = record.read(game::keys::mClipPressed.name);
    if (!v) return false;
    if (const bool* b = std::get_if<bool>(&*v)) return *b;
    if (const double* d = std::get_if<double>(&*v)) return *d != 0;
    return false;
}

/// The bar's page arrow that brings the slot into view: the next page's (Down_Arr, at the bar's
/// foot) when the slot lies below the page shown, else the one before (Up_Arr). The page shown
/// is the bar's window, 74 to 424 px down the bar. Invalid when the bar has none.
ClipId barArrowToward(Engine& e, ClipId slot) {
    const ClipId bar = e.find(e.root(), "pannals");
    if (!e.valid(bar) || !e.valid(slot)) return {};
    constexpr double kWindowMidPx = 74 + 350 / 2.0;
    const double mid = e.localToGlobal(bar, {.x = 0, .y = kWindowMidPx}).y;
    // Where the slot's anchor lies, shown or not (its bounds are cut by the bar's window).
    const bool below = e.localToGlobal(slot, {.x = 0, .y = 0}).y > mid;
    return e.child(bar, below ? "Down_Arr" : "Up_Arr");
}

/// The drop rule that takes the slot's item at `onto`: its view, its area and the area's `mchit1`
/// make that path (the slot "pannals.content.md9" names item 9). Null when no rule does.
const inventory::DropRule* ruleAt(const std::string& slot, const std::string& onto) {
    const std::size_t md = slot.rfind(".md");
    if (md == std::string::npos) return nullptr;
    int item = 0;
    const char* digits = slot.data() + md + 3;
    const char* end = slot.data() + slot.size();
    if (std::from_chars(digits, end, item).ptr != end) return nullptr;
    for (const inventory::DropRule& rule : inventory::dropRules()) {
        if (rule.item != item) continue;
        if (rule.view + "." + (rule.area.empty() ? "" : rule.area + ".") + "mchit1" == onto) return &rule;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> loadHints(const Script& route, const platform::ContentSet& content) {
    std::vector<HintStep> steps;
    for (std::size_t i = 0; i < route.steps.size(); ++i) {
        const ScriptStep& opens = route.steps[i];
        if (!platform::opensStep(opens)) continue;
        HintStep step{.opens = opens, .line = {}, .walk = {}, .spots = {}, .drops = {}};
        for (std::size_t k = i + 1; k < opens.pair; ++k) {
            const ScriptStep& s = route.steps[k];
            if (platform::opensStep(s)) {
                // A step it holds: the walk's, told by its first pointer action.
                for (std::size_t m = k + 1; m < s.pair; ++m) {
                    if (const std::string* t = pointerTarget(route.steps[m])) {
                        step.walk.push_back({s, *t});
                        break;
                    }
                }
                k = s.pair;
            } else if (s.words[0] == "hint" && s.words.size() > 1) {
                step.line = s.words[1];
            } else if (const std::string* t = pointerTarget(s); t != nullptr && s.file == opens.file) {
                if (!isPath(*t)) {
                    return where(s) + ": the step " + opens.words[1] + " taps " + *t +
                           ", which a hint cannot outline: name the clip by its dotted path from the root";
                }
                if (auto why = unplaced(content, *t)) {
                    return where(s) + ": the step " + opens.words[1] + " taps " + *t + ", which is no clip of the content (" +
                           *why + "): write the dotted path of a clip the room places";
                }
                step.spots.push_back(*t);
                if (s.words[0] == "drag" && s.words.size() > 2 && isPath(s.words[2])) {
                    if (auto why = unplaced(content, s.words[2])) {
                        return where(s) + ": the step " + opens.words[1] + " drags onto " + s.words[2] +
                               ", which is no clip of the content (" + *why + "): write the dotted path of a clip the room places";
                    }
                    step.drops.push_back({*t, s.words[2], step.spots.size() > 1});
                }
            }
        }
        if (step.line.empty()) {
            return where(opens) + ": the step " + opens.words[1] + " has no hint: write hint \"...\" in it, what it asks in a line";
        }
        if (step.spots.empty()) {
            return where(opens) + ": the step " + opens.words[1] +
                   " taps nothing of its own for a hint to outline: write its clicks in the step itself";
        }
        for (const HintStep::Way& way : step.walk) {
            if (!isPath(way.target)) continue;  // a hint points at the ways it can name, and at the spot
            if (auto why = unplaced(content, way.target)) {
                return where(way.opens) + ": the walk of the step " + opens.words[1] + " taps " + way.target +
                       ", which is no clip of the content (" + *why + "): write the dotted path of a clip the room places";
            }
        }
        steps.push_back(std::move(step));
        i = opens.pair;
    }
    table() = std::move(steps);
    return std::nullopt;
}

const std::vector<HintStep>& hintSteps() { return table(); }

const HintStep* nextHintStep(const platform::Store& record) {
    for (const HintStep& s : table()) {
        if (platform::stepUnmet(record, s.opens)) return &s;
    }
    return nullptr;
}

HintTarget hintTarget(Engine& e, const platform::Store& record, const HintStep& step) {
    // Where a drag of the step lands is on screen: the slot to drag and where it goes.
    for (auto d = step.drops.rbegin(); d != step.drops.rend(); ++d) {
        const ClipId onto = e.find(e.root(), d->onto);
        // A drag on the examine panel needs no close-up: opening the panel says none is open.
        const inventory::DropRule* rule = ruleAt(d->slot, d->onto);
        const bool onPanel = rule != nullptr && rule->where == inventory::Where::Panel;
        if (!onScreen(e, onto, d->onto) || (d->inCloseUp && !onPanel && !inCloseUp(record))) continue;
        // Where the item goes: the drop rule's area, drawn lit, so the player sees the very place
        // to let go. An area no rule names draws nothing: then the thing it lies on, the close-up
        // the step opens for a drag made in it.
        const ClipId area = rule != nullptr ? onto : ClipId{};
        const ClipId thing = e.valid(area) ? area : d->inCloseUp ? e.find(e.root(), step.spots.front()) : e.parent(onto);
        std::vector<ClipId> areas;
        if (e.valid(area)) areas.push_back(area);
        const ClipId slot = e.find(e.root(), d->slot);
        const ClipId from = takesTapNow(e, slot, d->slot) ? slot : barArrowToward(e, slot);
        return {.clips = {from, thing}, .way = nullptr, .areas = areas};
    }
    // In the step's close-up already: the latest of its spots there that a tap reaches (a slot
    // of the bar is dragged from where the drag lands, above, never tapped).
    for (std::size_t k = step.spots.size(); k-- > 1;) {
        const bool dragged = std::any_of(step.drops.begin(), step.drops.end(),
                                         [&](const HintStep::Drop& d) { return d.slot == step.spots[k]; });
        if (dragged) continue;
        const ClipId c = e.find(e.root(), step.spots[k]);
        if (takesTapNow(e, c, step.spots[k])) return {.clips = {c}, .way = nullptr};
    }
    for (const HintStep::Way& way : step.walk) {
        if (!platform::stepUnmet(record, way.opens)) continue;
        if (!isPath(way.target)) break;
        if (const ClipId c = e.find(e.root(), way.target); e.valid(c)) return {.clips = {c}, .way = &way};
        break;
    }
    const ClipId first = e.find(e.root(), step.spots.front());
    if (!e.valid(first)) return {};
    return {.clips = {first}, .way = nullptr};
}

}  // namespace tw::services
