// The context: what the shell lends the parts of the room. The shell owns the save record, the
// game clock, the scene navigation with the input lock, the zoom views, the inventory bar and the
// walkthrough, and fills one Context with references to them when it is made; every kind's
// handler reaches them through the engine it runs on (context(engine)), and none reaches the
// shell's screens, its boot or its outside services.
//
// The parts are only named here: a part that calls another includes that part's header, and the
// folders' levels (README, "Layout") say which may. The context lives as long as the shell, one
// boot; a handler must not keep a reference to it across a restart.
#pragma once

#include <string_view>

#include "game/my_var.h"
#include "platform/engine/engine.h"

namespace tw::rooms {
class SceneNavigation;
class ZoomViews;
}  // namespace tw::rooms

namespace tw::inventory {
class InventoryBar;
}

namespace tw::services {
class Walkthrough;
}

namespace tw::game {

/// The game clock as the parts below the shell drive it: the walkthrough stops it while its
/// panel is up, the bar stops it for good once every item is used.
class Clock {
public:
    virtual void start() = 0;        ///< counts the seconds of play from now (no-op while running)
    virtual void stop() = 0;         ///< counts no more until the next start
    virtual bool running() const = 0;
    virtual void disarmPause() = 0;  ///< the pause button answers no more presses
protected:
    ~Clock() = default;
};

/// The parts of the room, by reference; filled by the shell for one boot.
struct Context {
    platform::Engine& engine;
    MyVar& myVar;                          ///< the save record
    Clock& clock;
    rooms::SceneNavigation& nav;           ///< the scenes' arrows and the input lock
    rooms::ZoomViews& views;               ///< the close-ups and the one open
    inventory::InventoryBar& bar;
    services::Walkthrough& walkthrough;

    /// A child of the top-level clip by instance name (invalid when its current screen lacks it).
    platform::ClipId control(std::string_view name) const { return engine.child(engine.root(), name); }
    platform::ClipId root() const { return engine.root(); }
};

/// The context of the game running on the engine; the engine must run the game (its host is the
/// shell), which every handler of a kind of the game does.
inline Context& context(platform::Engine& engine) { return *engine.host<Context>(); }

}  // namespace tw::game
