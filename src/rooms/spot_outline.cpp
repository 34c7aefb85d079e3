#include "rooms/spot_outline.h"

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace tw::rooms {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::Glow;
using platform::PointerEvent;
using platform::PointerEventType;

/// A warm, wide glow: it reads on the light walls and on dark furniture alike, and it is a
/// shape around the spot rather than a colour of it.
constexpr Glow kOutline{.color = 0xFFD24A, .alpha = 1, .blur = 10, .strength = 4};

struct Hold {
    bool down = false;
    platform::Point at;
    platform::TimerId timer;
    platform::TimerId end;
    std::vector<std::pair<ClipId, std::optional<Glow>>> lit;  ///< each clip outlined, with its glow before
};

/// The scene clip a press on bare wall reaches: a child of the root named Clip<n> (its own art
/// is the wall), with no close-up of it open.
ClipId bareWall(Engine& e, const PointerEvent& ev) {
    static const std::regex sceneName("Clip[0-9]+");
    const ClipId c = ev.target;
    if (!e.valid(c) || e.parent(c) != e.root() || !std::regex_match(std::string(e.name(c)), sceneName)) return {};
    if (e.wantsHandCursor(ev.stage)) return {};
    static const std::regex viewName("mv[0-9]+");
    for (ClipId v : e.children(c)) {
        if (std::regex_match(std::string(e.name(v)), viewName) && e.currentFrame(v) != 1) return {};
    }
    return c;
}

/// Every shown clip under the scene that asks for the hand, outermost first (a view, not its
/// spot's parts).
void tappable(Engine& e, ClipId clip, std::vector<ClipId>& out, int depth = 0) {
    for (ClipId c : e.children(clip)) {
        if (!e.shown(c)) continue;
        if (e.handCursor(c)) {
            out.push_back(c);
        } else if (depth < 3) {
            tappable(e, c, out, depth + 1);
        }
    }
}

void unlight(Engine& e, ClipId scene) {
    Hold* h = e.state<Hold>(scene);
    if (h == nullptr) return;
    for (const auto& [c, before] : h->lit) e.setGlow(c, before);
    h->lit.clear();
}

void light(Engine& e, ClipId scene) {
    Hold* h = e.state<Hold>(scene);
    if (h == nullptr || !h->down) return;
    h->down = false;
    unlight(e, scene);
    std::vector<ClipId> spots;
    tappable(e, scene, spots);
    for (ClipId c : spots) {
        h->lit.emplace_back(c, e.glow(c));
        e.setGlow(c, kOutline);
    }
    e.cancel(h->end);
    h->end = e.after(kShownMs, [scene](Engine& en) { unlight(en, scene); });
}

/// The scene of the hold under way, if any.
ClipId holding(Engine& e) {
    static const std::regex sceneName("Clip[0-9]+");
    for (ClipId c : e.children(e.root())) {
        if (!std::regex_match(std::string(e.name(c)), sceneName)) continue;
        if (Hold* h = e.state<Hold>(c); h != nullptr && h->down) return c;
    }
    return {};
}

void stopHold(Engine& e, ClipId scene) {
    if (Hold* h = e.state<Hold>(scene)) {
        h->down = false;
        e.cancel(h->timer);
    }
}

void pressed(Engine& e, const PointerEvent& ev) {
    const ClipId scene = bareWall(e, ev);
    if (!e.valid(scene)) return;
    Hold* h = e.state<Hold>(scene);
    if (h == nullptr) return;
    h->down = true;
    h->at = ev.stage;
    e.cancel(h->timer);
    h->timer = e.after(kHoldMs, [scene](Engine& en) { light(en, scene); });
}

void moved(Engine& e, const PointerEvent& ev) {
    const ClipId scene = holding(e);
    if (!e.valid(scene)) return;
    const Hold* h = e.state<Hold>(scene);
    if (std::hypot(ev.stage.x - h->at.x, ev.stage.y - h->at.y) > kSlopPx) stopHold(e, scene);
}

void released(Engine& e, const PointerEvent&) {
    if (const ClipId scene = holding(e); e.valid(scene)) stopHold(e, scene);
}

}  // namespace

void armSpotOutline(Engine& e) {
    e.listenStage(PointerEventType::Press, pressed);
    e.listenStage(PointerEventType::Move, moved);
    e.listenStage(PointerEventType::Release, released);
}

}  // namespace tw::rooms
