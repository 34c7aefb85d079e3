// The scenario runner: every script under tests/scenarios plays green, and the runner itself
// reports failures and bad scripts the way QA relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "demo/demo.h"
#include "support/temp_dir.h"
#include "platform/runner/cli.h"
#include "platform/runner/scenario.h"
#include "shell/game_shell.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using namespace platform;
using ::testing::HasSubstr;

// Static, so the list is built once at first use and the reference handed out stays valid for the
// whole run. The scenario tests, the demo tests and the command line test all load from this one
// list, with the content folder as the only difference between a run of the game and a run of the
// demo.
const std::vector<GameModule>& modules() {
    static const std::vector<GameModule> all{shell::gameModule(), demo::module()};
    return all;
}

// Loads the app on a save folder of the caller's, who declares the TempDir before the app so that
// the app is destroyed first and the folder outlives it. A load error is recorded with its text
// before std::get throws on the wrong alternative, so the report says why the load failed and not
// just that a variant held something else.
std::unique_ptr<App> load(const TempDir& save, const std::string& contentDir) {
    AppOptions o;
    o.contentDir = contentDir;
    o.saveDir = save.str();
    auto app = App::load(modules(), o);
    if (auto* err = std::get_if<std::string>(&app)) ADD_FAILURE() << *err;
    return std::get<std::unique_ptr<App>>(std::move(app));
}

std::unique_ptr<App> loadDemo(const TempDir& save) { return load(save, TW_CONTENT_DIR "/demo"); }

// Scripts under scenarios/demo play the demo; those under scenarios/game play the game.
std::string contentFor(const std::string& script) {
    // Looks only at the folder that directly holds the script: scenarios/demo/a.scn gives the
    // demo, while scenarios/demo/more/a.scn has "more" as its parent and would be played on the
    // game's content.
    return fs::path(script).parent_path().filename() == "demo" ? TW_CONTENT_DIR "/demo" : TW_CONTENT_DIR;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, PlaysGreen) {
    TempDir save;
    auto app = load(save, contentFor(GetParam()));
    ASSERT_TRUE(app);
    // No folder is named for includes, so they are confined to the script's own folder, with the
    // route folder of the same content as the second place to read from. Both calls must get the
    // same content folder, or a scenario would play one content with the route of another.
    auto script = loadScript(GetParam(), {}, App::routeFolder(modules(), contentFor(GetParam())));
    // The std::get in the message runs only when the assertion fails, because the macro evaluates
    // what is streamed to it on the failing branch alone. On a good script it would throw.
    ASSERT_TRUE(std::holds_alternative<Script>(script)) << std::get<ScriptError>(script).describe();
    ScenarioRunner runner(*app);
    std::ostringstream out;
    EXPECT_EQ(runner.run(std::get<Script>(script), out), 0) << out.str();
}

std::vector<std::string> scenarioFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(TW_TESTS_DIR "/scenarios")) {
        if (entry.path().extension() == ".scn") files.push_back(entry.path().string());
    }
    // A directory iterator gives its entries in no specified order; sorting keeps the order of the
    // tests the same on every machine and every run.
    std::sort(files.begin(), files.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scenario, ::testing::ValuesIn(scenarioFiles()),
                         [](const auto& test) {
                             // Builds the test's suffix from folder and stem, so demo/open.scn
                             // becomes demo_open and a game script of the same stem keeps a name
                             // of its own. GoogleTest accepts only letters, digits and underscores
                             // here and wants each name once, so a script file with a hyphen or a
                             // space in its stem stops the whole test program.
                             const fs::path p(test.param);
                             return p.parent_path().filename().string() + "_" + p.stem().string();
                         });

TEST(Runner, AFailingExpectationNamesFileLineWantedAndFoundAndStops) {
    TempDir save;
    auto app = loadDemo(save);
    auto script = parseScript("boot\n\n# a comment\nclick button\nexpect record clicks 5\nexpect record clicks 1\n",
                              "counts.scn");
    ASSERT_TRUE(std::holds_alternative<Script>(script));
    ScenarioRunner runner(*app);
    std::ostringstream out;
    EXPECT_EQ(runner.run(std::get<Script>(script), out), 1);
    EXPECT_THAT(out.str(), HasSubstr("counts.scn:5: expected record clicks = 5, found 1"));
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("counts.scn:6")));
}

TEST(Runner, PointerCommandsAtAbsentOrHiddenTargetsFail) {
    TempDir save;
    auto app = loadDemo(save);
    // The first target is looked up as a path, the second, with its @, by clip name, which must
    // match exactly one clip. The third script leaves out boot and so needs an app with no game
    // running.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"boot\nclick nothing_here\n", "nothing_here to be there, found it absent"},
        {"boot\nclick @count_txt_missing\n", "expected one clip named \"count_txt_missing\", found 0"},
        {"click button\n", "start the script with \"boot\""},
    };
    for (const auto& [text, message] : cases) {
        ScenarioRunner runner(*app);
        std::ostringstream out;
        EXPECT_EQ(runner.run(std::get<Script>(parseScript(text, "t.scn")), out), 1) << text;
        EXPECT_THAT(out.str(), HasSubstr(message));
        // Stops the game the case has booted. Without this the last case, which has no boot, would
        // find the button of the game before it and click it instead of being refused.
        app->kill();
    }
}

TEST(Runner, ScriptsThatCannotBeParsedNameTheLine) {
    // Nothing is played here: parsing alone must refuse each text. Names are replaced before a
    // line is checked, so "wait x$N" is reported as "x1" with the row N=1 that made it. Two nested
    // loops of 1000 values ask for 1000000 steps, ten times the bound of 100000. The top of
    // 2592000 ticks is the same day as 86400000 ms, at 30 ticks a second. Several messages are
    // given only by their beginning, as the check looks for a substring.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"boot\nfly away\n", "bad.scn:2: unknown command \"fly\""},
        {"wait soon\n", "bad.scn:1: expected a number of milliseconds"},
        {"boot\n\nexpect record clicks maybe\n", "bad.scn:3: expected a value"},
        {"expect button text \"open\n", "bad.scn:1: a quoted text is not closed"},
        {"expect button glowing\n", "bad.scn:1: usage: expect record KEY VALUE | expect screen LABEL"},
        {"expect input sideways\n", "bad.scn:1: usage: expect input locked|unlocked"},
        {"drag button\n", "bad.scn:1: usage: drag T1 T2"},
        {"set record k [1,x]\n", "bad.scn:1: expected a value"},
        {"expect button frame 0\n", "bad.scn:1: expected a frame number (1, 2, ...), found \"0\""},
        {"expect button at 3\n", "bad.scn:1: expected a position x,y in pixels"},
        {"expect button at 3,4 within -1\n", "bad.scn:1: expected a tolerance of 0 or more"},
        {"expect button alpha 2\n", "bad.scn:1: expected an opacity from 0 to 1"},
        {"expect button hand maybe\n", "bad.scn:1: usage: expect T hand on|off"},
        // A wait is bounded both ways: neither an endless spin nor a silent nothing.
        {"boot\nwait 1e12\n", "bad.scn:2: expected a number of milliseconds from 0 to 86400000 (a day), found \"1e12\""},
        {"wait 1e300\n", "bad.scn:1: expected a number of milliseconds from 0 to 86400000"},
        {"wait -5\n", "bad.scn:1: expected a number of milliseconds"},
        {"frames 2.5\n", "bad.scn:1: expected a whole number of ticks from 0 to 2592000"},
        {"frames 1e9\n", "bad.scn:1: expected a whole number of ticks"},
        // Loops and names.
        {"for N in 1 2\nclick button\n", "bad.scn:1: this for has no end"},
        {"boot\nend\n", "bad.scn:2: an end without a for"},
        {"for A B in 1 2 3\nend\n", "bad.scn:1: 3 values do not make rows of 2"},
        {"for A B in\n1 2\n3\ndo\nend\n", "bad.scn:3: this row has 1 values for the 2 names"},
        {"for A in\n1\nend\n", "bad.scn:1: the rows of this for have no line do"},
        {"for N in 5..1\nend\n", "bad.scn:1: the range 5..1 must run upwards"},
        {"for 9 in 1\nend\n", "bad.scn:1: expected a name"},
        {"for N in 1 2\nwait $M\nend\n", "bad.scn:2: unknown name $M (bound here: N)"},
        {"for N in 1 2\nwait $N\nwait x$N\nend\n", "bad.scn:3: expected a number of milliseconds from 0 to 86400000 (a day), found \"x1\" (N=1)"},
        {"for A in 1..1000\nfor B in 1..1000\nwait 1\nend\nend\n", "bad.scn:3: the script grows past 100000 steps"},
        {"include\n", "bad.scn:1: usage: include FILE"},
        {"include none.inc N\n", "bad.scn:1: expected NAME=VALUE after the file, found \"N\""},
        {"include no-such-file.inc\n", "bad.scn:1: cannot read the included script"},
        // Route steps.
        {"boot\nstep end\n", "bad.scn:2: a step end without a step"},
        {"step one when clicks=1\nstep two when clicks=2\nstep end\n", "bad.scn:1: this step has no step end"},
        {"step one clicks=1\nstep end\n", "bad.scn:1: usage: step NAME when KEY=VALUE ..."},
        {"step one when\nstep end\n", "bad.scn:1: usage: step NAME when KEY=VALUE ..."},
        {"step one when clicks 1\nstep end\n", "bad.scn:1: expected KEY=VALUE or KEY!=VALUE after when, found \"clicks\""},
        {"step one when clicks=maybe\nstep end\n", "bad.scn:1: expected a value (true, false, absent, a number or [1,2,3]) after clicks=, found \"maybe\""},
        // A step's hint: one, inside it, a quoted line.
        {"boot\nhint \"Tap the button\"\n", "bad.scn:2: a hint outside a step: write it inside the step it tells of"},
        {"step one when clicks=1\nhint \"Tap\"\nstep end\nhint \"Again\"\n", "bad.scn:4: a hint outside a step"},
        {"step one when clicks=1\nhint \"Tap\"\nhint \"Tap again\"\nstep end\n", "bad.scn:3: a second hint for the step one: a step has one"},
        {"step one when clicks=1\nhint\nstep end\n", "bad.scn:2: usage: hint \"S\""},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = parseScript(text, "bad.scn");
        // Must be an assertion that ends the test, since the std::get on the next line throws when
        // the text has parsed after all.
        ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << text;
        EXPECT_THAT(std::get<ScriptError>(parsed).describe(), HasSubstr(message));
    }
}

// A step of a route plays only while its record does not hold yet, and fails when it has played
// without reaching it; a step passed over passes over the steps it holds.
TEST(Runner, AStepPlaysUntilItsRecordHoldsAndIsPassedOverOnceItDoes) {
    struct Case {
        const char* script;
        int clicks;           ///< the record after the script, when it passes
        const char* failure;  ///< "" when it passes
    };
    // Each script is judged by the number of clicks left in the record. In the outer step for
    // clicks=2, the first inner step clicks once, the second finds clicks=1 already true and is
    // passed over, and the last click gives 2. In the pair with !=, the absent key makes "away"
    // play, giving 1, and "more" then moves off 1 to 2.
    const Case cases[] = {
        {"boot\nstep one when clicks=1\nclick button\nstep end\n", 1, ""},
        // A hint plays nothing, in the step that plays and in the step passed over; a step inside
        // another has its own.
        {"boot\nstep one when clicks=1\nhint \"Tap the button\"\nclick button\nstep end\n"
         "step one when clicks=1\nhint \"Tap it\"\nclick button\nstep end\n", 1, ""},
        {"boot\nstep outer when clicks=1\nhint \"Tap\"\nstep inner when clicks=1\nhint \"Tap\"\nclick button\nstep end\nstep end\n", 1, ""},
        {"boot\nclick button\nstep one when clicks=1\nclick button\nstep end\n", 1, ""},
        {"boot\nstep two when clicks=2\nclick button\nstep end\n", 0,
         "t.scn:4: expected the step two done, with record clicks = 2, found 1"},
        {"boot\nclick button\nstep outer when clicks=1\nstep inner when clicks=2\nclick button\nstep end\nstep end\n", 1, ""},
        {"boot\nstep outer when clicks=2\nstep inner when clicks=1\nclick button\nstep end\nstep inner when clicks=1\n"
         "click button\nstep end\nclick button\nstep end\n", 2, ""},
        {"boot\nstep two when clicks=1 missing=true\nclick button\nstep end\n", 0,
         "t.scn:4: expected the step two done, with record missing = true, found absent"},
        // Any value but one: a step that moves away from a state.
        {"boot\nstep away when clicks!=absent\nclick button\nstep end\nstep more when clicks!=1\nclick button\nstep end\n", 2, ""},
        {"boot\nclick button\nstep away when clicks!=absent\nclick button\nstep end\n", 1, ""},
        {"boot\nstep away when clicks!=absent\nstep end\n", 0,
         "t.scn:3: expected the step away done, with record clicks other than absent, found absent"},
    };
    for (const Case& c : cases) {
        // A fresh save folder for each case: steps are passed over by what the record holds, so
        // clicks left by the case before would make a step be skipped that this case expects to
        // play.
        TempDir save;
        auto app = loadDemo(save);
        auto script = parseScript(c.script, "t.scn");
        ASSERT_TRUE(std::holds_alternative<Script>(script)) << std::get<ScriptError>(script).describe();
        ScenarioRunner runner(*app);
        std::ostringstream out;
        const int rc = runner.run(std::get<Script>(script), out);
        // A case that names a failure is checked by its exit code and message only; its clicks
        // value is not read.
        if (*c.failure != 0) {
            EXPECT_EQ(rc, 1) << c.script;
            EXPECT_THAT(out.str(), HasSubstr(c.failure)) << c.script;
            continue;
        }
        EXPECT_EQ(rc, 0) << c.script << out.str();
        // Numbers are kept in the record as doubles, so the int is cast first to be compared as
        // the same alternative of the variant.
        EXPECT_EQ(app->store()->read("clicks"), std::optional<StoreValue>(static_cast<double>(c.clicks))) << c.script;
    }
}

// Loops that make no step still make lines: every shape of them ends at once, naming the line
// where expansion went past its bound, instead of running for minutes.
TEST(Runner, LoopsThatMakeNoStepStillEndAtOnceNamingTheLine) {
    TempDir dir;
    // One pass over this file makes 99999 empty rounds and no step, so the script that includes it
    // 99999 times can be stopped neither by the bound on steps nor by a bound counted separately
    // for each file.
    dir.file("inner.inc", "for B in 1..99999\nend\n");
    std::string manyRanges = "for A in";
    for (int k = 0; k < 20; ++k) manyRanges += " 1..99999";
    // The sizes are far beyond what could be expanded in a test: 99999 times 99999 is about ten
    // thousand million rounds, and 200 cubed is 8 million. The line expected is that of the loop
    // being expanded when the bound is passed, so it is an inner one wherever loops are nested.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"boot\nfor A in 1..99999\nfor B in 1..99999\nend\nend\n", "bad.scn:3: the script's loops and includes make more than"},
        {"for A in 1..200\nfor B in 1..200\nfor C in 1..200\n# only a comment\nend\nend\nend\n", "bad.scn:3: the script's loops"},
        {"for A in 1..99999\nfor B C in\nx y\ndo\nfor D in 1..99\nend\nend\nend\n", "bad.scn:5: the script's loops"},
        {"for A in 1..99999\ninclude inner.inc\nend\n", "inner.inc:1: the script's loops"},
        {manyRanges + "\nend\n", "bad.scn:1: the script's loops"},
    };
    for (const auto& [text, message] : cases) {
        // The name given is a path inside the temporary folder, though no bad.scn is written
        // there: includes are looked up beside the script's name, and this is how "include
        // inner.inc" finds its file.
        auto parsed = parseScript(text, dir.path("bad.scn"));
        ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << text;
        EXPECT_THAT(std::get<ScriptError>(parsed).describe(), HasSubstr(message)) << text;
    }
}

// --- the checks and commands, each on a fixture that breaks it ------------------------------

// The demo booted by one script, changed by the test through its engine, then checked by another.
class DemoChecks : public ::testing::Test {
protected:
    // Boots once so that each test starts with a live engine to change. The assertions matter
    // here: when one fails in SetUp, GoogleTest does not run the test body, which would otherwise
    // use a null app or engine.
    void SetUp() override {
        app_ = loadDemo(save_);
        ASSERT_TRUE(app_);
        runner_ = std::make_unique<ScenarioRunner>(*app_);
        ASSERT_EQ(run("boot\n"), 0) << out_.str();
    }
    // Plays a text as a script of its own, so line numbers start again at 1 with every call.
    // Returns the runner's code, 0 or 1, or -1 when the text does not parse, which matches neither
    // code a test expects.
    int run(const std::string& text) {
        auto script = parseScript(text, "checks.scn");
        if (auto* err = std::get_if<ScriptError>(&script)) {
            ADD_FAILURE() << err->describe();
            return -1;
        }
        // Emptied before each run, so that a message found in it belongs to the latest script and
        // not to one played earlier by the same test.
        out_.str("");
        return runner_->run(std::get<Script>(script), out_);
    }
    // Asked of the app at each call, as is the button below, so that no test carries an engine or
    // a clip across the restarts it plays.
    Engine& engine() { return *app_->engine(); }
    ClipId button() { return engine().find(engine().root(), "button"); }

    // The order of these fields is also the order of their lifetimes: the runner refers to the app
    // and the app uses the save folder, so they are declared the other way round from how they
    // must be destroyed.
    TempDir save_;
    std::unique_ptr<App> app_;
    std::unique_ptr<ScenarioRunner> runner_;
    std::ostringstream out_;
};

TEST_F(DemoChecks, PositionAlphaGlowPointerAndHandEachPassAndFailOnWhatBreaksThem) {
    struct Case {
        const char* name;
        // Changes the engine directly, between the restart and the check, to bring about the one
        // state the line is meant to notice.
        std::function<void(Engine&, ClipId button)> setup;
        std::string line;
        std::string fails;  // "" when the check passes
    };
    const auto placed = [](Engine& e, ClipId b) { e.setPosition(b, 100, 50); };
    // Most checks come as a state that passes and a state that breaks it. The default tolerance is
    // 0.5 px, so 102 against 100 fails, but passes within 3. An underscore leaves an axis out: y
    // at 999 does not matter to "100,_". For alpha the default is 0.01, so 0.5 fails against 1 and
    // passes against 0.6 within 0.1. A failed hand check also says what a press there would reach,
    // which tells a button without a hand from one under the input lock.
    const std::vector<Case> cases = {
        {"at its place", placed, "expect button at 100,50", ""},
        {"2 px off", [](Engine& e, ClipId b) { e.setPosition(b, 102, 50); }, "expect button at 100,50",
         "expected button at 100,50 (within 0.5), found 102,50"},
        {"2 px off, tolerated", [](Engine& e, ClipId b) { e.setPosition(b, 102, 50); }, "expect button at 100,50 within 3", ""},
        {"x alone", [](Engine& e, ClipId b) { e.setPosition(b, 100, 999); }, "expect button at 100,_", ""},
        {"y alone, off", placed, "expect button at _,60", "expected button at _,60 (within 0.5), found 100,50"},
        {"opaque", [](Engine&, ClipId) {}, "expect button alpha 1", ""},
        {"half", [](Engine& e, ClipId b) { e.setAlpha(b, 0.5); }, "expect button alpha 1", "expected button at alpha 1 (within 0.01), found 0.5"},
        {"half, tolerated", [](Engine& e, ClipId b) { e.setAlpha(b, 0.5); }, "expect button alpha 0.6 within 0.1", ""},
        {"no glow", [](Engine&, ClipId) {}, "expect button glow off", ""},
        {"a glow", [](Engine& e, ClipId b) { e.setGlow(b, platform::Glow{}); }, "expect button glow off",
         "expected button glow off, found it on"},
        {"pointer shown", [](Engine&, ClipId) {}, "expect pointer shown", ""},
        {"pointer hidden", [](Engine& e, ClipId) { e.setSystemPointerVisible(false); }, "expect pointer shown",
         "expected the pointer shown, found it hidden"},
        {"the hand over the button", [](Engine&, ClipId) {}, "expect button hand on", ""},
        {"no hand asked for", [](Engine& e, ClipId b) { e.setHandCursor(b, false); }, "expect button hand on",
         "expected the hand over button on, found it off (a press there reaches button)"},
        {"under the input lock", [](Engine& e, ClipId) { e.setMouseChildren(e.root(), false); }, "expect button hand on",
         "expected the hand over button on, found it off (a press there reaches nothing)"},
        {"the spinner has no hand", [](Engine&, ClipId) {}, "expect spinner hand off", ""},
    };
    for (const Case& c : cases) {
        // Undoes what the previous case did to the engine. Otherwise a button moved or faded by
        // one case, or a locked root, would decide the result of the next.
        ASSERT_EQ(run("restart\n"), 0) << out_.str();
        c.setup(engine(), button());
        EXPECT_EQ(run(c.line + "\n"), c.fails.empty() ? 0 : 1) << c.name << ": " << out_.str();
        if (!c.fails.empty()) {
            EXPECT_THAT(out_.str(), HasSubstr("checks.scn:1: " + c.fails)) << c.name;
        }
    }
}

// What the listener below has heard, in order. It stands outside the fixture because the listener
// is a plain function and can hold no state of its own; a test empties it before use.
std::vector<std::string> g_pointer;
void heard(Engine& e, const platform::PointerEvent& ev) {
    const char* kind = ev.type == platform::PointerEventType::Press ? "press" : ev.type == platform::PointerEventType::Move ? "move" : "release";
    // Keeps the kind together with the engine's tick, as in "move@41", so that one comparison of
    // lists checks the order, the number and the timing of the events.
    g_pointer.push_back(std::string(kind) + "@" + std::to_string(e.tickCount()));
}

TEST_F(DemoChecks, DragPressesThenMovesATickApartAndReleasesATickAfterTheLastMove) {
    g_pointer.clear();
    for (auto type : {platform::PointerEventType::Press, platform::PointerEventType::Move, platform::PointerEventType::Release}) {
        engine().listenStage(type, heard);
    }
    // Read before the drag starts, as all the expected ticks are counted from it. With t at 40 the
    // list is press@40, move@41 to move@45, release@46: five moves a tick apart, and the button
    // held for one more tick at the goal.
    const auto t = engine().tickCount();
    ASSERT_EQ(run("drag button 10,10\n"), 0) << out_.str();
    std::vector<std::string> want = {"press@" + std::to_string(t)};
    for (int i = 1; i <= 5; ++i) want.push_back("move@" + std::to_string(t + i));
    want.push_back("release@" + std::to_string(t + 6));
    EXPECT_EQ(g_pointer, want);
    EXPECT_EQ(engine().pointer().x, 10);
    // The goal is found before anything is pressed: a drag to nowhere does nothing.
    g_pointer.clear();
    // The line parses, so the result is 1 from playing it and not -1. The listeners are still
    // attached, which makes the empty list below proof that no press was sent before the goal was
    // looked up.
    EXPECT_EQ(run("drag button nowhere\n"), 1);
    EXPECT_THAT(g_pointer, ::testing::IsEmpty());
}

// A game whose first frame jumps to a label its root lacks: a programming error at every boot.
void brokenFrame1(Engine& e, ClipId self) { e.gotoAndStop(self, "nowhere"); }
// Ties the bad jump to frame 1 of the root, under the behaviour name that broken.json gives its
// symbol. The two names must agree for the action to run.
void registerBroken(BehaviourRegistry& r) { r.add({.name = "broken_root", .actions = {{1, brokenFrame1}}}); }
// A bare session, so that the boot itself succeeds and the error can come only from the frame
// action.
std::unique_ptr<GameSession> bootBroken(Engine&, Store&) { return std::make_unique<GameSession>(); }

TEST(Runner, AnEngineErrorDuringBootOrRestartFailsTheRun) {
    TempDir dir;
    // The smallest content that boots: game.json names the root symbol and broken.json defines it
    // with no layers.
    dir.file("game.json", R"({ "root": "Broken", "width": 100, "height": 100, "fps": 30 })");
    dir.file("broken.json", R"({ "symbols": [ { "name": "Broken", "behaviour": "broken_root", "layers": [] } ] })");
    AppOptions o;
    o.contentDir = dir.str();
    o.saveDir = dir.path("save");
    auto loaded = App::load({GameModule{.name = "broken", .storeName = "broken", .registerBehaviours = registerBroken, .boot = bootBroken}}, o);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<App>>(loaded)) << std::get<std::string>(loaded);
    App& app = *std::get<std::unique_ptr<App>>(loaded);
    for (const char* text : {"boot\n", "arch x86\nboot\n"}) {
        ScenarioRunner runner(app);
        std::ostringstream out;
        EXPECT_EQ(runner.run(std::get<Script>(parseScript(text, "b.scn")), out), 1) << text;
        EXPECT_THAT(out.str(), HasSubstr("the game made a programming error"));
        EXPECT_THAT(out.str(), HasSubstr("\"nowhere\""));
    }
    // The error of a restart is the restart's, not hidden behind the boot before it.
    ScenarioRunner runner(app);
    std::ostringstream out;
    // Booted outside the runner, so an engine error exists before the script starts. The restart
    // must still be reported at its own line, r.scn:1, because it raises the error again.
    app.boot();
    EXPECT_EQ(runner.run(std::get<Script>(parseScript("restart\n", "r.scn")), out), 1);
    EXPECT_THAT(out.str(), HasSubstr("r.scn:1: the game made a programming error"));
}

TEST(Runner, IncludedLinesPlayFromBesideTheirScriptWithTheirNamesBound) {
    TempDir dir;
    std::filesystem::create_directories(dir.path("parts"));
    // The include here is looked up beside open.inc, in parts, and not beside the script that
    // started it all. The value of N is handed on by name to the next file.
    dir.file("parts/open.inc", "boot\nclick button\ninclude count.inc N=$N\n");
    dir.file("parts/count.inc", "# the counter shows $N\nexpect record clicks $N\nexpect count_txt text \"Clicks: $N\"\n");
    dir.file("parts/self.inc", "include self.inc\n");
    const std::string good = dir.file("good.scn", "include parts/open.inc N=1\n");
    const std::string wrong = dir.file("wrong.scn", "\ninclude parts/open.inc N=4\n");
    const std::string looped = dir.file("looped.scn", "include parts/self.inc\n");
    // Loads a script from disk and plays it on a new demo. Returns the runner's code with its
    // report, or -1 with the error when the script does not load, so a script that cannot be read
    // is not taken for one that failed while playing.
    const auto play = [](const std::string& file, std::string& out) {
        auto script = loadScript(file);
        if (auto* err = std::get_if<ScriptError>(&script)) {
            out = err->describe();
            return -1;
        }
        // New for each call, so the counter starts from nothing and the one click in open.inc
        // always gives 1.
        TempDir save;
        auto app = loadDemo(save);
        ScenarioRunner runner(*app);
        std::ostringstream report;
        const int code = runner.run(std::get<Script>(script), report);
        out = report.str();
        return code;
    };
    std::string out;
    EXPECT_EQ(play(good, out), 0) << out;
    // A failure names the included file's line and the way it was reached.
    EXPECT_EQ(play(wrong, out), 1) << out;
    EXPECT_THAT(out, HasSubstr("count.inc:2: expected record clicks = 4, found 1"));
    EXPECT_THAT(out, HasSubstr("with: included from open.inc:3; included from wrong.scn:2"));
    // Loading alone is enough to meet the loop, so no app is needed.
    auto script = loadScript(looped);
    ASSERT_TRUE(std::holds_alternative<ScriptError>(script));
    EXPECT_THAT(std::get<ScriptError>(script).describe(), HasSubstr("self.inc:1: self.inc includes itself"));
}

// An include reads a regular file of a script's size, below the folder of the script played
// (or the folder named for includes); anything else is refused before anything plays, naming the
// line, and never read: a device that never ends, a pipe that never gives, a folder.
TEST(Runner, AnIncludeReadsOnlyARegularFileOfBoundedSizeBelowTheScriptsFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.path("game/parts"));
    std::filesystem::create_directories(dir.path("elsewhere"));
    dir.file("game/parts/ok.inc", "boot\n");
    dir.file("elsewhere/outside.inc", "boot\n");
    // Two mebibytes of # make a single comment line, which would be a valid script if it were
    // short. Only the size can be the reason for refusing it.
    dir.file("game/parts/large.inc", std::string(2 << 20, '#'));
    // A pipe with no writer: opening it to read in the usual way would block, so a reader that
    // failed to check the kind of file first would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(dir.path("game/parts/pipe.inc").c_str(), 0600), 0);
    // The link itself lies below the folder and its target does not, so the check has to follow
    // links before it compares paths.
    std::filesystem::create_symlink(dir.path("elsewhere/outside.inc"), dir.path("game/parts/link.inc"));
    struct Case {
        const char* line;
        const char* refusal;  ///< "": it is read
    };
    const Case cases[] = {
        {"include parts/ok.inc", ""},
        {"include parts/../parts/ok.inc", ""},
        {"include ../elsewhere/outside.inc", "is not below the folder"},
        {"include parts/link.inc", "is not below the folder"},
        {"include /dev/zero", "is not below the folder"},
        {"include parts/pipe.inc", "is not a regular file"},
        {"include parts", "is not a regular file"},
        {"include parts/large.inc", "is larger than"},
    };
    for (const Case& c : cases) {
        const std::string top = dir.file("game/top.scn", std::string("\n") + c.line + "\n");
        const auto script = loadScript(top);
        if (*c.refusal == '\0') {
            EXPECT_TRUE(std::holds_alternative<Script>(script)) << c.line << ": " << std::get<ScriptError>(script).describe();
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ScriptError>(script)) << c.line;
        const std::string said = std::get<ScriptError>(script).describe();
        EXPECT_THAT(said, HasSubstr("top.scn:2: ")) << c.line;
        EXPECT_THAT(said, HasSubstr(c.refusal)) << c.line;
    }
    // The content's route folder is a second root: a file not beside the script is read from
    // there, named from the content folder, and the route's own includes beside it; nothing else
    // of the content, nor a link out of the folder.
    std::filesystem::create_directories(dir.path("content/route"));
    dir.file("content/game.json", "{}\n");
    dir.file("content/route/walk.inc", "include step.inc\n");
    dir.file("content/route/step.inc", "boot\n");
    std::filesystem::create_symlink(dir.path("elsewhere/outside.inc"), dir.path("content/route/link.inc"));
    // The first case needs two lookups: walk.inc comes from the route folder, and the step.inc it
    // includes from beside it. The second shows that the script's own folder still serves when a
    // route folder is given. The path through ".." ends at game.json, which is content but not
    // route, and is refused.
    const Case routeCases[] = {
        {"include route/walk.inc", ""},
        {"include parts/ok.inc", ""},
        {"include route/../game.json", "nor the content's route folder"},
        {"include route/link.inc", "is not below the folder"},
        {"include route/none.inc", "cannot read the included script"},
    };
    for (const Case& c : routeCases) {
        const std::string top = dir.file("game/top.scn", std::string("\n") + c.line + "\n");
        // The route folder is the third argument; no folder is named for includes, so only the
        // script's folder and the route folder are open to it.
        const auto script = loadScript(top, {}, dir.path("content/route"));
        if (*c.refusal == '\0') {
            EXPECT_TRUE(std::holds_alternative<Script>(script)) << c.line << ": " << std::get<ScriptError>(script).describe();
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ScriptError>(script)) << c.line;
        EXPECT_THAT(std::get<ScriptError>(script).describe(), HasSubstr(c.refusal)) << c.line;
    }
    // A folder named for includes lets a script reach below it.
    const std::string top = dir.file("game/top.scn", "include ../elsewhere/outside.inc\n");
    // The same include was refused above. Naming the parent folder of both game and elsewhere is
    // all that makes it acceptable.
    EXPECT_TRUE(std::holds_alternative<Script>(loadScript(top, dir.str())));
    // The script itself is held to the same: a device or a pipe is no script.
    for (const std::string& bad : {std::string("/dev/zero"), dir.path("game/parts/pipe.inc"), dir.path("game")}) {
        const auto script = loadScript(bad);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(script)) << bad;
        EXPECT_THAT(std::get<ScriptError>(script).describe(), HasSubstr("is not a regular file")) << bad;
    }
}

TEST(Runner, AForRepeatsItsLinesOncePerRowAndAFailureNamesTheRow) {
    struct Case {
        std::string text;
        int code;
        std::string says;
    };
    // In the second script the rows 1 2 and 3 3 become the ranges 1..2 and 3..3, so the inner loop
    // clicks for N = 1, 2 and 3 and the record ends at 3. In the last, the third row has clicked
    // three times but expects 5; the report shows the line as written, with $N, and then the value
    // it had.
    const std::vector<Case> cases = {
        {"boot\nfor N in 1..3\nclick button\nexpect record clicks $N\nend\nexpect record clicks 3\n", 0, ""},
        // Rows a line, names used inside words and texts, nested loops.
        {"boot\nfor FIRST LAST in\n  1 2\n  3 3\ndo\n  for N in $FIRST..$LAST\n    click button\n"
         "    expect count_txt text \"Clicks: ${N}\"\n  end\nend\nexpect record clicks 3\n",
         0, ""},
        {"boot\nfor N in 1 2 5\nclick button\nexpect record clicks $N\nend\n", 1,
         "t.scn:4: expected record clicks = 5, found 3\n    in: expect record clicks $N\n    with: N=5\n"},
    };
    for (const Case& c : cases) {
        TempDir save;
        auto app = loadDemo(save);
        auto script = parseScript(c.text, "t.scn");
        ASSERT_TRUE(std::holds_alternative<Script>(script)) << std::get<ScriptError>(script).describe();
        ScenarioRunner runner(*app);
        std::ostringstream out;
        EXPECT_EQ(runner.run(std::get<Script>(script), out), c.code) << c.text << out.str();
        // For the cases that pass, the text looked for is empty, which every output contains;
        // their exit code is the real check.
        EXPECT_THAT(out.str(), HasSubstr(c.says));
    }
}

// The README's table of commands is the command table, row for row.
TEST(Runner, TheReadmeListsEveryCommandAsTheTableStatesIt) {
    std::ifstream in(TW_TESTS_DIR "/../README.md");
    ASSERT_TRUE(in);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string table = "| Command | Does |\n|---|---|\n";
    for (const ScenarioCommand& c : scenarioCommands()) {
        std::string form;
        // A bare | would end the cell in a Markdown table, so the README has it as \| and the
        // table built here must match that.
        for (char ch : c.form) form += ch == '|' ? std::string("\\|") : std::string(1, ch);
        table += "| `" + form + "` | " + std::string(c.does) + " |\n";
    }
    // Searched for as one block, so a row missing, changed or out of order makes the test fail.
    // The message prints the whole table, ready to be copied.
    EXPECT_NE(readme.find(table), std::string::npos) << "the table to put in the README:\n" << table;
}

TEST(CommandLine, ExitCodesForGoodFailingAndBadRuns) {
    TempDir dir;
    const std::string good = dir.file("good.scn", "boot\nclick button\nexpect record clicks 1\n");
    const std::string failing = dir.file("failing.scn", "boot\nexpect record clicks 9\n");
    const std::string bad = dir.file("bad.scn", "boot\njump\n");
    const std::string endless = dir.file("endless.scn", "boot\nwait 1e12\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    // The codes tell three outcomes apart: 0 for a script that passes, 1 for one that played and
    // met a failed expectation, 2 for a run that could not start, be it a bad or absent script or
    // a folder without game.json. The wait of 1e12 ms is refused while parsing, so it costs no
    // time.
    const std::vector<Case> cases = {
        {{"--headless", "--script", good}, 0, ""},
        {{"--headless", "--script", failing}, 1, "failing.scn:2: expected record clicks = 9"},
        {{"--headless", "--script", bad}, 2, "bad.scn:2: unknown command \"jump\""},
        {{"--headless", "--script", endless}, 2, "endless.scn:2: expected a number of milliseconds"},
        {{"--headless", "--script", dir.str() + "/none.scn"}, 2, "cannot read the script"},
        {{"--headless", "--content", dir.str()}, 2, "game.json"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--save-dir");
        // The case's position in the list gives each run its own save folder, save-0, save-1 and
        // so on. In a shared one, a click saved by one run would be counted by the next.
        args.push_back(dir.str() + "/save-" + std::to_string(&c - cases.data()));
        auto cmd = parseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(cmd));
        std::ostringstream out, err;
        // The demo folder passed here is the content used when the arguments name none; the last
        // case names its own with --content.
        EXPECT_EQ(runCommandLine(std::get<CommandLine>(cmd), modules(), TW_CONTENT_DIR "/demo", out, err), c.code)
            << err.str();
        EXPECT_THAT(err.str(), HasSubstr(c.says));
    }
    // Each of these is refused with a text instead of a CommandLine: an option that does not
    // exist, options whose value is absent or is itself an option, and a list in which one unknown
    // word spoils the whole, though the word before it is good.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--fly"}, {"--script"}, {"--arch", "--headless"},
                                                 {"--services", "video-fails,no-fil"}}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parseCommandLine(args))) << args[0];
    }
    // The words of --services, as many as given; the last word for a service counts.
    struct Words {
        std::string list;
        RewardedBehaviour rewarded;
        bool offline;
    };
    // The words set separate things, so the second list gives both an offline player and no video,
    // while the other two leave the player online.
    for (const Words& w : {Words{"video-fails", RewardedBehaviour::Fails, false},
                           Words{"player-offline,no-video", RewardedBehaviour::NoVideo, true},
                           Words{"video-unsupported", RewardedBehaviour::Unsupported, false}}) {
        auto cmd = parseCommandLine({"--services", w.list});
        ASSERT_TRUE(std::holds_alternative<CommandLine>(cmd)) << w.list;
        EXPECT_EQ(std::get<CommandLine>(cmd).services.rewarded, w.rewarded) << w.list;
        EXPECT_EQ(std::get<CommandLine>(cmd).services.playerOffline, w.offline) << w.list;
    }
    // The message has to quote the word at fault, so that a slip in a long list can be found.
    EXPECT_THAT(std::get<std::string>(parseCommandLine({"--services", "no-fil"})), HasSubstr("unknown word \"no-fil\""));
}

}  // namespace
}  // namespace tw::test
