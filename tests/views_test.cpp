// The targets of used items played out as a drop rule starts them: the rule writes its flag
// and plays the target from its label; the target locks input for its whole animation, rests
// on its end frame with input back, and does there what its end does (a clue, an item offered,
// a view made clickable). The rules themselves are tested with the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "rooms/navigation.h"
#include "views/completion.h"

#include <sstream>
#include <string>
#include <vector>

#include "game/context.h"
#include "platform/engine/controls.h"
#include "platform/runner/scenario.h"
#include "platform/store/store.h"
#include "shell/game_shell.h"
#include "support/temp_dir.h"

namespace tw::test {
namespace {

using namespace platform;

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppOptions o;
        o.contentDir = TW_CONTENT_DIR;
        o.saveDir = save_.str();
        auto loaded = App::load({shell::gameModule()}, o);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<App>>(loaded)) << std::get<std::string>(loaded);
        app_ = std::move(std::get<std::unique_ptr<App>>(loaded));
        runner_ = std::make_unique<ScenarioRunner>(*app_);
        run("boot\nwait 13000\nclick play_btn\nclick next_btns\n");
    }
    void run(const std::string& text) {
        std::ostringstream out;
        auto script = parseScript(text, "steps.scn");
        ASSERT_TRUE(std::holds_alternative<Script>(script)) << std::get<ScriptError>(script).describe();
        ASSERT_EQ(runner_->run(std::get<Script>(script), out), 0) << out.str();
    }
    /// Resumes the game on a scene screen (4 "main" .. 8 "f4") with the record as it is.
    void resumeOn(int screen) {
        run("set record cframe " + std::to_string(screen) + "\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n");
    }
    Engine& engine() { return *app_->engine(); }
    const platform::ContentSet& content() const { return app_->content(); }
    /// What a drop rule does to start a target: input locked, the flag written, play from the label.
    void startLikeARule(const std::string& target, const std::string& flag, const std::string& label) {
        run("set record " + flag + " true\n");
        Engine& e = engine();
        const ClipId clip = e.find(e.root(), target);
        ASSERT_TRUE(e.valid(clip)) << target;
        e.setInputLocked(true);
        e.gotoAndPlay(clip, label);
    }

private:
    TempDir save_;
    std::unique_ptr<App> app_;
    std::unique_ptr<ScenarioRunner> runner_;
};

struct TargetCase {
    const char* name;
    int screen;
    const char* view;    ///< opened first, unless empty (the light plays in the scene)
    const char* setup;   ///< record lines before the view is shown
    const char* target;
    const char* flag;    ///< what the rule writes before the target plays (none for the light)
    const char* from;
    int restFrame;
    const char* after;   ///< expectations once the target rests
};

const TargetCase kTargets[] = {
    {"ClothOnTheBox", 7, "Clip4.mv25", "", "Clip4.mv25.box1", "cloth1_hitted", "a2", 88,
     "expect record DollClue1 true\nexpect Clip4.mv25.box1.show2 text \"4\"\n"},
    {"HammerOnTheCrate", 6, "Clip3.mv20", "", "Clip3.mv20.box1", "hammer_hitted", "a2", 17,
     "expect Clip3.mv20.box1.tablet2 hand on\n"},
    {"ColorframeOnTheChest", 4, "Clip1.mv2", "", "Clip1.mv2.box1", "colorframe_hitted", "a2", 23,
     "expect Clip1.mv2.box1.wheel4 hand on\n"},
    {"RodInTheSlot", 7, "Clip4.mv26", "", "Clip4.mv26.box1", "rod1_hitted", "a2", 38,
     "expect record PuzzClue true\n"},
    {"KeyInTheToolbox", 7, "Clip4.mv29", "", "Clip4.mv29.box1", "key1_hitted", "a2", 11,
     "expect Clip4.mv29.box1.icon2 hand on\n"},
    {"ScrewdriverOnThePlate", 7, "Clip4.mv29", "set record key1_hitted true\nset record icon2Num 1\n", "Clip4.mv29.box1",
     "screwdriver_hitted", "a4", 40, "expect Clip4.mv29.box1.open8door hand on\nexpect record open8 false\n"},
    {"RemoteOnTheTelevision", 5, "Clip2.mv14", "", "Clip2.mv14", "remote1_hitted", "a3", 11,
     "expect Clip2.mv14.show visible\n"},
    {"MirrorInTheLight", 8, "", "set record open7 true\n", "Clip5.mv34.light", "", "a2", 35,
     "expect record mirror1_hitted true\nexpect Clip5.mv34 hand on\n"},
};

class TargetTest : public ViewsTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetTest, LocksInputWhileItPlaysAndDoesItsEndAtItsRestingFrame) {
    const TargetCase& c = GetParam();
    run(c.setup);
    resumeOn(c.screen);
    if (*c.view != '\0') run(std::string("click ") + c.view + "\nwait 300\n");
    Engine& e = engine();
    const ClipId down = shell::gameShell(e).control("Down_btn");
    // The cloth's rule takes the back button's input away; the box gives it back at its end.
    e.setMouseEnabled(down, false);
    // The light's rule writes nothing before it plays: its end writes the mirror's flag.
    if (*c.flag == '\0') {
        e.setInputLocked(true);
        e.gotoAndPlay(e.find(e.root(), c.target), c.from);
    } else {
        startLikeARule(c.target, c.flag, c.from);
    }
    const ClipId target = e.find(e.root(), c.target);
    // Input stays locked up to the animation's last frame, which gives it back for the rest.
    for (int tick = 0; tick < c.restFrame + 2 && e.currentFrame(target) < c.restFrame; ++tick) {
        EXPECT_EQ(e.inputLocked(), e.currentFrame(target) < c.restFrame - 1) << "frame " << e.currentFrame(target);
        run("frames 1\n");
    }
    ASSERT_EQ(e.currentFrame(target), c.restFrame);
    EXPECT_FALSE(e.inputLocked());
    run(std::string("frames 5\nexpect ") + c.target + " frame " + std::to_string(c.restFrame) + "\n" + c.after);
    if (std::string(c.name) == "ClothOnTheBox") {
        EXPECT_TRUE(e.mouseEnabled(down));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto& test) { return std::string(test.param.name); });

// A drawer clicked in its chest comes to the top for its lock's close-up; its back button puts it
// back at its place among the chest's drawers, so the drawers overlap as they did before.
TEST_F(ViewsTest, ALockDrawerLeftByItsBackButtonReturnsToItsPlaceInTheChest) {
    run("click Clip1.mv9\nwait 300\n");
    Engine& e = engine();
    const ClipId chest = e.find(e.root(), "Clip1.mv9.dd");
    const ClipId draw1 = e.find(chest, "draw1");
    const int place = e.childIndex(draw1);
    ASSERT_LT(place, static_cast<int>(e.children(chest).size()) - 1);
    run("click Clip1.mv9.dd.draw1\n");
    EXPECT_EQ(e.childIndex(draw1), static_cast<int>(e.children(chest).size()) - 1);
    run("click Clip1.mv9.dd.draw1.Down_btn1\nframes 2\n");
    EXPECT_EQ(e.childIndex(draw1), place);
    run("expect Clip1.mv9.dd.draw1 hand on\nexpect Clip1.mv9.dd.draw2 hand on\nexpect Clip1.mv9.dd.draw3 hand on\n");
}

// Every drop area a rule tests: it has the size of its art, so an overlap with the dragged item
// means what it looks like, and a press on it goes through to what lies beneath.
struct AreaCase {
    int screen;
    const char* view;  ///< opened first, unless empty
    const char* area;
};

const AreaCase kAreas[] = {
    {4, "Clip1.mv2", "Clip1.mv2.box1.mchit1"},     {5, "Clip2.mv13", "Clip2.mv13.box1.mchit1"},
    {5, "Clip2.mv14", "Clip2.mv14.mchit1"},        {6, "Clip3.mv20", "Clip3.mv20.box1.mchit1"},
    {6, "Clip3.mv22", "Clip3.mv22.mchit1"},        {7, "Clip4.mv25", "Clip4.mv25.box1.mchit1"},
    {7, "Clip4.mv26", "Clip4.mv26.box1.mchit1"},   {7, "Clip4.mv29", "Clip4.mv29.box1.mchit1"},
    {8, "Clip5.mv30", "Clip5.mv30.box1.mchit1"},   {8, "", "Clip5.mv34.light.mchit1"},
};

TEST_F(ViewsTest, DropAreasHaveTheirSizeAndTakeNoPresses) {
    run("set record open7 true\n");
    for (const AreaCase& c : kAreas) {
        SCOPED_TRACE(c.area);
        resumeOn(c.screen);
        if (*c.view != '\0') run(std::string("click ") + c.view + "\nwait 300\n");
        Engine& e = engine();
        const ClipId area = e.find(e.root(), c.area);
        ASSERT_TRUE(e.valid(area));
        const Rect r = e.bounds(area);
        EXPECT_GE(r.w, 44);
        EXPECT_GE(r.h, 44);
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 960 && r.y + r.h <= 540) << r.x << "," << r.y;
        const ClipId hit = e.hitTest({r.x + r.w / 2, r.y + r.h / 2});
        EXPECT_NE(hit, area);
        if (*c.view != '\0') run("click Down_btn\nwait 300\n");
    }
}

// A tap on a thing that waits for an item, in its close-up: it shakes side to side for 0.3 s
// and comes back to rest exactly, with input never locked and nothing written; each kind of
// waiting thing, through the same drop rules that would take its item.
struct WaitingCase {
    int screen;
    const char* view;
    const char* setup;   ///< record lines before the scene is shown
    const char* area;    ///< the drop area tapped
    const char* shakes;  ///< what moves
};

const WaitingCase kWaiting[] = {
    {4, "Clip1.mv2", "", "Clip1.mv2.box1.mchit1", "Clip1.mv2.box1"},
    {5, "Clip2.mv13", "", "Clip2.mv13.box1.mchit1", "Clip2.mv13.box1"},
    {5, "Clip2.mv14", "", "Clip2.mv14.mchit1", "Clip2.mv14.thing"},
    {6, "Clip3.mv18", "set record cloth1Num 1\n", "Clip3.mv18.box1.mchit1", "Clip3.mv18.box1"},
    {6, "Clip3.mv18", "set record cloth1Num 1\nset record glass1_hitted true\nset record glass2_hitted true\n"
                      "set record glass3_hitted true\nset record glass4_hitted true\n",
     "Clip3.mv18.box1.mchit1", "Clip3.mv18.box1"},
    {6, "Clip3.mv20", "", "Clip3.mv20.box1.mchit1", "Clip3.mv20.box1"},
    {6, "Clip3.mv22", "", "Clip3.mv22.mchit1", "Clip3.mv22.round3"},
    {7, "Clip4.mv25", "", "Clip4.mv25.box1.mchit1", "Clip4.mv25.thing"},
    {7, "Clip4.mv26", "", "Clip4.mv26.box1.mchit1", "Clip4.mv26.box1"},
    {7, "Clip4.mv29", "", "Clip4.mv29.box1.mchit1", "Clip4.mv29.box1"},
    {7, "Clip4.mv29", "set record key1_hitted true\nset record icon2Num 1\n", "Clip4.mv29.box1.mchit1", "Clip4.mv29.box1"},
    {8, "Clip5.mv30", "", "Clip5.mv30.box1.mchit1", "Clip5.mv30.box1"},
};

class WaitingTest : public ViewsTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingTest, ATapShakesItAndLeavesItWhereItWas) {
    const WaitingCase& c = GetParam();
    run(c.setup);
    resumeOn(c.screen);
    run(std::string("click ") + c.view + "\nwait 300\n");
    Engine& e = engine();
    const ClipId area = e.find(e.root(), c.area);
    const ClipId shaken = e.find(e.root(), c.shakes);
    ASSERT_TRUE(e.valid(area));
    ASSERT_TRUE(e.valid(shaken));
    const double rest = e.x(shaken);
    const auto record = game::context(e).myVar.variableShared.values();
    const Rect r = e.drawnBounds(area);
    const Point middle{r.x + r.w / 2, r.y + r.h / 2};
    run("click " + std::to_string(middle.x) + "," + std::to_string(middle.y) + "\nexpect trace \"SOUND: Locked\"\n");
    const double restOnScreen = e.localToGlobal(shaken, {0, 0}).x;
    double furthest = 0;  // game-area pixels on screen
    for (int tick = 0; tick < 15; ++tick) {
        EXPECT_FALSE(e.inputLocked());
        e.tick();
        furthest = std::max(furthest, std::abs(e.localToGlobal(shaken, {0, 0}).x - restOnScreen));
    }
    EXPECT_GE(furthest, 4.0);
    EXPECT_LE(furthest, 6.0);
    EXPECT_EQ(e.x(shaken), rest);
    EXPECT_TRUE(game::context(e).myVar.variableShared.values() == record);
}

INSTANTIATE_TEST_SUITE_P(Waiting, WaitingTest, ::testing::ValuesIn(kWaiting), [](const auto& test) {
    std::string name = std::string(test.param.view).substr(6) + "_" + std::to_string(test.index);
    return name;
});

// A press that something else takes is that thing's alone: a control armed over the waiting
// crate (with the hand), or a clip that listens for presses without it, keeps the crate still.
void ignorePress(Engine&, const PointerEvent&) {}

TEST_F(ViewsTest, APressSomethingElseTakesLeavesTheWaitingThingStill) {
    for (const bool withHand : {true, false}) {
        SCOPED_TRACE(withHand ? "armed" : "listening");
        resumeOn(6);
        run("click Clip3.mv20\nwait 300\n");
        Engine& e = engine();
        const ClipId crate = e.find(e.root(), "Clip3.mv20.box1");
        const Rect r = e.drawnBounds(e.child(crate, "mchit1"));
        const Point middle{r.x + r.w / 2, r.y + r.h / 2};
        const ClipId hit = e.hitTest(middle);
        ASSERT_TRUE(e.valid(hit));
        if (withHand) {
            armButton(e, hit, PointerEventType::Click, ignorePress);
        } else {
            e.listen(hit, PointerEventType::Press, ignorePress);
        }
        const double rest = e.x(crate);
        run("click " + std::to_string(middle.x) + "," + std::to_string(middle.y) + "\nframes 3\nexpect no trace \"SOUND: Locked\"\n");
        EXPECT_EQ(e.x(crate), rest);
        run("click Down_btn\nwait 300\n");  // the next start shows the wall, not this close-up
    }
}

// Every door, drawer, box, pillow, switch and back button a finger uses is at least 44 pixels
// each way, and so are the items the smallest drawers hold.
struct ControlCase {
    int screen;
    const char* view;  ///< opened first, unless empty
    const char* setup; ///< record lines before the scene is shown
    std::vector<const char*> controls;
};

TEST_F(ViewsTest, EveryContainerAFingerUsesIsAtLeast44PixelsEachWay) {
    const ControlCase cases[] = {
        {4, "", "", {"Clip1.open3door"}},
        {4, "Clip1.mv1", "", {"Clip1.mv1.open1door"}},
        {4, "Clip1.mv3", "", {"Clip1.mv3.door1"}},
        {4, "Clip1.mv6", "", {"Clip1.mv6.box1.door1"}},
        {4, "Clip1.mv7", "", {"Clip1.mv7.open2door"}},
        {4, "Clip1.mv8", "", {"Clip1.mv8.dd.draw4", "Clip1.mv8.dd.draw5", "Clip1.mv8.dd.draw6"}},
        {4, "Clip1.mv9", "", {"Clip1.mv9.dd.draw1", "Clip1.mv9.dd.draw2", "Clip1.mv9.dd.draw3"}},
        {4, "Clip1.mv9", "set record CuboardDone true\nset record NumberDone true\n",
         {"Clip1.mv9.dd.draw1.round4", "Clip1.mv9.dd.draw3.tablet4"}},
        {6, "Clip3.mv17", "", {"Clip3.mv17.open5door"}},
        {7, "Clip4.mv24", "", {"Clip4.mv24.box1.door1"}},
        {7, "Clip4.mv27", "", {"Clip4.mv27.box1", "Clip4.mv27.box2"}},
        {7, "Clip4.mv28", "", {"Clip4.mv28.dd.draw7", "Clip4.mv28.dd.draw8"}},
        {7, "Clip4.mv29", "set record key1_hitted true\nset record screwdriver_hitted true\n", {"Clip4.mv29.box1.open8door"}},
        {8, "", "", {"Clip5.open4door", "Clip5.open6door", "Clip5.mv34.open7door"}},
        {8, "Clip5.mv31", "", {"Clip5.mv31.pillow1", "Clip5.mv31.pillow2"}},
    };
    for (const ControlCase& c : cases) {
        run(c.setup);
        resumeOn(c.screen);
        if (*c.view != '\0') run(std::string("click ") + c.view + "\nwait 300\n");
        Engine& e = engine();
        for (const char* path : c.controls) {
            SCOPED_TRACE(path);
            const ClipId control = e.find(e.root(), path);
            ASSERT_TRUE(e.valid(control));
            const Rect r = e.bounds(control);
            EXPECT_GE(r.w, 44);
            EXPECT_GE(r.h, 44);
        }
        if (*c.view != '\0') run("click Down_btn\nwait 300\n");
    }
    // The back buttons of the inner close-ups.
    resumeOn(4);
    run("click Clip1.mv6\nwait 300\nclick Clip1.mv6.box1.door1\n");
    Engine& e = engine();
    const Rect back = e.bounds(e.find(e.root(), "Clip1.mv6.box1.Down_btn1"));
    EXPECT_GE(back.w, 44);
    EXPECT_GE(back.h, 44);
}

// The floor's two boxes open from a tap anywhere on them: the middle of each box's body (the
// view's art draws the bodies side by side, the lids stand on them) reaches the box, not the
// art behind it.
TEST_F(ViewsTest, TheFloorBoxesOpenFromATapOnTheirBodies) {
    resumeOn(7);
    run("click Clip4.mv27\nwait 300\n");
    Engine& e = engine();
    const Rect both = e.drawnBounds(e.find(e.root(), "Clip4.mv27.thing"));
    const struct {
        const char* box;
        double x;  ///< the middle of its body, as a share of both boxes' width
    } cases[] = {{"Clip4.mv27.box1", 0.25}, {"Clip4.mv27.box2", 0.75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        const ClipId box = e.find(e.root(), c.box);
        const Point body{both.x + both.w * c.x, both.y + both.h * 0.7};
        EXPECT_EQ(e.hitTest(body), box) << "a tap at " << body.x << "," << body.y;
    }
    run("click Clip4.mv27.box1\nwait 1000\nexpect Clip4.mv27.box1 label a3\n");
}

// --- close-ups on screen -----------------------------------------------------------------------

/// The shell's buttons that show over a close-up, and the bar, on screen.
std::vector<Rect> shellButtons(Engine& e) {
    std::vector<Rect> out;
    for (const char* name : {"pannals", "Down_btn", "pause_btn", "walk_btn", "timer_txt", "rateBtn", "Up_btn",
                             "Left_btn", "Right_btn"}) {
        const ClipId b = e.child(e.root(), name);
        if (e.valid(b) && e.shown(b)) out.push_back(e.bounds(b));
    }
    return out;
}

/// What a finger can use inside a clip: every shown clip that asks for the hand.
std::vector<ClipId> armed(Engine& e, ClipId under) {
    std::vector<ClipId> out;
    std::vector<ClipId> todo{under};
    while (!todo.empty()) {
        const ClipId c = todo.back();
        todo.pop_back();
        if (c != under && e.handCursor(c) && e.shown(c)) out.push_back(c);
        for (const ClipId k : e.children(c)) {
            if (e.kind(k) == NodeKind::Clip) todo.push_back(k);
        }
    }
    return out;
}

std::string describe(const Rect& r) {
    std::ostringstream out;
    out << r.x << "," << r.y << " " << r.w << "x" << r.h;
    return out.str();
}

/// A control on screen: 44 game-area pixels each way, inside the game area, under no button.
void expectFingerSized(Engine& e, ClipId control) {
    SCOPED_TRACE(e.path(control));
    const Rect r = e.bounds(control);
    EXPECT_GE(r.w, 44) << describe(r);
    EXPECT_GE(r.h, 44) << describe(r);
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 960 && r.y + r.h <= 540) << describe(r);
    for (const Rect& b : shellButtons(e)) EXPECT_FALSE(r.intersects(b)) << describe(r) << " under " << describe(b);
}

struct CloseUp {
    int screen;
    std::string path;
};

/// Every view of every wall, as content places it (a scene clip's children mv<N>), wall by wall
/// in the order of the scenes, each wall's views by number.
std::vector<CloseUp> everyCloseUp(const platform::ContentSet& content) {
    std::vector<CloseUp> out;
    const platform::SymbolDef* root = content.symbol(content.root);
    for (const rooms::Scene& scene : rooms::kScenes) {
        const platform::SymbolDef* wall = content.walk(*root, scene.clip).target;
        if (wall == nullptr) continue;
        std::vector<int> numbers;
        for (const platform::Placement& p : wall->placements) {
            if (p.name.size() > 2 && p.name.starts_with("mv") &&
                p.name.find_first_not_of("0123456789", 2) == std::string::npos) {
                numbers.push_back(std::stoi(p.name.substr(2)));
            }
        }
        std::sort(numbers.begin(), numbers.end());
        for (int v : numbers) out.push_back({scene.frame, std::string(scene.clip) + ".mv" + std::to_string(v)});
    }
    return out;
}

const char* const kGatesOpen =
    "set record open4 true\nset record open6 true\nset record open7 true\nset record mirror1_hitted true\n"
    "set record mirror_1_hitted true\n";

/// Every container and lock of the room open, every target played.
const char* const kOpened =
    "set record open1 true\nset record open2 true\nset record open5 true\nset record CuboardDone true\n"
    "set record NumberDone true\nset record BubbleDone true\nset record ColorDone true\n"
    "set record TextDone true\nset record SdovDone true\nset record DollDone true\nset record ArrowDone true\n"
    "set record draw5play true\nset record boxopen1 true\nset record boxopen2 true\n"
    "set record pillowopen1 true\nset record pillowopen2 true\nset record colorframe_hitted true\n"
    "set record hammer_hitted true\nset record key1_hitted true\nset record remote1_hitted true\n"
    "set record cloth1_hitted true\nset record rod1_hitted true\nset record Icons_hitted true\n"
    "set record Rounds_hitted true\n";

// Each close-up shows its object large: most of the game area's height (or, for a wide one, most
// of the width between the bar and the right edge), clear of the bar and the shell's buttons.
TEST_F(ViewsTest, EveryCloseUpShowsItsObjectLargeClearOfTheButtons) {
    const std::vector<CloseUp> closeUps = everyCloseUp(content());
    ASSERT_EQ(closeUps.size(), views::completionTable().size());  // every view of the table is on a wall
    std::vector<Rect> objects(closeUps.size());
    // Closed, then with everything opened: what opens out of the object counts for its size.
    for (const char* state : {kGatesOpen, kOpened}) {
        run(state);
        int screen = 0;
        for (std::size_t i = 0; i < closeUps.size(); ++i) {
            const CloseUp& c = closeUps[i];
            SCOPED_TRACE(c.path);
            if (c.screen != screen) resumeOn(screen = c.screen);
            run("click " + c.path + "\nwait 3000\n");
            Engine& e = engine();
            const ClipId view = e.find(e.root(), c.path);
            ASSERT_GE(e.currentFrame(view), 2);
            Rect object;
            for (const ClipId k : e.children(view)) {
                if (e.name(k) != "backdrop") object = object.united(e.drawnBounds(k));
            }
            objects[i] = objects[i].united(object);
            // Closed, the object stands clear of the bar and the buttons; lids that lift as it
            // opens may leave the picture at the top.
            if (state == kGatesOpen) {
                EXPECT_TRUE(object.x >= 85 && object.y >= 0 && object.x + object.w <= 960 &&
                            object.y + object.h <= 540)
                    << describe(object);
                for (const Rect& b : shellButtons(e)) {
                    EXPECT_FALSE(object.intersects(b)) << describe(object) << " under " << describe(b);
                }
            }
            run("click Down_btn\nwait 300\n");
        }
    }
    for (std::size_t i = 0; i < closeUps.size(); ++i) {
        const Rect& o = objects[i];
        EXPECT_TRUE(o.h >= 0.65 * 540 || o.w >= 0.75 * 860) << closeUps[i].path << " " << describe(o);
    }
}

// Every control of every close-up, measured on screen where the finger meets it: closed, with
// its containers and locks opened, and whatever each control opens in turn (an inner close-up
// with its back button, a door with what lies behind it).
TEST_F(ViewsTest, EveryControlOfEveryCloseUpIsAtLeast44PixelsOnScreen) {
    const std::string states[] = {
        "",
        kOpened,
        "set record key1_hitted true\nset record icon2Num 1\nset record screwdriver_hitted true\n",
        // The puzzles solved: the reveals rest open on what they offer.
        "set record Rounds_hitted true\nset record PuzzDone true\nset record FlowerDone true\n",
    };
    int controls = 0;
    for (const std::string& state : states) {
        SCOPED_TRACE(state);
        run("restart\nset record cframe absent\nwait 13000\nclick play_btn\nclick next_btns\n" + std::string(kGatesOpen) + state);
        int screen = 0;
        for (const CloseUp& c : everyCloseUp(content())) {
            SCOPED_TRACE(c.path);
            if (c.screen != screen) resumeOn(screen = c.screen);
            // By 500 ms the longest first opening (the clock's hands spinning away) is over.
            run("click " + c.path + "\nwait 500\n");
            Engine& e = engine();
            const ClipId view = e.find(e.root(), c.path);
            ASSERT_GE(e.currentFrame(view), 2);  // its close-up, in whatever state it has
            std::vector<std::string> paths;
            for (const ClipId k : armed(e, view)) {
                expectFingerSized(e, k);
                paths.push_back(e.path(k));
                ++controls;
            }
            // Each control used in turn, and what it offers then.
            for (const std::string& path : paths) {
                const ClipId k = e.find(e.root(), path);
                if (!e.valid(k) || !e.handCursor(k) || !e.shown(k)) continue;
                run("click " + path + "\nwait 2000\n");
                for (const ClipId after : armed(e, view)) expectFingerSized(e, after);
                const ClipId back = e.findAll("Down_btn1").empty() ? ClipId{} : e.findAll("Down_btn1").front();
                if (e.valid(back) && e.shown(back)) {
                    expectFingerSized(e, back);
                    run("click @Down_btn1\nwait 300\n");
                }
            }
            if (e.shown(shell::gameShell(e).control("Down_btn"))) run("click Down_btn\nwait 300\n");
        }
    }
    EXPECT_GT(controls, 40);
}

// The bubble lock's counters take presses without the hand cursor, so the sweep above does not
// find them: measured here, in the lock's close-up.
TEST_F(ViewsTest, TheBubbleCountersAreFingerSizedThoughTheyShowNoHand) {
    run("click Clip1.mv8\nwait 300\nclick Clip1.mv8.dd.draw4\n");
    Engine& e = engine();
    for (int k = 1; k <= 4; ++k) {
        const ClipId counter = e.find(e.root(), "Clip1.mv8.dd.draw4.lock.c" + std::to_string(k));
        ASSERT_TRUE(e.valid(counter));
        EXPECT_FALSE(e.handCursor(counter));
        expectFingerSized(e, counter);
    }
}

// The two decorations of the walls: the plant lets a press on it through to what lies beneath,
// the poster takes it.
TEST_F(ViewsTest, ThePlantLetsPressesThroughAndThePosterCatchesThem) {
    const struct {
        int screen;
        const char* path;
        bool catches;
    } cases[] = {{7, "Clip4.plant", false}, {8, "Clip5.poster", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        resumeOn(c.screen);
        Engine& e = engine();
        const ClipId part = e.find(e.root(), c.path);
        ASSERT_TRUE(e.valid(part));
        const Rect r = e.drawnBounds(part);
        const platform::Point middle{r.x + r.w / 2, r.y + r.h / 2};
        ASSERT_TRUE(e.artCovers(part, middle));
        EXPECT_EQ(e.hitTest(middle) == part, c.catches);
    }
}

// Nothing placed in a scene in front of a spot hides it: every view's spot shows whole, save what
// its own gate covers (the cabinet doors in front of the niche of mv33) and the scene's copies of
// the items it holds (the cloth on the table, the mirror on its stand).
TEST_F(ViewsTest, NothingInAWallHidesASpot) {
    for (int screen = 4; screen <= 8; ++screen) {
        resumeOn(screen);
        Engine& e = engine();
        const ClipId scene = e.child(e.root(), "Clip" + std::to_string(screen - 3));
        const std::vector<ClipId> parts = e.children(scene);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string view(e.name(parts[i]));
            if (view.rfind("mv", 0) != 0 || view == "mv33") continue;
            const Rect spot = e.drawnBounds(parts[i]);
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                if (e.name(parts[j]).rfind("mv", 0) == 0 || !e.shown(parts[j])) continue;
                const platform::SymbolDef* part = e.content().symbol(e.symbolName(parts[j]));
                if (part != nullptr && part->behaviour == "scene_copy") continue;
                const Rect over = spot.intersected(e.drawnBounds(parts[j]));
                EXPECT_LT(over.w * over.h, 0.02 * spot.w * spot.h)
                    << view << " " << describe(spot) << " is hidden by " << e.name(parts[j]) << " " << describe(over);
            }
        }
    }
}

// The cupboard lock of mv9 completes mv2 beside it: once wheel4 has been taken, mv2 stops
// offering itself at once, while mv9's close-up is still open; with wheel4 still in its box mv2
// stays open.
TEST_F(ViewsTest, TheCupboardLockMakesMv2InertAtOnceWhenItsWheelIsTaken) {
    for (const bool wheelTaken : {true, false}) {
        run("restart\nset record cframe absent\nwait 13000\nclick play_btn\nclick next_btns\nset record CuboardClue true\nset record wheel4Num " +
            std::string(wheelTaken ? "1" : "0") + "\n");
        resumeOn(4);
        Engine& e = engine();
        const ClipId mv2 = e.find(e.root(), "Clip1.mv2");
        ASSERT_TRUE(e.valid(mv2));
        EXPECT_TRUE(e.handCursor(mv2));
        run("click Clip1.mv9\nwait 300\nclick Clip1.mv9.dd.draw1\nwait 300\n"
            "for D TO in 1 4 2 9 3 2 4 6\nfor N in 2..$TO\nclick Clip1.mv9.dd.draw1.lock.d$D\nend\nend\n");
        run("expect record CuboardDone true\nexpect record mv2Done " + std::string(wheelTaken ? "true" : "false") +
            "\nexpect Clip1.mv9 frame 2\n");
        EXPECT_EQ(e.handCursor(mv2), !wheelTaken) << (wheelTaken ? "wheel taken" : "wheel in its box");
        run("wait 1500\nclick Down_btn\nwait 300\nexpect Clip1.mv2 hand " + std::string(wheelTaken ? "off" : "on") + "\n");
    }
}

}  // namespace
}  // namespace tw::test
