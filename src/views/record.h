// The save record as view contents read and write it: flags named by content parameters, where
// an empty name means "none", and a flag holds when MyVar::isTrue says so (true or the number 1).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "game/context.h"
#include "platform/engine/engine.h"

namespace tw::views {

/// The flag named holds; an empty name never holds.
inline bool holds(const game::MyVar& v, std::string_view name) {
    return !name.empty() && v.isTrue(game::keyNamed(name));
}

/// Every flag named holds (an empty list holds).
inline bool holdsAll(const game::MyVar& v, std::span<const std::string> names) {
    for (const std::string& n : names) {
        if (!holds(v, n)) return false;
    }
    return true;
}

/// Sets a boolean flag true; flushes unless `later` (the few writes that reach storage with the
/// next flush). An empty name writes nothing.
inline void mark(game::MyVar& v, std::string_view name, bool later = false) {
    if (name.empty()) return;
    v.setBool(game::keyNamed(name), true);
    if (!later) v.flush();
}

/// The shell's back button, for the contents that hide it or take its input for a while.
inline platform::ClipId downButton(platform::Engine& e) { return game::context(e).control("Down_btn"); }

}  // namespace tw::views
