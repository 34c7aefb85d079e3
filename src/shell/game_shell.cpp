// The shell's screens: construction, boot and intro, title, instructions and final pages,
// starting, resuming and ending a game, and the application's focus events.
#include "shell/game_shell.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/answers.h"
#include "game/save_keys.h"
#include "inventory/catalogue.h"
#include "inventory/table_check.h"
#include "platform/audio/audio.h"
#include "platform/engine/controls.h"
#include "platform/engine/log.h"
#include "puzzles/puzzles.h"
#include "services/store_links.h"
#include "services/hints.h"
#include "services/walkthrough_settings.h"
#include "shell/game_tables.h"
#include "shell/new_game_ask.h"
#include "shell/save_notice.h"
#include "shell/sound_button.h"
#include "views/kinds.h"

namespace tw::shell {
namespace {

using game::isRecordKey;
using game::kKeyTable;

/// The player's route through the game, in the content folder: the walkthrough's film plays it
/// and the hints tell its steps.
constexpr std::string_view kRoute = "route/route.inc";
using game::MyVar;
namespace keys = game::keys;
using platform::AppEvent;
using platform::armButton;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr double kIntroWaitMs = 5000;
constexpr double kResumeLockMs = 500;
constexpr int kFinalFrame = 9;

// With a game saved, Play asks first: a new game wipes it, and Play lies just above Resume.
void playNow1(Engine& e, const PointerEvent&) {
    GameShell& s = gameShell(e);
    s.playSound("buttonSound");
    if (s.savedScreen()) {
        askBeforeNewGame(e);
        return;
    }
    s.playNow1();
}
void resumeFun(Engine& e, const PointerEvent&) {
    gameShell(e).playSound("buttonSound");
    gameShell(e).resumeFun();
}
void nxtpage(Engine& e, const PointerEvent&) {
    gameShell(e).playSound("buttonSound");
    gameShell(e).nxtpage();
}
void playNow(Engine& e, const PointerEvent&) {
    gameShell(e).playSound("buttonSound");
    gameShell(e).playNow();
}
void handleActivate(Engine& e) { e.setKeepAwake(true); }
void handleDeactivate(Engine& e) { gameShell(e).gameClock().handleDeactivate(); }
void onResume(Engine& e) { gameShell(e).gameClock().onResume(); }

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

void sceneFrame(Engine& e, ClipId self) { gameShell(e).sceneEntry(e.currentFrame(self)); }

void finalFrame(Engine& e, ClipId) {
    GameShell& s = gameShell(e);
    s.services.armRateButton(s.control("rateBtn"));
    e.setSystemPointerVisible(true);
    s.myVar.setNumber(keys::cframe, kFinalFrame);
    s.myVar.setBool(keys::gametimeStart, false);
    s.myVar.flush();
    armButton(e, s.control("again_btn"), PointerEventType::Press, playNow);
    s.services.destroyAd();
    const int score = s.myVar.integer(keys::score).value_or(0);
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

// The bar scrolls as a list on a phone does: the arrow at its foot, pointing down, brings the
// later items into view (the content moves up a page), the arrow at its head the earlier ones.
// Neither pages past the last page holding an item, which a player reads as items lost (and the
// bar moves back itself when its page empties); the bar's page() says where a page lies.

void armScroller(Engine& e, ClipId scroller);

void scrollerMoved(Engine& e, ClipId scroller) {
    gameShell(e).nav.EnabledFunc();
    armScroller(e, scroller);
}

void pageLater(Engine& e, const PointerEvent& ev) {
    const ClipId scroller = e.parent(ev.listener);
    gameShell(e).bar.page(1, [scroller](Engine& en) { scrollerMoved(en, scroller); });
}

void pageEarlier(Engine& e, const PointerEvent& ev) {
    const ClipId scroller = e.parent(ev.listener);
    gameShell(e).bar.page(-1, [scroller](Engine& en) { scrollerMoved(en, scroller); });
}

void armScroller(Engine& e, ClipId scroller) {
    // Both armed whatever is held, as what is held changes without the scroller hearing of it; a
    // press checks what the pages hold.
    armButton(e, e.child(scroller, "Down_Arr"), PointerEventType::Press, pageLater);
    armButton(e, e.child(scroller, "Up_Arr"), PointerEventType::Click, pageEarlier);
}

void scrollerShown(Engine& e, ClipId self) { armScroller(e, self); }

// --- the game --------------------------------------------------------------------------------

std::vector<std::string> shellChildren() {
    std::vector<std::string> c = {"intro",   "play_btn", "resumeBtn", "rateBtn",  "next_btns", "Right_btn",
                                  "Left_btn", "Up_btn",   "Down_btn",  "BlackTween", "pause_btn", "pauseBg",
                                  "timer_txt", "pannals", "panel",     "called",   "walk_btn",  "watch_vid",
                                  "walkplay", "txt",      "total_txt", "again_btn", "new_game_ask", "clue_wait"};
    for (const rooms::Scene& s : rooms::kScenes) c.emplace_back(s.clip);
    return c;
}

void registerBehaviours(platform::BehaviourRegistry& r) {
    // The shell rests on every one of its screens (content's "rest").
    const auto sound = [](const char* name) {
        return platform::ParamDecl{.name = name, .type = platform::ParamType::Sound, .fallback = std::string()};
    };
    r.add({.name = "ads",
           .actions = {{1, bootFrame}, {"playpage", titleFrame}, {"instrcutionpage", instructionsFrame},
                       {"main", sceneFrame}, {"f1", sceneFrame}, {"f2", sceneFrame}, {"f3", sceneFrame},
                       {"f4", sceneFrame}, {"finalpages", finalFrame}},
           .children = shellChildren(),
           .params = {sound("buttonSound"), sound("flightSound"), sound("landSound"), sound("fitSound"),
                      sound("noFitSound")}});
    r.add({.name = "intro", .actions = {{1, introStart}, {"interstitial", introInterstitial}, {"end", introEnd}},
           .labels = {"play"}});
    r.add({.name = "paged_scroller", .actions = {{1, scrollerShown}}, .children = {"Up_Arr", "Down_Arr", "content"}});
    rooms::registerNavigationBehaviours(r);
    rooms::registerViewBehaviours(r);
    registerClockBehaviours(r);
    views::registerKindBehaviours(r);
    puzzles::registerPuzzleBehaviours(r);
    registerSaveNoticeBehaviours(r);
    registerNewGameAskBehaviours(r);
    registerSoundButtonBehaviours(r);
    services::registerStoreLinkBehaviours(r);
    services::registerWalkthroughBehaviours(r);
}

// What the code's own tables name in content: the drop rules and the closing containers.
std::optional<platform::ContentError> checkGameContent(const platform::ContentSet& content,
                                                       const platform::BoundActions& bound) {
    if (auto fault = inventory::checkDropRules(content)) return fault;
    if (auto fault = inventory::checkClosingRows(content)) return fault;
    if (auto fault = inventory::checkPickups(content)) return fault;
    if (auto fault = game::checkOneLockPerAnswer(content)) return fault;
    return game::clueCheckAtLoad(content, bound);
}

/// Every key of the record brought to its type and range before anything reads or shows it
/// (the sound choice, the title page's resume, a scene's restore), and saved so.
void repairRecord(MyVar& v) {
    const std::vector<std::string> repaired = v.repairRanges([](int id) { return inventory::item(id) != nullptr; });
    const bool text = std::any_of(repaired.begin(), repaired.end(), [](const std::string& k) {
        return k == keys::min.name || k == keys::sec.name;
    });
    const bool clock = GameClock::repairText(v, text);
    if (repaired.empty() && !clock) return;
    std::string names;
    for (const std::string& k : repaired) names += (names.empty() ? "" : ", ") + k;
    platform::trace("SAVE", "the record's values repaired to their ranges: " + (names.empty() ? "the clock's text" : names));
    v.flush();
}

std::unique_ptr<platform::GameSession> boot(Engine& e, platform::Store& store) {
    auto shell = std::make_unique<GameShell>(e, store);
    e.setHost<game::Context>(shell.get());
    repairRecord(shell->myVar);
    applySoundChoice(e, shell->myVar);
    return shell;
}

}  // namespace

GameShell::GameShell(Engine& e, platform::Store& store)
    : ShellClock(*this),
      game::Context{e, myVar_, clock_, nav_, views_, bar_, walkthrough_},
      myVar_(store),
      nav_(*this),
      views_(*this),
      bar_(*this),
      services(e),
      walkthrough_(*this, services) {}

GameShell& gameShell(Engine& engine) { return static_cast<GameShell&>(game::context(engine)); }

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
            .route = std::string(kRoute),
            .loadRoute = services::loadHints,
            .videos = {{std::string(services::settings::kWalkthroughVideoId), std::string(kRoute)}},
            .pauseCover = "pauseBg"};
}

void GameShell::playSound(std::string_view which) { engine.sound().play(engine.params(root()).text(which)); }

std::optional<int> GameShell::savedScreen() const { return myVar.integer(keys::cframe, 4, kFinalFrame); }

void GameShell::sceneEntry(int frame) {
    Engine& e = engine;
    e.stop(root());
    const std::optional<int> scene = nav.currentScene();
    if (!scene) return;
    myVar.setNumber(keys::cframe, frame);
    myVar.flush();
    if (*scene == 0) {
        services.armRateButton(control("rateBtn"));
        e.setSystemPointerVisible(true);
        bar.DragClip = false;
    }

    // Once per game: the open view, the clock, the banner and the bar as the record has them.
    const bool paused = myVar.isTrue(keys::gametimePause);
    if (!once) {
        views.restoreOpenView(*scene);
        clock_.start();
        // A game resumed in pause keeps the banner away, as pausing took it away.
        if (!myVar.nextClicked && !paused) services.showAdBottomCenter();
        // The clock now runs for this scene; a stop by the application leaving the front in an
        // earlier run is over.
        if (myVar.isTrue(keys::timedeactive)) {
            myVar.setBool(keys::timedeactive, false);
            myVar.flush();
        }
        once = true;
        bar.restore();
        clock_.restoreText();
    }

    // Every entry.
    e.setVisible(control("BlackTween"), false);
    walkthrough.sceneEntry();
    // A pause in force shows as paused, so what the player sees matches what the clock does.
    e.setVisible(control("pauseBg"), paused);
    const ClipId pause = control("pause_btn");
    e.gotoAndStop(pause, paused ? "paused" : "running");
    const ClipId barClip = control("pannals");
    e.setHandCursor(barClip, true);
    e.setFocusExcluded(barClip, true);
    nav.connectArrows();
    platform::armButton(e, pause, PointerEventType::Press, GameClock::pausePressed);
    bar.inventrys();

    nav.BtnVisible_Fun();
    views.registerScene(*scene);
}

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
