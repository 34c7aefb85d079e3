// Every test program starts with the game's tables of the real content installed, as a load of
// the game installs them, so that a test of a table's reader (a rule, a catalogue entry) needs
// no game of its own; a test that loads other content installs that content's tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "platform/engine/content_files.h"
#include "shell/game_tables.h"

namespace {

class GameTables : public ::testing::Environment {
public:
    void SetUp() override {
        auto files = tw::platform::readContentDir(TW_CONTENT_DIR);
        auto* read = std::get_if<tw::platform::ContentFiles>(&files);
        ASSERT_NE(read, nullptr) << std::get<tw::platform::ContentError>(files).describe();
        auto parsed = tw::platform::parseContent(*read);
        auto* content = std::get_if<tw::platform::ContentSet>(&parsed);
        ASSERT_NE(content, nullptr) << std::get<tw::platform::ContentError>(parsed).describe();
        const auto fault = tw::shell::loadTables(*content);
        ASSERT_FALSE(fault) << fault->describe();
    }
};

[[maybe_unused]] ::testing::Environment* const kTables = ::testing::AddGlobalTestEnvironment(new GameTables);

}  // namespace
