#include "puzzles/clue_wait.h"

#include <algorithm>

#include "game/context.h"

namespace tw::puzzles {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::Rect;

/// Where the line may stand, in game-area pixels: right of the bar, below the clock and the
/// buttons at the top right, above the back arrow at the bottom centre.
constexpr double kLeft = 95;
constexpr double kRight = 945;
constexpr double kTop = 72;
constexpr double kBottom = 464;
/// The foot of the screen left of the back arrow, under the game area's lowest controls.
constexpr double kFootTop = 470;
constexpr double kFootRight = 480;
/// The space kept between the line and the controls.
constexpr double kGap = 10;

/// The time running down for the line shown now.
struct Showing {
    platform::TimerId hides;
};

void pressedAnywhere(Engine& e, const platform::PointerEvent& ev);

void hide(Engine& e, ClipId line) {
    e.unlistenStage(platform::PointerEventType::Press, pressedAnywhere);
    if (!e.valid(line)) return;
    e.setVisible(line, false);
    if (Showing* st = e.state<Showing>(line)) e.cancel(st->hides);
}

// The player's next press, wherever it lands (the back button, another control), takes the line
// away: it belongs to the moment the answer was entered.
void pressedAnywhere(Engine& e, const platform::PointerEvent&) { hide(e, e.child(e.root(), kClueWaitLine)); }

void lineShown(Engine& e, ClipId self) {
    e.stop(self);
    e.setVisible(self, false);
    e.setMouseEnabled(self, false);
    e.setMouseChildren(self, false);
}

/// Where the line of size (w, h) stands beside controls spanning `c` on screen: its top left.
platform::Point linePlace(const Rect& c, double w, double h) {
    const double across = std::clamp(c.x + c.w / 2 - w / 2, kLeft, std::max(kLeft, kRight - w));
    if (c.y + c.h + kGap + h <= kBottom) return {across, std::max(kTop, c.y + c.h + kGap)};
    if (c.y - kGap - h >= kTop) return {across, std::min(kBottom - h, c.y - kGap - h)};
    // Controls that fill the height: the foot of the screen beside the back arrow, when they
    // leave it free, else where the line covers the least of them.
    const Rect foot{kLeft, kFootTop, w, h};
    if (!foot.intersects(c) && kLeft + w <= kFootRight) return {foot.x, foot.y};
    return {across, kBottom - (c.y + c.h) >= c.y - kTop ? kBottom - h : kTop};
}

}  // namespace

void clueAwaited(Engine& e, std::span<const ClipId> controls) {
    const ClipId line = e.child(e.root(), kClueWaitLine);
    Showing* st = e.state<Showing>(line);
    if (st == nullptr) return;
    Rect around;
    for (const ClipId c : controls) {
        if (!e.valid(c)) continue;
        const Rect b = e.bounds(c);
        around = around.empty() ? b : around.united(b);
    }
    const Rect own = e.bounds(line);
    const double x0 = e.x(line) - own.x;  // the line's origin within its own picture
    const double y0 = e.y(line) - own.y;
    const platform::Point at = linePlace(around, own.w, own.h);
    e.setPosition(line, at.x + x0, at.y + y0);
    e.setVisible(line, true);
    e.cancel(st->hides);
    st->hides = e.after(e.params(line).integer("showMs"), [line](Engine& en) { hide(en, line); });
    e.listenStage(platform::PointerEventType::Press, pressedAnywhere);
}

void registerClueWait(platform::BehaviourRegistry& r) {
    r.add({.name = "clue_wait",
           .actions = {{1, lineShown}},
           .params = {{"showMs", platform::ParamType::Int, 2500}}});
}

}  // namespace tw::puzzles
