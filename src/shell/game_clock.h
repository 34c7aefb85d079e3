// The game clock: a one-second repeating timer that counts the seconds of play into the save
// record (timerunss), shows them as "mm:ss" in timer_txt and turns them into the score (7 points
// a second); pausing, and stopping while the application is away.
#pragma once

#include <string>

#include "game/context.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"

namespace tw::shell {

class GameShell;

class GameClock final : public game::Clock {
public:
    explicit GameClock(GameShell& ads) : shell_(ads) {}

    /// Starts the one clock, cancelling any that runs.
    void start() override;
    void stop() override;
    bool running() const override;
    void disarmPause() override;

    /// One tick: counts a second unless timerbool says the clock is paused.
    void gametimer();
    /// The pause button: pause, or resume from a pause.
    void pauseGame();
    /// The press handler of both pause buttons.
    static void pausePressed(platform::Engine& engine, const platform::PointerEvent& event);
    /// The application left the front (wired only where the platform reports "ARM").
    void handleDeactivate();
    /// The display area was activated (every platform).
    void onResume();
    /// Shows min:sec in timer_txt when both are recorded.
    void restoreText();
    /// At boot, once the record's ranges are repaired: a clock text that is there, or was there
    /// and was damaged (`textRepaired`), is rebuilt from the counted seconds when there is a
    /// count. Returns whether it wrote; not flushed.
    static bool repairText(game::MyVar& record, bool textRepaired);
    /// "mm:ss" for a count of seconds; minutes take three digits from 100 minutes on.
    static std::string format(int seconds);

private:
    GameShell& shell_;
    platform::TimerId gid_;
};

/// The behaviour of a clip holding a second pause button of its own.
void registerClockBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::shell
