// The game clock: ticks, timers and tweens.
#include <algorithm>
#include <cmath>

#include "platform/engine/engine_impl.h"

namespace tw::platform {
namespace {

constexpr std::int64_t kMicrosPerMs = 1000;
constexpr std::int64_t kMicrosPerSecond = 1000000;

// About 290 years: far beyond any game, yet a clock time plus it cannot overflow.
constexpr double kMaxMicros = 9.0e15;

/// Milliseconds to whole microseconds; negative and NaN count as 0, huge values as kMaxMicros.
std::int64_t toMicros(double ms) {
    const double us = ms * kMicrosPerMs;
    if (!(us > 0)) return 0;
    return static_cast<std::int64_t>(std::llround(std::min(us, kMaxMicros)));
}

double eased(Ease ease, double t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::QuadOut: return t * (2 - t);
        case Ease::SineIn: return 1 - std::cos(t * 3.14159265358979323846 / 2);
        case Ease::BackOut: {
            constexpr double s = 1.70158;
            const double u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
    }
    return t;
}

}  // namespace

bool Tween::empty() const {
    return std::none_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.active; });
}

// Tick k of the clock falls at k * 1 s / fps, rounded down to the microsecond, so that a second
// is exactly fps ticks and nothing drifts.
static std::int64_t tickTime(std::uint64_t k, int fps) {
    return static_cast<std::int64_t>(k) * kMicrosPerSecond / std::max(1, fps);
}

double Engine::now() const { return static_cast<double>(impl_->nowUs) / kMicrosPerMs; }
std::uint64_t Engine::tickCount() const { return impl_->ticks; }
double Engine::tickMs() const { return 1000.0 / std::max(1, impl_->options.fps); }

std::optional<std::uint64_t> Engine::ticksUntilDue() const {
    const Impl& m = *impl_;
    if (m.maybePlaying || !m.tweens.empty() || !m.queuedPointer.empty()) return 1;
    if (m.timers.empty()) return std::nullopt;
    std::int64_t dueUs = m.timers.front().dueUs;
    for (const Timer& t : m.timers) dueUs = std::min(dueUs, t.dueUs);
    // A tick moves the clock to its own time (or keeps it, when advance() went past), then runs
    // the timers due by then: the first tick whose time reaches dueUs.
    if (dueUs <= m.nowUs) return 1;
    const int fps = std::max(1, m.options.fps);
    std::uint64_t k = static_cast<std::uint64_t>(dueUs * fps / kMicrosPerSecond);  // at or before it
    k = std::max(k, m.ticks + 1);
    while (tickTime(k, fps) < dueUs) ++k;
    return k - m.ticks;
}

std::optional<double> Engine::msUntilDue() const {
    const std::optional<std::uint64_t> ticks = ticksUntilDue();
    if (!ticks) return std::nullopt;
    const std::int64_t at = std::max(impl_->nowUs, tickTime(impl_->ticks + *ticks, impl_->options.fps));
    return static_cast<double>(at - impl_->nowUs) / kMicrosPerMs;
}

void Engine::advance(double ms) {
    Impl& m = *impl_;
    const int fps = std::max(1, m.options.fps);
    const std::int64_t target = m.nowUs + toMicros(ms);
    // The last tick that falls due by the target.
    std::uint64_t last = static_cast<std::uint64_t>(target / kMicrosPerSecond * fps + (target % kMicrosPerSecond) * fps / kMicrosPerSecond);
    while (tickTime(last + 1, fps) <= target) ++last;
    while (last > 0 && tickTime(last, fps) > target) --last;
    while (m.ticks < last) {
        // Ticks with nothing to do change only the clock (and free the slots of clips removed
        // before them, which the first of them would): they are passed over at once.
        const std::optional<std::uint64_t> due = ticksUntilDue();
        const std::uint64_t idle = std::min(last - m.ticks, due ? *due - 1 : last - m.ticks);
        if (idle > 0) {
            m.releaseSlots();
            m.ticks += idle;
            m.nowUs = std::max(m.nowUs, tickTime(m.ticks, fps));
            continue;
        }
        tick();
    }
    m.nowUs = std::max(m.nowUs, target);
}

namespace {

// The four steps of a tick, in their order. Each takes only the work that was there when the
// tick began (ids below the first new one): work they add waits for the next tick.

/// 1. The pointer input queued since the last tick, in the order it came.
void runQueuedInput(Engine& e, Engine::Impl& m) {
    const auto input = std::move(m.queuedPointer);
    m.queuedPointer.clear();
    for (const auto& [type, at] : input) {
        switch (type) {
            case PointerEventType::Press: e.pointerPress(at); break;
            case PointerEventType::Release: e.pointerRelease(at); break;
            case PointerEventType::Move: e.pointerMove(at); break;
            case PointerEventType::Click: e.pointerPress(at); e.pointerRelease(at); break;
        }
    }
}

/// 2. The due timers, earliest first, equal times in the order they were set; a repeating timer
/// keeps its phase.
void runDueTimers(Engine& e, Engine::Impl& m, std::uint64_t firstNewTimer) {
    const auto armedBefore = [firstNewTimer](const Timer& t) { return t.id < firstNewTimer; };
    for (;;) {
        auto due = std::min_element(m.timers.begin(), m.timers.end(), [&armedBefore](const Timer& a, const Timer& b) {
            if (armedBefore(a) != armedBefore(b)) return armedBefore(a);
            return a.dueUs != b.dueUs ? a.dueUs < b.dueUs : a.id < b.id;
        });
        if (due == m.timers.end() || !armedBefore(*due) || due->dueUs > m.nowUs) break;
        std::function<void(Engine&)> callback = due->callback;
        if (due->intervalUs > 0) {
            due->dueUs += due->intervalUs;  // keeps its phase
        } else {
            m.timers.erase(due);
        }
        callback(e);
    }
}

/// 3. Every tween moves its clip to where its ease puts it now; a finished one is dropped and
/// its end callback runs. A tween whose clip is gone is dropped silently.
void runTweens(Engine& e, Engine::Impl& m, std::uint64_t firstNewTween) {
    std::vector<std::uint64_t> ids;
    for (const Tween& t : m.tweens) {
        if (t.id < firstNewTween) ids.push_back(t.id);
    }
    for (std::uint64_t id : ids) {
        auto it = std::find_if(m.tweens.begin(), m.tweens.end(), [id](const Tween& t) { return t.id == id; });
        if (it == m.tweens.end()) continue;
        if (!e.valid(it->clip)) {
            m.tweens.erase(it);
            continue;
        }
        const double t = it->durationUs <= 0
                             ? 1.0
                             : std::clamp(static_cast<double>(m.nowUs - it->startUs) / static_cast<double>(it->durationUs), 0.0, 1.0);
        const double k = t >= 1.0 ? 1.0 : eased(it->ease, t);
        Transform tr = e.transform(it->clip);
        const auto value = [&](const Tween::Track& track, double current) {
            return track.active ? track.from + (track.to - track.from) * k : current;
        };
        tr.x = value(it->tracks[Tween::X], tr.x);
        tr.y = value(it->tracks[Tween::Y], tr.y);
        tr.scaleX = value(it->tracks[Tween::ScaleX], tr.scaleX);
        tr.scaleY = value(it->tracks[Tween::ScaleY], tr.scaleY);
        e.setTransform(it->clip, tr);
        if (t >= 1.0) {
            std::function<void(Engine&)> onEnd = std::move(it->onEnd);
            m.tweens.erase(it);
            if (onEnd) onEnd(e);
        }
    }
}

/// 4. Every playing clip advances one frame: parent before children, bottom first. Clips built
/// in this tick, and clips whose frame already changed in it, wait for the next. A tree in which
/// nothing plays is not walked at all (a still room costs no walk).
void advancePlayingClips(Engine::Impl& m) {
    if (!m.maybePlaying) return;
    std::vector<ClipId> order;
    std::vector<ClipId> stack{m.rootId};
    while (!stack.empty()) {
        const ClipId id = stack.back();
        stack.pop_back();
        const Node* n = m.getClip(id);
        if (!n) continue;
        order.push_back(id);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
            if (const Node* k = m.get(*it); k && k->kind == NodeKind::Clip) stack.push_back(*it);
        }
    }
    // Builds and plays during the walk set the flag again.
    m.maybePlaying = false;
    bool playing = false;
    const std::uint64_t now = m.ticks;
    for (ClipId id : order) {
        const Node* n = m.getClip(id);
        if (!n || !n->isPlaying) continue;
        const int count = n->symbol->frameCount;
        if (count <= 1) continue;  // a one-frame clip never re-enters its frame
        playing = true;
        if (n->bornEpoch == now || n->frameEpoch == now) continue;
        m.enterFrame(id, n->frame >= count ? 1 : n->frame + 1);
    }
    m.maybePlaying = m.maybePlaying || playing;
}

}  // namespace

void Engine::tick() {
    Impl& m = *impl_;
    m.releaseSlots();  // clips removed in the last tick are no longer under any running action
    m.ticks++;
    m.inTick = true;
    m.nowUs = std::max(m.nowUs, tickTime(m.ticks, m.options.fps));
    // Timers and tweens added from here on, by any work of this tick, wait for the next one:
    // a callback that sets after(0) again cannot keep the tick from ending.
    const std::uint64_t firstNewTimer = m.nextTimerId;
    const std::uint64_t firstNewTween = m.nextTweenId;
    runQueuedInput(*this, m);
    runDueTimers(*this, m, firstNewTimer);
    runTweens(*this, m, firstNewTween);
    advancePlayingClips(m);
    m.inTick = false;
}

TimerId Engine::after(double ms, std::function<void(Engine&)> callback) {
    Impl& m = *impl_;
    const std::uint64_t id = m.nextTimerId++;
    m.timers.push_back(Timer{id, m.nowUs + toMicros(ms), 0, std::move(callback)});
    return TimerId{id};
}

TimerId Engine::every(double ms, std::function<void(Engine&)> callback) {
    Impl& m = *impl_;
    const std::uint64_t id = m.nextTimerId++;
    const std::int64_t interval = std::max<std::int64_t>(1, toMicros(ms));
    m.timers.push_back(Timer{id, m.nowUs + interval, interval, std::move(callback)});
    return TimerId{id};
}

void Engine::cancel(TimerId timer) {
    auto& t = impl_->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.id == timer.value; }), t.end());
}

bool Engine::pending(TimerId timer) const {
    const auto& t = impl_->timers;
    return std::any_of(t.begin(), t.end(), [&](const Timer& x) { return x.id == timer.value; });
}

TweenId Engine::tween(ClipId clip, TweenTo to, double seconds, Ease ease, std::function<void(Engine&)> onEnd) {
    Impl& m = *impl_;
    if (!valid(clip)) return {};
    Tween tw;
    tw.id = m.nextTweenId++;
    tw.clip = clip;
    tw.startUs = m.nowUs;
    tw.durationUs = toMicros(seconds * 1000.0);
    tw.ease = ease;
    tw.onEnd = std::move(onEnd);
    const Transform now = transform(clip);
    const std::optional<double> targets[Tween::PropCount] = {to.x, to.y, to.scaleX, to.scaleY};
    const double current[Tween::PropCount] = {now.x, now.y, now.scaleX, now.scaleY};
    for (int p = 0; p < Tween::PropCount; ++p) {
        if (!targets[p]) continue;
        tw.tracks[static_cast<std::size_t>(p)] = Tween::Track{true, current[p], *targets[p]};
        // The new tween takes this property over from any older tween of the clip.
        for (Tween& other : m.tweens) {
            if (other.clip == clip) other.tracks[static_cast<std::size_t>(p)].active = false;
        }
    }
    m.tweens.erase(std::remove_if(m.tweens.begin(), m.tweens.end(), [](const Tween& t) { return t.empty(); }),
                   m.tweens.end());
    if (tw.empty()) return {};
    m.tweens.push_back(std::move(tw));
    return TweenId{m.tweens.back().id};
}

void Engine::cancel(TweenId tween) {
    auto& t = impl_->tweens;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Tween& x) { return x.id == tween.value; }), t.end());
}

bool Engine::running(TweenId tween) const {
    const auto& t = impl_->tweens;
    return std::any_of(t.begin(), t.end(), [&](const Tween& x) { return x.id == tween.value; });
}

bool Engine::moving() const {
    const Impl& m = *impl_;
    const bool waiting = std::any_of(m.timers.begin(), m.timers.end(), [](const Timer& t) { return t.intervalUs == 0; });
    return !m.tweens.empty() || waiting || m.maybePlaying;
}

}  // namespace tw::platform
