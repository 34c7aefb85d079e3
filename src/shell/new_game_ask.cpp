#include "shell/new_game_ask.h"

#include "platform/engine/controls.h"
#include "shell/game_shell.h"

namespace tw::shell {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr const char* kAsk = "new_game_ask";

/// The question, when the title page shows it; none on any other screen.
ClipId shownAsk(Engine& e) {
    const ClipId ask = gameShell(e).control(kAsk);
    return e.valid(ask) && e.visible(ask) ? ask : ClipId{};
}

void newGame(Engine& e, const PointerEvent&) {
    const ClipId ask = shownAsk(e);
    if (!e.valid(ask)) return;
    GameShell& s = gameShell(e);
    s.playSound("buttonSound");
    e.setVisible(ask, false);
    s.playNow1();
}

void keepGame(Engine& e, const PointerEvent&) {
    const ClipId ask = shownAsk(e);
    if (!e.valid(ask)) return;
    gameShell(e).playSound("buttonSound");
    e.setVisible(ask, false);
}

/// The back key answers as "keep": the saved game is never lost by a key.
void backKey(Engine& e) {
    const ClipId ask = shownAsk(e);
    if (e.valid(ask)) e.setVisible(ask, false);
}

void askShown(Engine& e, ClipId self) {
    e.stop(self);
    e.setVisible(self, false);
    // The cover takes every press on it, so nothing on the title page beneath it answers.
    platform::catchPresses(e, self);
    platform::armButton(e, e.child(self, "new_btn"), PointerEventType::Click, newGame);
    platform::armButton(e, e.child(self, "keep_btn"), PointerEventType::Click, keepGame);
    e.listenApp(platform::AppEvent::Back, backKey);
}

}  // namespace

void askBeforeNewGame(Engine& engine) {
    const ClipId ask = gameShell(engine).control(kAsk);
    if (!engine.valid(ask)) return;
    engine.setVisible(ask, true);
}

void registerNewGameAskBehaviours(platform::BehaviourRegistry& registry) {
    registry.add({.name = "new_game_ask", .actions = {{1, askShown}}, .children = {"ask_txt", "new_btn", "keep_btn"}});
}

}  // namespace tw::shell
