// The inventory where a scenario of the game cannot reach: the drop rules as data, the game's end
// tearing the bar's input down, and the completion checks run with their view closed.
#include <gtest/gtest.h>


#include "inventory/catalogue.h"
#include "inventory/drag.h"
#include "inventory/drop_rules.h"
#include "shell/ads.h"
#include "shell/save_keys.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

using namespace platform;

// A typo in a rule's key would only show when that rule is first played; the table is checked
// whole instead.
TEST(DropRules, RowsAreInTableOrderForKnownItemsAndNameOnlyKeysOfTheRecord) {
    int row = 0;
    for (const inventory::DropRule& r : inventory::dropRules()) {
        EXPECT_EQ(r.row, ++row);
        EXPECT_NE(inventory::item(r.item), nullptr) << "row " << r.row;
        for (const inventory::Need& n : r.needs) {
            if (n.want != inventory::Need::None) {
                EXPECT_TRUE(shell::isRecordKey(n.key)) << "row " << r.row << ": " << n.key;
            }
        }
        bool ends = false;
        for (const inventory::Step& s : r.steps) {
            if (s.op == inventory::Step::Write) {
                EXPECT_TRUE(shell::isRecordKey(s.arg)) << "row " << r.row << ": " << s.arg;
            }
            if (s.op == inventory::Step::Play) {
                EXPECT_FALSE(s.label.empty()) << "row " << r.row;
            }
            ends = ends || s.op == inventory::Step::Use || s.op == inventory::Step::StackedTake;
        }
        // Every rule spends the item: used up, or one piece placed.
        EXPECT_TRUE(ends) << "row " << r.row;
    }
}

TEST(Catalogue, EveryCarriedItemNamesTheRecordKeysOfItsSpotAndOfItsEnd) {
    for (const inventory::Item& it : inventory::catalogue()) {
        if (it.kind == inventory::ItemKind::Stacked) continue;
        EXPECT_TRUE(shell::isRecordKey(it.taken)) << it.name;
        if (it.id != 1) {
            EXPECT_TRUE(shell::isRecordKey(it.gone)) << it.name;
        }
    }
}

class InventoryGame : public FirstSceneFixture {
protected:
    shell::Ads& ads() { return shell::ads(engine()); }
};

TEST_F(InventoryGame, AfterTheTeardownNoSlotArrowOrPauseReacts) {
    run("set record valueStoredArr [2,9]\nset record cloth1Num 1\nset record glass1Num 1\nset record glass2Num 1\n"
        "set record GlassCount 2\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n"
        "press pannals.content.md9\nexpect input locked\nrelease\nwait 200\nexpect input unlocked\n");
    inventory::allremovedfuns(engine());
    EXPECT_FALSE(ads().clock.running());
    run("expect pannals.content.md9 hand off\nexpect pannals.content.md2 hand off\n"
        "press pannals.content.md9\nexpect input unlocked\nexpect pointer shown\nexpect record GlassCount 2\nrelease\n"
        "click pannals.content.md2\nexpect pannals.content.md2 visible\n"
        "click Right_btn\nwait 400\nexpect screen main\n"
        "click pause_btn\nexpect pause_btn label running\n");
}

TEST_F(InventoryGame, CompletionChecksWriteTheirFlagOnceTheSetIsFullWithTheViewClosed) {
    struct Case {
        void (*check)(Engine&);
        shell::Key (*places)(int);
        int count;
        shell::Key done;
    };
    const Case cases[] = {
        {inventory::Wheel_Fun, shell::keys::wheelHitted, 4, shell::keys::Wheels_hitted},
        {inventory::Round_Fun, shell::keys::roundHitted, 5, shell::keys::Rounds_hitted},
        {inventory::Icon_Fun, shell::keys::iconHitted, 3, shell::keys::Icons_hitted},
    };
    shell::MyVar& v = ads().myVar;
    for (const Case& c : cases) {
        for (int n = 1; n < c.count; ++n) v.setBool(c.places(n), true);
        c.check(engine());
        EXPECT_FALSE(v.isTrue(c.done)) << c.done.name << " with one place free";
        v.setBool(c.places(c.count), true);
        c.check(engine());
        EXPECT_TRUE(v.isTrue(c.done)) << c.done.name;
    }
    EXPECT_TRUE(engine().errors().empty());
}

}  // namespace
}  // namespace tw::test
