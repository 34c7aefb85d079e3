// The save record as view contents read and write it: flags named by content parameters, where
// an empty name means "none", and a flag holds when MyVar::isTrue says so (true or the number 1).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"
#include "shell/game_shell.h"

namespace tw::views {

/// The flag named holds; an empty name never holds.
inline bool holds(const shell::MyVar& v, std::string_view name) {
    return !name.empty() && v.isTrue(shell::keyNamed(name));
}

/// Every flag named holds (an empty list holds).
inline bool holdsAll(const shell::MyVar& v, std::span<const std::string> names) {
    for (const std::string& n : names) {
        if (!holds(v, n)) return false;
    }
    return true;
}

/// Sets a boolean flag true; flushes unless `later` (the few writes that reach storage with the
/// next flush). An empty name writes nothing.
inline void mark(shell::MyVar& v, std::string_view name, bool later = false) {
    if (name.empty()) return;
    v.setBool(shell::keyNamed(name), true);
    if (!later) v.flush();
}

/// The shell's back button, for the contents that hide it or take its input for a while.
inline platform::ClipId downButton(platform::Engine& e) { return shell::gameShell(e).control("Down_btn"); }

}  // namespace tw::views
