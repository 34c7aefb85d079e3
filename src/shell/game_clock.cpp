#include "shell/game_clock.h"

#include <algorithm>
#include <utility>

#include "platform/engine/controls.h"
#include "rooms/navigation.h"
#include "shell/game_shell.h"

namespace tw::shell {

using game::MyVar;
namespace keys = game::keys;

namespace {

constexpr double kTickMs = 1000;
constexpr int kPointsPerSecond = 7;

using platform::PointerEvent;

/// The clock's text of a count of seconds: its minutes and its seconds, two digits at least.
std::pair<std::string, std::string> textOf(int seconds);

std::string twoDigits(int n) {
    // Pads but never cuts: 5 gives "05", 123 gives "123".
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// A clip with a pause button of its own: pressing it acts like the shell's pause button.
void secondPauseShown(Engine& e, ClipId self) {
    platform::armButton(e, e.child(self, "pause_btn"), platform::PointerEventType::Press, GameClock::pausePressed);
}

bool paused(const MyVar& v) { return v.isTrue(keys::gametimePause); }

std::pair<std::string, std::string> textOf(int seconds) { return {twoDigits(seconds / 60), twoDigits(seconds % 60)}; }

}  // namespace

void registerClockBehaviours(platform::BehaviourRegistry& r) {
    // The shell's pause button shows "running" or "paused"; the code jumps between the two.
    r.add({.name = "pause_button", .labels = {"running", "paused"}});
    r.add({.name = "second_pause", .actions = {{1, secondPauseShown}}, .children = {"pause_btn"}});
}

void GameClock::pausePressed(Engine& e, const PointerEvent&) { gameShell(e).gameClock().pauseGame(); }

// Minutes run on past an hour: 754 gives "12:34", 6000 gives "100:00".
std::string GameClock::format(int seconds) { return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60); }

void GameClock::start() {
    stop();
    gid_ = shell_.engine.every(kTickMs, [](Engine& e) { gameShell(e).gameClock().gametimer(); });
}

void GameClock::stop() {
    shell_.engine.cancel(gid_);
    gid_ = {};
}

bool GameClock::running() const { return shell_.engine.pending(gid_); }

void GameClock::disarmPause() {
    shell_.engine.unlisten(shell_.control("pause_btn"), platform::PointerEventType::Press, pausePressed);
}

void GameClock::gametimer() {
    MyVar& v = shell_.myVar;
    if (v.isTrue(keys::timerbool)) return;
    // The count stops at the longest its key holds (years of play): a count past it is damage.
    const int longest = game::saveKey(keys::timerunss)->range->second;
    const int seconds = std::min(v.integer(keys::timerunss).value_or(0) + 1, longest);
    // The second's three keys (the count, its minutes and seconds, the score) reach storage in
    // one commit: a kill leaves all of them as they were or all of them new, never a count
    // ahead of its score.
    v.setNumber(keys::timerunss, seconds);
    const auto [min, sec] = textOf(seconds);
    v.set(keys::min, min);
    v.set(keys::sec, sec);
    const int score = v.integer(keys::score).value_or(0);
    v.setNumber(keys::score, std::min(score == 0 ? kPointsPerSecond : score + kPointsPerSecond, kPointsPerSecond * longest));
    v.flush();
    restoreText();
}

void GameClock::restoreText() {
    MyVar& v = shell_.myVar;
    const ClipId text = shell_.control("timer_txt");
    // The text is what the counted seconds make it: min and sec are only their copy, and a copy
    // of any other length or form (a damaged record, a stop between the two writes of a tick) is
    // rebuilt from the count and saved so before it is shown.
    if (const auto seconds = v.integer(keys::timerunss)) {
        const auto [min, sec] = textOf(*seconds);
        if (v.text(keys::min) != min || v.text(keys::sec) != sec) {
            v.set(keys::min, min);
            v.set(keys::sec, sec);
            v.flush();
        }
        shell_.engine.setText(text, min + ":" + sec);
        return;
    }
    // No count: a text of its keys' forms is shown as it is, and anything else not.
    const auto min = v.read(keys::min);
    const auto sec = v.read(keys::sec);
    const auto isItem = [](int) { return false; };
    if (min && sec && game::inRange(*game::saveKey(keys::min), *min, isItem) &&
        game::inRange(*game::saveKey(keys::sec), *sec, isItem)) {
        shell_.engine.setText(text, std::get<std::string>(*min) + ":" + std::get<std::string>(*sec));
    }
}

bool GameClock::repairText(MyVar& v, bool textRepaired) {
    const auto seconds = v.integer(keys::timerunss);
    if (!seconds || !(textRepaired || v.has(keys::min) || v.has(keys::sec))) return false;
    const auto [min, sec] = textOf(*seconds);
    if (v.text(keys::min) == min && v.text(keys::sec) == sec) return false;
    v.set(keys::min, min);
    v.set(keys::sec, sec);
    return true;
}

void GameClock::pauseGame() {
    MyVar& v = shell_.myVar;
    Engine& e = shell_.engine;
    if (!paused(v)) {
        e.setVisible(shell_.control("pauseBg"), true);
        v.setBool(keys::gametimePause, true);
        v.setBool(keys::timerbool, true);
        v.flush();
        stop();
        shell_.services.destroyAd();
        e.gotoAndStop(shell_.control("pause_btn"), "paused");
    } else {
        v.setBool(keys::timerbool, false);
        v.setBool(keys::gametimePause, false);
        v.flush();
        start();
        shell_.services.showAdBottomCenter();
        e.gotoAndStop(shell_.control("pause_btn"), "running");
        e.setVisible(shell_.control("pauseBg"), false);
    }
}

void GameClock::handleDeactivate() {
    MyVar& v = shell_.myVar;
    if (!v.isTrue(keys::gametimeStart) || paused(v)) return;
    v.setBool(keys::timedeactive, true);
    v.flush();
    stop();
}

void GameClock::onResume() {
    MyVar& v = shell_.myVar;
    // The clock runs only while a scene is shown; the first scene entry starts it otherwise.
    if (!shell_.nav.currentScene()) return;
    if (!v.isTrue(keys::timedeactive) || !v.isTrue(keys::gametimeStart) || paused(v)) return;
    v.setBool(keys::timedeactive, false);
    v.flush();
    start();
}

}  // namespace tw::shell
