// The game shell GameShell (the symbol Ads of content, behaviour "ads"): the top-level clip, its
// screens and the boot. It owns what lives across screens: the save record (MyVar), the game
// clock, scene navigation, the zoom views (with the open view), the inventory bar (with the held
// list and the guards of a drag), the walkthrough and the outside services. It lends the kinds
// all but the services and its screens as game::Context (game/context.h).
//
// The shell's timeline has nine screens: 1 boot with the intro, 2 "playpage" (title),
// 3 "instrcutionpage", 4 to 8 the scenes "main", "f1", "f2", "f3", "f4", 9 "finalpages". It
// never plays: every frame's action stops on its frame.
#pragma once

#include <optional>
#include <string_view>

#include "game/context.h"
#include "game/my_var.h"
#include "inventory/inventory_bar.h"
#include "platform/app.h"
#include "platform/engine/engine.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"
#include "services/services.h"
#include "services/walkthrough.h"
#include "shell/game_clock.h"

namespace tw::shell {

using platform::ClipId;
using platform::Engine;

class GameShell;

/// The game clock, made before the context: the context lends it as a game::Clock, which it can
/// only be once it is made; the other parts are lent as they are and made after.
struct ShellClock {
    explicit ShellClock(GameShell& shell) : clock_(shell) {}
    GameClock clock_;
};

/// The shell is the context it lends the room: the parts it owns, reached by every kind through
/// game::context(engine), and beside them the screens, the boot and the outside services, which
/// only the shell calls.
class GameShell final : public platform::GameSession, private ShellClock, public game::Context {
public:
    GameShell(Engine& engine, platform::Store& store);

private:
    // The parts the context names besides the clock, made in this order after the context.
    game::MyVar myVar_;
    rooms::SceneNavigation nav_;
    rooms::ZoomViews views_;
    inventory::InventoryBar bar_;

public:
    services::Services services;
    GameClock& gameClock() { return clock_; }

private:
    services::Walkthrough walkthrough_;  ///< after services: it sets up rewarded video last

public:
    bool once = false;            ///< the once-per-game part of the scene entry has run

    // Screen flow.
    void playNow1();    ///< new game from the title page
    void resumeFun();   ///< resume the saved game
    void nxtpage();     ///< from the instructions to the first scene
    void playNow();     ///< from the final page back to the title page, with a reset
    void resetvaribl(); ///< the per-game reset of the fields above
    void EnabledFun() { nav.EnabledFunc(); }
    void DisabledFun() { nav.DisabledFunc(); }

    /// The saved screen to resume: 4 to 8 a scene, 9 the final page; nothing otherwise (no saved
    /// game, the instructions page, or a damaged value).
    std::optional<int> savedScreen() const;

    /// Arriving on a scene (shell frames 4 to 8): the record of the screen, the once-per-game
    /// restore of the clock, the banner and the bar, the walkthrough's button, the pause button,
    /// the arrows and the views of the scene.
    void sceneEntry(int frame);

    /// The sound hook: plays the effect the shell's content names under that parameter
    /// ("buttonSound", "flightSound", "landSound", "fitSound", "noFitSound").
    void playSound(std::string_view which);

    /// The fields of the shell and of what it owns at boot.
    void setBootFields();
};

/// The shell of the running game, as the shell's own handlers (and the tests) reach it.
GameShell& gameShell(Engine& engine);

/// The game: its behaviours and its boot, for the platform's list of games.
platform::GameModule gameModule();

}  // namespace tw::shell
