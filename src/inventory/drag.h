// Pressing and dragging an item of the bar: the slot press that opens the examine panel or picks
// the item up on the pointer, the release heard anywhere on the screen that offers it to the drop
// rules, the two common endings (the item used up, or flown back to where it was picked), the
// stacked ending that places one piece, the examine panel's close button, and the teardown of all
// inventory input at the end of the game.
//
// The flying item `called` carries every drag; it follows the pointer centred on it and never
// takes a press itself. During a drag the input lock is on and only the release is heard.
// Positions in game-area pixels, moves in seconds, guards in milliseconds.
#pragma once

#include "platform/engine/engine.h"

namespace tw::inventory {

/// Where the examine panel stands open and closed.
inline constexpr double kPanelOpenX = 595, kPanelOpenY = 180;
inline constexpr double kPanelClosedX = 1500, kPanelClosedY = 230;
/// A release within this long of a handled one is ignored.
inline constexpr double kReleaseGuardMs = 100;
/// The flight back to the pick point after a drop over the bar.
inline constexpr double kReturnS = 0.1;
/// An item let go out in the room where nothing takes it says no where it was let go: it swings
/// kRefuseSwingPx to each side, kRefuseSwings legs of kRefuseSwingS, then flies back to the pick
/// point in kRefusedReturnS, slowly enough to be followed with the eye.
inline constexpr double kRefuseSwingPx = 12;
inline constexpr int kRefuseSwings = 4;
inline constexpr double kRefuseSwingS = 0.08;
inline constexpr double kRefusedReturnS = 0.4;

/// Press on a slot md<n>: opens the examine panel for an examined item, else starts its drag.
void pannalscontentclicks(platform::Engine& engine, const platform::PointerEvent& event);
/// The release of a drag, anywhere on the screen: the first drop rule that holds, or the return.
void hitfunscheck(platform::Engine& engine, const platform::PointerEvent& event);
/// Press on the examine panel's close button.
void btncloserfuns(platform::Engine& engine, const platform::PointerEvent& event);

/// The release guard: set now, cleared by boolabcdstru after kReleaseGuardMs.
void guardRelease(platform::Engine& engine);
void boolabcdstru(platform::Engine& engine);
/// The use ending of a single item: it leaves the bar and the bar closes up. `keepLock`: a target
/// animation has started and gives input back at its own end.
void coomonremo(platform::Engine& engine, bool keepLock);
/// The return: the flying item flies back to the pick point; then every slot shows again.
void allhidefun(platform::Engine& engine);
/// The refused return: the flying item swings where it was let go, then flies back as in the return.
void refusedReturn(platform::Engine& engine);
/// The end of the return: the flying item parked, all slots shown.
void showobjects(platform::Engine& engine);
/// The start of the stacked ending: the pointer back, the drag over, the flying item transparent.
void stackedEndingStart(platform::Engine& engine);
/// The stacked removal after a place flag is written (TabletTakeFun, GlassTakeFun,
/// WheelTakeFun): keeps the slot with its count, or takes it out of the bar.
void stackedTakeFun(platform::Engine& engine, int item);
inline void TabletTakeFun(platform::Engine& engine) { stackedTakeFun(engine, 3); }
inline void GlassTakeFun(platform::Engine& engine) { stackedTakeFun(engine, 9); }
inline void WheelTakeFun(platform::Engine& engine) { stackedTakeFun(engine, 10); }
/// The end of the game: navigation, pause and every slot stop reacting, for good.
void allremovedfuns(platform::Engine& engine);

/// Connects the slots and the panel's close button; connecting twice subscribes once.
void connectSlots(platform::Engine& engine);

}  // namespace tw::inventory
