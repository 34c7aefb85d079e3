// The window loop's timing on a virtual clock: a still picture presents nothing, a moving one
// presents once per change, and never faster than the display refreshes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

#include "demo/demo.h"
#include "platform/scenario.h"
#include "platform/window.h"
#include "shell/ads.h"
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

/// The window loop on a virtual clock: turns of the pacing, and between them a sleep until the
/// wake time it gives or until the next input, which is delivered first, as SDL's events are.
struct VirtualLoop {
    App& app;
    LoopPacing pacing;
    double now = 0;
    bool visible = true;
    std::vector<double> presentedAt;
    int turns = 0;

    explicit VirtualLoop(App& a) : app(a), pacing(a.engine()->tickMs(), kRefreshMs) { pacing.reset(0); }

    /// Runs until the clock reaches untilMs; input(now), if given, every inputEveryMs.
    void run(double untilMs, const std::function<void(Engine&)>& input = {}, double inputEveryMs = 0) {
        double nextInput = input ? now + inputEveryMs : std::numeric_limits<double>::infinity();
        while (now < untilMs) {
            if (now >= nextInput) {
                input(*app.engine());
                nextInput += inputEveryMs;
            }
            ++turns;
            const auto wake = pacing.turn(app, now, visible, [&](Engine&) { presentedAt.push_back(now); });
            ASSERT_TRUE(wake);
            ASSERT_GT(*wake, now) << "a wake time that is not ahead would spin the loop";
            now = std::min(*wake, nextInput);
        }
    }
    std::size_t presentsSince(double fromMs) const {
        return static_cast<std::size_t>(std::count_if(presentedAt.begin(), presentedAt.end(), [&](double t) { return t >= fromMs; }));
    }
};

TEST(Loop, AStillTitlePagePresentsNoFrameOverASecondAndWakesOnlyForTicks) {
    TempDir save;
    auto app = loadApp(shell::gameModule(), TW_CONTENT_DIR, save);
    script(*app, "boot\nwait 13000\nexpect screen playpage\n");
    VirtualLoop loop(*app);
    loop.run(1);  // the window's first picture
    ASSERT_EQ(loop.presentedAt.size(), 1u);
    const std::uint64_t ticksBefore = app->engine()->tickCount();
    const int turnsBefore = loop.turns;

    loop.run(1001);
    EXPECT_EQ(loop.presentsSince(1), 0u);
    EXPECT_EQ(app->engine()->tickCount() - ticksBefore, 30u);  // the game went on ticking
    EXPECT_LE(loop.turns - turnsBefore, 31);                   // and the loop slept between ticks

    // The window loses its contents: one frame, then stillness again.
    loop.pacing.invalidate();
    loop.run(2001);
    EXPECT_EQ(loop.presentsSince(1001), 1u);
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
