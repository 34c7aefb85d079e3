// View completion: the table names a row for every view, what each row needs is a flag of the
// record, and a view is named by its number or by its done flag only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/save_keys.h"
#include "shell/game_shell.h"
#include "support/game_fixture.h"
#include "views/completion.h"

namespace tw::test {
namespace {

TEST(CompletionTable, HasARowForEachViewNeedingFlagsOfTheRecord) {
    const auto rows = views::completionTable();
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const views::CompletionRow& row = rows[i];
        EXPECT_EQ(row.view, static_cast<int>(i) + 1);
        // Only the views done by a solve whose solved flag comes later need nothing.
        const bool byTheSolveAlone = row.view == 12 || row.view == 26 || row.view == 33;
        EXPECT_EQ(row.needs.empty(), byTheSolveAlone) << "mv" << row.view;
        for (std::string_view need : row.needs) {
            if (need.empty()) continue;
            EXPECT_TRUE(game::isRecordKey(need)) << "mv" << row.view << ": " << need;
            const auto key = std::find_if(game::saveKeys().begin(), game::saveKeys().end(),
                                          [&](const game::SaveKey& k) { return k.name == need; });
            ASSERT_NE(key, game::saveKeys().end());
            EXPECT_TRUE(game::isFlag(*key)) << "mv" << row.view << ": " << need << " is not a flag";
        }
    }
}

using CompletionGame = FirstSceneFixture;

// Every view's done flag reaches storage at the moment that writes it (a pick, an emptied
// drawer, a reveal, an indicator, a solve): a stop right after it never reopens a finished view.
TEST_F(CompletionGame, EveryViewsDoneFlagIsFlushedAtTheMomentThatWritesIt) {
    game::MyVar& v = shell::gameShell(engine()).myVar;
    for (const views::CompletionRow& row : views::completionTable()) {
        for (std::string_view need : row.needs) {
            const auto key = std::find_if(game::saveKeys().begin(), game::saveKeys().end(),
                                          [&](const game::SaveKey& k) { return k.name == need; });
            ASSERT_NE(key, game::saveKeys().end());
            v.set(game::keyNamed(need), std::holds_alternative<bool>(*key->reset) ? platform::StoreValue(true)
                                                                                  : platform::StoreValue(1.0));
        }
        v.flush();
        ASSERT_EQ(v.variableShared.pendingCount(), 0u);
        EXPECT_TRUE(views::complete(engine(), "mv" + std::to_string(row.view))) << "mv" << row.view;
        EXPECT_EQ(v.variableShared.pendingCount(), 0u) << "mv" << row.view << "Done waits for a later flush";
    }
}

TEST(CompletionTable, NamesAViewByNumberOrDoneFlagOnly) {
    struct Case {
        const char* name;
        int view;  ///< 0: no row
    };
    const int last = static_cast<int>(views::completionTable().size());
    const std::string lastDone = "mv" + std::to_string(last) + "Done", past = "mv" + std::to_string(last + 1);
    const Case cases[] = {{"mv1", 1},   {"mv9", 9},   {"mv9Done", 9}, {lastDone.c_str(), last}, {"mv0", 0},   {past.c_str(), 0},
                          {"mv09", 0},  {"mv9x", 0},  {"mvDone", 0},  {"", 0},          {"9", 0},     {"mv-1", 0},
                          {"Mv9", 0},   {"mv9DoneDone", 0}};
    for (const Case& c : cases) {
        const views::CompletionRow* row = views::completionRow(c.name);
        EXPECT_EQ(row ? row->view : 0, c.view) << '"' << c.name << '"';
        EXPECT_EQ(views::kViewTable.has(c.name), c.view != 0) << '"' << c.name << '"';
    }
}

}  // namespace
}  // namespace tw::test
