// The display tree: building and removing clips, frame entry, jumps, properties and geometry.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/engine/engine_impl.h"
#include "platform/engine/log.h"
#include "platform/services/services.h"

namespace tw::platform {

// --- node access -------------------------------------------------------------------------

Node* Engine::Impl::get(ClipId id) {
    // Slot 0 is never handed out, so a handle with index 0 finds nothing. The generation check
    // turns away a handle whose clip was removed, even after its slot serves a new clip.
    if (id.index == 0 || id.index >= nodes.size()) return nullptr;
    Node& n = nodes[id.index];
    return n.alive && n.generation == id.generation ? &n : nullptr;
}

const Node* Engine::Impl::get(ClipId id) const { return const_cast<Impl*>(this)->get(id); }

Node* Engine::Impl::getClip(ClipId id) {
    Node* n = get(id);
    return n && n->kind == NodeKind::Clip ? n : nullptr;
}

const Node* Engine::Impl::getClip(ClipId id) const { return const_cast<Impl*>(this)->getClip(id); }

void Engine::Impl::error(std::string message) {
    trace("ENGINE", "error: " + message);
    errors.push_back(std::move(message));
}

std::string Engine::Impl::describe(ClipId id) const {
    const Node* n = get(id);
    if (!n) return "(removed clip)";
    std::string p = engine.path(id);
    std::string sym = n->symbol ? n->symbol->name : std::string();
    return (p.empty() ? std::string("the root") : p) + (sym.empty() ? "" : " (" + sym + ")");
}

// --- building and removing -----------------------------------------------------------------

namespace {

bool sameTransform(const Transform& a, const Transform& b) {
    return a.x == b.x && a.y == b.y && a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.rotation == b.rotation &&
           a.alpha == b.alpha;
}

}  // namespace

// Takes the slot freed last, or grows the pool. The node is reset to defaults but keeps its
// generation, which remove() raised: if slot 5 was removed at generation 3, the new handle is {5,
// 4} and the old {5, 3} still finds nothing.
ClipId Engine::Impl::allocate() {
    std::uint32_t index = 0;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        if (nodes.empty()) nodes.emplace_back();  // slot 0 stays empty
        index = static_cast<std::uint32_t>(nodes.size());
        nodes.emplace_back();
    }
    Node& n = nodes[index];
    const std::uint32_t generation = n.generation;
    n = Node{};
    n.generation = generation;
    n.alive = true;
    n.self = ClipId{index, generation};
    n.bornEpoch = epoch();
    n.frameEpoch = 0;
    maybePlaying = true;
    return n.self;
}

// Walks up to the root, whose parent handle finds nothing and ends the loop. Callers that change a
// property ask before and after: a fade from 0 to 0.5 counts because the second answer is true, a
// move beneath a hidden ancestor does not because both are false.
bool Engine::Impl::drawn(const Node* n) const {
    if (!n) return false;
    for (; n; n = get(n->parent)) {
        if (!n->visible || !(n->transform.alpha > 0)) return false;
    }
    return true;
}

// Slots of removed clips wait in releasedSlots until this runs, so allocate() cannot reuse one
// before then.
void Engine::Impl::releaseSlots() {
    freeSlots.insert(freeSlots.end(), releasedSlots.begin(), releasedSlots.end());
    releasedSlots.clear();
}

// Builds the node for one placement and, for a symbol, its whole subtree, but runs no action and
// does not add the node to its parent's children: syncChildren() does that, since it knows the
// depth. The index must be one of the parent symbol's placements; it is not checked.
ClipId Engine::Impl::build(ClipId parentId, int placementIndex) {
    const Node* parent = getClip(parentId);
    if (!parent || !parent->symbol) return {};
    const Placement& p = parent->symbol->placements[static_cast<std::size_t>(placementIndex)];
    // Copied now because parent must not be used once allocate() has run; p belongs to the symbol,
    // not to the node pool, and stays good.
    const int parentFrame = parent->frame;
    const ClipId id = allocate();  // may grow the pool; re-fetch nodes below
    Node& n = nodes[id.index];
    n.parent = parentId;
    n.name = p.name;
    n.placement = &p;
    n.placementIndex = placementIndex;
    n.transform = p.transformAt(parentFrame);
    switch (p.kind) {
        case PlacementKind::Symbol:
            n.kind = NodeKind::Clip;
            n.symbol = content.symbol(p.ref);
            n.actions = n.symbol ? actions.find(n.symbol->name) : nullptr;
            n.params = &actions.params(&p, p.ref);
            // The frame-1 action has to wait until the new subtree stands. enterFrame() clears the
            // flag, so a clip sent to another frame in the meantime never runs it late.
            n.pendingFirstAction = true;
            break;
        case PlacementKind::Art:
            n.kind = NodeKind::Art;
            n.art = p.ref;
            break;
        case PlacementKind::Text:
            n.kind = NodeKind::Text;
            n.text = p.text;
            n.style = p.style;
            break;
    }
    changed(n);
    if (n.kind == NodeKind::Clip) syncChildren(id);
    return id;
}

void Engine::Impl::remove(ClipId id) {
    Node* n = get(id);
    if (!n) return;
    changed(*n);
    // Takes the subtree down children first. Each child erases itself from this node's list as it
    // goes, so the loop walks a copy.
    for (ClipId c : std::vector<ClipId>(n->children)) remove(c);
    n = get(id);
    if (drag && drag->clip == id) drag.reset();
    if (pressTarget == id) pressTarget = {};
    if (Node* parent = get(n->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    }
    dropInset(*n);
    n->alive = false;
    n->generation++;
    n->children.clear();
    n->listeners.clear();
    n->state.reset();
    releasedSlots.push_back(id.index);
}

// Brings the children in line with the clip's current frame and returns the direct children built,
// whose frame-1 actions the caller still has to run. Frame ranges are inclusive: a placement on
// frames 3 to 7 is built on going from 2 to 3, kept as the same node with its state from 4 to 6,
// and removed at 8.
std::vector<ClipId> Engine::Impl::syncChildren(ClipId id) {
    std::vector<ClipId> built;
    Node* n = getClip(id);
    if (!n || !n->symbol) return built;
    const int frame = n->frame;
    const SymbolDef& sym = *n->symbol;

    // Children the new frame does not hold go first.
    for (ClipId c : std::vector<ClipId>(n->children)) {
        const Node* child = get(c);
        if (!child || !child->placement) continue;  // children added by code stay
        if (frame < child->placement->firstFrame || frame > child->placement->lastFrame) remove(c);
    }

    // Children it newly holds are built in display order. A new child goes just below the
    // first existing timeline child that comes after it in the symbol's placement order.
    for (int i = 0; i < static_cast<int>(sym.placements.size()); ++i) {
        const Placement& p = sym.placements[static_cast<std::size_t>(i)];
        if (frame < p.firstFrame || frame > p.lastFrame) continue;
        n = getClip(id);
        // Identity is the placement's index, not its name or symbol, so two placements of one
        // symbol get a clip each and neither is built twice.
        const bool present = std::any_of(n->children.begin(), n->children.end(), [&](ClipId c) {
            const Node* child = get(c);
            return child && child->placementIndex == i && child->placement;
        });
        if (present) continue;
        const ClipId c = build(id, i);
        n = getClip(id);
        auto& kids = n->children;
        // With placements 0 and 2 present, a new 1 goes in just before 2; with no later one
        // present it goes on top. Children without a placement are skipped in this search.
        auto at = std::find_if(kids.begin(), kids.end(), [&](ClipId k) {
            const Node* child = get(k);
            return child && child->placement && child->placementIndex > i;
        });
        kids.insert(at, c);
        built.push_back(c);
    }

    // Survivors follow their keyframes unless code has moved them.
    n = getClip(id);
    for (ClipId c : n->children) {
        Node* child = get(c);
        if (child && child->placement && child->placement->animated() && !child->scripted &&
            std::find(built.begin(), built.end(), c) == built.end()) {
            const Transform next = child->placement->transformAt(frame);
            if (!sameTransform(child->transform, next)) {
                const bool was = drawn(child);
                child->transform = next;
                if (was || drawn(child)) ++revision;
            }
        }
    }
    return built;
}

// --- frame entry and jumps -----------------------------------------------------------------

void Engine::Impl::enterFrame(ClipId id, int frame) {
    // The frame is set before syncChildren(), which reads it, and the clip's own action runs once
    // its children stand, so it can reach them by name. That action may jump again and come back
    // here, which is what nesting counts. After the sync only handles are used, because the action
    // may remove this very clip.
    Node* n = getClip(id);
    if (!n) return;
    if (nesting >= options.maxNesting) {
        error(describe(id) + ": frame " + std::to_string(frame) + " not entered: frame actions nested " +
              std::to_string(nesting) + " deep (a frame action that jumps back and forth?)");
        return;
    }
    ++nesting;
    n->frame = frame;
    n->frameEpoch = epoch();
    n->pendingFirstAction = false;
    const std::vector<ClipId> built = syncChildren(id);
    runAction(id, frame);
    runPendingFirstActions(built);
    --nesting;
}

void Engine::Impl::runAction(ClipId id, int frame) {
    Node* n = getClip(id);
    if (!n || !n->symbol) return;
    // The symbol belongs to the content, not to the node, so s is still good after the action has
    // removed the clip.
    const SymbolDef& s = *n->symbol;
    // Stopped before the action, so that an action calling play() on its own clip has the last
    // word.
    if (s.resting(frame)) n->isPlaying = false;
    if (s.spanStarts(frame)) engine.setInputLocked(true);
    for (const FrameSound& f : s.sounds) {
        if (f.frame != frame) continue;
        // Sounds marked as music, and names without a definition (the empty one included), go to
        // music(); every other sound plays as an effect.
        const SoundDef* sound = f.sound.empty() ? nullptr : content.sound(f.sound);
        if (sound == nullptr || sound->music) {
            engine.sound().music(f.sound);
        } else {
            engine.sound().play(f.sound);
        }
    }
    if (n->actions) {
        if (FrameAction action = n->actions->at(frame)) action(engine, id);
    }
    // The animation's last frame gives input back even if its action removed the clip.
    if (s.spanEnds(frame)) engine.setInputLocked(false);
}

void Engine::Impl::runPendingFirstActions(const std::vector<ClipId>& built) {
    // Depth first: a child's action, then its own children's, before the next sibling. Each step
    // looks the clip up again and walks a copy of the list, since an action may remove or rebuild
    // clips further along. A clip whose flag is already off is still descended into, as clips
    // beneath it may be waiting.
    for (ClipId c : built) {
        Node* n = getClip(c);
        if (!n) continue;
        if (n->pendingFirstAction) {
            n->pendingFirstAction = false;
            runAction(c, 1);
        }
        n = getClip(c);
        if (n) runPendingFirstActions(std::vector<ClipId>(n->children));
    }
}

void Engine::Impl::jump(ClipId id, int frame, bool play) {
    Node* n = getClip(id);
    if (!n) return;
    // Frames count from 1: a clip of 12 refuses 0 and 13 and keeps both its frame and its playing
    // state.
    if (frame < 1 || frame > n->symbol->frameCount) {
        error(describe(id) + ": no frame " + std::to_string(frame) + " to go to (it has " +
              std::to_string(n->symbol->frameCount) + ")");
        return;
    }
    // enterFrame() would refuse this too, but only after isPlaying had changed; checking here
    // leaves the clip untouched. A jump to the present frame enters nothing, so it is let through
    // at any depth.
    if (nesting >= options.maxNesting && frame != n->frame) {
        error(describe(id) + ": jump to frame " + std::to_string(frame) +
              " refused: frame actions nested too deep (a frame action that jumps back and forth?)");
        return;
    }
    // Set before the entry, so a resting frame or the target frame's action can still override it.
    n->isPlaying = play;
    if (play) maybePlaying = true;
    // Going to the frame already shown changes only the playing state: its action does not run
    // again, and a frame-1 action still waiting keeps its turn.
    if (frame == n->frame) return;
    enterFrame(id, frame);
}

int Engine::Impl::resolveLabel(ClipId id, std::string_view label, const char* op) {
    // 0 stands for no such label, which works because frames count from 1; callers test it and
    // skip the jump. A removed clip also gives 0, but without an error.
    const Node* n = getClip(id);
    if (!n) return 0;
    const int frame = n->symbol->frameOf(label);
    if (frame == 0) {
        std::string known;
        for (const FrameLabel& l : n->symbol->labels) known += (known.empty() ? "" : ", ") + l.name;
        error(describe(id) + ": " + op + " \"" + std::string(label) + "\": no such label (labels: " +
              (known.empty() ? "none" : known) + "; labels are case-sensitive)");
    }
    return frame;
}

void stopOnFrame(Engine& engine, ClipId self) { engine.stop(self); }

// --- Engine: tree ----------------------------------------------------------------------------

Engine::Engine(const ContentSet& content, const BoundActions& actions, const ArtLibrary* art,
               EngineOptions options)
    : impl_(std::make_unique<Impl>(*this, content, actions, art, options)),
      services_(std::make_unique<OutsideServices>(*this, options.services, std::move(options.films))),
      sound_(std::make_unique<Sound>(content, options.audio)) {}

Engine::~Engine() = default;

ClipId Engine::buildRoot() {
    Impl& m = *impl_;
    if (m.get(m.rootId)) return m.rootId;
    const SymbolDef* sym = m.content.symbol(m.content.root);
    if (!sym) {
        m.error("the root symbol \"" + m.content.root + "\" does not exist");
        return {};
    }
    const ClipId id = m.allocate();
    Node& n = m.nodes[id.index];
    n.kind = NodeKind::Clip;
    n.symbol = sym;
    n.actions = m.actions.find(sym->name);
    n.params = &m.actions.params(nullptr, sym->name);
    n.pendingFirstAction = true;
    // Stored before any action runs, because root(), path() and the input lock look the root up
    // through it.
    m.rootId = id;
    ++m.revision;
    m.syncChildren(id);
    ++m.nesting;
    m.runPendingFirstActions({id});
    --m.nesting;
    return id;
}

ClipId Engine::root() const { return impl_->get(impl_->rootId) ? impl_->rootId : ClipId{}; }

bool Engine::valid(ClipId clip) const { return impl_->get(clip) != nullptr; }

ClipId Engine::parent(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n ? n->parent : ClipId{};
}

ClipId Engine::child(ClipId clip, std::string_view name) const {
    const Node* n = impl_->get(clip);
    if (!n) return {};
    for (ClipId c : n->children) {
        const Node* k = impl_->get(c);
        if (k && k->name == name) return c;
    }
    return {};
}

ClipId Engine::find(ClipId from, std::string_view dotted) const {
    ClipId at = from;
    // For "Clip1.mv9.dd" this steps to Clip1 with "mv9.dd" left, then to mv9 with "dd", then to
    // dd. A name that is missing makes the handle invalid and ends the walk; an empty path gives
    // back the starting clip.
    while (!dotted.empty() && valid(at)) {
        const std::size_t dot = dotted.find('.');
        at = child(at, dotted.substr(0, dot));
        dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
    }
    return valid(at) ? at : ClipId{};
}

std::vector<ClipId> Engine::findAll(std::string_view name) const {
    std::vector<ClipId> found;
    std::vector<ClipId> stack{root()};
    while (!stack.empty()) {
        const ClipId id = stack.back();
        stack.pop_back();
        const Node* n = impl_->get(id);
        if (!n) continue;
        if (n->name == name && id != impl_->rootId) found.push_back(id);
        // Pushed top first so that the bottom child is popped next, which gives parents before
        // children and siblings bottom first.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(*it);
    }
    return found;
}

std::vector<ClipId> Engine::children(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n ? n->children : std::vector<ClipId>{};
}

std::span<const ClipId> Engine::childrenView(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n ? std::span<const ClipId>(n->children) : std::span<const ClipId>();
}

std::string_view Engine::name(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n ? std::string_view(n->name) : std::string_view();
}

NodeKind Engine::kind(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n ? n->kind : NodeKind::Clip;
}

std::string_view Engine::symbolName(ClipId clip) const {
    const Node* n = impl_->getClip(clip);
    return n && n->symbol ? std::string_view(n->symbol->name) : std::string_view();
}

std::string Engine::path(ClipId clip) const {
    std::vector<std::string_view> names;
    for (const Node* n = impl_->get(clip); n && n->self != impl_->rootId; n = impl_->get(n->parent)) {
        names.push_back(n->name.empty() ? std::string_view("?") : std::string_view(n->name));
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!out.empty()) out += '.';
        out += *it;
    }
    return out;
}

int Engine::childIndex(ClipId clip) const {
    const Node* n = impl_->get(clip);
    const Node* p = n ? impl_->get(n->parent) : nullptr;
    if (!p) return -1;
    auto it = std::find(p->children.begin(), p->children.end(), clip);
    return it == p->children.end() ? -1 : static_cast<int>(it - p->children.begin());
}

void Engine::setChildIndex(ClipId clip, int index) {
    Node* n = impl_->get(clip);
    Node* p = n ? impl_->get(n->parent) : nullptr;
    if (!p) return;
    auto& kids = p->children;
    const auto was = std::find(kids.begin(), kids.end(), clip) - kids.begin();
    // The index is the final place, counted with the clip taken out: moving A of A B C D to 2
    // leaves B C D, then gives B C A D, with A at 2. The upper limit is thus the number of other
    // siblings, here 3.
    kids.erase(std::remove(kids.begin(), kids.end(), clip), kids.end());
    index = std::clamp(index, 0, static_cast<int>(kids.size()));
    kids.insert(kids.begin() + index, clip);
    if (was != index) impl_->changed(*n);
}

void Engine::raiseToTop(ClipId clip) { setChildIndex(clip, 1 << 30); }

// --- Engine: timeline ------------------------------------------------------------------------

void Engine::gotoAndStop(ClipId clip, int frame) { impl_->jump(clip, frame, false); }
void Engine::gotoAndPlay(ClipId clip, int frame) { impl_->jump(clip, frame, true); }

void Engine::gotoAndStop(ClipId clip, std::string_view label) {
    if (const int f = impl_->resolveLabel(clip, label, "gotoAndStop")) impl_->jump(clip, f, false);
}

void Engine::gotoAndPlay(ClipId clip, std::string_view label) {
    if (const int f = impl_->resolveLabel(clip, label, "gotoAndPlay")) impl_->jump(clip, f, true);
}

void Engine::stop(ClipId clip) {
    if (Node* n = impl_->getClip(clip)) n->isPlaying = false;
}

void Engine::play(ClipId clip) {
    if (Node* n = impl_->getClip(clip)) {
        n->isPlaying = true;
        // Raised along with isPlaying here and in jump(), and for every new node; stop() leaves it
        // up because other clips may still be playing.
        impl_->maybePlaying = true;
    }
}

void Engine::nextFrame(ClipId clip) {
    if (const Node* n = impl_->getClip(clip)) {
        impl_->jump(clip, std::min(n->frame + 1, n->symbol->frameCount), false);
    }
}

int Engine::currentFrame(ClipId clip) const {
    const Node* n = impl_->getClip(clip);
    return n ? n->frame : 0;
}

std::string_view Engine::currentLabel(ClipId clip) const {
    const Node* n = impl_->getClip(clip);
    return n ? n->symbol->labelAt(n->frame) : std::string_view();
}

int Engine::totalFrames(ClipId clip) const {
    const Node* n = impl_->getClip(clip);
    return n ? n->symbol->frameCount : 0;
}

bool Engine::playing(ClipId clip) const {
    const Node* n = impl_->getClip(clip);
    return n && n->isPlaying;
}

// --- Engine: properties ----------------------------------------------------------------------

Transform Engine::transform(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n ? n->transform : Transform{};
}

void Engine::setTransform(ClipId clip, const Transform& t) {
    Node* n = impl_->get(clip);
    if (!n) return;
    // Marked before the comparison: setting even the same values takes the clip off its keyframes,
    // and syncChildren() leaves it where code put it from then on.
    n->scripted = true;
    if (sameTransform(n->transform, t)) return;
    const bool was = impl_->drawn(n);
    n->transform = t;
    if (was || impl_->drawn(n)) ++impl_->revision;
}

void Engine::setX(ClipId clip, double v) {
    // This and the setters below change a copy and pass it to setTransform(), so touching one
    // property takes the whole transform off the keyframes. On an invalid handle the copy is the
    // default one and setTransform() drops it.
    Transform t = transform(clip);
    t.x = v;
    setTransform(clip, t);
}

void Engine::setY(ClipId clip, double v) {
    Transform t = transform(clip);
    t.y = v;
    setTransform(clip, t);
}

void Engine::setPosition(ClipId clip, double px, double py) {
    Transform t = transform(clip);
    t.x = px;
    t.y = py;
    setTransform(clip, t);
}

void Engine::setScale(ClipId clip, double sx, double sy) {
    Transform t = transform(clip);
    t.scaleX = sx;
    t.scaleY = sy;
    setTransform(clip, t);
}

void Engine::setAlpha(ClipId clip, double alpha) {
    Transform t = transform(clip);
    t.alpha = std::clamp(alpha, 0.0, 1.0);
    setTransform(clip, t);
}

void Engine::setRotation(ClipId clip, double degrees) {
    Transform t = transform(clip);
    t.rotation = degrees;
    setTransform(clip, t);
}

bool Engine::visible(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n && n->visible;
}

void Engine::setVisible(ClipId clip, bool on) {
    Node* n = impl_->get(clip);
    if (!n || n->visible == on) return;
    const bool was = impl_->drawn(n);
    n->visible = on;
    if (was || impl_->drawn(n)) ++impl_->revision;
}

bool Engine::shown(ClipId clip) const {
    const Node* n = impl_->get(clip);
    if (!n) return false;
    for (; n; n = impl_->get(n->parent)) {
        if (!n->visible) return false;
    }
    return true;
}

bool Engine::mouseEnabled(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n && n->mouseEnabled;
}

void Engine::setMouseEnabled(ClipId clip, bool on) {
    if (Node* n = impl_->get(clip)) n->mouseEnabled = on;
}

bool Engine::mouseChildren(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n && n->mouseChildren;
}

void Engine::setMouseChildren(ClipId clip, bool on) {
    if (Node* n = impl_->get(clip)) n->mouseChildren = on;
}

bool Engine::handCursor(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n && n->handCursor;
}

void Engine::setHandCursor(ClipId clip, bool on) {
    if (Node* n = impl_->get(clip)) n->handCursor = on;
}

bool Engine::focusExcluded(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n && n->focusExcluded;
}

void Engine::setFocusExcluded(ClipId clip, bool excluded) {
    if (Node* n = impl_->get(clip)) n->focusExcluded = excluded;
}

void Engine::setGlow(ClipId clip, std::optional<Glow> g) {
    Node* n = impl_->getClip(clip);
    if (!n || n->glow == g) return;
    n->glow = g;
    impl_->changed(*n);
}

std::optional<Glow> Engine::glow(ClipId clip) const {
    const Node* n = impl_->getClip(clip);
    return n ? n->glow : std::nullopt;
}

std::string_view Engine::text(ClipId clip) const {
    const Node* n = impl_->get(clip);
    return n && n->kind == NodeKind::Text ? std::string_view(n->text) : std::string_view();
}

void Engine::setText(ClipId clip, std::string value) {
    Node* n = impl_->get(clip);
    if (!n || n->kind != NodeKind::Text || n->text == value) return;
    n->text = std::move(value);
    impl_->changed(*n);
}

const Params& Engine::params(ClipId clip) const {
    static const Params none;
    const Node* n = impl_->getClip(clip);
    return n && n->params ? *n->params : none;
}

std::any* Engine::stateSlot(ClipId clip) {
    Node* n = impl_->get(clip);
    return n ? &n->state : nullptr;
}

void Engine::clearState(ClipId clip) {
    if (Node* n = impl_->get(clip)) n->state.reset();
}

// The lock is the root's own mouseChildren switch, so code changing that switch directly changes
// the lock as well.
void Engine::setInputLocked(bool locked) { setMouseChildren(root(), !locked); }

bool Engine::inputLocked() const { return !mouseChildren(root()); }

std::uint64_t Engine::revision() const {
    std::uint64_t r = impl_->revision;
    // A change inside a shown engine must also change this sum, or its picture here would go
    // stale. The other engine adds its own insets in the same way.
    for (const ClipId id : impl_->insets) {
        if (const Node* n = impl_->get(id); n && n->inset) r += n->inset->revision();
    }
    return r;
}

void Engine::setInset(ClipId clip, const Engine* other, Rect area) {
    Node* n = impl_->getClip(clip);
    // An engine showing itself is refused: revision() would then call itself without end.
    if (!n || other == this) return;
    impl_->dropInset(*n);
    // Entries whose clip is gone are weeded out on each call, and the search below keeps a clip
    // from being listed twice, which would make revision() add its inset twice.
    std::erase_if(impl_->insets, [this](ClipId id) { return impl_->get(id) == nullptr; });
    n->inset = other;
    n->insetArea = area;
    ++impl_->revision;
    if (other && std::find(impl_->insets.begin(), impl_->insets.end(), clip) == impl_->insets.end()) {
        impl_->insets.push_back(clip);
    }
}

void Engine::setInputTap(InputTap tap) { impl_->inputTap = std::move(tap); }

NodeView Engine::nodeView(ClipId clip) const {
    const Node* n = impl_->get(clip);
    if (!n) return NodeView{};
    NodeView v;
    v.kind = n->kind;
    // The zoomed layer's map is applied here, for drawing, while transform() returns the clip's
    // own values without it.
    v.transform = n->placement ? n->placement->layer.apply(n->transform) : n->transform;
    v.visible = n->visible;
    v.art = n->art;
    v.text = n->text;
    v.style = n->kind == NodeKind::Text ? &n->style : nullptr;
    v.glow = n->glow ? &*n->glow : nullptr;
    v.mask = n->placement && n->placement->mask ? &*n->placement->mask : nullptr;
    v.handCursor = n->handCursor;
    v.inset = n->inset;
    v.insetArea = n->inset ? &n->insetArea : nullptr;
    return v;
}

// --- Engine: geometry ------------------------------------------------------------------------

Affine Engine::Impl::worldOf(ClipId id) const {
    Affine m;
    // Own placement first, then each ancestor's: for a clip at x 10 in a parent at x 100 with
    // scale 2, local 0 goes to 10 and then to 120. An invalid handle leaves the map as it starts,
    // with no placement applied.
    for (const Node* n = get(id); n; n = get(n->parent)) m = m.then(placement(*n));
    return m;
}

Point Engine::localToGlobal(ClipId clip, Point local) const {
    return impl_->worldOf(clip).apply(local);
}

Point Engine::globalToLocal(ClipId clip, Point global) const {
    // A clip scaled to 0 flattens its map, which then has no inverse; the answer is a default
    // point.
    const auto inv = impl_->worldOf(clip).inverse();
    return inv ? inv->apply(global) : Point{};
}

namespace {

// The box on screen of the shown art and text under a node whose world map is given; a child
// placed with a mask counts only inside it.
Rect subtreeBounds(const Engine::Impl& m, const Node& n, const Affine& world, bool self) {
    // Only the clip first asked about passes self as true, so its own visibility is ignored while
    // a hidden descendant drops out with all beneath it. Opacity plays no part.
    if (!self && !n.visible) return Rect{};
    Rect out;
    if (n.kind == NodeKind::Art && m.art) out = world.applyToRect(m.art->bounds(n.art));
    if (n.kind == NodeKind::Text) out = world.applyToRect(Rect{0, 0, n.style.width, n.style.height});
    for (ClipId c : n.children) {
        const Node* k = m.get(c);
        if (!k) continue;
        Rect r = subtreeBounds(m, *k, placement(*k).then(world), false);
        // The mask is in the parent's units, so it goes through world, the map of this node, and
        // not through the child's.
        if (k->placement && k->placement->mask) r = r.intersected(world.applyToRect(*k->placement->mask));
        out = out.united(r);
    }
    return out;
}

}  // namespace

Rect Engine::bounds(ClipId clip) const {
    // The clip's own visibility does not matter; hidden descendants do not count.
    const Node* n = impl_->get(clip);
    if (!n) return Rect{};
    Rect r = subtreeBounds(*impl_, *n, impl_->worldOf(clip), true);
    // The masks of the clip and of its ancestors cut what shows of it.
    for (const Node* at = n; at; at = impl_->get(at->parent)) {
        // subtreeBounds() cut only by the masks of descendants, so those from the clip upwards are
        // applied here, each through the map of the parent it is measured in.
        if (at->placement && at->placement->mask) {
            r = r.intersected(impl_->worldOf(at->parent).applyToRect(*at->placement->mask));
        }
    }
    return r;
}

bool Engine::overlaps(ClipId a, ClipId b) const {
    if (!valid(a) || !valid(b)) return false;
    return bounds(a).intersects(bounds(b));
}

const std::vector<std::string>& Engine::errors() const { return impl_->errors; }
const ContentSet& Engine::content() const { return impl_->content; }

}  // namespace tw::platform
