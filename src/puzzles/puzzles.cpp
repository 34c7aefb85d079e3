/*
 * Gathers the puzzle kinds into one registration call and defines the clue picture, whose first
 * frame sets the clue flag that a lock such as the dial lock tests through cluesSeen before it
 * opens.
 */
#include "puzzles/puzzles.h"

#include "game/answers.h"
#include "game/context.h"
#include "puzzles/clock.h"
#include "puzzles/clue_wait.h"
#include "puzzles/dial_lock.h"
#include "puzzles/dot_lock.h"
#include "puzzles/exit_keypad.h"
#include "puzzles/sequence_pad.h"
#include "puzzles/swap_puzzle.h"
#include "puzzles/tower.h"

namespace tw::puzzles {
namespace {

// A clue picture records its clue each time it is shown.
void cluePictureShown(platform::Engine& e, platform::ClipId self) {
    game::MyVar& v = game::context(e).myVar;
    // The flag only ever goes to true here, so showing the picture again changes nothing.
    v.setBool(game::keyNamed(e.params(self).text("clue")), true);
    v.flush();
}

}  // namespace

void registerPuzzleBehaviours(platform::BehaviourRegistry& r) {
    registerDialLock(r);
    registerDotLock(r);
    registerSequencePad(r);
    registerClock(r);
    registerClueWait(r);
    registerExitKeypad(r);
    registerTower(r);
    registerSwapPuzzle(r);
    // The action is keyed by frame number 1, not by a label as the dot lock's are, so it needs no
    // label in the picture's symbol.
    r.add({.name = "clue_picture",
           .actions = {{1, cluePictureShown}},
           .params = {{"clue", platform::ParamType::RecordKey},
                      {"answer", platform::ParamType::Text, std::nullopt, &game::kAnswerTable},
                      {"shows", platform::ParamType::Ints, std::vector<int>{}}}});
}


}  // namespace tw::puzzles
