// The shell where a scenario would be clumsy: the record's reset and its absent-key rule, the
// clock text, and the depth a view returns to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <sstream>

#include "support/game_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"
#include "platform/runner/scenario.h"
#include "shell/game_shell.h"
#include "shell/game_clock.h"
#include "game/save_keys.h"
#include "inventory/catalogue.h"
#include "views/completion.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using namespace platform;

TEST(SaveRecord, ResetWritesEveryKeyOfTheTableAndRemovesTheThreeThatStartAbsent) {
    TempDir dir;
    auto store = Store::open(dir.str(), "tarrowind");
    game::MyVar v(*store);
    // An earlier game left things behind, in memory and on disk.
    v.set(game::keys::score, 4242.0);
    v.set(game::keys::valueStoredArr, std::vector<int>{5, 2});
    v.set(game::keys::min, std::string("70"));
    v.set(game::keys::viewDone(12), true);
    v.set(game::keys::soundOff, true);  // the player's choice outlives the game
    store->write("some_unknown_key", true);  // a record from another version
    v.valueArr = {5, 2};
    v.nextClicked = true;
    v.screenDismiss = true;
    v.reset_fun();

    EXPECT_EQ(store->pendingCount(), 0u);  // one flush, and it went through
    auto reopened = Store::open(dir.str(), "tarrowind");
    std::set<std::string> names;
    for (const game::SaveKey& k : game::saveKeys()) {
        EXPECT_TRUE(names.insert(k.name).second) << "listed twice: " << k.name;
        if (!k.kept) {
            EXPECT_EQ(reopened->read(k.name), k.reset) << k.name;
        }
    }
    EXPECT_EQ(reopened->read("soundOff"), platform::StoreValue(true));
    EXPECT_TRUE(v.valueArr.empty());
    EXPECT_FALSE(v.nextClicked);
    EXPECT_FALSE(v.screenDismiss);
    // The families are all there: spot checks across the table.
    for (const char* key : {"cframe", "mcClip", "tablet4Num", "icon3Num", "mirror1_hitted", "mirror_1_hitted",
                            "Rounds_hitted", "ShapeClue4", "PuzzDone", "drawopen8", "pillowopen2", "draw5play",
                            "mv1Done", "mv34Done"}) {
        EXPECT_TRUE(names.count(key)) << key;
    }
    // Values read off the record's description by hand, not from the table the reset writes.
    const std::vector<std::pair<const char*, std::optional<StoreValue>>> byHand = {
        {"cframe", 1.0},          {"mClipPressed", false}, {"mcClip", 0.0},        {"timerunss", 0.0},
        {"score", 0.0},           {"min", std::nullopt},   {"sec", std::nullopt},  {"valueStoredArr", std::nullopt},
        {"GlassCount", 0.0},      {"tablet3Num", 0.0},     {"icon3Num", 0.0},      {"winebottle2_hitted", false},
        {"Rounds_hitted", false}, {"ShapeClue4", false},   {"drawopen2", false},   {"pillowopen1", false},
        {"mv21play", false},      {"mv34Done", false},
    };
    for (const auto& [key, value] : byHand) EXPECT_EQ(reopened->read(key), value) << key;
}

TEST(SaveRecord, EveryNamedKeyIsInTheTableAndAnUnknownNameIsAnError) {
    const std::vector<game::Key> named = {
#define TW_KEY_ENTRY(name) game::keys::name,
        TW_NAMED_KEYS(TW_KEY_ENTRY)
#undef TW_KEY_ENTRY
    };
    for (const game::Key& k : named) EXPECT_TRUE(game::isRecordKey(k.name)) << k.name;
    const int views = static_cast<int>(views::completionTable().size());
    EXPECT_EQ(game::keys::viewDone(views).name, "mv" + std::to_string(views) + "Done");
    EXPECT_EQ(game::keys::winebottleHitted(4).name, "winebottle4_hitted");
    EXPECT_EQ(game::keyNamed("open7").name, "open7");
    // A misspelt key or a number outside its family stops a debug build at once.
    EXPECT_DEATH(game::keyNamed("opne3"), "not in the key table");
    EXPECT_DEATH(game::keys::open(10), "not in the key table");
    EXPECT_DEATH(game::keys::viewDone(views + 1), "not in the key table");
}

TEST(SaveRecord, AnAbsentOrMistypedKeyIsNeitherTrueNorFalseNorANumber) {
    TempDir dir;
    auto store = Store::open(dir.str(), "tarrowind");
    game::MyVar v(*store);
    // A damaged record: flags of the wrong type.
    v.set(game::keys::open(1), std::string("true"));
    v.set(game::keys::open(2), 1.0);
    v.set(game::keys::open(3), false);
    v.set(game::keys::cframe, 4.5);
    struct Case {
        game::Key key;
        bool isTrue, isFalse;
        bool integer;
    };
    const std::vector<Case> cases = {
        {game::keys::open(4), false, false, false},  // absent
        {game::keys::open(1), false, false, false},
        {game::keys::open(2), true, false, true},  // a flag is set by true or the number 1
        {game::keys::open(3), false, true, false},
        {game::keys::cframe, false, false, false},  // not a whole number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v.isTrue(c.key), c.isTrue) << c.key.name;
        EXPECT_EQ(v.isFalse(c.key), c.isFalse) << c.key.name;
        EXPECT_EQ(v.integer(c.key, 0, 100).has_value(), c.integer) << c.key.name;
    }
    // mirror1_hitted and mirror_1_hitted are two keys.
    v.setBool(game::keys::mirror1_hitted, true);
    EXPECT_FALSE(v.has(game::keys::mirror_1_hitted));
}

TEST(GameClock, TextIsMinutesAndSecondsPaddedToTwoDigits) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "00:00"}, {1, "00:01"}, {59, "00:59"}, {60, "01:00"}, {61, "01:01"}, {599, "09:59"},
        {3599, "59:59"}, {3600, "60:00"}, {5999, "99:59"}, {6000, "100:00"}, {6061, "101:01"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(shell::GameClock::format(seconds), text) << seconds;
}

// What the boot's repair brings one stored value to, by the key table's ranges: kept when in range,
// clamped where the key clamps, its repeats and non-items left out of a list, else its reset.
TEST(SaveRecord, AValueOutOfItsKeysRangeIsRepairedToItsRangeOrItsReset) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const int views = static_cast<int>(views::completionTable().size());
    const auto isItem = [](int id) { return inventory::item(id) != nullptr; };  // ids 1 to 25
    using V = std::optional<StoreValue>;
    const struct {
        const char* key;
        StoreValue stored;
        V repaired;
    } cases[] = {
        {"cframe", 9.0, 9.0},          {"cframe", 10.0, 1.0},       {"cframe", 0.0, 1.0},
        {"cframe", 4.5, 1.0},          {"cframe", true, 1.0},       {"cframe", nan, 1.0},
        {"timerunss", 125.7, 125.0},   {"timerunss", -3.0, 0.0},    {"timerunss", 1e12, 100000000.0},
        {"timerunss", inf, 0.0},       {"timerunss", std::string("9"), 0.0},
        {"score", 700000001.0, 700000000.0},
        {"GlassCount", 5.0, 4.0},      {"GlassCount", -1.0, 0.0},   {"GlassCount", std::vector<int>{1}, 0.0},
        {"mcClip", 0.0, 0.0},          {"mcClip", 2.0, 0.0},        {"mcClip", std::to_string(views), std::to_string(views)},
        {"mcClip", std::to_string(views + 1), 0.0},                 {"mcClip", std::string("0"), 0.0},
        {"mcClip", std::string("3a"), 0.0},
        {"min", std::string("02"), std::string("02")},              {"min", std::string("1234567"), std::string("1234567")},
        {"min", std::string("12345678"), std::nullopt},             {"min", std::string("2"), std::nullopt},
        {"min", 2.0, std::nullopt},
        {"sec", std::string("59"), std::string("59")},              {"sec", std::string("60"), std::nullopt},
        {"sec", std::string("-5"), std::nullopt},
        {"valueStoredArr", std::vector<int>{}, std::vector<int>{}},
        {"valueStoredArr", std::vector<int>{3, 0, 3, 26, 25, -1}, std::vector<int>{3, 25}},
        {"valueStoredArr", std::string("3"), std::nullopt},
    };
    for (const auto& c : cases) {
        const game::SaveKey& k = *game::saveKey(game::keyNamed(c.key));
        const V got = game::repairValue(k, c.stored, isItem);
        EXPECT_EQ(got, c.repaired) << c.key << " " << formatStoreValue(c.stored);
        // What it repairs to is in range, and a value in range is its own repair.
        if (got) {
            EXPECT_TRUE(game::inRange(k, *got, isItem)) << c.key;
        }
        EXPECT_EQ(game::inRange(k, c.stored, isItem), got == c.stored) << c.key << " " << formatStoreValue(c.stored);
    }
}

using GameTest = FirstSceneFixture;

// The clock's text is what the counted seconds make it, whatever the record holds for it: a text
// of any length or form is rebuilt from the count before it is shown, and saved so. Without a
// count, a text that is not a clock's stays unshown.
TEST_F(GameTest, TheClockTextShownAtAResumeIsRebuiltFromTheCountedSeconds) {
    const std::string huge(70000, '7');
    struct Case {
        const char* name;
        std::optional<StoreValue> min, sec, count;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a text past the renderer's limit", huge, std::string("05"), 125.0, "02:05"},
        {"letters", std::string("ab"), std::string("cd"), 61.0, "01:01"},
        {"seconds past 59", std::string("00"), std::string("75"), 75.0, "01:15"},
        {"one tick behind its count", std::string("00"), std::string("09"), 10.0, "00:10"},
        {"a number for a text", 3.0, 4.0, 184.0, "03:04"},
        {"no count, a long text", huge, std::string("05"), std::nullopt, "00:00"},
        {"no count, a clock's text", std::string("12"), std::string("34"), std::nullopt, "12:34"},
    };
    for (const Case& c : cases) {
        // A restart makes the shell anew: its record is looked up each time.
        game::MyVar* record = &shell::gameShell(engine()).myVar;
        const auto put = [&](game::Key key, const std::optional<StoreValue>& value) {
            if (value) record->set(key, *value); else record->remove(key);
        };
        put(game::keys::min, c.min);
        put(game::keys::sec, c.sec);
        put(game::keys::timerunss, c.count);
        record->setBool(game::keys::timerbool, true);  // the clock stands still, so no tick rewrites it
        record->setBool(game::keys::gametimePause, true);
        record->flush();
        engine().setText(engine().child(engine().root(), "timer_txt"), "00:00");
        run("restart\nwait 13000\nclick resumeBtn\nwait 600\nexpect timer_txt text \"" + c.shown + "\"\n");
        record = &shell::gameShell(engine()).myVar;
        if (c.count) {
            EXPECT_EQ(record->text(game::keys::min), c.shown.substr(0, c.shown.size() - 3)) << c.name;
            EXPECT_EQ(record->text(game::keys::sec), c.shown.substr(c.shown.size() - 2)) << c.name;
        }
        if (HasFailure()) {
            ADD_FAILURE() << "case: " << c.name;
            return;
        }
    }
}

// The phone's back key answers the new-game question as "keep": it closes, the saved game is
// untouched and still resumes. Elsewhere on the title page the key does not open it.
TEST_F(GameTest, TheBackKeyKeepsTheSavedGameWhenPlayAsks) {
    run("wait 1000\nrestart\nwait 13000\nexpect resumeBtn visible\n");
    engine().raise(AppEvent::Back);
    run("expect new_game_ask hidden\nclick play_btn\nexpect new_game_ask visible\n");
    engine().raise(AppEvent::Back);
    run("expect new_game_ask hidden\nexpect screen playpage\nexpect record cframe 4\nexpect record timerunss 1\n"
        "click resumeBtn\nwait 600\nexpect screen main\nexpect timer_txt text \"00:01\"\n");
}

// A row the record holds but that cannot be read as any value (a kind no version wrote, a NULL)
// is written at the next start as its key's reset, in the file too, before the title page; a key
// a reset removes is removed. The game resumes from it.
TEST_F(GameTest, UndecodableRowsAreRewrittenAsTheirKeysResetsAtTheNextStart) {
    run("set record open1 true\nset record GlassCount 0\n");
    RawDb(save_.path("tarrowind.db"))
        .exec("UPDATE record SET kind = 99 WHERE key = 'open1'; UPDATE record SET kind = -1 WHERE key = 'GlassCount';"
              "INSERT OR REPLACE INTO record VALUES('mcClip', 1, NULL), ('valueStoredArr', 99, 'x'), ('mirror1Num', 1, NULL)");
    run("restart\n");
    const struct {
        const char* key;
        const char* stored;  ///< kind|value in the file after the start
    } cases[] = {{"open1", "1|0"}, {"GlassCount", "2|0.0"}, {"mcClip", "2|0.0"}, {"mirror1Num", "2|0.0"}, {"valueStoredArr", ""}};
    const platform::Store& store = *app_->store();
    RawDb file(save_.path("tarrowind.db"));
    for (const auto& c : cases) {
        const auto value = store.read(c.key);
        if (*c.stored == '\0') {
            EXPECT_FALSE(value.has_value()) << c.key;
        } else {
            ASSERT_TRUE(value.has_value()) << c.key;
            EXPECT_EQ(*value, *game::saveKey(game::keyNamed(c.key))->reset) << c.key;
        }
        EXPECT_EQ(file.queryText(std::string("SELECT kind || '|' || value FROM record WHERE key = '") + c.key + "'"), c.stored)
            << c.key;
    }
    run("wait 13000\nclick resumeBtn\nwait 600\nexpect screen main\nclick Right_btn\nwait 100\nexpect screen f1\n");
}

TEST_F(GameTest, AClosedViewGoesBackToItsDepthAmongTheSceneClipsChildren) {
    Engine& e = engine();
    const ClipId clip1 = e.find(e.root(), "Clip1");
    const ClipId mv3 = e.find(clip1, "mv3");
    const int depth = e.childIndex(mv3);
    const int top = static_cast<int>(e.children(clip1).size()) - 1;
    ASSERT_LT(depth, top);

    run("click Clip1.mv3\nwait 100\n");
    EXPECT_EQ(e.childIndex(mv3), top);
    run("click Down_btn\nwait 100\n");
    EXPECT_EQ(e.childIndex(mv3), depth);

    // After a restart with the close-up open, the view comes back to the same depth too.
    run("click Clip1.mv3\nwait 100\nrestart\nwait 13000\nclick resumeBtn\nwait 500\nexpect Clip1.mv3 frame 2\n");
    Engine& again = engine();
    const ClipId mv3Again = again.find(again.root(), "Clip1.mv3");
    EXPECT_EQ(again.childIndex(mv3Again), top);
    run("click Down_btn\nwait 100\n");
    EXPECT_EQ(again.childIndex(mv3Again), depth);
}

TEST_F(GameTest, PageArrowsMoveTheBarContentByWholePagesWithInputLockedWhileMoving) {
    Engine& e = engine();
    const ClipId content = e.find(e.root(), "pannals.content");
    ASSERT_TRUE(e.valid(content));

    // The arrow at the bar's foot goes one page of 347 px at a time, four pages at the most with
    // 25 slots held, five a page (the held list alone says how far it goes: bar_pages.scn plays it
    // from a record); the arrow at its head comes back.
    auto& held = shell::gameShell(e).myVar.valueArr;
    held.clear();
    for (int id = 1; id <= 25; ++id) held.push_back(id);
    const std::vector<std::pair<std::string, double>> steps = {
        {"click pannals.Down_Arr\nexpect input locked\nwait 500\nexpect input unlocked\n", -347},
        {"click pannals.Down_Arr\nwait 500\n", -694},
        {"click pannals.Down_Arr\nwait 500\nclick pannals.Down_Arr\nwait 500\n", -1388},
        {"click pannals.Down_Arr\nwait 500\nexpect input unlocked\n", -1388},
        {"click pannals.Up_Arr\nexpect input locked\nwait 500\n", -1041},
        {"click pannals.Up_Arr\nwait 500\nclick pannals.Up_Arr\nwait 500\nclick pannals.Up_Arr\nwait 500\n", 0},
        {"click pannals.Up_Arr\nwait 500\n", 0},
    };
    for (const auto& [script, y] : steps) {
        run(script);
        EXPECT_DOUBLE_EQ(e.y(content), y) << script;
    }
}

}  // namespace
}  // namespace tw::test
