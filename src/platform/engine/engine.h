// The engine: the display tree of timeline clips and everything that moves it on the game clock.
//
// Owns every clip (by handle, see handle.h), the timers, the tweens, pointer input with hit
// testing and listeners, the drag, and the application events. One thread, one virtual clock in
// milliseconds. A tick, in order: delivers queued input, fires due timers, steps tweens, then
// advances every playing clip one frame (depth-first, parent before children, siblings bottom
// first). Drawing is not the engine's: a renderer reads the tree through nodeView().
//
// Frame entry, when a clip's displayed frame changes (by playing, looping or a jump):
//   1. children the new frame does not hold are removed;
//   2. children it newly holds are built at their frame 1 with their whole subtree;
//   3. the clip's own action for the new frame runs: on a resting frame (content's "rest") the
//      clip stops first; on the first frame of an animation between resting frames the input
//      lock turns on first, and on its last frame it turns off after the action;
//   4. the frame-1 actions of the newly built children run, bottom first, each child's own new
//      children right after it; a child whose frame an earlier action already changed skips it.
// Jumps run the frame entry inside the call. Operations on an invalid handle do nothing and
// return a neutral value (0, false, "", an invalid handle). Programming errors (a jump to a
// label the clip lacks, nesting too deep) are traced with the clip's path, leave the state
// unchanged and are kept in errors().
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/art.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/content.h"
#include "platform/engine/geometry.h"
#include "platform/engine/handle.h"
#include "platform/services/conditions.h"
#include "platform/services/video.h"

namespace tw::platform {

class OutsideServices;
class AudioOutput;
class Sound;

enum class NodeKind { Clip, Art, Text };

enum class PointerEventType { Press, Release, Click, Move };

struct PointerEvent {
    PointerEventType type = PointerEventType::Press;
    ClipId target;    ///< the clip hit; invalid when nothing was (stage listeners only)
    ClipId listener;  ///< the clip whose listener runs (the target or an ancestor); invalid on the stage
    Point stage;      ///< pointer position in game-area pixels
};

/// A pointer listener. Its identity, together with the clip and the event type, keys the
/// subscription.
using PointerHandler = void (*)(Engine& engine, const PointerEvent& event);

enum class AppEvent {
    Activate,       ///< the application came to the front
    Deactivate,     ///< the application left the front
    StageActivate,  ///< the display area was activated
    Back,           ///< the phone's back key
    Invoke,         ///< the application was launched (raised once the root is built)
};
using AppHandler = void (*)(Engine& engine);

/// Glow drawn beneath a clip's art. Colour 0xRRGGBB; blur in game-area pixels.
struct Glow {
    std::uint32_t color = 0xFFFFFF;
    double alpha = 1;
    double blur = 6;
    double strength = 2;

    bool operator==(const Glow&) const = default;
};

enum class Ease { Linear, QuadOut, SineIn, BackOut };

/// Targets of a tween; unset properties are left alone.
struct TweenTo {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> scaleX;
    std::optional<double> scaleY;
};

struct TimerId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    auto operator<=>(const TimerId&) const = default;
};

struct TweenId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    auto operator<=>(const TweenId&) const = default;
};

/// What a renderer needs of one node; valid until the tree next changes.
struct NodeView {
    NodeKind kind = NodeKind::Clip;
    Transform transform;          ///< its place in the parent, through the zoomed layer it stands in
    bool visible = false;
    std::string_view art;         ///< Art nodes: the piece
    std::string_view text;        ///< Text nodes: the text shown
    const TextStyle* style = nullptr;
    const Glow* glow = nullptr;   ///< Clip nodes with a glow filter
    const Rect* mask = nullptr;   ///< where the node may show, in its parent's units; null: anywhere
    bool handCursor = false;
    /// Clip nodes showing another engine's picture (see Engine::setInset); null: none.
    const Engine* inset = nullptr;
    const Rect* insetArea = nullptr;  ///< where it shows, in the clip's own units
};

/// What reached the engine from outside, for a recorder: a pointer press, release or move, a
/// press forgotten (cancelPointer), or the application coming to the front or leaving it.
enum class InputKind { Press, Release, Move, Cancel, Activate, Deactivate };

/// One input that reached the engine: its kind, where (pointer events, game-area pixels), and
/// whether it came from the queue at the start of a tick (inTick) or between ticks.
using InputTap = std::function<void(InputKind kind, Point at, bool inTick)>;

struct EngineOptions {
    int fps = 30;                 ///< timeline frames per second; one tick advances one frame
    int maxNesting = 64;          ///< frame entries nested inside actions before it is an error
    ServiceConditions services;   ///< what the outside services' stand-ins play (services.h)
    FilmSource films;             ///< the stand-in video player's films; empty: no videos
    AudioOutput* audio = nullptr; ///< what plays the sounds (audio.h), outliving the engine; null: nothing
};

class Engine {
public:
    /// The content, actions and art must outlive the engine. Art may be null (no hit areas).
    Engine(const ContentSet& content, const BoundActions& actions, const ArtLibrary* art,
           EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- the tree -------------------------------------------------------------------------
    /// Builds the root symbol and enters its frame 1. Does nothing when a root exists.
    ClipId buildRoot();
    /// The game's top-level clip; invalid before buildRoot().
    ClipId root() const;
    bool valid(ClipId clip) const;
    ClipId parent(ClipId clip) const;
    /// The child of that instance name, or an invalid handle.
    ClipId child(ClipId clip, std::string_view name) const;
    /// Follows a dotted path of instance names ("Clip1.mv9.dd") from a clip.
    ClipId find(ClipId from, std::string_view dottedPath) const;
    /// Every clip of that instance name in the tree, visible or not, in tree order.
    std::vector<ClipId> findAll(std::string_view name) const;
    /// Children bottom first (a copy: safe to keep while the tree changes).
    std::vector<ClipId> children(ClipId clip) const;
    /// Children bottom first without a copy, for readers such as the renderer; valid until the
    /// tree next changes.
    std::span<const ClipId> childrenView(ClipId clip) const;
    std::string_view name(ClipId clip) const;
    NodeKind kind(ClipId clip) const;
    std::string_view symbolName(ClipId clip) const;
    /// Instance names from the root's child down, dotted: "Clip1.mv9"; "" for the root.
    std::string path(ClipId clip) const;
    /// Index among the parent's children, bottom = 0; -1 for an invalid or root clip.
    int childIndex(ClipId clip) const;
    /// Moves a clip to an index among its siblings (clamped). Display order only.
    void setChildIndex(ClipId clip, int index);
    void raiseToTop(ClipId clip);

    // --- timeline -------------------------------------------------------------------------
    void gotoAndStop(ClipId clip, int frame);
    void gotoAndStop(ClipId clip, std::string_view label);
    void gotoAndPlay(ClipId clip, int frame);
    void gotoAndPlay(ClipId clip, std::string_view label);
    void stop(ClipId clip);
    void play(ClipId clip);
    /// Advances a stopped clip one frame (no loop past the last frame).
    void nextFrame(ClipId clip);
    int currentFrame(ClipId clip) const;
    /// The latest label at or before the current frame; "" when there is none.
    std::string_view currentLabel(ClipId clip) const;
    int totalFrames(ClipId clip) const;
    bool playing(ClipId clip) const;

    // --- properties -----------------------------------------------------------------------
    /// Its own transform, in the units of the layer it stands in (a zoomed layer's map comes
    /// after it: content.h).
    Transform transform(ClipId clip) const;
    /// Setting a transform takes the clip out of its placement's keyframe animation.
    void setTransform(ClipId clip, const Transform& t);
    double x(ClipId clip) const { return transform(clip).x; }
    double y(ClipId clip) const { return transform(clip).y; }
    void setX(ClipId clip, double v);
    void setY(ClipId clip, double v);
    void setPosition(ClipId clip, double x, double y);
    void setScale(ClipId clip, double sx, double sy);
    void setAlpha(ClipId clip, double alpha);
    void setRotation(ClipId clip, double degrees);
    bool visible(ClipId clip) const;
    void setVisible(ClipId clip, bool visible);
    /// Visible and every ancestor visible.
    bool shown(ClipId clip) const;
    bool mouseEnabled(ClipId clip) const;
    void setMouseEnabled(ClipId clip, bool on);
    bool mouseChildren(ClipId clip) const;
    void setMouseChildren(ClipId clip, bool on);
    bool handCursor(ClipId clip) const;
    void setHandCursor(ClipId clip, bool on);
    bool focusExcluded(ClipId clip) const;
    void setFocusExcluded(ClipId clip, bool excluded);
    void setGlow(ClipId clip, std::optional<Glow> glow);
    std::optional<Glow> glow(ClipId clip) const;
    /// Text of a text field; "" for other nodes.
    std::string_view text(ClipId clip) const;
    void setText(ClipId clip, std::string text);
    /// The checked parameters content gives this clip's behaviour (empty for none).
    const Params& params(ClipId clip) const;
    /// State the game keeps on a clip, made (value-initialised) on first use and dropped with
    /// the clip, so a clip shown anew starts clean. Null for an invalid handle or when the clip
    /// already holds state of another type. The pointer is valid until the clip is removed; do
    /// not keep it across frames, keep the handle.
    template <class T> T* state(ClipId clip) {
        std::any* slot = stateSlot(clip);
        if (slot == nullptr) return nullptr;
        if (!slot->has_value()) slot->emplace<T>();
        return std::any_cast<T>(slot);
    }
    /// Drops a clip's state now (the next state<T>() makes it anew).
    void clearState(ClipId clip);
    NodeView nodeView(ClipId clip) const;
    /// Grows whenever the drawn picture may have changed: a clip built or removed, moved,
    /// scaled, turned, faded, shown or hidden, put at another depth, given another text or glow.
    /// Changes beneath a hidden or fully transparent clip do not count, and neither does a clip
    /// playing frames that place the same things in the same places. A picture drawn at one
    /// revision is still right while the revision stays the same.
    std::uint64_t revision() const;
    /// The clip shows the whole picture of another engine (its game area fitted into area, in
    /// the clip's own units, aspect kept and centred, nothing drawn outside area), above its
    /// own children; null removes it. For display only: presses reach this engine's clips. The
    /// other engine's changes count in revision(). It must stay alive while it is shown here:
    /// remove it first (or remove the clip) before it goes.
    void setInset(ClipId clip, const Engine* other, Rect area);

    // --- geometry -------------------------------------------------------------------------
    /// Bounding box on screen (game-area pixels) of the shown art and text in the subtree.
    Rect bounds(ClipId clip) const;
    /// The on-screen bounding boxes of the two clips intersect.
    bool overlaps(ClipId a, ClipId b) const;
    Point localToGlobal(ClipId clip, Point local) const;
    Point globalToLocal(ClipId clip, Point global) const;

    // --- pointer input --------------------------------------------------------------------
    // The input lock is the root's mouseChildren switched off. While it is on no clip takes a
    // press, the root included: presses and clicks reach no listener at all, and a press made
    // under the lock never pairs with a later release into a click. Releases and moves still
    // reach the stage listeners (a drag ends on a release heard there).
    void listen(ClipId clip, PointerEventType type, PointerHandler handler);
    void unlisten(ClipId clip, PointerEventType type, PointerHandler handler);
    bool listening(ClipId clip, PointerEventType type, PointerHandler handler) const;
    /// The clip itself listens for presses or clicks (by any handler).
    bool takesPresses(ClipId clip) const;
    /// The input lock: one switch that stops every pointer press and click from reaching the
    /// game's clips (one unlock ends any number of locks).
    void setInputLocked(bool locked);
    bool inputLocked() const;
    /// Listeners on the display area itself: they receive every pointer event of their type,
    /// and releases and moves even under the input lock.
    void listenStage(PointerEventType type, PointerHandler handler);
    void unlistenStage(PointerEventType type, PointerHandler handler);
    /// Pointer events delivered at once (between ticks, as the real loop delivers them).
    void pointerPress(Point at);
    void pointerRelease(Point at);
    void pointerMove(Point at);
    /// Pointer events delivered at the start of the next tick.
    void queuePointer(PointerEventType type, Point at);
    /// Forgets a press whose release will never come (focus lost, touch cancelled).
    void cancelPointer();
    Point pointer() const;
    /// The clip that a press at a point reaches, honouring visibility, art alpha and the
    /// mouseEnabled / mouseChildren switches; invalid when none, and always under the input lock.
    ClipId hitTest(Point at) const;
    /// The pointer over this point shows the hand: the clip a press there reaches, or one of its
    /// ancestors, asks for it.
    bool wantsHandCursor(Point at) const;
    /// True when the clip's own shown art (or, with any descendants, its subtree's) covers the
    /// point, whatever lies on top.
    bool artCovers(ClipId clip, Point at) const;

    /// The dragged clip follows the pointer, centred on it or keeping the offset of the moment
    /// the drag began; within bounds (parent coordinates) if given. One drag at a time.
    void startDrag(ClipId clip, bool centred, std::optional<Rect> bounds = std::nullopt);
    void stopDrag();
    ClipId dragged() const;
    /// Bounding box on screen (game-area pixels) of what the subtree really draws: the pixels
    /// its shown art covers (alpha above 0 in the art itself; clips' opacity does not matter)
    /// and its text fields. Tighter than bounds(), which takes each piece's whole extent (its
    /// viewBox). Like bounds(), the clip's own visibility does not matter; hidden descendants
    /// count for nothing, masks cut.
    Rect drawnBounds(ClipId clip) const;
    /// A released clip lands on a target when their drawn bounds intersect, the dragged clip's
    /// subtree left out of the target's (a target may hold the dragged clip). False when either
    /// is invalid, or the target is the dragged clip or lies inside it.
    bool dropsOn(ClipId dragged, ClipId target) const;
    /// The first of the candidates, in their order, on which the dragged clip lands; invalid
    /// when none does.
    ClipId dropTarget(ClipId dragged, const std::vector<ClipId>& candidates) const;
    void setSystemPointerVisible(bool shown);
    bool systemPointerVisible() const;

    // --- time -----------------------------------------------------------------------------
    /// The game clock in milliseconds since the engine started.
    double now() const;
    /// Advances the clock by ms, running each tick that falls due on the way (the ticks with
    /// nothing to do, see ticksUntilDue(), are passed over at once, with the same result).
    void advance(double ms);
    /// Runs exactly one tick, moving the clock to that tick's time.
    void tick();
    std::uint64_t tickCount() const;
    double tickMs() const;
    /// Ticks from now to the first one with work to do: a timer falling due, a running tween,
    /// a playing clip's next frame or queued input (1: the next tick). Nothing when no tick has
    /// any until something from outside (input, an application event) sets it. The ticks before
    /// that one change nothing but the clock, so a loop may sleep through them and run them all
    /// when it wakes, before it delivers what woke it: the game goes exactly as if it had run
    /// each on time. Asked between ticks.
    std::optional<std::uint64_t> ticksUntilDue() const;
    /// The same as milliseconds of the game clock from now() to that tick; nothing as above.
    std::optional<double> msUntilDue() const;

    /// A timer or tween set while a tick runs (by input, a timer, a tween's end or a frame
    /// action) is first looked at in the next tick, whatever its delay: a chain of after(0)
    /// moves one link a tick. Delays are clamped to [0, about 290 years]; NaN counts as 0.
    TimerId after(double ms, std::function<void(Engine&)> callback);
    TimerId every(double ms, std::function<void(Engine&)> callback);
    /// A cancelled callback never runs. Cancelling an invalid or finished timer does nothing.
    void cancel(TimerId timer);
    bool pending(TimerId timer) const;

    /// Moves and scales a clip to targets over seconds. A new tween of a property replaces the
    /// running one of that property from the present value; a tween left with no property, or
    /// whose clip is removed, ends without its callback.
    TweenId tween(ClipId clip, TweenTo to, double seconds, Ease ease,
                  std::function<void(Engine&)> onEnd = {});
    void cancel(TweenId tween);
    bool running(TweenId tween) const;
    /// Something is under way: a tween runs, a one-shot timer waits, or (as the latest tick
    /// found) a clip plays a timeline of more than one frame. Repeating timers do not count.
    bool moving() const;

    // --- application ----------------------------------------------------------------------
    void listenApp(AppEvent event, AppHandler handler);
    void unlistenApp(AppEvent event, AppHandler handler);
    void raise(AppEvent event);
    /// The processor architecture the platform reports ("ARM", "x86", ...).
    const std::string& architecture() const;
    void setArchitecture(std::string arch);
    bool keepAwake() const;
    void setKeepAwake(bool on);
    /// The device's outside services (advertising, push, rating, browser, rewarded video, video
    /// player), made with the engine.
    OutsideServices& services() { return *services_; }
    /// The game's sound: effects, music, the player's switch and the holds (audio.h).
    Sound& sound() { return *sound_; }

    // --- the game's object ----------------------------------------------------------------
    /// The object through which game code reaches its top-level state (the shell).
    template <class T> void setHost(T* host) { host_ = host; }
    template <class T> T* host() const {
        T* const* p = std::any_cast<T*>(&host_);
        return p ? *p : nullptr;
    }

    /// Every input the engine takes (InputKind) is told to the tap first; empty: none.
    void setInputTap(InputTap tap);

    const std::vector<std::string>& errors() const;
    const ContentSet& content() const;

    /// The engine's private state (engine_impl.h); named here only so its parts can share it.
    struct Impl;

private:
    std::any* stateSlot(ClipId clip);
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<OutsideServices> services_;  // after impl_: it goes first, while timers still exist
    std::unique_ptr<Sound> sound_;
    std::any host_;
};

}  // namespace tw::platform
