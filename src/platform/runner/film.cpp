/*
 * Records the pointer input of a scenario played on a private copy of the app, then shows any
 * moment by feeding that input back to the same copy. Recording stores each event with its clock
 * time and tick count; showing feeds the events in order, with next_ marking how far the copy has
 * got. Going forward continues from there, while going back boots the copy and starts over.
 */
#include "platform/runner/film.h"

#include <algorithm>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/runner/scenario.h"

namespace tw::platform {

namespace {

// Cancel has no pointer event type and would come out as Press, so showAt() keeps cancels away
// from this function.
PointerEventType pointerType(InputKind kind) {
    switch (kind) {
    case InputKind::Release: return PointerEventType::Release;
    case InputKind::Move: return PointerEventType::Move;
    default: return PointerEventType::Press;
    }
}

}  // namespace

std::variant<std::unique_ptr<Film>, std::string> Film::record(const App& app, const std::string& script,
                                                              double tailMs) {
    auto parsed = loadScript(script, {}, App::routeFolder({app.module()}, app.options().contentDir));
    if (auto* e = std::get_if<ScriptError>(&parsed)) return e->describe();
    return record(app, std::get<Script>(parsed), tailMs);
}

std::variant<std::unique_ptr<Film>, std::string> Film::record(const App& app, const Script& played, double tailMs) {
    const std::string& script = played.file;
    AppOptions options = app.options();
    // The copy keeps its record in memory, so playing the film leaves the player's saved record
    // alone.
    options.memoryStore = true;
    options.saveDir.clear();
    auto loaded = App::load({app.module()}, options);
    if (auto* e = std::get_if<std::string>(&loaded)) return *e;

    std::unique_ptr<Film> film(new Film());
    film->copy_ = std::move(std::get<std::unique_ptr<App>>(loaded));
    App& copy = *film->copy_;
    ScenarioRunner runner(copy);
    std::ostringstream out;
    // Booted by a script of its own first, because the input tap needs an engine to attach to
    // before the played script makes any input.
    auto bootScript = parseScript("boot\n", script);
    if (runner.run(std::get<Script>(bootScript), out) != 0) return script + ": the game did not boot: " + out.str();
    Engine& e = *copy.engine();
    e.setInputTap([&film, &e](InputKind kind, Point at, bool inTick) {
        if (kind == InputKind::Activate || kind == InputKind::Deactivate) return;
        film->input_.push_back({e.now(), e.tickCount(), kind, at, inTick});
    });
    if (runner.run(played, out) != 0) return script + " does not play to its end: " + out.str();
    // The tap refers to the local film pointer, which is moved out on return, so it must be
    // removed here.
    e.setInputTap({});
    film->durationMs_ = e.now() + std::max(0.0, tailMs);
    copy.kill();
    return film;
}

Film::~Film() = default;

const Engine* Film::engine() const { return copy_ ? copy_->engine() : nullptr; }
const Store* Film::store() const { return copy_ ? copy_->store() : nullptr; }

std::optional<Touch> Film::touchAt(double ms) const {
    // The last press at or before the moment; input is kept in the order it came.
    std::size_t press = input_.size();
    for (std::size_t k = 0; k < input_.size() && input_[k].atMs <= ms; ++k) {
        if (input_[k].kind == InputKind::Press) press = k;
    }
    if (press == input_.size()) return std::nullopt;
    Touch t{.at = input_[press].at, .down = true};
    // Follows the drag from that press: a press at x 10 with moves to 20 and 30 gives a trail of
    // 10, 20 and a touch at 30.
    for (std::size_t k = press + 1; k < input_.size() && input_[k].atMs <= ms; ++k) {
        const Input& in = input_[k];
        if (in.kind == InputKind::Move) {
            t.trail.push_back(t.at);
            t.at = in.at;
        } else if (in.kind == InputKind::Release || in.kind == InputKind::Cancel) {
            t.down = false;
            t.liftedMs = ms - in.atMs;
            break;
        }
    }
    // For a release at 1000 ms, the touch is still returned at 1400 and gone just after.
    if (!t.down && t.liftedMs > kLiftShownMs) return std::nullopt;
    return t;
}

bool Film::restartsFor(double ms) const {
    return !copy_->running() || std::clamp(ms, 0.0, durationMs_) < shownMs_;
}

void Film::showAt(double ms) {
    ms = std::clamp(ms, 0.0, durationMs_);
    // The copy's trace lines are not the game's: a film plays silently.
    ScopedTraceSink silent([](std::string_view) {});
    if (restartsFor(ms)) {
        copy_->boot();
        next_ = 0;
    }
    Engine& e = *copy_->engine();
    for (; next_ < input_.size() && input_[next_].atMs < ms; ++next_) {
        const Input& in = input_[next_];
        if (in.inTick && in.kind != InputKind::Cancel) {
            // Taken from the queue at the start of its tick, with the others of that tick:
            // queued just before it.
            while (e.tickCount() + 1 < in.ticks) e.tick();
            for (; next_ < input_.size() && input_[next_].inTick && input_[next_].ticks == in.ticks &&
                   input_[next_].kind != InputKind::Cancel;
                 ++next_) {
                e.queuePointer(pointerType(input_[next_].kind), input_[next_].at);
            }
            // The inner loop stopped one past the group; stepping back lets the outer increment
            // land on the next unfed input.
            --next_;
            e.tick();
            continue;
        }
        e.advance(in.atMs - e.now());
        while (e.tickCount() < in.ticks) e.tick();
        switch (in.kind) {
        case InputKind::Press: e.pointerPress(in.at); break;
        case InputKind::Release: e.pointerRelease(in.at); break;
        case InputKind::Move: e.pointerMove(in.at); break;
        case InputKind::Cancel: e.cancelPointer(); break;
        case InputKind::Activate:
        case InputKind::Deactivate: break;  // never kept
        }
    }
    // Ticks run above may have carried the clock past ms, hence the floor at zero.
    e.advance(std::max(0.0, ms - e.now()));
    shownMs_ = ms;
}

}  // namespace tw::platform
