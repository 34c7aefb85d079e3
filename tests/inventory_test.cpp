// The inventory where a scenario of the game cannot reach: the drop rules as data, the game's end
// tearing the bar's input down, and the completion checks run with their view closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "game/save_keys.h"
#include "inventory/catalogue.h"
#include "inventory/drag.h"
#include "inventory/drop_rules.h"
#include "inventory/inventory_bar.h"
#include "inventory/spots.h"
#include "shell/game_shell.h"
#include "support/game_fixture.h"
#include "support/temp_dir.h"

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
                EXPECT_TRUE(game::isRecordKey(n.key)) << "row " << r.row << ": " << n.key;
            }
        }
        bool ends = false;
        for (const inventory::Step& s : r.steps) {
            if (s.op == inventory::Step::Write) {
                EXPECT_TRUE(game::isRecordKey(s.arg)) << "row " << r.row << ": " << s.arg;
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
        EXPECT_TRUE(game::isRecordKey(it.taken)) << it.name;
        // An item kept to the end has no gone flag; "stem{n}suffix" is one flag per place.
        for (int n = 1; n <= inventory::kStackedPlaces && !it.gone.empty(); ++n) {
            std::string gone = it.gone;
            if (const auto at = gone.find("{n}"); at != std::string::npos) gone.replace(at, 3, std::to_string(n));
            EXPECT_TRUE(game::isRecordKey(gone)) << it.name << ": " << gone;
        }
    }
}

class InventoryGame : public FirstSceneFixture {
protected:
    shell::GameShell& ads() { return shell::gameShell(engine()); }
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
        game::Key (*places)(int);
        int count;
        game::Key done;
    };
    const Case cases[] = {
        {inventory::Wheel_Fun, game::keys::wheelHitted, 4, game::keys::Wheels_hitted},
        {inventory::Round_Fun, game::keys::roundHitted, 5, game::keys::Rounds_hitted},
        {inventory::Icon_Fun, game::keys::iconHitted, 3, game::keys::Icons_hitted},
    };
    game::MyVar& v = ads().myVar;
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

// A damaged record, key by key: every wrong type or range a flag or count can hold is read the
// one way every reader reads it, and the restore leaves the record exactly as it leaves the sane
// record that means the same: flags in their own form, counts the pieces taken less those placed
// (rebuilt when absent), and every item in one place.
TEST_F(InventoryGame, EveryWrongValueOfAFlagOrCountIsRestoredAsTheSaneRecordThatMeansTheSame) {
    // Glasses 1 and 2 taken, glass 1 on the table, one in hand; the cloth in the bar.
    run("set record valueStoredArr [9,2]\nset record cloth1Num 1\nset record glass1Num 1\nset record glass2Num 1\n"
        "set record glass1_hitted true\nset record GlassCount 1\n");
    const auto baseline = app_->store()->values();
    const auto spots = inventory::pickupSpots(engine().content());

    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const std::vector<std::optional<StoreValue>> wrong = {
        true, false, 1.0, 0.0, std::string("3"), std::string("true"), 2.5, -1.0, 4.0, 1001.0, 1e9, nan, inf, -inf,
        std::vector<int>{1, 2}, std::nullopt};
    enum class Family { TakenFlag, BooleanFlag, Count };
    const std::pair<const char*, Family> keys[] = {
        {"mirror1Num", Family::TakenFlag},   {"glass3Num", Family::TakenFlag}, {"glass2Num", Family::TakenFlag},
        {"cloth1_hitted", Family::BooleanFlag}, {"glass1_hitted", Family::BooleanFlag}, {"open1", Family::BooleanFlag},
        {"GlassCount", Family::Count},       {"TabletCount", Family::Count},   {"WheelCount", Family::Count},
    };
    // The record as the restore leaves it, from the baseline with one key changed.
    TempDir dir;
    auto store = Store::open(dir.str(), "tarrowind");
    const auto restored = [&](const std::string& key, const std::optional<StoreValue>& value) {
        const auto before = store->values();
        for (const auto& [k, v] : before) store->remove(k);
        for (const auto& [k, v] : baseline) store->write(k, v);
        if (value) {
            store->write(key, *value);
        } else {
            store->remove(key);
        }
        game::MyVar record(*store);
        const auto repaired = inventory::repairRecord(record, spots);
        EXPECT_EQ(repaired.held, record.list(game::keys::valueStoredArr).value_or(std::vector<int>{})) << key;
        EXPECT_EQ(inventory::conservationProblems(record, spots), std::vector<std::string>{}) << key;
        return store->values();
    };
    for (const auto& [key, family] : keys) {
        for (const auto& value : wrong) {
            // One piece more than taken, where a closing container's piece could be cut in its
            // flight, means that piece: not a wrong value.
            if (family == Family::Count && std::string(key) != "GlassCount" && value == StoreValue(1.0)) continue;
            const std::string shown = value ? formatStoreValue(*value) : "absent";
            // What a sane record holds for the same meaning.
            std::optional<StoreValue> sane = baseline.at(key);
            if (family != Family::Count && value) {
                const bool set = *value == StoreValue(true) || *value == StoreValue(1.0);
                sane = family == Family::TakenFlag ? StoreValue(set ? 1.0 : 0.0) : StoreValue(set);
            } else if (family != Family::Count) {
                sane = std::nullopt;
            }
            EXPECT_EQ(restored(key, value), restored(key, sane)) << key << " stored as " << shown;
        }
    }
}

// A held item whose taken flag says it still lies on its spot is not put in the bar: the spot
// shows it, and the bar would show it a second time. Only a closing container's item, held as its
// flight starts and flagged at its landing, is taken by the repair.
TEST_F(InventoryGame, TheRepairNeverHoldsAnItemItsTakenFlagLeavesOnItsSpot) {
    const auto spots = inventory::pickupSpots(engine().content());
    for (const inventory::Item& it : inventory::catalogue()) {
        if (it.taken.empty()) continue;
        auto store = platform::Store::memory("repair");
        game::MyVar record(*store);
        record.reset_fun();
        record.set(game::keys::valueStoredArr, std::vector<int>{it.id});
        const auto repaired = inventory::repairRecord(record, spots);
        const bool closing = inventory::closingRow(it.id) != nullptr;
        EXPECT_EQ(repaired.held, closing ? std::vector<int>{it.id} : std::vector<int>{}) << it.name;
        EXPECT_EQ(record.isTrue(game::keyNamed(it.taken)), closing) << it.name;
        EXPECT_EQ(inventory::conservationProblems(record, spots), std::vector<std::string>{}) << it.name;
    }
}

// The pieces of a stacked item are counted on the spots content places, however many: a fifth
// glass spot's piece stays in hand through the restore.
TEST_F(InventoryGame, AStackedItemsPiecesAreCountedOnEverySpotContentPlaces) {
    auto spots = inventory::pickupSpots(engine().content());
    EXPECT_EQ(std::count_if(spots.begin(), spots.end(), [](const inventory::PickupSpot& s) { return s.item == 9; }), 4);
    spots.push_back({9, "mv1Done", false});  // a fifth glass, as content could place one, with a flag of its own
    game::MyVar& v = ads().myVar;
    for (const char* key : {"glass1Num", "glass2Num", "glass3Num", "glass4Num"}) v.setNumber(game::keyNamed(key), 1);
    v.setBool(game::keys::viewDone(1), true);
    v.setNumber(game::keys::GlassCount, 5);
    v.set(game::keys::valueStoredArr, std::vector<int>{9});
    const auto repaired = inventory::repairRecord(v, spots);
    EXPECT_EQ(v.read(game::keys::GlassCount), std::optional<StoreValue>(5.0));
    EXPECT_EQ(repaired.held, std::vector<int>{9});
    EXPECT_EQ(inventory::conservationProblems(v, spots), std::vector<std::string>{});
}

// The game's readers agree: a taken flag stored as true hides its spot and counts in the bar, and
// a count of another type is rebuilt, shown and saved by the restore.
TEST_F(InventoryGame, ATakenFlagStoredAsTrueIsTakenForTheSpotAndTheBarAlike) {
    run("set record cloth1Num 1\nset record glass1Num true\nset record glass2Num 1\nset record GlassCount \"5\"\n"
        "set record valueStoredArr [9]\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n"
        "expect record glass1Num 1\nexpect record GlassCount 2\nexpect pannals.content.md9.txt.stext text \"2\"\n"
        "restart\nexpect record glass1Num 1\nexpect record GlassCount 2\n");
}

}  // namespace
}  // namespace tw::test
