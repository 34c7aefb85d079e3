// The scenario runner: every script under tests/scenarios plays green, and the runner itself
// reports failures and bad scripts the way QA relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "demo/demo.h"
#include "support/temp_dir.h"
#include "platform/cli.h"
#include "platform/scenario.h"
#include "shell/ads.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using namespace platform;
using ::testing::HasSubstr;

const std::vector<GameModule>& modules() {
    static const std::vector<GameModule> all{shell::gameModule(), demo::module()};
    return all;
}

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
    return fs::path(script).parent_path().filename() == "demo" ? TW_CONTENT_DIR "/demo" : TW_CONTENT_DIR;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, PlaysGreen) {
    TempDir save;
    auto app = load(save, contentFor(GetParam()));
    ASSERT_TRUE(app);
    auto script = loadScript(GetParam());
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
    std::sort(files.begin(), files.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scenario, ::testing::ValuesIn(scenarioFiles()),
                         [](const auto& test) {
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
        app->kill();
    }
}

TEST(Runner, ScriptsThatCannotBeParsedNameTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"boot\nfly away\n", "bad.scn:2: unknown command \"fly\""},
        {"wait soon\n", "bad.scn:1: expected a number of milliseconds"},
        {"boot\n\nexpect record clicks maybe\n", "bad.scn:3: expected a value"},
        {"expect button text \"open\n", "bad.scn:1: a quoted text is not closed"},
        {"expect button glowing\n", "bad.scn:1: usage: expect TARGET"},
        {"expect input sideways\n", "bad.scn:1: usage: expect input locked|unlocked"},
        {"drag button\n", "bad.scn:1: usage: drag FROM TO"},
        {"set record k [1,x]\n", "bad.scn:1: expected a value"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = parseScript(text, "bad.scn");
        ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << text;
        EXPECT_THAT(std::get<ScriptError>(parsed).describe(), HasSubstr(message));
    }
}

TEST(CommandLine, ExitCodesForGoodFailingAndBadRuns) {
    TempDir dir;
    const std::string good = dir.file("good.scn", "boot\nclick button\nexpect record clicks 1\n");
    const std::string failing = dir.file("failing.scn", "boot\nexpect record clicks 9\n");
    const std::string bad = dir.file("bad.scn", "boot\njump\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--headless", "--script", good}, 0, ""},
        {{"--headless", "--script", failing}, 1, "failing.scn:2: expected record clicks = 9"},
        {{"--headless", "--script", bad}, 2, "bad.scn:2: unknown command \"jump\""},
        {{"--headless", "--script", dir.str() + "/none.scn"}, 2, "cannot read the script"},
        {{"--headless", "--content", dir.str()}, 2, "game.json"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--save-dir");
        args.push_back(dir.str() + "/save-" + std::to_string(&c - cases.data()));
        auto cmd = parseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(cmd));
        std::ostringstream out, err;
        EXPECT_EQ(runCommandLine(std::get<CommandLine>(cmd), modules(), TW_CONTENT_DIR "/demo", out, err), c.code)
            << err.str();
        EXPECT_THAT(err.str(), HasSubstr(c.says));
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--fly"}, {"--script"}, {"--arch", "--headless"}}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parseCommandLine(args))) << args[0];
    }
}

}  // namespace
}  // namespace tw::test
