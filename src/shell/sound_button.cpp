/*
 * Turns the player's sound choice on and off and shows it on the button. The engine's sound state
 * is what a press flips and the button displays; the record gets a copy, which applySoundChoice
 * puts back into the engine.
 */
#include "shell/sound_button.h"

#include "platform/audio/audio.h"
#include "platform/engine/controls.h"
#include "shell/game_shell.h"
#include "game/save_keys.h"

namespace tw::shell {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

void showChoice(Engine& e, ClipId button) { e.gotoAndStop(button, e.sound().off() ? "off" : "on"); }

void soundPressed(Engine& e, const PointerEvent& ev) {
    GameShell& s = gameShell(e);
    // The state this press leads to: with sound on, off() is false and this is true.
    const bool off = !e.sound().off();
    // The click is heard while sound is still on, or once it is back on.
    if (off) s.playSound("buttonSound");
    e.sound().setOff(off);
    if (!off) s.playSound("buttonSound");
    s.myVar.setBool(game::keys::soundOff, off);
    s.myVar.flush();
    showChoice(e, ev.listener);
}

void soundButtonShown(Engine& e, ClipId self) {
    showChoice(e, self);
    platform::armButton(e, self, PointerEventType::Press, soundPressed);
}

}  // namespace

// A missing or mistyped key is not true, so sound starts on.
void applySoundChoice(Engine& engine, const MyVar& myVar) {
    engine.sound().setOff(myVar.isTrue(game::keys::soundOff));
}

void registerSoundButtonBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "sound_button", .actions = {{1, soundButtonShown}}, .labels = {"on", "off"}});
}

}  // namespace tw::shell
