// The drop rules: what a released item does. One table (content/tables/drops.json, read at load;
// its header comment tells the columns and the steps), tried in order; the first whose conditions
// all hold is applied and no other. A rule names the item, the scene, where the
// target must be shown (a view's close-up, a view in the scene, or the examine panel) and the
// resting state of the target, the drop-target area the item must land on (a child `mchit1`),
// and record conditions; its effects write used flags, start the target's animation or show the
// placed piece, and use the item up or place one piece of a stacked item.
//
// Also the completion checks that notice a full set (Wheel_Fun, Round_Fun, Icon_Fun, started
// 100 ms after a placement) and WinebottleFun, run by a glass once its wine has been poured.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/my_var.h"
#include "platform/engine/content.h"
#include "platform/engine/engine.h"

namespace tw::inventory {

/// Where the rule's view must be shown.
enum class Where {
    CloseUp,  ///< the open view (MClip) at `viewFrame`
    Scene,    ///< no close-up open; the view in its scene at `viewFrame`
    Panel,    ///< the examine panel at `viewFrame`
};

/// A record condition. Taken flags are numbers, used flags booleans.
struct Need {
    enum Want { None, True, False, One };
    std::string key;
    Want want = None;
};

/// One effect of a rule, in order. Paths are from the rule's view.
struct Step {
    enum Op {
        None,
        LockInput,      ///< the input lock on
        DownBtnOff,     ///< the shell's Down_btn stops taking presses (the target gives it back)
        Write,          ///< key := true, flushed
        Play,           ///< path plays from label
        Show,           ///< path shown
        StackedStart,   ///< the stacked ending: pointer back, drag over, flying item transparent
        StackedTake,    ///< the stacked removal of the rule's item
        Use,            ///< the use ending; keeps the input lock when a Play came before
        CheckWheels,    ///< Wheel_Fun after 100 ms
        CheckRounds,    ///< Round_Fun after 100 ms
        CheckIcons,     ///< Icon_Fun after 100 ms
    };
    Op op = None;
    std::string arg;    ///< Write: the key; Play, Show: the path
    std::string label;  ///< Play: the label
};

struct DropRule {
    int row = 0;               ///< its row in the table, from 1
    int item = 0;
    std::string scene;         ///< the shell's scene label; empty: any
    Where where = Where::CloseUp;
    std::string view;          ///< path from the shell: "Clip3.mv18", or "panel"
    int viewFrame = 2;
    std::string target;        ///< path from the view of the clip whose state is tested; empty: none
    std::string targetAt;      ///< the label it must rest at
    std::string area;          ///< path from the view of the clip holding `mchit1`; empty: the view
    bool panelClosed = true;
    std::vector<Need> needs{};
    std::vector<Step> steps{};
};

std::span<const DropRule> dropRules();
/// Reads content/tables/drops.json against the installed catalogue and key table (every item
/// id, every key it needs or writes, every step's words); throws platform::TableFault.
std::vector<DropRule> readDropRules(const platform::ContentSet& content);
/// Makes `next` the table; returns the one it replaces.
std::vector<DropRule> installDropRules(std::vector<DropRule> next);

/// The drop area (`mchit1`) of a rule whose scene, view, target and record conditions all hold
/// now: where its item, let go, would be taken. Invalid when any does not.
platform::ClipId readyArea(platform::Engine& engine, const DropRule& rule);
/// The first rule, in table order, that holds for the dragged item now; null when none does.
const DropRule* matchingRule(platform::Engine& engine, int item);
/// Applies a rule's effects in order (the release guard is the caller's).
void applyRule(platform::Engine& engine, const DropRule& rule);

void Wheel_Fun(platform::Engine& engine);
void Round_Fun(platform::Engine& engine);
void Icon_Fun(platform::Engine& engine);
/// After a glass is filled: the wine bottle back to the bar, or away for good after the fourth.
void WinebottleFun(platform::Engine& engine);

/// The flags of the completion checks for the sets the record shows full, written when a stop
/// came between the last placement and its check (not flushed). True when one was written.
bool writeFullSets(game::MyVar& record);

}  // namespace tw::inventory
