// The whole game played by the player's route (content/route/route.inc): from the first
// launch to the middle of the route, stopped there by a restart, resumed, and the route played
// again from its top, its done steps passed over, to the final page, whose score is 7 points for
// every second the clock counted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/runner/scenario.h"
#include "services/hints.h"
#include "shell/game_shell.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

using namespace platform;

const std::string kRoute = TW_CONTENT_DIR "/route/route.inc";

/// The route's outermost steps, as the index of each step line.
std::vector<std::size_t> outerSteps(const Script& route) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < route.steps.size(); ++i) {
        if (!opensStep(route.steps[i])) continue;
        out.push_back(i);
        i = route.steps[i].pair;
    }
    return out;
}

class Playthrough : public GameFixture {
protected:
    void play(const Script& script) {
        std::ostringstream out;
        ASSERT_EQ(runner_->run(script, out), 0) << out.str();
    }
    void play(const std::string& text) {
        auto script = parseScript(text, "steps.scn");
        ASSERT_TRUE(std::holds_alternative<Script>(script)) << std::get<ScriptError>(script).describe();
        play(std::get<Script>(script));
    }
    std::optional<double> number(const char* key) {
        const auto v = app_->store()->read(key);
        if (!v || !std::holds_alternative<double>(*v)) return std::nullopt;
        return std::get<double>(*v);
    }
    App& app() { return *app_; }
};

TEST_F(Playthrough, TheRouteFinishesTheGameAcrossARestartWithTheScoreOfTheCountedSeconds) {
    // The route the game read at load, which its film plays and its hints tell.
    ASSERT_NE(app().route(), nullptr);
    const Script& route = *app().route();
    const auto outer = outerSteps(route);
    ASSERT_GE(outer.size(), 2u);

    // The first half, as the player plays it from the first launch.
    Script firstHalf{route.file, {route.steps.begin(), route.steps.begin() + static_cast<std::ptrdiff_t>(outer[outer.size() / 2])}};
    play("boot\n");
    play(firstHalf);
    const auto countedBefore = number("timerunss");
    ASSERT_TRUE(countedBefore.has_value());

    // Stopped without warning, started again and resumed: the whole route, its first half passed
    // over because the record says it is done.
    play("restart\nwait 13000\nexpect resumeBtn visible\nclick resumeBtn\nwait 600\n");
    EXPECT_EQ(number("timerunss"), countedBefore) << "the count goes on from where it was saved";
    play(route);

    // A route cut short is a fault of the route, not a case to pass over: it must end on the
    // final page, whose score is checked below.
    const ScriptStep& last = route.steps[outer.back()];
    EXPECT_EQ(last.words[1], "final-page") << "the route ends at its step " << last.words[1] << ", before the final page";
    Engine& e = *app().engine();
    ASSERT_EQ(e.currentLabel(e.root()), "finalpages") << "the route does not reach the final page";
    const auto counted = number("timerunss");
    ASSERT_TRUE(counted.has_value());
    EXPECT_GT(*counted, *countedBefore);
    EXPECT_EQ(number("score"), 7 * *counted);
    EXPECT_EQ(e.text(e.find(e.root(), "total_txt")), std::to_string(static_cast<long>(7 * *counted)));
    // The clock has stopped for good.
    play("wait 5000\n");
    EXPECT_EQ(number("timerunss"), counted);
}

// A game stopped without warning after any step resumes and goes on: each step of the route is
// played from the top (the steps done passed over, any whose record was lost with the stop played
// again), then the game is stopped and resumed.
// Every step of the route tells a stuck player what it asks, in one line of plain words: one
// hint written in the step itself, never in a step it holds, and no digit in it, so a hint
// never gives a code away.
TEST(Route, EveryStepHasAHintOfItsOwnThatGivesNoDigit) {
    auto parsed = loadScript(kRoute);
    ASSERT_TRUE(std::holds_alternative<Script>(parsed)) << std::get<ScriptError>(parsed).describe();
    const Script& route = std::get<Script>(parsed);
    const auto outer = outerSteps(route);
    ASSERT_GE(outer.size(), 2u);
    for (const std::size_t at : outer) {
        const ScriptStep& step = route.steps[at];
        std::vector<std::string> hints;
        for (std::size_t i = at + 1; i < step.pair; ++i) {
            const ScriptStep& s = route.steps[i];
            if (opensStep(s)) {
                i = s.pair;
            } else if (s.words[0] == "hint") {
                hints.push_back(s.words.at(1));
            }
        }
        ASSERT_EQ(hints.size(), 1u) << step.words[1] << " at " << step.file << ":" << step.line;
        EXPECT_GE(hints[0].size(), 12u) << step.words[1];
        EXPECT_EQ(hints[0].find_first_of("0123456789"), std::string::npos) << step.words[1] << ": " << hints[0];
    }
}

TEST_F(Playthrough, TheRouteGoesOnAfterAStopAtTheEndOfEveryStep) {
    ASSERT_NE(app().route(), nullptr);
    const Script& route = *app().route();
    play("boot\n");
    for (const std::size_t step : outerSteps(route)) {
        SCOPED_TRACE(route.steps[step].words[1]);
        const auto end = route.steps.begin() + static_cast<std::ptrdiff_t>(route.steps[step].pair) + 1;
        play(Script{route.file, {route.steps.begin(), end}});
        if (HasFatalFailure()) return;
        play("restart\nwait 13000\nexpect resumeBtn visible\nclick resumeBtn\nwait 600\n");
        if (HasFatalFailure()) return;
    }
    Engine& e = *app().engine();
    EXPECT_EQ(e.currentLabel(e.root()), "finalpages");
}

// A hint for a step that drags an item onto something lights where the item goes: the drop area
// its drop rule names, drawn lit and outlined, once the player stands where the drag happens (the
// step played up to its drag: its walk, its close-up or the examine panel opened, the bar at the
// item's page). Played for every such step of the route, in a close-up, on the examine panel and
// on a wall with no close-up open.
TEST_F(Playthrough, TheHintOfEveryDragStepLightsTheDropAreaOfItsRule) {
    ASSERT_NE(app().route(), nullptr);
    const Script& route = *app().route();
    play("boot\n");
    Engine& e = *app().engine();
    int lit = 0;
    for (const services::HintStep& hint : services::hintSteps()) {
        if (hint.drops.empty()) continue;
        SCOPED_TRACE(hint.opens.words[1]);
        // The step's line in the route (the steps of a loop share their line, not their name).
        std::size_t at = 0;
        while (at < route.steps.size() && !(opensStep(route.steps[at]) && route.steps[at].words == hint.opens.words)) ++at;
        ASSERT_LT(at, route.steps.size());
        std::size_t drag = at + 1;
        while (drag < route.steps[at].pair &&
               !(route.steps[drag].words[0] == "drag" && route.steps[drag].file == hint.opens.file)) {
            ++drag;
        }
        ASSERT_LT(drag, route.steps[at].pair);
        // The route up to the step, then the step's own lines up to its drag (its opening line
        // left out, the steps it holds kept whole).
        Script upTo{route.file, {route.steps.begin(), route.steps.begin() + static_cast<std::ptrdiff_t>(at)}};
        for (std::size_t i = at + 1; i < drag; ++i) {
            ScriptStep line = route.steps[i];
            if (line.pair != 0) line.pair -= 1;  // a step it holds, paired one line earlier
            upTo.steps.push_back(std::move(line));
        }
        play(upTo);
        if (HasFatalFailure()) return;
        const std::string& onto = route.steps[drag].words.at(2);
        play("click walk_btn\nclick watch_vid.hint_Btn\n");
        if (HasFatalFailure()) return;
        const ClipId area = e.find(e.root(), onto);
        ASSERT_TRUE(e.valid(area)) << onto;
        EXPECT_EQ(e.currentLabel(area), "lit") << onto;
        EXPECT_TRUE(e.glow(area).has_value()) << onto;
        ++lit;
    }
    EXPECT_GE(lit, 10) << "the route's drags from the bar";
}

}  // namespace
}  // namespace tw::test
