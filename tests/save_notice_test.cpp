// The game on a save folder that cannot be written: the saved game is still offered and resumes,
// the player is told that progress is not being saved, and once the folder can be written again
// the next flush saves everything played in the meantime and the notice goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/fault_vfs.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

using namespace platform;

class SaveNoticeTest : public GameFixture {
protected:
    /// The record as the next run would find it.
    std::optional<StoreValue> onDisk(const std::string& key) const {
        return Store::open(save_.str(), game::MyVar::kStoreName)->read(key);
    }

    FaultVfs vfs_;
};

TEST_F(SaveNoticeTest, ReadOnlyFolderOffersTheSavedGameAndSavesItOnceItCanBeWritten) {
    // A game of 5 seconds in the first scene, then the process dies.
    run("boot\nwait 13000\nexpect save_notice hidden\nclick play_btn\nclick next_btns\nwait 5000\n"
        "expect record timerunss 5\nrestart\n");
    vfs_.setReadOnly(true);
    run("restart\nwait 13000\nexpect screen playpage\nexpect resumeBtn visible\nexpect save_notice visible\n"
        "expect record timerunss 5\nclick resumeBtn\nwait 600\nexpect screen main\nexpect save_notice visible\n"
        "wait 3000\nexpect record timerunss 8\n");
    EXPECT_EQ(onDisk("timerunss"), StoreValue(5.0));

    // Writable again: the clock's next flush saves the seconds played meanwhile.
    vfs_.setReadOnly(false);
    run("wait 1000\nexpect record timerunss 9\nexpect save_notice hidden\n");
    EXPECT_EQ(onDisk("timerunss"), StoreValue(9.0));
    EXPECT_EQ(onDisk("cframe"), StoreValue(4.0));

    // A flush failing later in the game shows the notice again, for as long as it fails.
    vfs_.failAlways(VfsCall::Write, typicalError(VfsCall::Write));
    run("wait 1500\nexpect save_notice visible\nwait 3000\nexpect save_notice visible\n");
    vfs_.clearFault();
    run("wait 1500\nexpect save_notice hidden\n");
    const auto played = app_->store()->read("timerunss");
    ASSERT_TRUE(played && std::get<double>(*played) >= 14);
    run("restart\n");
    EXPECT_EQ(app_->store()->read("timerunss"), played);
}

// A folder on a phone with little room left: the record, its log and its shared index fit in
// 128 KB, and a game hour there (the clock flushing every second, and play on top) saves every
// flush; the notice never shows.
TEST_F(SaveNoticeTest, AGameHourInAFolderWithLittleRoomSavesEveryFlush) {
    vfs_.setFolderBudget(128 * 1024);
    run("boot\nwait 13000\nclick play_btn\nclick next_btns\n"
        "for N in 1..60\nclick Right_btn\nwait 30000\nclick Left_btn\nwait 30200\nend\n"
        "expect save_notice hidden\nexpect no trace \"flush failed\"\n");
    EXPECT_EQ(vfs_.refusedByBudget(), 0);
    EXPECT_TRUE(app_->store()->saving());
    EXPECT_EQ(onDisk("timerunss"), app_->store()->read("timerunss"));
    EXPECT_GE(std::get<double>(*onDisk("timerunss")), 3600.0);
}

// A link where the record belongs: the notice says what it is, not that the folder cannot be
// written, and the file the link leads to is left as it is.
TEST_F(SaveNoticeTest, ARecordThatIsALinkIsNamedOnTheNotice) {
    const std::filesystem::path elsewhere = save_.path("elsewhere.db");
    { std::ofstream(elsewhere) << "another program's file"; }
    std::filesystem::create_symlink(elsewhere, save_.path("tarrowind.db"));
    run("boot\nwait 13000\nexpect save_notice visible\n"
        "expect save_notice.detail_txt text \"The save file tarrowind.db is a symbolic link, not a file, so it is not used.\"\n"
        "expect trace \"tarrowind.db is a symbolic link to\"\nclick play_btn\nclick next_btns\nwait 2000\n"
        "expect save_notice visible\n");
    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another program's file");
}


/// Every clip in the tree that asks for the hand, hidden or not: a panel hidden now (the pause
/// cover, the final page's questions) shows its buttons where they are placed.
std::vector<ClipId> buttonsIn(Engine& e, ClipId under, ClipId notice) {
    std::vector<ClipId> out;
    std::vector<ClipId> todo{under};
    while (!todo.empty()) {
        const ClipId c = todo.back();
        todo.pop_back();
        if (c == notice) continue;
        if (e.handCursor(c)) out.push_back(c);
        for (const ClipId k : e.children(c)) {
            if (e.kind(k) == NodeKind::Clip) todo.push_back(k);
        }
    }
    return out;
}

// The notice covers no button of any screen, nor one of its panels: each page of the shell, each
// wall with its close-ups closed and open, and the final page with its questions.
TEST_F(SaveNoticeTest, TheNoticeStandsClearOfEveryButtonOfEveryScreen) {
    run("boot\n");
    Engine& e = engine();
    const ClipId notice = e.child(e.root(), "save_notice");
    ASSERT_TRUE(e.valid(notice));
    std::vector<std::string> covered;
    const auto check = [&](const std::string& screen) {
        const Rect n = e.bounds(notice);
        ASSERT_FALSE(n.empty()) << screen;
        for (const ClipId b : buttonsIn(e, e.root(), notice)) {
            if (e.bounds(b).intersects(n)) covered.push_back(screen + ": " + e.path(b));
        }
    };
    for (int frame = 1; frame <= e.totalFrames(e.root()); ++frame) {
        e.gotoAndStop(e.root(), frame);
        check("screen " + std::to_string(frame));
        // The close-ups of a wall, each open in turn.
        for (const ClipId scene : e.children(e.root())) {
            if (e.kind(scene) != NodeKind::Clip || e.path(scene).rfind("Clip", 0) != 0) continue;
            for (const ClipId view : e.children(scene)) {
                if (e.kind(view) != NodeKind::Clip || e.totalFrames(view) < 2 || e.path(view).find(".mv") == std::string::npos) continue;
                e.gotoAndStop(view, 2);
                check("screen " + std::to_string(frame) + " " + e.path(view));
                e.gotoAndStop(view, 1);
            }
        }
    }
    EXPECT_EQ(covered, std::vector<std::string>{});
}

}  // namespace
}  // namespace tw::test
