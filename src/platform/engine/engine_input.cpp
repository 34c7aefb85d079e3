// Pointer input: hit testing against the art's alpha, listeners and bubbling, the drag, and the
// application events.
#include <algorithm>

#include "platform/engine/engine_impl.h"

namespace tw::platform {
namespace {

// World takes the art's local units to the stage, so the point goes back through its inverse. A
// map with no inverse, such as one scaled to zero, is never hit. An alpha of 1 already counts as a
// hit; only 0 lets the point through.
bool artHit(const ArtLibrary* art, const Node& n, const Affine& world, Point p) {
    if (!art) return false;
    const auto inv = world.inverse();
    if (!inv) return false;
    const Point local = inv->apply(p);
    if (!art->bounds(n.art).contains(local.x, local.y)) return false;  // spare the rasteriser
    const AlphaMask* mask = art->mask(n.art);
    return mask && mask->at(local.x, local.y) > 0;
}

// Does any shown art of the subtree (the node included) cover the point?
// A child placed with a mask is reachable only inside it: the mask is in the parent's units.
bool maskLets(const Node& child, const Affine& parentWorld, Point p) {
    if (!child.placement || !child.placement->mask) return true;
    const auto inv = parentWorld.inverse();
    if (!inv) return false;
    const Point local = inv->apply(p);
    return child.placement->mask->contains(local.x, local.y);
}

// Here world is the map of the node itself, while hitClip takes its parent's. Mouse switches play
// no part: visibility, masks and alpha alone decide.
bool subtreeCovers(const Engine::Impl& m, ClipId id, const Affine& world, Point p) {
    const Node* n = m.get(id);
    if (!n || !n->visible) return false;
    if (n->kind == NodeKind::Art) return artHit(m.art, *n, world, p);
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
        const Node* k = m.get(*it);
        if (k && maskLets(*k, world, p) && subtreeCovers(m, *it, placement(*k).then(world), p)) return true;
    }
    return false;
}

// The interactive clip that takes a press at p inside the subtree of id, or an invalid handle
// when the point passes through it. A clip whose mouseChildren is off takes the hits of its
// whole subtree if it is enabled and lets them through if not; a disabled clip's own art lets
// the point through to what lies beneath, while its children stay reachable.
ClipId hitClip(const Engine::Impl& m, ClipId id, const Affine& parentWorld, Point p) {
    const Node* n = m.get(id);
    if (!n || !n->visible || n->kind != NodeKind::Clip) return {};
    // Both the masks of the children and their own maps are relative to this clip, so its world
    // map is built before the loop.
    const Affine world = placement(*n).then(parentWorld);
    if (!n->mouseChildren) {
        return n->mouseEnabled && subtreeCovers(m, id, world, p) ? id : ClipId{};
    }
    // Children are stored bottom first, so walking backwards lets the topmost one take the press.
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
        const Node* k = m.get(*it);
        if (!k || !k->visible || !maskLets(*k, world, p)) continue;
        if (k->kind == NodeKind::Art) {
            // Art is never the target itself; the clip that holds it is. If that clip is disabled
            // the loop goes on to the children beneath.
            if (n->mouseEnabled && artHit(m.art, *k, placement(*k).then(world), p)) return id;
        } else if (k->kind == NodeKind::Clip) {
            // An empty result means the point passed through that child, so the siblings below it
            // still get their turn.
            if (const ClipId hit = hitClip(m, *it, world, p)) return hit;
        }
    }
    return {};
}

// Linear search by ==. The listener lists hold pairs of type and handler, so both halves must
// match.
template <class List, class Key>
bool contains(const List& list, const Key& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

// With no root this reports unlocked, and hitTest then finds nothing in the tree anyway.
bool Engine::Impl::inputLocked() const {
    const Node* r = get(rootId);
    return r && !r->mouseChildren;
}

// The root with mouseChildren off would by the general rule take every hit of the tree itself;
// that switch is the game's input lock, so under it nothing takes the press.
ClipId Engine::hitTest(Point at) const {
    if (impl_->inputLocked()) return {};
    return hitClip(*impl_, impl_->rootId, Affine{}, at);
}

// The walk starts at the clip itself, so the input lock, mouse switches and the visibility or
// masks of its ancestors do not affect the answer.
bool Engine::artCovers(ClipId clip, Point at) const {
    return subtreeCovers(*impl_, clip, impl_->worldOf(clip), at);
}

// --- listeners -----------------------------------------------------------------------------

void Engine::listen(ClipId clip, PointerEventType type, PointerHandler handler) {
    Node* n = impl_->get(clip);
    if (!n || !handler) return;
    const auto key = std::make_pair(type, handler);
    // The same pair is kept once, so a handler registered twice runs once per event and a single
    // unlisten ends it.
    if (!contains(n->listeners, key)) n->listeners.push_back(key);
}

void Engine::unlisten(ClipId clip, PointerEventType type, PointerHandler handler) {
    if (Node* n = impl_->get(clip)) {
        auto& l = n->listeners;
        l.erase(std::remove(l.begin(), l.end(), std::make_pair(type, handler)), l.end());
    }
}

// Looks at the clip's own list only; a listener on an ancestor or the stage does not count, though
// it would hear the event.
bool Engine::listening(ClipId clip, PointerEventType type, PointerHandler handler) const {
    const Node* n = impl_->get(clip);
    return n && contains(n->listeners, std::make_pair(type, handler));
}

bool Engine::takesPresses(ClipId clip) const {
    const Node* n = impl_->get(clip);
    if (!n) return false;
    return std::any_of(n->listeners.begin(), n->listeners.end(), [](const auto& l) {
        return l.first == PointerEventType::Press || l.first == PointerEventType::Click;
    });
}

void Engine::listenStage(PointerEventType type, PointerHandler handler) {
    const auto key = std::make_pair(type, handler);
    if (handler && !contains(impl_->stageListeners, key)) impl_->stageListeners.push_back(key);
}

void Engine::unlistenStage(PointerEventType type, PointerHandler handler) {
    auto& l = impl_->stageListeners;
    l.erase(std::remove(l.begin(), l.end(), std::make_pair(type, handler)), l.end());
}

void Engine::Impl::dispatch(PointerEventType type, ClipId target) {
    // The chain is fixed before any handler runs; a listener removed by an earlier handler of
    // the same event is not called.
    std::vector<ClipId> chain;
    // Runs from the target up to the root: a button in a panel gives button, panel, root. With no
    // target the chain is empty and only the stage listeners hear the event.
    for (const Node* n = get(target); n; n = get(n->parent)) chain.push_back(n->self);
    for (ClipId at : chain) {
        const Node* n = get(at);
        if (!n) continue;
        // Iterates over a copy because handlers may change the list. A listener added to this clip
        // meanwhile waits for the next event, but one added to a clip further up the chain is
        // still heard in this one.
        const auto listeners = n->listeners;
        for (const auto& [t, handler] : listeners) {
            if (t != type) continue;
            // Looked up afresh for each listener, since the previous handler may have removed the
            // clip.
            const Node* now = get(at);
            if (!now || !contains(now->listeners, std::make_pair(t, handler))) continue;
            handler(engine, PointerEvent{type, target, at, pointer});
        }
    }
    // Copied only after the clips' handlers have run, so a stage listener they add hears this same
    // event.
    const auto stage = stageListeners;
    for (const auto& [t, handler] : stage) {
        if (t != type || !contains(stageListeners, std::make_pair(t, handler))) continue;
        handler(engine, PointerEvent{type, target, ClipId{}, pointer});
    }
}

void Engine::pointerPress(Point at) {
    Impl& m = *impl_;
    if (m.inputTap) m.inputTap(InputKind::Press, at, m.inTick);
    m.pointer = at;
    // The drag reads the pointer stored just above and moves its clip before the hit test, so the
    // target is found in the tree as it now stands.
    m.updateDrag();
    const ClipId target = hitTest(at);
    // Set before the handlers run, so that one calling cancelPointer has the last word.
    m.pressed = true;
    m.pressTarget = target;
    if (m.inputLocked()) return;  // not even the stage hears a press under the lock
    m.dispatch(PointerEventType::Press, target);
}

void Engine::pointerRelease(Point at) {
    Impl& m = *impl_;
    if (m.inputTap) m.inputTap(InputKind::Release, at, m.inTick);
    m.pointer = at;
    m.updateDrag();
    const ClipId target = hitTest(at);
    // Taken and cleared before any handler runs. A release with no press before it gets an empty
    // handle and so cannot become a click.
    const ClipId pressTarget = m.pressed ? m.pressTarget : ClipId{};
    m.pressed = false;
    m.pressTarget = {};
    m.dispatch(PointerEventType::Release, target);
    // A click needs press and release on the same clip: pressed on A and released on B, only B's
    // release is sent. The Release handlers may have removed the clip, hence the validity check.
    if (target && target == pressTarget && valid(target)) m.dispatch(PointerEventType::Click, target);
}

void Engine::pointerMove(Point at) {
    Impl& m = *impl_;
    if (m.inputTap) m.inputTap(InputKind::Move, at, m.inTick);
    m.pointer = at;
    m.updateDrag();
    m.dispatch(PointerEventType::Move, hitTest(at));
}

// Only stores the event; the pointer position, the drag and the tap are untouched until it is
// delivered.
void Engine::queuePointer(PointerEventType type, Point at) { impl_->queuedPointer.emplace_back(type, at); }

// Forgets the press without sending a Release, so the next release cannot click. A drag under way
// goes on.
void Engine::cancelPointer() {
    if (impl_->inputTap) impl_->inputTap(InputKind::Cancel, impl_->pointer, impl_->inTick);
    impl_->pressed = false;
    impl_->pressTarget = {};
}

Point Engine::pointer() const { return impl_->pointer; }

// --- drag ----------------------------------------------------------------------------------

void Engine::Impl::updateDrag() {
    if (!drag) return;
    Node* n = get(drag->clip);
    if (!n) {
        drag.reset();
        return;
    }
    // The position to be set is in the units of the node's layer, so the pointer goes from the
    // stage to the parent and then into that layer.
    const Point local = intoLayer(*n, engine.globalToLocal(n->parent, pointer));
    Point pos = drag->centred ? local : Point{local.x + drag->offset.x, local.y + drag->offset.y};
    if (drag->bounds) {
        const Rect& b = *drag->bounds;
        // Bounds apply to the clip's position, not to its drawn box. With x 10 and width 100, a
        // position of 130 becomes 110. A negative width counts as 0, because std::clamp needs its
        // low end not above its high end.
        pos.x = std::clamp(pos.x, b.x, b.x + std::max(0.0, b.w));
        pos.y = std::clamp(pos.y, b.y, b.y + std::max(0.0, b.h));
    }
    engine.setPosition(drag->clip, pos.x, pos.y);
}

void Engine::startDrag(ClipId clip, bool centred, std::optional<Rect> bounds) {
    Impl& m = *impl_;
    const Node* n = m.get(clip);
    if (!n || clip == m.rootId) return;
    const Point local = intoLayer(*n, globalToLocal(n->parent, m.pointer));
    // The offset keeps the grabbed point under the pointer: a clip at x 50 grabbed at 42 stores 8,
    // and with the pointer at 60 it goes to 68. Any earlier drag is replaced.
    m.drag = Drag{clip, centred, Point{n->transform.x - local.x, n->transform.y - local.y}, bounds};
    // Applied at once, so centring and bounds take effect without waiting for a move.
    m.updateDrag();
}

void Engine::stopDrag() { impl_->drag.reset(); }

// The drag of a removed clip is dropped only at the next updateDrag, so validity is checked here
// too.
ClipId Engine::dragged() const {
    return impl_->drag && valid(impl_->drag->clip) ? impl_->drag->clip : ClipId{};
}

// --- drop targets --------------------------------------------------------------------------

namespace {

// The drawn box of the shown subtree under a node whose world map is given, leaving out the
// subtree of `skip`; a child placed with a mask counts only inside it.
Rect drawnSubtree(const Engine::Impl& m, const Node& n, const Affine& world, bool self, ClipId skip) {
    // The node the walk starts from is measured even when hidden; hidden nodes below it add
    // nothing.
    if (!self && !n.visible) return Rect{};
    if (n.self == skip) return Rect{};
    Rect out;
    if (n.kind == NodeKind::Art) out = world.applyToRect(m.drawnArtBox(n.art));
    // Text counts with the whole box of its style, whatever it says.
    if (n.kind == NodeKind::Text) out = world.applyToRect(Rect{0, 0, n.style.width, n.style.height});
    for (ClipId c : n.children) {
        const Node* k = m.get(c);
        if (!k) continue;
        Rect r = drawnSubtree(m, *k, placement(*k).then(world), false, skip);
        if (k->placement && k->placement->mask) r = r.intersected(world.applyToRect(*k->placement->mask));
        out = out.united(r);
    }
    return out;
}

Rect drawnBoundsWithout(const Engine::Impl& m, ClipId clip, ClipId skip) {
    const Node* n = m.get(clip);
    if (!n) return Rect{};
    Rect r = drawnSubtree(m, *n, m.worldOf(clip), true, skip);
    // The walk down applied the masks below the clip; this climb applies its own and those of its
    // ancestors. Each mask is in the units of the parent of the node it belongs to, hence the
    // parent's world map.
    for (const Node* at = n; at; at = m.get(at->parent)) {
        if (at->placement && at->placement->mask) {
            r = r.intersected(m.worldOf(at->parent).applyToRect(*at->placement->mask));
        }
    }
    return r;
}

}  // namespace

// Scans the mask once per piece and keeps the result, including the empty box of a piece with no
// mask or no visible pixel.
Rect Engine::Impl::drawnArtBox(std::string_view piece) const {
    if (!art) return Rect{};
    if (auto it = drawnArt.find(piece); it != drawnArt.end()) return it->second;
    Rect box;
    if (const AlphaMask* mask = art->mask(piece)) {
        // Starts inside out, so the first visible pixel sets all four edges; right still at -1
        // afterwards means none was found.
        int left = mask->width, right = -1, top = mask->height, bottom = -1;
        for (int y = 0; y < mask->height; ++y) {
            const std::uint8_t* row = mask->alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mask->width);
            for (int x = 0; x < mask->width; ++x) {
                if (row[x] == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right >= 0) {
            // Both end pixels belong to the box, hence the + 1: columns 3 to 7 with originX -10
            // give x -7 and width 5.
            box = Rect{mask->originX + left, mask->originY + top, static_cast<double>(right - left + 1),
                       static_cast<double>(bottom - top + 1)};
        }
    }
    drawnArt.emplace(std::string(piece), box);
    return box;
}

Rect Engine::drawnBounds(ClipId clip) const { return drawnBoundsWithout(*impl_, clip, ClipId{}); }

bool Engine::dropsOn(ClipId dragged, ClipId target) const {
    if (!valid(dragged) || !valid(target)) return false;
    // Climbs from the target to refuse a drop on the dragged clip itself or on anything inside it.
    for (ClipId at = target; valid(at); at = parent(at)) {
        if (at == dragged) return false;
    }
    // Compares boxes, not pixels. The dragged clip is left out of the target's box, or a clip
    // lying inside the target would always overlap it through its own art.
    return drawnBounds(dragged).intersects(drawnBoundsWithout(*impl_, target, dragged));
}

// The first match wins, so the order of the candidates is their priority.
ClipId Engine::dropTarget(ClipId dragged, const std::vector<ClipId>& candidates) const {
    for (ClipId c : candidates) {
        if (dropsOn(dragged, c)) return c;
    }
    return {};
}

void Engine::setSystemPointerVisible(bool on) { impl_->systemPointerVisible = on; }
bool Engine::systemPointerVisible() const { return impl_->systemPointerVisible; }

// --- application events ----------------------------------------------------------------------

void Engine::listenApp(AppEvent event, AppHandler handler) {
    const auto key = std::make_pair(event, handler);
    if (handler && !contains(impl_->appListeners, key)) impl_->appListeners.push_back(key);
}

void Engine::unlistenApp(AppEvent event, AppHandler handler) {
    auto& l = impl_->appListeners;
    l.erase(std::remove(l.begin(), l.end(), std::make_pair(event, handler)), l.end());
}

void Engine::raise(AppEvent event) {
    // Only these two events reach the tap; the listeners below hear every event raised.
    if (impl_->inputTap && (event == AppEvent::Activate || event == AppEvent::Deactivate)) {
        impl_->inputTap(event == AppEvent::Activate ? InputKind::Activate : InputKind::Deactivate, impl_->pointer, impl_->inTick);
    }
    // As in dispatch, a copy is walked and the live list checked, so handlers may unlisten one
    // another during the event.
    const auto listeners = impl_->appListeners;
    for (const auto& [e, handler] : listeners) {
        if (e == event && contains(impl_->appListeners, std::make_pair(e, handler))) handler(*this);
    }
}

const std::string& Engine::architecture() const { return impl_->architecture; }
void Engine::setArchitecture(std::string arch) { impl_->architecture = std::move(arch); }
bool Engine::keepAwake() const { return impl_->keepAwake; }
void Engine::setKeepAwake(bool on) { impl_->keepAwake = on; }

// The hand of an ancestor counts for the clips inside it. Under the input lock the hit test finds
// nothing, so the answer is no.
bool Engine::wantsHandCursor(Point at) const {
    for (ClipId c = hitTest(at); valid(c); c = parent(c)) {
        if (handCursor(c)) return true;
    }
    return false;
}

}  // namespace tw::platform
