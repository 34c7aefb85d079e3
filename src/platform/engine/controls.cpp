/*
 * Turns clips into pressable controls or plain picture by setting the engine's per-clip switches
 * and listeners; nothing is stored here, so each call acts at once on the clip it is given.
 */
#include "platform/engine/controls.h"

namespace tw::platform {

void armButton(Engine& e, ClipId clip, PointerEventType type, PointerHandler handler) {
    e.setFocusExcluded(clip, true);
    e.setHandCursor(clip, true);
    e.listen(clip, type, handler);
}

void disarmButton(Engine& e, ClipId clip, PointerEventType type, PointerHandler handler) {
    e.unlisten(clip, type, handler);
    e.setHandCursor(clip, false);
}

void passPresses(Engine& e, ClipId clip) {
    e.setMouseEnabled(clip, false);
    e.setMouseChildren(clip, false);
}

void catchPresses(Engine& e, ClipId clip) {
    e.setMouseEnabled(clip, true);
    e.setMouseChildren(clip, true);
}

}  // namespace tw::platform
