// The engine's private state, shared by its implementation files (engine.cpp: tree, timelines,
// properties and geometry; engine_input.cpp: hit testing, listeners and the drag;
// engine_time.cpp: the clock, timers, tweens and the tick). Not for use outside the engine.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"

namespace tw::platform {

/// The map that places a node in its parent.
inline Affine placement(const Transform& t) { return Affine::of(t.x, t.y, t.scaleX, t.scaleY, t.rotation); }

struct Node {
    std::uint32_t generation = 1;
    bool alive = false;
    NodeKind kind = NodeKind::Clip;
    ClipId self;
    ClipId parent;
    std::vector<ClipId> children;  ///< bottom first
    std::string name;

    const SymbolDef* symbol = nullptr;          ///< Clip nodes
    const SymbolActions* actions = nullptr;     ///< Clip nodes whose symbol names a behaviour
    const Placement* placement = nullptr;       ///< what built it; null for the root
    int placementIndex = -1;                    ///< index in the parent symbol's placements

    int frame = 1;
    bool isPlaying = true;
    bool pendingFirstAction = false;  ///< built, its frame-1 action not yet run
    std::uint64_t bornEpoch = 0;      ///< tick in which it was built
    std::uint64_t frameEpoch = 0;     ///< tick in which its frame last changed

    Transform transform;
    bool scripted = false;  ///< code moved it: its placement's keyframes no longer apply
    bool visible = true;
    bool mouseEnabled = true;
    bool mouseChildren = true;
    bool handCursor = false;
    bool focusExcluded = false;
    std::optional<Glow> glow;
    std::string text;
    TextStyle style;
    std::string art;
    const Params* params = nullptr;   ///< Clip nodes: checked parameters of its behaviour
    std::any state;                   ///< the game's own state for this clip
    std::vector<std::pair<PointerEventType, PointerHandler>> listeners;
    const Engine* inset = nullptr;  ///< another engine's picture shown in insetArea
    Rect insetArea;
};

/// The map that places a node in its parent: its own transform, then the map of the zoomed
/// layer its placement stands in.
inline Affine placement(const Node& n) {
    const Affine own = placement(n.transform);
    return n.placement && !n.placement->layer.identity() ? own.then(n.placement->layer.affine()) : own;
}

/// A point of the parent as the same point in the units of the layer the node stands in (the
/// units its own transform is in).
inline Point intoLayer(const Node& n, Point inParent) {
    if (!n.placement || n.placement->layer.identity()) return inParent;
    const LayerMap& l = n.placement->layer;
    return Point{(inParent.x - l.x) / l.scale, (inParent.y - l.y) / l.scale};
}

struct Timer {
    std::uint64_t id = 0;
    std::int64_t dueUs = 0;
    std::int64_t intervalUs = 0;  ///< 0: one-shot
    std::function<void(Engine&)> callback;
};

struct Tween {
    struct Track {
        bool active = false;
        double from = 0;
        double to = 0;
    };
    enum Prop { X, Y, ScaleX, ScaleY, PropCount };

    std::uint64_t id = 0;
    ClipId clip;
    std::array<Track, PropCount> tracks{};
    std::int64_t startUs = 0;
    std::int64_t durationUs = 0;
    Ease ease = Ease::Linear;
    std::function<void(Engine&)> onEnd;

    bool empty() const;
};

struct Drag {
    ClipId clip;
    bool centred = false;
    Point offset;  ///< clip position minus pointer, in the parent's coordinates
    std::optional<Rect> bounds;
};

struct Engine::Impl {
    Impl(Engine& owner, const ContentSet& c, const BoundActions& a, const ArtLibrary* l,
         EngineOptions o)
        : engine(owner), content(c), actions(a), art(l), options(o) {}

    Engine& engine;
    const ContentSet& content;
    const BoundActions& actions;
    const ArtLibrary* art;
    EngineOptions options;

    std::deque<Node> nodes;  ///< index 0 is never used; a deque keeps nodes in place as it grows
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> releasedSlots;  ///< freed this tick; reusable from the next one
    ClipId rootId;
    int nesting = 0;
    /// Some clip may be playing a timeline of more than one frame. Set whenever a clip is built
    /// or told to play; cleared by a tick that finds none, so a still tree is not walked.
    bool maybePlaying = true;
    std::vector<std::string> errors;

    // Clock. Time is kept in microseconds so tick times and timer due times compare exactly.
    std::int64_t nowUs = 0;
    std::uint64_t ticks = 0;       ///< ticks completed
    bool inTick = false;
    std::vector<Timer> timers;
    std::uint64_t nextTimerId = 1;
    std::vector<Tween> tweens;
    std::uint64_t nextTweenId = 1;

    // Pointer.
    Point pointer;
    ClipId pressTarget;
    bool pressed = false;
    std::optional<Drag> drag;
    bool systemPointerVisible = true;
    std::vector<std::pair<PointerEventType, PointerHandler>> stageListeners;
    std::vector<std::pair<PointerEventType, Point>> queuedPointer;
    /// Per art piece, the box of its pixels with any alpha, in local units; filled on first use.
    mutable std::map<std::string, Rect, std::less<>> drawnArt;

    // Picture: see Engine::revision().
    std::uint64_t revision = 0;
    std::vector<ClipId> insets;  ///< clips that may show another engine (dead ones dropped lazily)
    /// Ends a clip's inset, keeping revision() growing: what the inset counted is kept.
    void dropInset(Node& n) {
        if (n.inset == nullptr) return;
        revision += n.inset->revision() + 1;
        n.inset = nullptr;
    }
    InputTap inputTap;

    // Application.
    std::vector<std::pair<AppEvent, AppHandler>> appListeners;
    std::string architecture = "x86";
    bool keepAwake = false;

    // --- tree (engine.cpp) ---
    Node* get(ClipId id);
    const Node* get(ClipId id) const;
    Node* getClip(ClipId id);  ///< only Clip nodes
    const Node* getClip(ClipId id) const;
    /// The tick whose work is under way, or the next one between ticks: what "this tick" means
    /// for frame changes and births.
    std::uint64_t epoch() const { return inTick ? ticks : ticks + 1; }
    ClipId allocate();
    ClipId build(ClipId parent, int placementIndex);
    void remove(ClipId id);
    std::vector<ClipId> syncChildren(ClipId id);
    void enterFrame(ClipId id, int frame);
    void runPendingFirstActions(const std::vector<ClipId>& built);
    /// A frame's action with the resting-frame stop and the animation's input lock around it.
    void runAction(ClipId id, int frame);
    void jump(ClipId id, int frame, bool play);
    int resolveLabel(ClipId id, std::string_view label, const char* op);
    void error(std::string message);
    std::string describe(ClipId id) const;
    Affine worldOf(ClipId id) const;
    void releaseSlots();
    /// The node and every ancestor are visible and not fully transparent: what changes in it
    /// shows. False for null.
    bool drawn(const Node* n) const;
    /// Counts a change of what the node draws when it shows.
    void changed(const Node& n) {
        if (drawn(&n)) ++revision;
    }

    // --- input (engine_input.cpp) ---
    void dispatch(PointerEventType type, ClipId target);
    void updateDrag();
    /// The input lock is on: the root's mouseChildren is off.
    bool inputLocked() const;
    /// The drawn box of an art piece in its local units (see Engine::drawnBounds).
    Rect drawnArtBox(std::string_view piece) const;
};

}  // namespace tw::platform
