// The window: SDL's video and events, the pointer devices (mouse and touch) and the application
// loop that ticks the engine on its fixed step and draws it when its picture changed.
//
// Input is delivered to the engine at once, between ticks, in the order SDL reports it. A still
// picture costs nothing: nothing is drawn or presented until the engine's revision moves or the
// window needs it, presents come at most once per display refresh, and the loop sleeps in
// SDL_WaitEventTimeout until the next tick with work in it or the next event: a still page
// wakes for nothing. The pacing and the pointer routing are separate
// classes so that they can be driven without a display; runWindow() ties them to a real window.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/engine/engine.h"
#include "platform/draw/render.h"

union SDL_Event;

namespace tw::platform {

/// Fixed-step ticks on a real clock (milliseconds), catching up after a short delay but not
/// after a stall: at most maxCatchUp ticks with work in them are due at once and the rest are
/// dropped, so a pause (a debugger, a slow disk, the application in the background) does not
/// fast-forward the game. Ticks known to be idle (nothing in them but the clock) are never
/// dropped: a loop that slept through them runs them all.
class TickPacer {
public:
    TickPacer(double stepMs, int maxCatchUp = 5) : step_(stepMs), maxCatchUp_(maxCatchUp) {}

    /// Starts counting steps from nowMs; the first tick falls due one step later.
    void reset(double nowMs) { last_ = nowMs; }
    /// The ticks to run now: every tick the clock has passed, of which the first `idle` are all
    /// run and at most maxCatchUp more.
    int due(double nowMs, std::uint64_t idle = 0);
    /// When the next tick falls due, in the clock's milliseconds.
    double nextMs() const { return atMs(1); }
    /// When the k-th tick from now falls due (1: the next).
    double atMs(std::uint64_t k) const { return last_ + static_cast<double>(k) * step_; }
    /// Ticks given up to stalls since the start.
    std::uint64_t dropped() const { return dropped_; }

private:
    double step_;
    int maxCatchUp_;
    double last_ = 0;
    std::uint64_t dropped_ = 0;
};

/// The loop's timing, apart from SDL so that it can run on a virtual clock. Each turn runs the
/// ticks due on the game's fixed step, then presents a frame only when the picture is not the
/// one last presented (the engine's revision moved, or invalidate() was called) and at least
/// one display refresh has passed since the last present, and says when the loop should wake
/// again: at the next tick that has work in it (Engine::ticksUntilDue(): a timer, a tween, a
/// playing clip, queued input), or sooner when a changed picture waits for its refresh; never,
/// when nothing is due, until an event comes. The idle ticks slept through are run when the
/// loop wakes, by catchUp() before the events that woke it are delivered, so the game's ticks
/// and what they do are exactly those of a loop that woke for every tick. Milliseconds on the
/// loop's clock.
class LoopPacing {
public:
    /// tickMs: the game's step; refreshMs: one refresh of the display. sleepWhileIdle false:
    /// the loop wakes for every tick, as a loop that cannot ask the engine would.
    LoopPacing(double tickMs, double refreshMs, int maxCatchUp = 5, bool sleepWhileIdle = true)
        : ticks_(tickMs, maxCatchUp), refreshMs_(refreshMs), sleep_(sleepWhileIdle) {}

    /// Starts the fixed step at nowMs (at the start, and after time that is not caught up).
    void reset(double nowMs) { ticks_.reset(nowMs); }
    /// The window needs drawing whatever the engine says: exposed, resized, rescaled, or its
    /// textures lost.
    void invalidate() { stale_ = true; }

    /// Runs the ticks due at nowMs: the loop calls it on waking, before delivering events.
    /// False when the app stopped during them.
    bool catchUp(App& app, double nowMs);
    /// One turn at nowMs: catchUp(), then draw(engine) if a present is due and visible (a
    /// minimised window draws nothing). The time to wake at, +infinity when nothing is due;
    /// none when the app stopped during the ticks.
    std::optional<double> turn(App& app, double nowMs, bool visible, const std::function<void(Engine&)>& draw);

    /// Frames presented since the start.
    std::uint64_t presents() const { return presents_; }
    /// Ticks given up to stalls since the start.
    std::uint64_t droppedTicks() const { return ticks_.dropped(); }

private:
    /// When the next tick with work falls due; +infinity when none is.
    double nextWorkMs(const Engine& engine) const;

    TickPacer ticks_;
    double refreshMs_;
    bool sleep_;
    double lastPresentMs_ = -std::numeric_limits<double>::infinity();
    std::uint64_t shownBoot_ = 0;  ///< the app's boot and the engine's revision on screen
    std::uint64_t shownRevision_ = 0;
    bool stale_ = true;
    std::uint64_t presents_ = 0;
};

/// Turns SDL's mouse and touch events into the engine's one pointer. The mouse's left button is
/// the pointer; on a touch screen the first finger down is, and further fingers are ignored
/// until it lifts. The mouse events SDL makes up from touches, and the touches it makes up from
/// the mouse, are not delivered a second time. While one device holds the pointer, the other is
/// ignored.
class PointerRouter {
public:
    /// Delivers one SDL event; true when it was a pointer event the engine received.
    bool handle(Engine& engine, const SDL_Event& event, const StageMapping& mapping);
    /// Forgets a press whose release will not come (focus lost, application sent to the back).
    void cancel(Engine& engine);
    /// The touch device whose finger holds the pointer, if one does.
    std::optional<std::int64_t> touchDevice() const;
    /// Called with the number of fingers SDL still sees on touchDevice() once the event queue is
    /// empty: zero means the finger's lift was lost (cancelled by the system), so the press is
    /// forgotten.
    void fingersDown(Engine& engine, int count);
    /// A press is in progress.
    bool pressed() const { return source_ != Source::None; }

private:
    enum class Source { None, Mouse, Finger };
    Source source_ = Source::None;
    std::int64_t touch_ = 0;
    std::int64_t finger_ = 0;
};

struct WindowOptions {
    std::string title;  ///< empty: the game's own title
    int width = 0;   ///< window points; 0: the game area's size
    int height = 0;
    bool fullscreen = false;
    /// Called after each frame the loop presents (start-up benchmarks time the first ones).
    std::function<void(const Engine&)> presented;
    /// Called each time the loop wakes from its sleep (benchmarks count the wakes).
    std::function<void()> woke;
    /// Told of each event the loop takes from SDL, before it is handled (the session recorder
    /// hears the window's size and the end of the session through it).
    std::function<void(const SDL_Event&)> heard;
    /// How frames reach the screen (benchmarks compare the ways).
    WindowPresent present = WindowPresent::Auto;
};

/// True when SDL fell back to a video driver that shows nothing (offscreen, dummy) without the
/// user asking for it through SDL_VIDEODRIVER (asked may be null): there is no display.
bool invisibleVideoDriver(std::string_view chosen, const char* asked);

/// Opens the window on a booted app and runs the loop until the player quits, which quits the
/// app cleanly (the store flushed). Returns 0 then; 2 with a message on err when no window can
/// be opened (no display: use --headless) or a font file cannot be opened.
int runWindow(App& app, const FontFiles& fonts, std::ostream& err, const WindowOptions& options = {});

/// Opens an address ("https://...") in the system's browser; false when it could not.
bool openAddress(const std::string& url);

}  // namespace tw::platform
