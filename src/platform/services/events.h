// How the local stand-ins raise their events: on the game clock, in the tick after the call
// that caused them, as an outside service answers later on the game's one thread.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/engine.h"

namespace tw::platform {

using ServiceEvent = std::function<void(Engine&)>;
using ServiceEventWith = std::function<void(Engine&, const std::string&)>;

inline void raiseLater(Engine& engine, const ServiceEvent& handler) {
    if (handler) engine.after(0, [handler](Engine& e) { handler(e); });
}

inline void raiseLater(Engine& engine, const ServiceEventWith& handler, std::string data) {
    if (handler) engine.after(0, [handler, data = std::move(data)](Engine& e) { handler(e, data); });
}

}  // namespace tw::platform
