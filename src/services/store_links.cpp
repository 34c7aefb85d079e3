/*
 * Wires the store buttons to the browser and plays their press animation. Registration ties each
 * behaviour to a function that runs when its clip shows and arms the buttons; for the panel it
 * also stores base scales and game numbers in each button's LinkButton state. The press handlers
 * read that state back, so a button without it neither pops nor opens a game page. A game's number
 * picks the package id its page address is composed from.
 */
#include "services/store_links.h"

#include <array>

#include "platform/engine/controls.h"
#include "platform/engine/engine.h"
#include "platform/services/services.h"
#include "services/ads.h"
#include "services/store_links_settings.h"

namespace tw::services {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr std::string_view kNewWindow = "_blank";
constexpr double kPopShrink = 0.3;    // how much smaller a pressed button starts its pop
constexpr double kPopSeconds = 0.2;

constexpr std::array<std::string_view, 4> kGameButtons = {"b1", "b2", "b3", "b4"};
constexpr std::array<std::string_view, 3> kPopButtons = {"yes", "rateBtn", "no"};

// What a panel's button keeps from the moment the panel first shows.
struct LinkButton {
    double scalevx = 1, scalevy = 1;  ///< its scale then: the pop returns to it
    int aa = 0;                       ///< game buttons: their number, 1 to 4, the entry of linkArr
};

void open(Engine& e, const std::string& address) {
    // gamePageAddress answers a number out of range with an empty address, and then nothing opens.
    if (!address.empty()) e.services().browser().open(address, std::string(kNewWindow));
}

void developerPagePressed(Engine& e, const PointerEvent&) { open(e, developerPageAddress()); }

void developerPageShown(Engine& e, ClipId self) {
    platform::armButton(e, self, PointerEventType::Press, developerPagePressed);
}

// The pop: the button shrinks by kPopShrink and springs back to its base scale, overshooting a
// little before it settles.
void pop(Engine& e, ClipId button) {
    const LinkButton* b = e.state<LinkButton>(button);
    if (b == nullptr) return;
    // The shrink is subtracted, not multiplied: a base of 1 starts at 0.7, a base of 0.5 at 0.2.
    // Starting from the stored base, not the current scale, keeps a second press during the tween
    // from shrinking the button further.
    e.setScale(button, b->scalevx - kPopShrink, b->scalevy - kPopShrink);
    e.tween(button, {.scaleX = b->scalevx, .scaleY = b->scalevy}, kPopSeconds, platform::Ease::BackOut);
}

void popPressed(Engine& e, const PointerEvent& ev) { pop(e, ev.listener); }

void gamePressed(Engine& e, const PointerEvent& ev) {
    pop(e, ev.listener);
    const LinkButton* b = e.state<LinkButton>(ev.listener);
    if (b != nullptr) open(e, gamePageAddress(b->aa));
}

// Records a button's base scale and clears its filters.
LinkButton* remember(Engine& e, ClipId button) {
    LinkButton* b = e.state<LinkButton>(button);
    if (b == nullptr) return nullptr;
    const platform::Transform t = e.transform(button);
    *b = {.scalevx = t.scaleX, .scalevy = t.scaleY};
    e.setGlow(button, std::nullopt);
    return b;
}

void moreGamesShown(Engine& e, ClipId panel) {
    // rateBtn gets two press handlers: rateAction here and popPressed in the loop below.
    platform::armButton(e, e.child(panel, "rateBtn"), PointerEventType::Press, rateAction);
    for (std::size_t i = 0; i < kGameButtons.size(); ++i) {
        const ClipId button = e.child(panel, kGameButtons[i]);
        LinkButton* b = remember(e, button);
        if (b == nullptr) continue;
        // Must follow remember, which overwrites the whole state and leaves aa at 0. Index 0
        // becomes 1, so b1 opens entry 1.
        b->aa = static_cast<int>(i) + 1;
        e.setMouseChildren(button, false);
        platform::armButton(e, button, PointerEventType::Press, gamePressed);
    }
    for (std::string_view name : kPopButtons) {
        const ClipId button = e.child(panel, name);
        if (remember(e, button) == nullptr) continue;
        platform::armButton(e, button, PointerEventType::Press, popPressed);
    }
}

}  // namespace

std::string developerPageAddress() {
    return platform::composeAddress(settings::kDeveloperPage, "",
                                    {{"id", settings::kDeveloperId}, {"hl", settings::kStoreLanguage}});
}

std::string gamePageAddress(int game) {
    // Entry 0 is never used, so four buttons need an array of at least five entries; with fewer,
    // the last buttons pop but open nothing.
    if (game < 1 || game >= static_cast<int>(settings::kLinkArr.size())) return "";
    const std::string id = std::string(settings::kPackagePrefix) + std::string(settings::kLinkArr[static_cast<std::size_t>(game)]);
    return platform::composeAddress(settings::kAppPage, "", {{"id", id}});
}

void registerStoreLinkBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "developer_page", .actions = {{1, developerPageShown}}});
    // These children are the names in kGameButtons and kPopButtons, which moreGamesShown looks up;
    // rename them together.
    r.add({.name = "more_games",
           .actions = {{1, moreGamesShown}},
           .children = {"b1", "b2", "b3", "b4", "yes", "no", "rateBtn"}});
}

}  // namespace tw::services
