// The walkthrough's player panel against the stand-in video service, and the film it shows: the
// seek head bounded by its bar, the progress tick silent while the head is dragged, and a moment
// sought showing the game as the route left it at that moment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/runner/film.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

using namespace platform;

/// The copy of the game the panel's screen shows.
const Engine* screenOf(Engine& e) { return e.nodeView(e.find(e.root(), "walkplay.cont")).inset; }

/// The panel open on the first scene, its player ready.
class PanelFixture : public FirstSceneFixture {
protected:
    void SetUp() override {
        FirstSceneFixture::SetUp();
        // The two free hints first: then the prompt offers the video.
        run("click walk_btn\nclick watch_vid.hint_Btn\nclick walk_btn\nclick watch_vid.hint_Btn\n"
            "click watch_vid.vid_Btn\nwait 3500\nexpect trace \"player ready:\"\n");
    }
    services::Walkthrough& walk() { return shell::gameShell(engine()).walkthrough; }
    ClipId head() { return engine().find(engine().root(), "walkplay.cont1.head"); }
    /// Where on screen the head's centre is at x along the bar.
    Point onBar(double x) { return engine().localToGlobal(engine().parent(head()), Point{x, 0}); }
};

TEST_F(PanelFixture, TheHeadStaysOnItsBarAndTheVideoSeeksToItsEnds) {
    const double duration = walk().player()->duration();
    ASSERT_GT(duration, 60) << "the film is the whole route";
    Engine& e = engine();
    struct Case {
        double toX;  ///< where the pointer goes, along the bar
        double headX;
        double seconds;
    };
    for (const Case c : {Case{500, 350, duration}, Case{-80, 0, 0}, Case{175, 175, duration / 2}, Case{351, 350, duration}}) {
        e.pointerPress(onBar(e.x(head())));
        e.pointerMove(onBar(c.toX));
        e.pointerRelease(onBar(c.toX));
        EXPECT_DOUBLE_EQ(e.x(head()), c.headX) << "to " << c.toX;
        EXPECT_DOUBLE_EQ(e.y(head()), 0);
        EXPECT_NEAR(walk().player()->currentTime(), c.seconds, 1e-6) << "to " << c.toX;
    }
    // At the end the screen shows the final page the route reaches.
    e.pointerPress(onBar(e.x(head())));
    e.pointerMove(onBar(400));
    const Engine* screen = screenOf(e);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentLabel(screen->root()), "finalpages");
    e.pointerMove(onBar(0));
    screen = screenOf(e);
    EXPECT_EQ(screen->currentFrame(screen->root()), 1) << "back at the start: the intro";
    e.pointerRelease(onBar(0));
}

TEST_F(PanelFixture, TheProgressTickIsSilentWhileTheHeadIsDraggedAndFollowsTheVideoOtherwise) {
    Engine& e = engine();
    run("click walkplay.playBtn\nwait 1000\n");
    EXPECT_TRUE(walk().progressRunning());
    e.pointerPress(onBar(e.x(head())));
    e.pointerMove(onBar(100));
    EXPECT_FALSE(walk().progressRunning());
    // The video plays on while the head is held; the tick would pull the head back to it.
    run("wait 3000\n");
    EXPECT_DOUBLE_EQ(e.x(head()), 100);
    e.pointerRelease(onBar(100));
    EXPECT_TRUE(walk().progressRunning());
    run("wait 1000\n");
    const double d = walk().player()->duration();
    EXPECT_NEAR(e.x(head()), 350 * walk().player()->currentTime() / d, 350 * 0.06 / d);
    EXPECT_GT(e.x(head()), 100);
    run("click walkplay.pauseBtn\nwait 3000\n");
    EXPECT_FALSE(walk().progressRunning());
    const auto seconds = static_cast<long>(std::lround(walk().player()->currentTime()));
    EXPECT_THAT(std::string(e.text(e.find(e.root(), "walkplay.time_txt"))),
                ::testing::StartsWith(std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
                                      std::to_string(seconds % 60) + " / "));
}

/// The route played to the end of its outer steps up to `steps` on a game of its own, as the
/// reference of what the film must show at that moment.
struct Reference {
    double atMs = 0;
    std::string label;
    std::map<std::string, StoreValue, std::less<>> record;
};

Reference playRouteUpTo(std::size_t steps) {
    TempDir save;
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = save.str();
    auto app = std::move(std::get<std::unique_ptr<App>>(App::load({shell::gameModule()}, o)));
    Script route = *app->route();  // the parse the game read at load
    std::size_t end = 0;
    for (std::size_t i = 0, outer = 0; i < route.steps.size() && outer < steps; ++i) {
        if (route.steps[i].words[0] == "step" && route.steps[i].words[1] != "end") {
            i = route.steps[i].pair;
            end = i + 1;
            ++outer;
        }
    }
    route.steps.resize(end);
    ScenarioRunner runner(*app);
    std::ostringstream out;
    EXPECT_EQ(runner.run(std::get<Script>(parseScript("boot\n", "boot.scn")), out), 0) << out.str();
    EXPECT_EQ(runner.run(route, out), 0) << out.str();
    const Engine& e = *app->engine();
    return {e.now(), std::string(e.currentLabel(e.root())), app->store()->values()};
}

TEST(Film, AMomentShowsTheGameAsTheRouteLeftItThenGoingOnOrBack) {
    TempDir save;
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = save.str();
    auto app = std::move(std::get<std::unique_ptr<App>>(App::load({shell::gameModule()}, o)));
    // The film of the route as the game read it, as its walkthrough plays it.
    ASSERT_NE(app->route(), nullptr);
    auto made = Film::record(*app, *app->route(), 2000);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Film>>(made)) << std::get<std::string>(made);
    Film& film = *std::get<std::unique_ptr<Film>>(made);

    for (const std::size_t steps : {12u, 4u, 30u}) {  // forward, back (from the start again), forward
        const Reference ref = playRouteUpTo(steps);
        ASSERT_LT(ref.atMs, film.durationMs());
        film.showAt(ref.atMs);
        ASSERT_NE(film.engine(), nullptr);
        EXPECT_EQ(film.engine()->currentLabel(film.engine()->root()), ref.label) << steps << " steps";
        EXPECT_EQ(film.store()->values(), ref.record) << steps << " steps";
    }
    film.showAt(film.durationMs() + 5000);
    EXPECT_EQ(film.shownAt(), film.durationMs());
    EXPECT_EQ(film.engine()->currentLabel(film.engine()->root()), "finalpages");
}

// The finger of the film: a tap shows where it pressed until shortly after it lifted, a drag
// where it has got to with the points it passed.
TEST(Film, AMomentShowsTheFingerWhereItPressesAndTheTrailOfItsDrag) {
    TempDir save;
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = save.str();
    auto app = std::move(std::get<std::unique_ptr<App>>(App::load({shell::gameModule()}, o)));
    const std::string script = save.file("touches.scn", "wait 13000\nclick 480,500\nwait 1000\ndrag 300,300 600,300\nwait 1000\n");
    auto made = Film::record(*app, script, 0);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Film>>(made)) << std::get<std::string>(made);
    const Film& film = *std::get<std::unique_ptr<Film>>(made);
    struct Case {
        double ms;
        bool shown;
        bool down;
        double minX, maxX;  ///< where the finger is, along x
        std::size_t minTrail;
    };
    const Case cases[] = {
        {12900, false, false, 0, 0, 0},      // before any press
        {13100, true, false, 480, 480, 0},   // just after the tap
        {13500, false, false, 0, 0, 0},      // lifted longer ago than it stays shown
        {14100, true, true, 301, 599, 1},    // the drag on its way
        {14400, true, false, 600, 600, 5},   // just lifted at its end, the whole trail
        {14800, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<Touch> t = film.touchAt(c.ms);
        ASSERT_EQ(t.has_value(), c.shown) << c.ms;
        if (!t) continue;
        EXPECT_EQ(t->down, c.down) << c.ms;
        EXPECT_GE(t->at.x, c.minX) << c.ms;
        EXPECT_LE(t->at.x, c.maxX) << c.ms;
        EXPECT_GE(t->trail.size(), c.minTrail) << c.ms;
    }
}

TEST(Film, AScriptThatDoesNotPlayToItsEndIsRefusedNamingIt) {
    TempDir save;
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = save.str();
    auto app = std::move(std::get<std::unique_ptr<App>>(App::load({shell::gameModule()}, o)));
    const std::string bad = save.file("bad.scn", "wait 13000\nexpect screen finalpages\n");
    for (const std::string& script : {bad, save.str() + "/missing.scn"}) {
        auto made = Film::record(*app, script, 0);
        ASSERT_TRUE(std::holds_alternative<std::string>(made)) << script;
        EXPECT_THAT(std::get<std::string>(made), ::testing::HasSubstr(script.substr(script.rfind('/') + 1)));
    }
}

}  // namespace
}  // namespace tw::test
