// The shell's screens: construction, boot and intro, title, instructions and final pages,
// starting, resuming and ending a game, and the application's focus events.
#include "shell/game_shell.h"

#include "shell/game_tables.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "inventory/table_check.h"
#include "platform/engine/controls.h"
#include "platform/engine/log.h"
#include "shell/save_keys.h"
#include "puzzles/answers.h"
#include "services/store_links.h"
#include "services/walkthrough_settings.h"
#include "shell/save_notice.h"
#include "views/kinds.h"

namespace tw::shell {
namespace {

using platform::AppEvent;
using platform::armButton;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr double kIntroWaitMs = 5000;
constexpr double kResumeLockMs = 500;
constexpr int kFinalFrame = 9;

void playNow1(Engine& e, const PointerEvent&) { gameShell(e).playNow1(); }
void resumeFun(Engine& e, const PointerEvent&) { gameShell(e).resumeFun(); }
void nxtpage(Engine& e, const PointerEvent&) { gameShell(e).nxtpage(); }
void playNow(Engine& e, const PointerEvent&) { gameShell(e).playNow(); }
void handleActivate(Engine& e) { e.setKeepAwake(true); }
void handleDeactivate(Engine& e) { gameShell(e).clock.handleDeactivate(); }
void onResume(Engine& e) { gameShell(e).clock.onResume(); }

// --- the shell's frames ------------------------------------------------------------------------

void bootFrame(Engine& e, ClipId) {
    // The game area is stretched over the screen by the platform's renderer, top-left aligned.
    e.listenApp(AppEvent::StageActivate, onResume);
    if (e.architecture() == "ARM") {
        e.listenApp(AppEvent::Activate, handleActivate);
        e.listenApp(AppEvent::Deactivate, handleDeactivate);
    }
    gameShell(e).setBootFields();
}

void titleFrame(Engine& e, ClipId) {
    GameShell& s = gameShell(e);
    s.services.armRateButton(s.control("rateBtn"));
    const ClipId resume = s.control("resumeBtn");
    armButton(e, resume, PointerEventType::Click, resumeFun);
    e.setVisible(resume, s.savedScreen().has_value());
    armButton(e, s.control("play_btn"), PointerEventType::Press, playNow1);
}

void instructionsFrame(Engine& e, ClipId) {
    GameShell& s = gameShell(e);
    s.services.armRateButton(s.control("rateBtn"));
    s.myVar.setNumber(keys::cframe, 3);
    s.myVar.flush();
    armButton(e, s.control("next_btns"), PointerEventType::Press, nxtpage);
}

void sceneFrame(Engine& e, ClipId self) { gameShell(e).nav.sceneEntry(e.currentFrame(self)); }

void finalFrame(Engine& e, ClipId) {
    GameShell& s = gameShell(e);
    s.services.armRateButton(s.control("rateBtn"));
    e.setSystemPointerVisible(true);
    s.myVar.setNumber(keys::cframe, kFinalFrame);
    s.myVar.setBool(keys::gametimeStart, false);
    s.myVar.flush();
    armButton(e, s.control("again_btn"), PointerEventType::Press, playNow);
    s.services.destroyAd();
    const int score = s.myVar.integer(keys::score, 0, 1 << 30).value_or(0);
    e.setText(s.control("total_txt"), std::to_string(score));
}

// --- the intro clip ----------------------------------------------------------------------------

void introStart(Engine& e, ClipId self) {
    gameShell(e).services.preloadInterstitialAd();
    e.after(kIntroWaitMs, [self](Engine& en) { en.gotoAndPlay(self, "play"); });
}

void introInterstitial(Engine& e, ClipId) { gameShell(e).services.showPendingInterstitial(); }

void introEnd(Engine& e, ClipId) { e.gotoAndStop(e.root(), "playpage"); }

// --- the paged scroller (the inventory bar's page arrows) --------------------------------------

constexpr double kPageStepPx = 347;
constexpr std::size_t kSlotsPerPage = 5;
constexpr double kLastPageY = -1300;  // the content's y above which no further page lies

// A page beyond the one shown holds an item: the up arrow never pages onto an empty bar, which a
// player reads as items lost. The held slots fill the pages from the first, five a page.
bool laterPageHolds(Engine& e, ClipId content) {
    const auto page = static_cast<std::size_t>(std::max(0.0, std::round(-e.y(content) / kPageStepPx)));
    return (page + 1) * kSlotsPerPage < gameShell(e).myVar.valueArr.size();
}

void armScroller(Engine& e, ClipId scroller);

void scrollerMoved(Engine& e, ClipId scroller) {
    gameShell(e).nav.EnabledFunc();
    armScroller(e, scroller);
}

void pageUp(Engine& e, const PointerEvent& ev) {
    const ClipId scroller = e.parent(ev.listener);
    const ClipId content = e.child(scroller, "content");
    if (!laterPageHolds(e, content)) return;
    gameShell(e).nav.DisabledFunc();
    e.tween(content, {.y = e.y(content) - kPageStepPx}, 0.5, platform::Ease::QuadOut,
            [scroller](Engine& en) { scrollerMoved(en, scroller); });
}

void pageDown(Engine& e, const PointerEvent& ev) {
    const ClipId scroller = e.parent(ev.listener);
    const ClipId content = e.child(scroller, "content");
    if (!(e.y(content) < 0)) return;
    gameShell(e).nav.DisabledFunc();
    e.tween(content, {.y = e.y(content) + kPageStepPx}, 0.5, platform::Ease::QuadOut,
            [scroller](Engine& en) { scrollerMoved(en, scroller); });
}

void armScroller(Engine& e, ClipId scroller) {
    // Armed up to the page of the 25th slot whatever is held, as what is held changes without
    // the scroller hearing of it; a press checks what the pages hold.
    const double y = e.y(e.child(scroller, "content"));
    if (y > kLastPageY) armButton(e, e.child(scroller, "Up_Arr"), PointerEventType::Press, pageUp);
    if (y <= 0) armButton(e, e.child(scroller, "Down_Arr"), PointerEventType::Click, pageDown);
}

void scrollerShown(Engine& e, ClipId self) { armScroller(e, self); }

// --- the game --------------------------------------------------------------------------------

std::vector<std::string> shellChildren() {
    std::vector<std::string> c = {"intro",   "play_btn", "resumeBtn", "rateBtn",  "next_btns", "Right_btn",
                                  "Left_btn", "Up_btn",   "Down_btn",  "BlackTween", "pause_btn", "pauseBg",
                                  "timer_txt", "pannals", "panel",     "called",   "walk_btn",  "watch_vid",
                                  "walkplay", "txt",      "total_txt", "again_btn"};
    for (const rooms::Scene& s : rooms::kScenes) c.emplace_back(s.clip);
    return c;
}

void registerBehaviours(platform::BehaviourRegistry& r) {
    // The shell rests on every one of its screens (content's "rest").
    r.add({.name = "ads",
           .actions = {{1, bootFrame}, {"playpage", titleFrame}, {"instrcutionpage", instructionsFrame},
                       {"main", sceneFrame}, {"f1", sceneFrame}, {"f2", sceneFrame}, {"f3", sceneFrame},
                       {"f4", sceneFrame}, {"finalpages", finalFrame}},
           .children = shellChildren()});
    r.add({.name = "intro", .actions = {{1, introStart}, {"interstitial", introInterstitial}, {"end", introEnd}},
           .labels = {"play"}});
    r.add({.name = "paged_scroller", .actions = {{1, scrollerShown}}, .children = {"Up_Arr", "Down_Arr", "content"}});
    rooms::registerNavigationBehaviours(r);
    rooms::registerViewBehaviours(r);
    registerClockBehaviours(r);
    views::registerKindBehaviours(r);
    puzzles::registerPuzzleBehaviours(r);
    registerSaveNoticeBehaviours(r);
    services::registerStoreLinkBehaviours(r);
    services::registerWalkthroughBehaviours(r);
}

// What the code's own tables name in content: the drop rules and the closing containers.
std::optional<platform::ContentError> checkGameContent(const platform::ContentSet& content,
                                                       const platform::BoundActions& bound) {
    if (auto fault = inventory::checkDropRules(content)) return fault;
    if (auto fault = inventory::checkClosingRows(content)) return fault;
    if (auto fault = puzzles::checkOneLockPerAnswer(content)) return fault;
    return puzzles::clueCheckAtLoad(content, bound);
}

std::unique_ptr<platform::GameSession> boot(Engine& e, platform::Store& store) {
    auto shell = std::make_unique<GameShell>(e, store);
    e.setHost(shell.get());
    return shell;
}

}  // namespace

GameShell::GameShell(Engine& e, platform::Store& store)
    : engine(e), myVar(store), clock(*this), nav(*this), views(*this), bar(*this), services(e), walkthrough(*this) {}

GameShell& gameShell(Engine& engine) { return *engine.host<GameShell>(); }

platform::GameModule gameModule() {
    return {.name = "tarrowind",
            .storeName = MyVar::kStoreName,
            .title = "Tarrowind",
            .saveOrg = "Tarrowind",
            .registerBehaviours = registerBehaviours,
            .boot = boot,
            .isRecordKey = isRecordKey,
            .keyTable = kKeyTable,
            .loadTables = loadTables,
            // A later version's flags, numbers and short lists fit many times over; a larger row
            // is no key of any version and is not read at every start.
            .largestUnknownRow = 1024,
            .checkContent = checkGameContent,
            .videos = {{std::string(services::settings::kWalkthroughVideoId), std::string(services::settings::kWalkthroughFilm)}}};
}

ClipId GameShell::control(std::string_view name) const { return engine.child(engine.root(), name); }

std::optional<int> GameShell::savedScreen() const { return myVar.integer(keys::cframe, 4, kFinalFrame); }

void GameShell::setBootFields() {
    once = false;
    views.reset();
    bar.reset(false);
}

void GameShell::resetvaribl() {
    once = false;
    views.reset();
    bar.reset(true);
}

void GameShell::playNow1() {
    resetvaribl();
    myVar.reset_fun();
    engine.gotoAndStop(root(), "instrcutionpage");
}

void GameShell::resumeFun() {
    const std::optional<int> frame = savedScreen();
    if (!frame) return;
    DisabledFun();
    engine.after(kResumeLockMs, [frame](Engine& e) {
        gameShell(e).EnabledFun();
        e.gotoAndStop(e.root(), *frame);
    });
}

void GameShell::nxtpage() {
    myVar.setBool(keys::gametimeStart, true);
    myVar.flush();
    myVar.nextClicked = true;
    services.showAdBottomCenter();
    engine.gotoAndStop(root(), "main");
}

void GameShell::playNow() {
    myVar.reset_fun();
    resetvaribl();
    clock.stop();
    services.destroyAd();
    engine.gotoAndStop(root(), "playpage");
}

}  // namespace tw::shell
