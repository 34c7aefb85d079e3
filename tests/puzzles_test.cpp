// The answer table, the clue check that holds clue pictures against it, and a dial lock written
// as content alone: parameters, labels and resting frames over the dial_lock kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

#include "game/answers.h"
#include "platform/app.h"
#include "platform/draw/art.h"
#include "platform/engine/engine.h"
#include "shell/game_shell.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

namespace tw::test {
namespace {

using namespace platform;

TEST(Answers, EveryEntryIsWellFormedAndMatchingTakesEveryControl) {
    for (const game::Answer& a : game::answers()) {
        SCOPED_TRACE(std::string(a.name));
        EXPECT_EQ(game::answer(a.name), &a);
        EXPECT_TRUE(a.solved.name.ends_with("Done"));
        EXPECT_FALSE(a.clues.empty());
        for (const game::Key& c : a.clues) EXPECT_NE(c.name.find("Clue"), std::string_view::npos);
        for (const auto& ok : a.accepted) EXPECT_FALSE(ok.empty());
        // An arrangement starts from an order of its own pieces that is not yet the answer.
        if (a.kind == game::AnswerKind::Order) {
            std::vector<int> sorted = a.start;
            std::sort(sorted.begin(), sorted.end());
            std::vector<int> each(a.accepted.size());
            for (std::size_t k = 0; k < each.size(); ++k) each[k] = static_cast<int>(k) + 1;
            EXPECT_EQ(sorted, each);
            EXPECT_FALSE(game::matches(a, a.start));
        } else {
            EXPECT_TRUE(a.start.empty());
        }
    }
    const game::Answer& mobile = *game::answer("Mobile");
    struct Case {
        std::vector<int> values;
        bool opens;
    };
    const Case cases[] = {
        {{2, 9, 3, 2, 6, 5, 9, 6, 2, 3, 4, 10}, true},
        {{2, 9, 12, 5, 9, 8, 12, 9, 11, 12, 4, 10}, true},   // every alternative
        {{2, 9, 12, 5, 9, 8, 12, 9, 11, 12, 4, 11}, false},  // the last dial has none
        {{2, 9, 3, 2, 6, 5, 9, 6, 2, 3, 4}, false},          // one control short
    };
    for (const Case& c : cases) EXPECT_EQ(game::matches(mobile, c.values), c.opens);
}

const std::string kCluePlaced =
    R"(, {"symbol": "Clue", "name": "clue", "frames": 2, "params": {"clue": "CuboardClue", "answer": "Cuboard"}})";

// A room holding one dial lock and its clue, as content; `cluePlaced` is the clue's placement
// in the room (empty: the picture is not placed).
// The cupboard lock's motif stands beside the lock and in the clue unless `clueMotif` or
// `lockMotif` names another (empty: none).
ContentFiles lockRoom(const std::string& clueChildren, const std::string& cluePlaced = kCluePlaced,
                      const std::string& clueMotif = "red-circle", const std::string& lockMotif = "red-circle") {
    const auto motif = [](const std::string& m) {
        return m.empty() ? std::string() : R"({"art": "motifs/)" + m + R"(.svg", "name": "motif"}, )";
    };
    const std::string square = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>"
                               "<rect width='40' height='40' fill='#804020'/></svg>";
    return {
        {"game.json", R"({"root": "Room"})"},
        {"room.json", R"({"symbols": [
            {"name": "Room", "frames": 2, "rest": [1, 2], "layers": [[
              {"symbol": "Lock", "name": "lock", "frames": 1, "params": {"answer": "Cuboard", "openAt": "a3", "openedAt": "a4"}})" +
                          cluePlaced + (lockMotif.empty() ? "" : R"(, {"art": "motifs/)" + lockMotif + R"(.svg", "name": "motif"})") + R"(
            ]]},
            {"name": "Lock", "frames": 6, "behaviour": "dial_lock", "labels": {"a1": 1, "a3": 2, "a4": 6},
             "rest": ["a1", "a4"], "layers": [[
              {"repeat": {"n": [1, 4], "dx": 60}, "symbol": "Dial", "name": "d{n}", "x": 100, "y": 100, "frames": 1}
            ]]},
            {"name": "Dial", "frames": 12, "rest": [1], "layers": [[{"art": "sq.svg"}]]},
            {"name": "Clue", "behaviour": "clue_picture", "layers": [[)" +
                          motif(clueMotif) + clueChildren + R"(]]},
            {"name": "Dots", "layers": [[{"art": "sq.svg", "name": "mark1"}, {"art": "sq.svg", "name": "mark2"}]]}
          ]})"},
        {"art/sq.svg", square},
        {"art/glyphs/9.svg", square},
        {"art/motifs/red-circle.svg", square},
        {"art/motifs/blue-square.svg", square},
    };
}

const std::string kRightClue = R"({"text": "4", "name": "show1"}, {"text": "9", "name": "show2"},
                                  {"text": "2", "name": "show3"}, {"text": "6", "name": "show4"})";

/// The room bound to the game's behaviours, with an engine, a store and the shell over it.
class LockRoom {
public:
    explicit LockRoom(const ContentFiles& files) {
        auto parsed = parseContent(files);
        if (auto* err = std::get_if<ContentError>(&parsed)) throw std::runtime_error(err->describe());
        content_ = std::get<ContentSet>(std::move(parsed));
        BehaviourRegistry registry;
        shell::gameModule().registerBehaviours(registry);
        BindOptions options;
        options.isRecordKey = game::isRecordKey;
        auto bound = bindBehaviours(content_, registry, options);
        if (auto* err = std::get_if<ContentError>(&bound)) throw std::runtime_error(err->describe());
        bound_ = std::get<BoundActions>(std::move(bound));
        auto art = ArtLibrary::create(files);
        art_ = std::move(std::get<std::unique_ptr<ArtLibrary>>(art));
    }
    Engine& start() {
        store_ = Store::open(dir_.str(), "tarrowind");
        engine_ = std::make_unique<Engine>(content_, bound_, art_.get());
        shell_ = std::make_unique<shell::GameShell>(*engine_, *store_);
        engine_->setHost<game::Context>(shell_.get());
        engine_->buildRoot();
        return *engine_;
    }
    /// The clue check over this room, with the cupboard lock's answer for the whole table.
    std::vector<game::ClueMismatch> mismatches() const {
        return game::checkClues(content_, bound_, std::span(game::answer("Cuboard"), 1));
    }
    /// The clue check over this room against the given answers.
    std::vector<game::ClueMismatch> mismatchesWith(std::span<const game::Answer> table) const {
        return game::checkClues(content_, bound_, table);
    }
    game::MyVar& record() { return shell_->myVar; }
    ClipId dial(int k) { return engine_->find(engine_->root(), "lock.d" + std::to_string(k)); }
    void click(int k, int times) {
        const Point at{100.0 + 60 * (k - 1) + 20, 120};
        for (int i = 0; i < times; ++i) {
            engine_->pointerPress(at);
            engine_->pointerRelease(at);
        }
    }
    /// Sets the dials from position 1 to the given positions.
    void setDials(const std::vector<int>& to) {
        for (int k = 1; k <= static_cast<int>(to.size()); ++k) click(k, to[static_cast<std::size_t>(k - 1)] - 1);
    }
    /// The lock is shown anew: a frame without it, then with it.
    void showAnew() {
        engine_->gotoAndStop(engine_->root(), 2);
        engine_->gotoAndStop(engine_->root(), 1);
    }

private:
    TempDir dir_;
    ContentSet content_;
    BoundActions bound_;
    std::unique_ptr<ArtLibrary> art_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<shell::GameShell> shell_;
};

TEST(DialLock, OpensOnItsCombinationOnlyAfterTheClueAndRestsOpenWhenShownAgain) {
    LockRoom room(lockRoom(R"({"text": "4", "name": "show1"})"));
    Engine& e = room.start();
    room.record().setBool(game::keys::CuboardClue, false);  // the clue picture wrote it; unsee it

    // The right combination before the clue opens nothing and leaves the dials armed.
    room.setDials({4, 9, 2, 6});
    EXPECT_EQ(e.currentFrame(room.dial(2)), 9);
    EXPECT_FALSE(room.record().isTrue(game::keys::CuboardDone));
    EXPECT_TRUE(e.handCursor(room.dial(1)));

    // Shown anew, the dials start at position 1 again; now with the clue seen, it opens.
    room.showAnew();
    EXPECT_EQ(e.currentFrame(room.dial(2)), 1);
    room.record().setBool(game::keys::CuboardClue, true);
    room.setDials({4, 9, 2, 6});
    EXPECT_TRUE(room.record().isTrue(game::keys::CuboardDone));
    EXPECT_TRUE(e.inputLocked());
    EXPECT_FALSE(e.handCursor(room.dial(1)));
    const ClipId lockNow = e.find(e.root(), "lock");
    EXPECT_EQ(e.currentLabel(lockNow), "a1");  // the wait before the opening
    e.advance(300);
    EXPECT_EQ(e.currentLabel(lockNow), "a3");
    e.advance(1000);
    EXPECT_EQ(e.currentLabel(lockNow), "a4");
    EXPECT_FALSE(e.playing(lockNow));
    EXPECT_FALSE(e.inputLocked());  // the animation gave input back before its resting frame

    room.showAnew();
    EXPECT_EQ(e.currentLabel(e.find(e.root(), "lock")), "a4");
}

TEST(DialLock, ADialDoesNotWrapPastItsLastPosition) {
    LockRoom room(lockRoom(kRightClue));
    Engine& e = room.start();
    room.click(1, 20);
    EXPECT_EQ(e.currentFrame(room.dial(1)), 12);
}

TEST(ClueCheck, TheGamesOwnContentShowsEveryAnswerItNames) {
    TempDir save;
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = save.str();
    auto loaded = App::load({shell::gameModule()}, o);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<App>>(loaded)) << std::get<std::string>(loaded);
    // App keeps its bound actions private; bind the same content again for the check.
    const App& app = *std::get<std::unique_ptr<App>>(loaded);
    BehaviourRegistry registry;
    shell::gameModule().registerBehaviours(registry);
    auto bound = bindBehaviours(app.content(), registry);
    ASSERT_TRUE(std::holds_alternative<BoundActions>(bound));
    for (const auto& m : game::checkClues(app.content(), std::get<BoundActions>(bound))) {
        ADD_FAILURE() << m.where << ": " << m.message;
    }
}

TEST(ClueCheck, AClueThatShowsAnotherAnswerOrNoneIsCaught) {
    struct Case {
        const char* what;
        std::string children;
        std::string placed;
        std::string message;  // the first fault found; empty: accepted
        std::string where;    // where it is said to be
    };
    const std::string at = "room.json at /symbols/0/layers/0/1";
    const std::string placedFor = R"(, {"symbol": "Clue", "name": "clue", "frames": 2, "params": )";
    const Case cases[] = {
        {"text that shows the answer", kRightClue, kCluePlaced, "", ""},
        {"a wrong digit", R"({"text": "4", "name": "show1"}, {"text": "8", "name": "show2"},
                             {"text": "2", "name": "show3"}, {"text": "6", "name": "show4"})",
         kCluePlaced, "show2 shows \"8\" for control 2 of Cuboard, which needs 9", at},
        {"a glyph", R"({"text": "4", "name": "show1"}, {"art": "glyphs/9.svg", "name": "show2"},
                       {"text": "2", "name": "show3"}, {"text": "6", "name": "show4"})",
         kCluePlaced, "", ""},
        {"a count of marks", R"({"text": "4", "name": "show1"}, {"text": "9", "name": "show2"},
                                {"symbol": "Dots", "name": "show3"}, {"text": "6", "name": "show4"})",
         kCluePlaced, "", ""},
        {"a picture the check cannot read", R"({"text": "4", "name": "show1"}, {"art": "sq.svg", "name": "show2"},
                                              {"text": "2", "name": "show3"}, {"text": "6", "name": "show4"})",
         kCluePlaced, "show2 shows \"\" for control 2 of Cuboard", at},
        {"a part left out", R"({"text": "4", "name": "show1"}, {"text": "9", "name": "show2"},
                               {"text": "2", "name": "show3"})",
         kCluePlaced, "has no child show4 to show control 4 of Cuboard (6)", at},
        {"the picture removed", kRightClue, "", "the clue flag CuboardClue of Cuboard has no clue picture", ""},
        {"a picture of half the code", kRightClue,
         placedFor + R"({"clue": "CuboardClue", "answer": "Cuboard", "shows": [1, 2]}})",
         "no clue picture shows control 3 of Cuboard (2)", ""},
        {"the picture of another lock's clue", kRightClue,
         placedFor + R"({"clue": "NumberClue", "answer": "Cuboard"}})",
         "shows Cuboard for the clue flag \"NumberClue\", which that answer does not read", at},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LockRoom room(lockRoom(c.children, c.placed));
        const auto found = room.mismatches();
        if (c.message.empty()) {
            EXPECT_TRUE(found.empty()) << found.front().message;
        } else {
            ASSERT_FALSE(found.empty());
            EXPECT_EQ(found[0].where, c.where);
            EXPECT_NE(found[0].message.find(c.message), std::string::npos) << found[0].message;
        }
    }
}

// A clue pairs with its lock one way: the lock and every clue of its code carry its motif, and
// no clue carries another lock's.
TEST(ClueCheck, AClueOrALockWithoutItsMotifIsRefused) {
    struct Case {
        const char* what;
        std::string clueMotif, lockMotif;
        std::string message;  // the first fault; empty: accepted
    };
    const Case cases[] = {
        {"both carry it", "red-circle", "red-circle", ""},
        {"the clue without it", "", "red-circle", "pairs with no lock: its symbol shows no motif of Cuboard: place the art motifs/red-circle.svg"},
        {"the clue with another lock's", "blue-square", "red-circle", "shows the motif \"blue-square\" of Number, not Cuboard's"},
        {"the lock without it", "red-circle", "", "the lock \"lock\" of Cuboard pairs with no clue"},
    };
    const std::vector<game::Answer> table = {*game::answer("Cuboard"), *game::answer("Number")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LockRoom room(lockRoom(kRightClue, kCluePlaced, c.clueMotif, c.lockMotif));
        const auto withNumber = room.mismatchesWith(table);
        // Number's own picture is absent from this room: only the faults about Cuboard count.
        std::vector<game::ClueMismatch> cuboard;
        for (const auto& m : withNumber) {
            if (m.message.find("Number has no clue picture") == std::string::npos &&
                m.message.find("NumberClue of Number") == std::string::npos) cuboard.push_back(m);
        }
        if (c.message.empty()) {
            EXPECT_TRUE(cuboard.empty()) << cuboard.front().message;
        } else {
            ASSERT_FALSE(cuboard.empty());
            EXPECT_NE(cuboard[0].message.find(c.message), std::string::npos) << cuboard[0].message;
        }
    }
}

// A lock that reads two clue flags: each picture shows only its part, so a code the player has
// seen whole is never refused for a picture not yet seen.
TEST(ClueCheck, APictureOfATwoFlagLockShowingAllOfItIsRefused) {
    game::Answer twoFlags = *game::answer("Cuboard");
    twoFlags.clues.push_back(game::keyNamed("NumberClue"));
    const std::string placedFor = R"(, {"symbol": "Clue", "name": "clue", "frames": 2, "params": )";
    const std::string secondHalf = R"(, {"symbol": "Half", "name": "half", "frames": 2, "params": {"clue": "NumberClue", "answer": "Cuboard", "shows": [3, 4]}})";
    struct Case {
        const char* what;
        std::string placed;
        std::string message;  // the first fault; empty: accepted
    };
    const Case cases[] = {
        {"each picture its half", placedFor + R"({"clue": "CuboardClue", "answer": "Cuboard", "shows": [1, 2]}})" + secondHalf, ""},
        {"one picture all of it", placedFor + R"({"clue": "CuboardClue", "answer": "Cuboard"}})" + secondHalf,
         "shows the whole of Cuboard, whose lock reads 2 clue flags"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentFiles files = lockRoom(kRightClue, c.placed);
        // The second picture: the last two digits.
        std::string& room = files["room.json"];
        room.insert(room.rfind("]}"), R"(, {"name": "Half", "behaviour": "clue_picture", "layers": [[
            {"art": "motifs/red-circle.svg", "name": "motif"}, {"text": "2", "name": "show1"}, {"text": "6", "name": "show2"}]]})");
        LockRoom lock(files);
        const auto found = lock.mismatchesWith(std::span(&twoFlags, 1));
        if (c.message.empty()) {
            EXPECT_TRUE(found.empty()) << found.front().message;
        } else {
            ASSERT_FALSE(found.empty());
            EXPECT_NE(found[0].message.find(c.message), std::string::npos) << found[0].message;
        }
    }
}

TEST(ClueCheck, TheGameRefusesAtLoadAClueThatShowsAnotherDigit) {
    // The game's own content, with one digit of the cupboard code changed.
    TempDir copy;
    std::filesystem::copy(TW_CONTENT_DIR, copy.str(), std::filesystem::copy_options::recursive);
    const auto file = std::filesystem::path(copy.str()) / "walls" / "main.json";
    std::string text;
    {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string right = R"({"text": "9", "name": "show2")";
    ASSERT_NE(text.find(right), std::string::npos);
    text.replace(text.find(right), right.size(), R"({"text": "8", "name": "show2")");
    std::ofstream(file) << text;

    TempDir save;
    AppOptions o;
    o.contentDir = copy.str();
    o.saveDir = save.str();
    auto loaded = App::load({shell::gameModule()}, o);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    const std::string& error = std::get<std::string>(loaded);
    EXPECT_THAT(error, testing::HasSubstr("content error in walls/main.json at /symbols/"));
    EXPECT_THAT(error, testing::HasSubstr("show2 shows \"8\" for control 2 of Cuboard, which needs 9"));
}

// --- the tower ----------------------------------------------------------------------------------

// A disc of any size centred over a peg of mv4 overlaps that peg's drop zone and no other, so a
// disc let go where it belongs never lands on a neighbour.
class TowerOfTheGame : public FirstSceneFixture {};

TEST_F(TowerOfTheGame, ADiscCentredOverAPegMeetsThatPegsZoneOnlyWhateverItsSize) {
    run("click Clip1.mv4\nwait 300\n");
    Engine& e = engine();
    const ClipId tower = e.find(e.root(), "Clip1.mv4.tower");
    ASSERT_TRUE(e.valid(tower));
    const char* zones[] = {"hit2", "hit", "hit1"};
    // Where each peg's bottom and top slots are, before a disc is moved about.
    std::vector<Point> places;
    for (int peg = 0; peg < 3; ++peg) {
        for (const int n : {peg * 5 + 1, peg * 5 + 5}) {
            const ClipId s = e.child(tower, "m" + std::to_string(n));
            places.push_back({e.x(s), e.y(s)});
        }
    }
    const ClipId disc = e.child(tower, "m1");
    for (int peg = 0; peg < 3; ++peg) {
        for (int frame = 2; frame <= 6; ++frame) {
            SCOPED_TRACE("peg " + std::to_string(peg + 1) + ", frame " + std::to_string(frame));
            e.gotoAndStop(disc, frame);
            for (int end = 0; end < 2; ++end) {
                const Point at = places[static_cast<std::size_t>(peg * 2 + end)];
                e.setPosition(disc, at.x, at.y);
                for (int z = 0; z < 3; ++z) EXPECT_EQ(e.overlaps(disc, e.child(tower, zones[z])), z == peg) << zones[z];
            }
        }
    }
}

// The zone order of each peg, in a tower whose zones overlap: the first and third pegs' zones
// cover everything, the second peg's the left half. A disc let go over two other pegs' zones goes
// to the first its peg tests: the second peg from the first, the first from the second and the
// third.
ContentFiles towerRoom() {
    std::string slots;
    for (int n = 1; n <= 15; ++n) {
        const int peg = (n - 1) / 5;
        const int height = (n - 1) % 5;
        slots += R"(, {"symbol": "Slot", "name": "m)" + std::to_string(n) + R"(", "x": )" + std::to_string(100 + 200 * peg) +
                 R"(, "y": )" + std::to_string(300 - 40 * height) + "}";
    }
    const std::string square = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>"
                               "<rect width='40' height='40' fill='#804020'/></svg>";
    return {
        {"game.json", R"({"root": "Room"})"},
        {"room.json", R"({"symbols": [
            {"name": "Room", "frames": 3, "rest": [1, 2, 3], "labels": {"a3": 3}, "layers": [[
              {"symbol": "Tower", "name": "tower", "frames": 1, "params": {"answer": "Puzz"}}
            ]]},
            {"name": "Tower", "behaviour": "tower", "layers": [
              [{"art": "sq.svg", "name": "hit2", "scaleX": 20, "scaleY": 20},
               {"art": "sq.svg", "name": "hit", "scaleX": 7.5, "scaleY": 20},
               {"art": "sq.svg", "name": "hit1", "scaleX": 20, "scaleY": 20}],
              [)" + slots.substr(2) + R"(]
            ]},
            {"name": "Slot", "frames": 6, "rest": [1, 2, 3, 4, 5, 6], "layers": [[
              {"art": "sq.svg", "frames": [2, 6]}
            ]]}
          ]})"},
        {"art/sq.svg", square},
    };
}

TEST(Tower, ADiscOverTwoOtherPegsZonesGoesToTheFirstItsPegTests) {
    LockRoom room(towerRoom());
    Engine& e = room.start();
    const auto slot = [&](int n) { return e.find(e.root(), "tower.m" + std::to_string(n)); };
    const auto drag = [&](int from, Point to) {
        const Point at = e.localToGlobal(slot(from), Point{20, 20});
        e.pointerPress(at);
        e.pointerMove(to);
        e.pointerRelease(to);
    };
    const Point left{100, 100};   // over all three zones
    const Point right{650, 100};  // over the first and the third
    struct Move {
        int from;
        Point to;
        int lands;  // the slot that shows the disc after
    };
    const Move moves[] = {
        {5, right, 11},  // from the first peg, over the third only: the second's zone is not there
        {11, left, 5},   // from the third over the first and the second: the first
        {5, left, 6},    // from the first over the second and the third: the second
        {6, right, 5},   // from the second over the first and the third: the first
    };
    for (const Move& m : moves) {
        SCOPED_TRACE("from m" + std::to_string(m.from));
        drag(m.from, m.to);
        EXPECT_EQ(e.currentFrame(slot(m.lands)), 6);
        EXPECT_EQ(e.currentFrame(slot(m.from)), 1);
    }
}

}  // namespace
}  // namespace tw::test
