// The window loop's timing on a virtual clock: a still picture presents nothing, a moving one
// presents once per change, and never faster than the display refreshes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "demo/demo.h"
#include "platform/engine/log.h"
#include "platform/runner/scenario.h"
#include "platform/draw/window.h"
#include "shell/game_shell.h"
#include "support/temp_dir.h"

namespace tw::test {
namespace {

using namespace platform;

constexpr double kRefreshMs = 1000.0 / 60;

std::unique_ptr<App> loadApp(const GameModule& module, const std::string& contentDir, const TempDir& save) {
    AppOptions o;
    o.contentDir = contentDir;
    o.saveDir = save.str();
    auto loaded = App::load({module}, o);
    if (auto* e = std::get_if<std::string>(&loaded)) ADD_FAILURE() << *e;
    return std::move(std::get<std::unique_ptr<App>>(loaded));
}

void script(App& app, const std::string& text) {
    ScenarioRunner runner(app);
    std::ostringstream out;
    ASSERT_EQ(runner.run(std::get<Script>(parseScript(text, "steps.scn")), out), 0) << out.str();
}

/// The window loop on a virtual clock, as runWindow() drives it: on waking, the ticks slept
/// through; then the input that woke it, if any; then a turn of the pacing, and a sleep until
/// the wake time it gives or until the next input.
struct VirtualLoop {
    App& app;
    LoopPacing pacing;
    double now = 0;
    bool visible = true;
    std::vector<double> presentedAt;
    int wakes = 0;

    explicit VirtualLoop(App& a, bool sleepWhileIdle = true)
        : app(a), pacing(a.engine()->tickMs(), kRefreshMs, 5, sleepWhileIdle) {
        pacing.reset(0);
    }

    /// Runs until the clock reaches untilMs; input(now), if given, every inputEveryMs.
    void run(double untilMs, const std::function<void(Engine&)>& input = {}, double inputEveryMs = 0) {
        double nextInput = input ? now + inputEveryMs : std::numeric_limits<double>::infinity();
        runUntil(untilMs, [&](double at) {
            if (at < nextInput) return nextInput;
            input(*app.engine());
            return nextInput += inputEveryMs;
        });
    }

    /// Runs until untilMs; inputAt(now) delivers what is due at now and answers when the next
    /// input comes (infinity for none).
    void runUntil(double untilMs, const std::function<double(double)>& inputAt) {
        double nextInput = inputAt(now);
        while (now < untilMs) {
            ++wakes;
            ASSERT_TRUE(pacing.catchUp(app, now));
            if (now >= nextInput) nextInput = inputAt(now);
            const auto wake = pacing.turn(app, now, visible, [&](Engine&) { presentedAt.push_back(now); });
            ASSERT_TRUE(wake);
            ASSERT_GT(*wake, now) << "a wake time that is not ahead would spin the loop";
            now = std::min(*wake, nextInput);
            // Asleep with nothing due: the next run starts where this one ends.
            if (std::isinf(now)) now = untilMs;
        }
    }
    std::size_t presentsSince(double fromMs) const {
        return static_cast<std::size_t>(std::count_if(presentedAt.begin(), presentedAt.end(), [&](double t) { return t >= fromMs; }));
    }
};

TEST(Loop, AStillTitlePageWakesForNothingAndItsTicksRunWhenAnEventComes) {
    TempDir save;
    auto app = loadApp(shell::gameModule(), TW_CONTENT_DIR, save);
    script(*app, "boot\nwait 13000\nexpect screen playpage\n");
    VirtualLoop loop(*app);
    loop.run(1);  // the window's first picture
    ASSERT_EQ(loop.presentedAt.size(), 1u);
    const std::uint64_t ticksBefore = app->engine()->tickCount();
    const int wakesBefore = loop.wakes;

    // Ten seconds of stillness, then the window loses its contents (an event wakes the loop):
    // the ten seconds of ticks run first, then one frame is drawn.
    loop.run(10002, [&](Engine&) { loop.pacing.invalidate(); }, 10000);
    EXPECT_EQ(loop.wakes - wakesBefore, 2) << "the run's start and the event alone";
    EXPECT_EQ(app->engine()->tickCount() - ticksBefore, 300u);
    ASSERT_EQ(loop.presentsSince(1), 1u);
    EXPECT_GE(loop.presentedAt.back(), 10001);
}

TEST(Loop, AScenePlayingOnlyTheClockWakesForItsSecondsAlone) {
    TempDir save;
    auto app = loadApp(shell::gameModule(), TW_CONTENT_DIR, save);
    script(*app, "boot\nwait 13000\nclick play_btn\nclick next_btns\nwait 2000\nexpect screen main\n");
    VirtualLoop loop(*app);
    loop.run(1);
    const int wakesBefore = loop.wakes;
    const std::size_t presentsBefore = loop.presentedAt.size();
    loop.run(10001);
    // The clock's text changes each second: a wake and a frame for each, and nothing between.
    EXPECT_LE(loop.wakes - wakesBefore, 10 + 1);
    EXPECT_EQ(loop.presentedAt.size() - presentsBefore, 10u);
}

/// What a game played through the loop did: its trace lines, and at each input and at the end
/// the clock, the ticks and every key of the record.
struct Played {
    std::vector<std::string> trace;
    std::vector<std::string> states;
};

/// A saved game with two items in the bar, resumed and played through the loop on a virtual
/// clock: a drag released on nothing, close-ups opened and left, a wall changed, the
/// application sent to the back and brought again, the clock running between.
Played playThroughTheLoop(bool sleepWhileIdle) {
    TempDir save;
    auto app = loadApp(shell::gameModule(), TW_CONTENT_DIR, save);
    script(*app, "boot\nwait 13000\nclick play_btn\nclick next_btns\nset record valueStoredArr [2,9]\n"
                 "set record cloth1Num 1\nset record glass1Num 1\nset record glass2Num 1\n"
                 "set record GlassCount 2\nrestart\nwait 13000\nexpect screen playpage\n");
    Played played;
    ScopedTraceSink sink([&](std::string_view line) { played.trace.emplace_back(line); });
    const auto on = [&](const char* path) {
        Engine& e = *app->engine();
        const ClipId clip = e.find(e.root(), path);
        EXPECT_TRUE(e.shown(clip)) << path << " at " << e.now() << " ms";
        const Rect b = e.bounds(clip);
        return Point{b.x + b.w / 2, b.y + b.h / 2};
    };
    const auto click = [&](const char* path) {
        return [&on, &app, path] {
            const Point at = on(path);
            app->engine()->pointerPress(at);
            app->engine()->pointerRelease(at);
        };
    };
    struct Input {
        double ms;
        std::function<void()> deliver;
    };
    std::vector<Input> inputs{{500, click("resumeBtn")},
                              {1500, [&] { app->engine()->pointerPress(on("pannals.content.md2")); }}};
    for (int k = 1; k <= 10; ++k) {
        inputs.push_back({1500.0 + 50 * k, [&app, k] { app->engine()->pointerMove({500.0 + 10 * k, 300}); }});
    }
    inputs.push_back({2050, [&] { app->engine()->pointerRelease(app->engine()->pointer()); }});
    for (auto [ms, path] : {std::pair{3000.0, "Clip1.mv1"}, {4000.0, "Down_btn"}, {5000.0, "Right_btn"},
                            {6000.0, "Clip2.mv10"}, {7500.0, "Down_btn"}}) {
        inputs.push_back({ms, click(path)});
    }
    inputs.push_back({8000, [&] { app->deactivate(); }});
    inputs.push_back({9000, [&] { app->activate(); }});

    // Each snapshot holds the keys written since the one before (a changed value, or a new key).
    std::map<std::string, std::string, std::less<>> record;
    const auto snapshot = [&] {
        const Engine& e = *app->engine();
        std::string state = std::to_string(e.now()) + " ms, tick " + std::to_string(e.tickCount()) + ":";
        for (const auto& [key, value] : app->store()->values()) {
            std::string text = formatStoreValue(value);
            if (auto& was = record[key]; was != text) {
                state += " " + key + "=" + text;
                was = std::move(text);
            }
        }
        played.states.push_back(std::move(state));
    };
    std::size_t next = 0;
    VirtualLoop loop(*app, sleepWhileIdle);
    loop.runUntil(12000, [&](double now) {
        while (next < inputs.size() && inputs[next].ms <= now) {
            snapshot();
            inputs[next++].deliver();
        }
        return next < inputs.size() ? inputs[next].ms : std::numeric_limits<double>::infinity();
    });
    EXPECT_EQ(next, inputs.size());
    loop.pacing.catchUp(*app, 12000);  // both loops at the same tick, however they slept
    snapshot();
    for (std::string& line : played.trace) {
        for (std::size_t at; (at = line.find(save.str())) != std::string::npos;) line.replace(at, save.str().size(), "SAVE");
    }
    return played;
}

TEST(Loop, SleepingUntilTheNextTickWithWorkPlaysTheGameExactlyAsWakingForEveryTick) {
    const Played awake = playThroughTheLoop(false);
    const Played sleeping = playThroughTheLoop(true);
    const auto firstDifference = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return (x == a.end() ? std::string("(the end)") : *x) + "\n  against  " + (y == b.end() ? std::string("(the end)") : *y);
    };
    EXPECT_EQ(sleeping.trace, awake.trace) << firstDifference(sleeping.trace, awake.trace);
    EXPECT_EQ(sleeping.states, awake.states) << firstDifference(sleeping.states, awake.states);
    // The game did play: the resume, the drag and the clock wrote to the record.
    ASSERT_GE(awake.states.size(), 2u);
    EXPECT_NE(awake.states.front(), awake.states.back());
    EXPECT_FALSE(awake.trace.empty());
}

TEST(Loop, AMovingPicturePresentsOncePerChangeAndNeverFasterThanTheDisplay) {
    TempDir save;
    auto app = loadApp(demo::module(), TW_CONTENT_DIR "/demo", save);
    script(*app, "boot\n");
    VirtualLoop loop(*app);

    // The spinning star changes the picture on every tick: one present per tick.
    loop.run(1010);  // boundaries between ticks
    loop.run(2010);
    EXPECT_EQ(loop.presentsSince(1010), 30u);

    // Input moving a clip every millisecond: presents at most once per refresh.
    const ClipId star = app->engine()->find(app->engine()->root(), "spinner");
    ASSERT_TRUE(app->engine()->valid(star));
    double x = 0;
    loop.run(3010, [&](Engine& e) { e.setX(star, x += 1); }, 1);
    const std::size_t presents = loop.presentsSince(2010);
    EXPECT_GE(presents, 55u);
    EXPECT_LE(presents, 60u);
    for (std::size_t i = 1; i < loop.presentedAt.size(); ++i) {
        EXPECT_GE(loop.presentedAt[i] - loop.presentedAt[i - 1], kRefreshMs - 1e-9) << "present " << i;
    }

    // A minimised window presents nothing, and shows the latest picture once it is back.
    loop.visible = false;
    loop.run(4010);
    EXPECT_EQ(loop.presentsSince(3010), 0u);
    loop.visible = true;
    loop.run(4050);  // one tick
    EXPECT_EQ(loop.presentsSince(4010), 1u);
}

}  // namespace
}  // namespace tw::test
