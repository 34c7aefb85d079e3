// The game on a save folder that cannot be written: the saved game is still offered and resumes,
// the player is told that progress is not being saved, and once the folder can be written again
// the next flush saves everything played in the meantime and the notice goes.
#include <gtest/gtest.h>


#include "support/fault_vfs.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

using namespace platform;

class SaveNoticeTest : public GameFixture {
protected:
    /// The record as the next run would find it.
    std::optional<StoreValue> onDisk(const std::string& key) const {
        return Store::open(save_.str(), shell::MyVar::kStoreName)->read(key);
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

}  // namespace
}  // namespace tw::test
