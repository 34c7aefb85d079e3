// The game shell GameShell (the symbol Ads of content, behaviour "ads"): the top-level clip's
// state and the operations every clip of the game calls. It owns what lives across screens: the
// save record (MyVar), the game clock, scene navigation, the zoom views (with the open view), the
// inventory bar (with the held list and the guards of a drag) and the outside services.
//
// The shell's timeline has nine screens: 1 boot with the intro, 2 "playpage" (title),
// 3 "instrcutionpage", 4 to 8 the scenes "main", "f1", "f2", "f3", "f4", 9 "finalpages". It
// never plays: every frame's action stops on its frame.
#pragma once

#include <optional>
#include <string_view>

#include "inventory/inventory_bar.h"
#include "platform/app.h"
#include "platform/engine/engine.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"
#include "services/services.h"
#include "services/walkthrough.h"
#include "shell/game_clock.h"
#include "shell/my_var.h"

namespace tw::shell {

using platform::ClipId;
using platform::Engine;

class GameShell final : public platform::GameSession {
public:
    GameShell(Engine& engine, platform::Store& store);

    Engine& engine;
    MyVar myVar;
    GameClock clock;
    rooms::SceneNavigation nav;
    rooms::ZoomViews views;
    inventory::InventoryBar bar;
    services::Services services;
    services::Walkthrough walkthrough;  ///< after services: it sets up rewarded video last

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

    /// A child of the shell by instance name (invalid when the current screen lacks it).
    ClipId control(std::string_view name) const;
    ClipId root() const { return engine.root(); }

    /// The sound hook: plays the effect the shell's content names under that parameter
    /// ("buttonSound", "flightSound", "landSound", "fitSound", "noFitSound").
    void playSound(std::string_view which);

    /// The fields of the shell and of what it owns at boot.
    void setBootFields();
};

/// The shell of the running game, as every handler reaches it.
GameShell& gameShell(Engine& engine);

/// The game: its behaviours and its boot, for the platform's list of games.
platform::GameModule gameModule();

}  // namespace tw::shell
