// The session recorder: a session driven as the window drives the game (input between ticks,
// from a saved game) is written as a script that the runner replays on a fresh save folder to
// the same record, screen and picture; and a replay that goes elsewhere fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/draw/render.h"
#include "platform/runner/cli.h"
#include "platform/runner/recorder.h"
#include "platform/runner/scenario.h"
#include "shell/game_shell.h"
#include "support/temp_dir.h"

namespace tw::test {
namespace {

using namespace platform;
using ::testing::HasSubstr;

// ADD_FAILURE marks the test failed but goes on, since a function that returns a value cannot use
// ASSERT; the std::get below then throws on the error.
std::unique_ptr<App> load(const TempDir& save) {
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = save.str();
    auto app = App::load({shell::gameModule()}, o);
    if (auto* err = std::get_if<std::string>(&app)) ADD_FAILURE() << *err;
    return std::get<std::unique_ptr<App>>(std::move(app));
}

FontFiles fonts() {
    auto found = findDefaultFonts();
    if (auto* err = std::get_if<std::string>(&found)) ADD_FAILURE() << *err;
    return std::get<FontFiles>(found);
}

// The returned function holds shoot by reference, so the Screenshotter must outlive it. A failed
// drawing comes back as nullopt with the reason in error.
PictureSumFn pictureSumWith(Screenshotter& shoot) {
    return [&shoot](App& a, std::string& error) -> std::optional<std::string> {
        auto drawn = shoot.pixels(a);
        if (auto* e = std::get_if<std::string>(&drawn)) {
            error = *e;
            return std::nullopt;
        }
        return pictureChecksum(a.content().width, a.content().height, std::get<std::vector<std::uint32_t>>(drawn));
    };
}

struct Replay {
    int code = 0;
    std::string out;
};

// Runs a script against a new, empty save folder, so that whatever the recorded session had saved
// has to come from the script itself. Text that does not parse gives code 2; the runner's own code
// is passed on as it is. The folder is declared before the app and so outlives it.
Replay replay(const std::string& text) {
    TempDir save;
    auto app = load(save);
    Screenshotter shoot(fonts());
    auto script = parseScript(text, "session.scn");
    if (auto* e = std::get_if<ScriptError>(&script)) return {2, e->describe()};
    ScenarioRunner runner(*app, {}, pictureSumWith(shoot));
    std::ostringstream out;
    const int code = runner.run(std::get<Script>(script), out);
    return {code, out.str()};
}

// Changes the first occurrence alone. A from that is not there fails the test, so a case cannot
// quietly replay the unaltered recording.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One session recorded: the game left in its first scene with a view open, restarted, and played
// as the window plays it: a new game started from the title, moves and presses between ticks, a
// drag across the scene, a press cancelled by leaving the front, coming back, and a pause.
class RecordedSession : public ::testing::Test {
protected:
    // Runs once, and the tests share the one text it makes. A failed ASSERT here returns before
    // text_ is set, which is why each test begins with ASSERT_TRUE(text_).
    static void SetUpTestSuite() {
        TempDir save;
        auto app = load(save);
        {
            // The setup plays through its own runner and then quits the app, so the recording
            // below starts from a saved game. The key recorderStray is a mark that the tests look
            // for in both the start and the end of the script.
            ScenarioRunner runner(*app);
            std::ostringstream out;
            const auto setup = parseScript("boot\nwait 13000\nclick play_btn\nclick next_btns\nwait 1000\nclick Clip1.mv1\nwait 1000\n"
                                           "set record recorderStray 7\n",
                                           "setup.scn");
            ASSERT_EQ(runner.run(std::get<Script>(setup), out), 0) << out.str();
            app->quit();
        }
        Screenshotter shoot(fonts());
        std::string text;
        // The recorder is made before the boot and told of the start after it. Its writer appends
        // to text by reference, so text is declared first and must not be moved away before
        // finish() has written the end.
        SessionRecorder recorder(*app, [&text](std::string_view t) { text += t; }, "a test");
        app->boot();
        recorder.started();
        Engine& e = *app->engine();
        const auto ticks = [&e](int n) {
            for (int i = 0; i < n; ++i) e.tick();
        };
        // Finds a target where it stands at this moment, so it is called after the ticks that
        // bring the button on.
        const auto at = [&e](const std::string& target) {
            auto p = scenarioTargetPoint(e, target);
            if (auto* err = std::get_if<std::string>(&p)) ADD_FAILURE() << target << ": " << *err;
            return std::get<Point>(p);
        };
        app->activate();
        ticks(400);  // the intro and the title's entrance
        // A new game instead of the saved one (Play asks first): the reset removes keys the start had.
        for (const char* button : {"play_btn", "new_game_ask.new_btn", "next_btns"}) {
            // Each button is looked up after the 60 ticks that let the press before it take
            // effect. The loop makes 3 × 3 = 9 inputs.
            const Point p = at(button);
            e.pointerMove(p);
            e.pointerPress(p);
            ticks(2);
            e.pointerRelease(p);
            ticks(60);
        }
        // A drag from the close-up towards the bar, a tick a move.
        const Point from{480, 300};
        // Steps of 55.5 and 13.25 are exact in binary, so the script can hold the points without
        // rounding: the first move is to (424.5, 313.25), the sixth to (147, 379.5), which is also
        // where the drag is released.
        e.pointerPress(from);
        for (int i = 1; i <= 6; ++i) {
            ticks(1);
            e.pointerMove({from.x - 55.5 * i, from.y + 13.25 * i});
        }
        e.pointerRelease({from.x - 333, from.y + 79.5});
        ticks(30);
        // A press that the application's leaving cancels.
        e.pointerPress(at("pause_btn"));
        // No tick runs between the cancel and the deactivation, so the script must hold them as
        // neighbouring lines in this order.
        e.cancelPointer();
        app->deactivate();
        ticks(10);
        app->activate();
        ticks(45);
        e.pointerPress(at("pause_btn"));
        e.pointerRelease(at("pause_btn"));
        ticks(40);
        recorder.finish(pictureSumWith(shoot));
        inputs_ = recorder.inputs();
        text_ = new std::string(std::move(text));
    }
    static void TearDownTestSuite() {
        delete text_;
        text_ = nullptr;
    }

    // Static because gtest makes a new fixture object for each test while the suite has one
    // recording.
    static std::string* text_;
    static std::uint64_t inputs_;
};

std::string* RecordedSession::text_ = nullptr;
std::uint64_t RecordedSession::inputs_ = 0;

TEST_F(RecordedSession, WritesTheStartTheInputsBetweenTicksAndTheEnd) {
    ASSERT_TRUE(text_);
    const std::string& t = *text_;
    // The line breaks round the strings below tie them to whole lines: a value of 70 would not
    // pass for 7.
    EXPECT_THAT(t, HasSubstr("recorded by " + std::string(thisBuild()) + " on content "));
    EXPECT_THAT(t, HasSubstr("\nboot\nclear record\n"));
    EXPECT_THAT(t, HasSubstr("\nset record recorderStray 7\n"));
    EXPECT_THAT(t, HasSubstr("\nrestart\n"));
    EXPECT_THAT(t, HasSubstr("\nframes 400\n"));
    EXPECT_THAT(t, HasSubstr("\nmove 424.5,313.25\n"));
    EXPECT_THAT(t, HasSubstr("\ncancel\ndeactivate\nframes 10\nactivate\n"));
    EXPECT_THAT(t, HasSubstr("\nexpect record recorderStray 7\n"));
    EXPECT_THAT(t, HasSubstr("\nexpect screen main\n"));
    EXPECT_THAT(t, HasSubstr("\nexpect picture 960x540:"));
    // Two activations, a deactivation, a cancel; three buttons' move, press and release (Play,
    // the new game over the saved one, Start); the drag's press, six moves and release; two
    // presses on the pause button and a release.
    EXPECT_EQ(inputs_, 24u);
}

// Code 0 means that the script's own expect lines held. Build and content are those that recorded
// it, so no warning may appear either.
TEST_F(RecordedSession, ReplaysToTheSameEndOnAFreshSaveFolder) {
    ASSERT_TRUE(text_);
    const Replay r = replay(*text_);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_THAT(r.out, ::testing::Not(HasSubstr("warning")));
}

TEST_F(RecordedSession, AReplayThatGoesElsewhereFailsNamingTheCheck) {
    ASSERT_TRUE(text_);
    const std::string& t = *text_;
    const std::size_t press = t.find("\npress ");
    // The second part starts at the break that ends the first press's line, so exactly one line
    // goes and the rest stays whole.
    const std::string withoutFirstPress = t.substr(0, press) + t.substr(t.find('\n', press + 1));
    const std::size_t sum = t.find("expect picture 960x540:") + std::string("expect picture 960x540:").size();
    std::string otherPicture = t;
    // Changes the first character of the picture's sum to one certain to differ: 0 to 1, anything
    // else to 0.
    otherPicture[sum] = otherPicture[sum] == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // Each case alters one place. With the start's key set to 8 the script still expects 7 at the
    // end, because replaced() changes the set line and not the expect line. A left-out press leads
    // the game elsewhere, so that case asks for a failed expectation and not for a particular one.
    const Case cases[] = {
        {"the play press left out", withoutFirstPress, "expected"},
        {"another start", replaced(t, "set record recorderStray 7\n", "set record recorderStray 8\n"), "expected record recorderStray = 7, found 8"},
        {"another picture", otherPicture, "expected the picture 960x540:"},
    };
    for (const Case& c : cases) {
        const Replay r = replay(c.text);
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
        EXPECT_THAT(r.out, HasSubstr(c.says)) << c.what;
    }
}

TEST_F(RecordedSession, ARecordingOfAnotherBuildOrContentWarnsNamingBoth) {
    ASSERT_TRUE(text_);
    const std::string line = "recorded by " + std::string(thisBuild()) + " on content ";
    const std::size_t at = text_->find(line);
    ASSERT_NE(at, std::string::npos);
    // The content's name is the 16 characters right after the line; the second replacement below
    // swaps exactly these for others of the same length.
    const std::string content = text_->substr(at + line.size(), 16);
    const Replay build = replay(replaced(*text_, line, "recorded by tarrowind-0.0-0123abc-native on content "));
    EXPECT_EQ(build.code, 0) << build.out;
    EXPECT_THAT(build.out, HasSubstr("recorded by build tarrowind-0.0-0123abc-native and is replayed by build " + std::string(thisBuild())));
    const Replay other = replay(replaced(*text_, line + content, line + "00000000000000ff"));
    EXPECT_THAT(other.out, HasSubstr("recorded on content 00000000000000ff and is replayed on content " + content));
}

TEST(SessionEnd, ChecksEveryKeyOfTheEndAndEachKeyOfTheStartThatIsGone) {
    TempDir save;
    auto app = load(save);
    {
        ScenarioRunner runner(*app);
        std::ostringstream out;
        ASSERT_EQ(runner.run(std::get<Script>(parseScript("boot\nset record recorderGone 1\nset record recorderKept \"a b\"\n", "s.scn")), out), 0);
        app->quit();
    }
    std::string text;
    SessionRecorder recorder(*app, [&text](std::string_view t) { text += t; }, "a test");
    app->boot();
    recorder.started();
    // started() has seen both keys by now. Changing the store directly leaves one key of the start
    // gone, one unchanged and one new. The gone key needs a line of its own, since a list of the
    // present keys would not show that it went.
    app->store()->remove("recorderGone");
    app->store()->write("recorderNew", StoreValue{2.5});
    const std::string end = recorder.endChecks({});
    EXPECT_THAT(end, HasSubstr("\nexpect record recorderGone absent\n"));
    EXPECT_THAT(end, HasSubstr("\nexpect record recorderKept \"a b\"\n"));
    EXPECT_THAT(end, HasSubstr("\nexpect record recorderNew 2.5\n"));
    EXPECT_THAT(end, ::testing::Not(HasSubstr("expect picture")));
}

TEST(RecordArgument, IsTheWindowsAndNamesWhatToLeaveOut) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  ///< "" when the arguments are taken
    };
    const Case cases[] = {
        {{"--record", "s.scn"}, ""},
        {{"--record", "s.scn", "--headless"}, "--record records a session played in the window: leave out --headless and --script"},
        {{"--script", "a.scn", "--record", "s.scn"}, "leave out --headless and --script"},
        {{"--record"}, "--record needs a value"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseCommandLine(c.args);
        if (*c.error == '\0') {
            ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<std::string>(parsed);
            EXPECT_EQ(std::get<CommandLine>(parsed).record, "s.scn");
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.args.size();
            EXPECT_THAT(std::get<std::string>(parsed), HasSubstr(c.error));
        }
    }
}

TEST(ServiceConditionsList, PlaysTheSameConditionsAsTheWordsItWasMadeFrom) {
    for (const char* list : {"normal", "no-fill", "no-network,rating-prompt", "unsupported", "video-fails,player-offline",
                             "no-notifications,no-video", "video-unsupported,no-fill", "no-network,normal,no-fill"}) {
        // The conditions are compared and not the words, because one set of conditions can be
        // spelled in more than one way.
        const auto want = std::get<ServiceConditions>(parseServiceConditions(list));
        const std::string words = serviceConditionsList(want);
        const auto got = parseServiceConditions(words);
        ASSERT_TRUE(std::holds_alternative<ServiceConditions>(got)) << list << " -> " << words;
        EXPECT_EQ(std::get<ServiceConditions>(got), want) << list << " -> " << words;
    }
}

TEST(BackgroundFile, WritesEveryAppendInOrderAndNamesAFileItCannotWrite) {
    TempDir dir;
    const std::string path = dir.str() + "/session.scn";
    auto opened = BackgroundFile::open(path);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<BackgroundFile>>(opened));
    auto& file = *std::get<std::unique_ptr<BackgroundFile>>(opened);
    std::string want;
    // The 20000 lines make 248890 bytes: 8 fixed characters a line, and 88890 digits. A lost,
    // doubled or misplaced append shows in the comparison below.
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "move " + std::to_string(i) + ",5\n";
        file.append(line);
        want += line;
    }
    // close() comes before the count and the reading, so that all that was appended is in the file
    // by then.
    EXPECT_EQ(file.close(), "");
    EXPECT_EQ(file.bytes(), want.size());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), want);

    auto refused = BackgroundFile::open(dir.str() + "/no-such-folder/session.scn");
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_THAT(std::get<std::string>(refused), HasSubstr("no-such-folder/session.scn"));
}

}  // namespace
}  // namespace tw::test
