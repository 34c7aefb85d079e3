// The game loaded on a fresh save folder of its own, driven by script lines through the scenario
// runner and inspected through its engine and store. The game is closed in TearDown, so members
// a derived fixture declares (a fault-injecting file system) outlive it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "platform/app.h"
#include "platform/runner/scenario.h"
#include "shell/game_shell.h"
#include "support/temp_dir.h"

namespace tw::test {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AppOptions o;
        o.contentDir = TW_CONTENT_DIR;
        o.saveDir = save_.str();
        auto loaded = platform::App::load({shell::gameModule()}, o);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<platform::App>>(loaded)) << std::get<std::string>(loaded);
        app_ = std::move(std::get<std::unique_ptr<platform::App>>(loaded));
        runner_ = std::make_unique<platform::ScenarioRunner>(*app_);
    }
    void TearDown() override {
        runner_.reset();
        app_.reset();
    }
    /// Plays script lines; a failing step fails the test with the runner's message.
    void run(const std::string& text) {
        std::ostringstream out;
        ASSERT_EQ(runner_->run(std::get<platform::Script>(platform::parseScript(text, "steps.scn")), out), 0)
            << out.str();
    }
    platform::Engine& engine() { return *app_->engine(); }

    TempDir save_;
    std::unique_ptr<platform::App> app_;
    std::unique_ptr<platform::ScenarioRunner> runner_;
};

/// The game played from its first boot as far as the first scene.
class FirstSceneFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        run("boot\nwait 13000\nclick play_btn\nclick next_btns\n");
    }
};

}  // namespace tw::test
