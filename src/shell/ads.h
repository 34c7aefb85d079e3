// The game shell Ads: the top-level clip's state and the operations every clip of the game
// calls. It owns what lives across screens: the save record (MyVar), the shell's fields, the
// game clock, scene navigation, the zoom views, the inventory bar and the outside services.
//
// The shell's timeline has nine screens: 1 boot with the intro, 2 "playpage" (title),
// 3 "instrcutionpage", 4 to 8 the scenes "main", "f1", "f2", "f3", "f4", 9 "finalpages". It
// never plays: every frame's action stops on its frame.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "inventory/inventory_bar.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"
#include "services/services.h"
#include "shell/game_clock.h"
#include "shell/my_var.h"

namespace tw::shell {

using platform::ClipId;
using platform::Engine;

class Ads final : public platform::GameSession {
public:
    Ads(Engine& engine, platform::Store& store);

    Engine& engine;
    MyVar myVar;
    GameClock clock;
    rooms::SceneNavigation nav;
    rooms::ZoomViews views;
    inventory::InventoryBar bar;
    services::Services services;

    // Fields of the shell, set at boot and by the per-game reset (resetvaribl).
    ClipId MClip;                 ///< the view whose close-up is open or was last opened
    bool downPressed = false;     ///< a close-up is open
    bool once = false;            ///< the once-per-game part of the scene entry has run
    int num = 1;                  ///< loop index of the hotspot registration
    std::vector<ClipId> array;    ///< the inventory bar's working list
    int total = 25;               ///< number of item slots
    bool coomonboo = false;       ///< a press on an item slot is being handled
    bool abcdefgh = false;        ///< a released item has just been handled
    int i = 0;
    int a = 0;
    int ans = 0;
    int valx = 0;                 ///< where the last drag began (kept by the per-game reset)
    int valy = 0;
    bool DragClip = false;        ///< the examine panel is open; cleared at each entry of "main"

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

    void setBootFields();
};

/// Arms a button the player presses: hand cursor, out of the keyboard focus order, one handler.
void armButton(Engine& engine, ClipId button, platform::PointerEventType type, platform::PointerHandler handler);

/// The shell of the running game, as every handler reaches it.
Ads& ads(Engine& engine);

/// The game: its behaviours and its boot, for the platform's list of games.
platform::GameModule gameModule();

}  // namespace tw::shell
