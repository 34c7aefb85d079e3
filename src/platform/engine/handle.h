// Clip handles: how game code holds clips. A handle is an index into the engine's clip pool and
// the generation of the clip that lived there when the handle was made, so a handle to a removed
// clip fails validation instead of reaching whatever took its place.
#pragma once

#include <compare>
#include <cstdint>

namespace tw::platform {

struct ClipId {
    std::uint32_t index = 0;       ///< 0 is never a clip
    std::uint32_t generation = 0;

    /// True when the handle was ever made for a clip; says nothing of whether it still lives
    /// (ask Engine::valid for that).
    explicit operator bool() const { return index != 0; }
    auto operator<=>(const ClipId&) const = default;
};

}  // namespace tw::platform
