// Controls: the one way a clip is made something a player presses, and the one way a clip is
// made part of the picture only. Every button, spot and content clip of a game goes through here,
// so "armed" means the same everywhere: out of the keyboard focus order, the hand cursor, one
// subscription.
#pragma once

#include "platform/engine/engine.h"

namespace tw::platform {

/// Arms a clip: out of the keyboard focus order, the hand cursor, and `handler` on `type`.
/// Arming twice with the same handler subscribes once.
void armButton(Engine& engine, ClipId clip, PointerEventType type, PointerHandler handler);

/// Disarms a clip that acts: its subscription goes, and its hand cursor with it.
void disarmButton(Engine& engine, ClipId clip, PointerEventType type, PointerHandler handler);

/// The clip is part of the picture only: presses go through it to whatever lies beneath.
void passPresses(Engine& engine, ClipId clip);

/// The clip and its children take presses (the default of a new clip).
void catchPresses(Engine& engine, ClipId clip);

}  // namespace tw::platform
