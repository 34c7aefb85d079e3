#include "services/walkthrough.h"

#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/controls.h"
#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "services/hints.h"
#include "services/walkthrough_settings.h"
#include "game/context.h"

namespace tw::services {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PlayerEvent;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr std::string_view kAppVersion = "1.0";
constexpr std::string_view kAppId = settings::kRewardedAppId;
constexpr std::string_view kZoneId = settings::kRewardedZoneId;
constexpr std::string_view kVideoId = settings::kWalkthroughVideoId;

Walkthrough& walk(Engine& e) { return game::context(e).walkthrough; }

void walkPressed(Engine& e, const PointerEvent&) { walk(e).walk_fun(); }
void hintPressed(Engine& e, const PointerEvent&) { walk(e).hint(); }
void pressedWhileLit(Engine& e, const PointerEvent& event) { walk(e).pressedOutlined(event.target); }

/// The two widths the outline pulses between: both a wide ring around the shape, so it shows at
/// every moment, on the light walls and the dark furniture alike.
constexpr platform::Glow kHintGlow[2] = {{.color = 0xFFD24A, .alpha = 1, .blur = 12, .strength = 5},
                                         {.color = 0xFF9F1C, .alpha = 1, .blur = 18, .strength = 6}};

/// The line broken at spaces into lines of at most `width` characters.
std::string wrapped(const std::string& line, std::size_t width) {
    std::string out;
    std::size_t lineStart = 0;
    std::size_t from = 0;
    while (from < line.size()) {
        std::size_t to = line.find(' ', from);
        if (to == std::string::npos) to = line.size();
        const std::string word = line.substr(from, to - from);
        if (!out.empty() && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
        } else if (!out.empty()) {
            out += ' ';
        }
        out += word;
        from = to + 1;
    }
    return out;
}
void yesPressed(Engine& e, const PointerEvent&) {
    game::context(e).myVar.yes_Clicked = true;
    walk(e).playVideo();
}
void noPressed(Engine& e, const PointerEvent&) {
    game::context(e).myVar.no_Clicked = true;
    walk(e).playVideo();
}
void playPressed(Engine& e, const PointerEvent&) { walk(e).play(); }
void pausePressed(Engine& e, const PointerEvent&) { walk(e).pause(); }
void stopPressed(Engine& e, const PointerEvent&) { walk(e).stop(); }
void headPressed(Engine& e, const PointerEvent&) { walk(e).startSeek(); }
void seekMoved(Engine& e, const PointerEvent&) { walk(e).moveSeek(); }
void seekReleased(Engine& e, const PointerEvent&) { walk(e).stopSeek(); }

/// "m:ss" of a number of seconds.
std::string clockText(double seconds) {
    // Rounds to the nearest second and lifts negative times to 0: 125.4 gives "2:05", 59.6 gives
    // "1:00". Minutes are not split into hours, so 3725 gives "62:05".
    const long s = std::lround(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

Walkthrough::Walkthrough(game::Context& context, Services& services)
    : ctx_(context),
      services_(services),
      rewarded_(context.engine.services().rewardedVideo()),
      videoService_(context.engine.services().videoService()) {
    if (rewarded_.supported()) {
        platform::trace("REWARDED", "set up rewarded video");
        rewarded_.onStarted([this] { handleAdStart(); });
        rewarded_.onFinished([this](bool success) { handleAdFinish(success); });
        rewarded_.configure(kAppVersion, kAppId, kZoneId);
    } else {
        platform::trace("REWARDED", "set up rewarded video: not supported on this device");
        platform::trace("WALKTHROUGH", "AdColony not supported.");
    }
}

Walkthrough::~Walkthrough() {
    // The services outlive the shell: they must call nothing of it any more.
    rewarded_.onStarted({});
    rewarded_.onFinished({});
    ctx_.engine.cancel(progress_);
    ctx_.engine.cancel(pulse_);
    ctx_.engine.cancel(follow_);
}

ClipId Walkthrough::panelChild(const char* name) const { return ctx_.engine.child(ctx_.control("walkplay"), name); }

void Walkthrough::sceneEntry() {
    Engine& e = ctx_.engine;
    // A new wall: an outline of the way followed is due again there, as it stands now.
    if (!followWay_.empty() && !lit_.empty()) arriving_ = relight_ = true;
    hintOff();
    if (open_) closeWalkthrough();
    e.setVisible(ctx_.control("watch_vid"), false);
    e.setVisible(ctx_.control("walkplay"), false);
    platform::armButton(e, ctx_.control("walk_btn"), PointerEventType::Click, walkPressed);
}

void Walkthrough::closeWalkthrough() {
    open_ = false;
    ctx_.engine.sound().release(platform::SoundHold::Video);
    services_.showAdBottomCenter();
    ctx_.clock.start();
}

void Walkthrough::walk_fun() {
    Engine& e = ctx_.engine;
    ctx_.clock.stop();
    services_.destroyAd();
    open_ = true;
    hintOff();
    stopFollowing();
    if (!ctx_.myVar.screenDismiss) {
        const ClipId prompt = ctx_.control("watch_vid");
        platform::armButton(e, e.child(prompt, "hint_Btn"), PointerEventType::Click, hintPressed);
        platform::armButton(e, e.child(prompt, "vid_Btn"), PointerEventType::Click, yesPressed);
        platform::armButton(e, e.child(prompt, "vidNo_Btn"), PointerEventType::Click, noPressed);
        showPrompt();
        e.setVisible(prompt, true);
    } else {
        showPanel();
    }
}

// --- the hints ---------------------------------------------------------------------------------

const HintStep* Walkthrough::hintStep() {
    const HintStep* step = nextHintStep(ctx_.myVar.variableShared);
    const std::string name = step != nullptr ? step->opens.words[1] : std::string();
    if (name != hintFor_) {
        hintFor_ = name;
        hintsGiven_ = 0;
    }
    return step;
}

void Walkthrough::showPrompt() {
    Engine& e = ctx_.engine;
    const ClipId prompt = ctx_.control("watch_vid");
    const HintStep* step = hintStep();
    e.setVisible(e.child(prompt, "hint_Btn"), step != nullptr);
    const bool offered = step == nullptr || hintsGiven_ >= 2;
    e.setVisible(e.child(prompt, "vid_Btn"), offered);
    e.setVisible(e.child(prompt, "vid_note_txt"), !offered);
    e.setText(e.child(prompt, "hint_txt"), step != nullptr && hintsGiven_ >= 2 ? wrapped(step->line, kHintLineChars) : "");
}

void Walkthrough::hint() {
    Engine& e = ctx_.engine;
    const HintStep* step = hintStep();
    if (step == nullptr) return;
    // The outline and the line in turn: the first hint for a step, the third, ... outline it.
    ++hintsGiven_;
    platform::trace("WALKTHROUGH", "hint " + std::to_string(hintsGiven_) + " for the step " + hintFor_);
    if (hintsGiven_ % 2 == 0) {
        showPrompt();
        return;
    }
    // The prompt goes, so the outline is seen: the game goes on as when the prompt is declined.
    e.setVisible(ctx_.control("watch_vid"), false);
    closeWalkthrough();
    outline(hintTarget(e, ctx_.myVar.variableShared, *step));
}

void Walkthrough::outline(const HintTarget& target) {
    Engine& e = ctx_.engine;
    hintOff();
    // A leg of the walk is followed to the next; the step's own place ends the following.
    followWay_ = target.way != nullptr ? target.way->opens.words[1] + "@" + std::to_string(target.way->opens.line) : "";
    arriving_ = relight_ = false;
    if (!followWay_.empty() && follow_ == platform::TimerId{}) {
        follow_ = e.every(kHintFollowMs, [](Engine& en) { walk(en).followTick(); });
    } else if (followWay_.empty()) {
        stopFollowing();
    }
    for (const ClipId area : target.areas) {
        if (!e.valid(area)) continue;
        e.gotoAndStop(area, kLitAreaLabel);
        litAreas_.push_back(area);
    }
    for (const ClipId clip : target.clips) {
        if (!e.valid(clip)) continue;
        lit_.emplace_back(clip, e.glow(clip));
        e.setGlow(clip, kHintGlow[0]);
    }
    if (lit_.empty()) return;
    pulses_ = 0;
    pulse_ = e.every(kHintPulseMs, [](Engine& en) { walk(en).hintPulse(); });
    // The player's next press ends it: the spot was found, or the player does something else.
    e.listenStage(PointerEventType::Press, pressedWhileLit);
    listening_ = true;
}

void Walkthrough::pressedOutlined(ClipId target) {
    Engine& e = ctx_.engine;
    bool onIt = false;
    for (ClipId hit = target; e.valid(hit) && !onIt; hit = e.parent(hit)) {
        for (const auto& [clip, before] : lit_) onIt = onIt || hit == clip;
    }
    hintOff();
    // On the way outlined: its next leg once the player arrives. Anywhere else: the player goes
    // elsewhere, and the hint is over.
    if (onIt && !followWay_.empty()) {
        arriving_ = true;
    } else {
        stopFollowing();
    }
}

void Walkthrough::followTick() {
    Engine& e = ctx_.engine;
    if (!arriving_) return;
    const HintStep* step = nextHintStep(ctx_.myVar.variableShared);
    if (step == nullptr || step->opens.words[1] != hintFor_) {
        stopFollowing();
        return;
    }
    const HintStep::Way* taken = nullptr;
    for (const HintStep::Way& way : step->walk) {
        if (way.opens.words[1] + "@" + std::to_string(way.opens.line) == followWay_) taken = &way;
    }
    // Not there yet (the wall still fading in): the next tick looks again.
    if (taken == nullptr) {
        stopFollowing();
        return;
    }
    if (!relight_ && platform::stepUnmet(ctx_.myVar.variableShared, taken->opens)) return;
    const HintTarget next = hintTarget(e, ctx_.myVar.variableShared, *step);
    for (const ClipId c : next.clips) {
        if (e.valid(c) && !e.shown(c)) return;
    }
    platform::trace("WALKTHROUGH", "hint follows the step " + hintFor_);
    outline(next);
}

void Walkthrough::stopFollowing() {
    ctx_.engine.cancel(follow_);
    follow_ = {};
    followWay_.clear();
    arriving_ = relight_ = false;
}

void Walkthrough::hintPulse() {
    Engine& e = ctx_.engine;
    ++pulses_;
    bool gone = lit_.empty();
    for (const auto& [clip, before] : lit_) gone = gone || !e.valid(clip);
    if (gone || pulses_ * kHintPulseMs >= kHintShownMs) {
        // Not followed in time: the hint is over.
        hintOff();
        stopFollowing();
        return;
    }
    for (const auto& [clip, before] : lit_) e.setGlow(clip, kHintGlow[pulses_ % 2]);
}

void Walkthrough::hintOff() {
    Engine& e = ctx_.engine;
    e.cancel(pulse_);
    pulse_ = {};
    for (const auto& [clip, before] : lit_) {
        if (e.valid(clip)) e.setGlow(clip, before);
    }
    for (const ClipId area : litAreas_) {
        if (e.valid(area)) e.gotoAndStop(area, kUnlitAreaLabel);
    }
    litAreas_.clear();
    if (listening_) e.unlistenStage(PointerEventType::Press, pressedWhileLit);
    listening_ = false;
    lit_.clear();
}

void Walkthrough::playVideo() {
    Engine& e = ctx_.engine;
    game::MyVar& v = ctx_.myVar;
    if (v.yes_Clicked) {
        v.yes_Clicked = false;
        if (rewarded_.videoAvailable(kZoneId)) {
            e.setText(ctx_.control("txt"), "Video");
            e.sound().hold(platform::SoundHold::Video);  // the video plays its own sound
            // The player loads while the video plays, the panel still hidden.
            if (e.valid(ctx_.control("walkplay"))) setUpPanel();
            rewarded_.show(kZoneId);
        } else {
            e.setText(ctx_.control("txt"), "Video Not");
            platform::trace("WALKTHROUGH", "video");
            platform::trace("WALKTHROUGH", "No Ad Fill");
        }
    } else if (v.no_Clicked) {
        v.no_Clicked = false;
        e.setVisible(ctx_.control("watch_vid"), false);
        closeWalkthrough();
    }
}

void Walkthrough::handleAdStart() { platform::trace("WALKTHROUGH", "Ad Start"); }

void Walkthrough::handleAdFinish(bool success) {
    if (!success) {
        platform::trace("WALKTHROUGH", "AdFinished: Ad Play Fail");
        ctx_.engine.sound().release(platform::SoundHold::Video);
        return;
    }
    platform::trace("WALKTHROUGH", "AdFinished: Ad Play Success");
    Engine& e = ctx_.engine;
    ctx_.myVar.screenDismiss = true;
    e.setVisible(ctx_.control("watch_vid"), false);
    // The panel is a scene control: on the final page or the title there is none to show.
    if (!e.valid(ctx_.control("walkplay"))) {
        e.sound().release(platform::SoundHold::Video);
        return;
    }
    showPanel();
}

void Walkthrough::showPanel() {
    // The walkthrough's own film has the screen: the game is silent under it.
    ctx_.engine.sound().hold(platform::SoundHold::Video);
    ctx_.engine.setVisible(ctx_.control("walkplay"), true);
    setUpPanel();
    play();
}

// --- the panel ---------------------------------------------------------------------------------

void Walkthrough::setUpPanel() {
    Engine& e = ctx_.engine;
    const ClipId panel = ctx_.control("walkplay");
    if (panel == panel_ && e.valid(panel_)) return;
    // A new panel clip (the scene controls were built anew): a new player for it.
    stopProgress();
    player_.reset();
    ready_ = false;
    playWanted_ = false;
    panel_ = panel;

    const ClipId bar = panelChild("cont1");
    const ClipId head = e.child(bar, "head");
    e.setPosition(head, 0, 0);
    platform::armButton(e, head, PointerEventType::Press, headPressed);
    e.setVisible(bar, false);  // placed once the player is ready
    // Until then the film's first frame stands still in the screen, at its first moment.
    e.setVisible(panelChild("poster"), true);
    e.setText(panelChild("time_txt"), clockText(0));

    const std::weak_ptr<int> alive = alive_;
    videoService_.loadPlayer("apiplayer", "version=3", [this, alive](std::unique_ptr<platform::VideoPlayer> p) {
        if (alive.expired()) return;  // the shell went first
        Engine& en = ctx_.engine;
        if (!en.valid(panel_)) return;
        player_ = std::move(p);
        player_->placeInto(panelChild("cont"));
        player_->on(PlayerEvent::Ready, [this](const std::string& data) {
            Engine& en2 = ctx_.engine;
            ready_ = true;
            player_->cueVideoById(kVideoId);
            player_->setSize(kVideoWidth, kVideoHeight);
            en2.setVisible(panelChild("cont1"), true);
            // The film itself shows from now on; a film that could not be cued leaves the still.
            if (player_->duration() > 0) en2.setVisible(panelChild("poster"), false);
            showTime();
            platform::trace("WALKTHROUGH", "player ready: " + data);
            if (playWanted_ && en2.shown(panel_)) play();
        });
        player_->on(PlayerEvent::Error,
                    [](const std::string& data) { platform::trace("WALKTHROUGH", "player error: " + data); });
        player_->on(PlayerEvent::StateChange,
                    [](const std::string& data) { platform::trace("WALKTHROUGH", "player state: " + data); });
        player_->on(PlayerEvent::QualityChange,
                    [](const std::string& data) { platform::trace("WALKTHROUGH", "video quality: " + data); });
    });
    platform::armButton(e, panelChild("playBtn"), PointerEventType::Click, playPressed);
    platform::armButton(e, panelChild("pauseBtn"), PointerEventType::Click, pausePressed);
    platform::armButton(e, panelChild("stopBtn"), PointerEventType::Click, stopPressed);
}

bool Walkthrough::progressRunning() const { return progressOn_ && ctx_.engine.pending(progress_); }

void Walkthrough::startProgress() {
    stopProgress();
    progress_ = ctx_.engine.every(kProgressMs, [](Engine& e) { walk(e).progressTick(); });
    progressOn_ = true;
}

void Walkthrough::stopProgress() {
    ctx_.engine.cancel(progress_);
    progress_ = {};
    progressOn_ = false;
}

void Walkthrough::progressTick() {
    if (!player_ || !ready_) return;
    const double duration = player_->duration();
    if (duration > 0) {
        const ClipId head = ctx_.engine.child(panelChild("cont1"), "head");
        ctx_.engine.setX(head, kSeekBarWidth * player_->currentTime() / duration);
    }
    showTime();
}

void Walkthrough::showTime() {
    if (!player_ || !ready_) return;
    ctx_.engine.setText(panelChild("time_txt"), clockText(player_->currentTime()) + " / " + clockText(player_->duration()));
}

void Walkthrough::play() {
    // A press before the player is ready is kept: the film starts once it is.
    playWanted_ = !ready_;
    if (!ready_) return;
    player_->play();
    startProgress();
}

void Walkthrough::pause() {
    playWanted_ = false;
    if (!ready_) return;
    player_->pause();
    stopProgress();
}

void Walkthrough::stop() {
    Engine& e = ctx_.engine;
    services_.showAdBottomCenter();
    ctx_.clock.start();
    playWanted_ = false;
    if (!ready_) return;  // a player not ready yet leaves the panel open
    open_ = false;
    e.sound().release(platform::SoundHold::Video);
    player_->stop();
    stopProgress();
    e.setVisible(ctx_.control("watch_vid"), false);
    e.setVisible(ctx_.control("walkplay"), false);
}

void Walkthrough::startSeek() {
    Engine& e = ctx_.engine;
    e.listenStage(PointerEventType::Move, seekMoved);
    e.listenStage(PointerEventType::Release, seekReleased);
    e.startDrag(e.child(panelChild("cont1"), "head"), true, platform::Rect{0, 0, kSeekBarWidth, 0});
    stopProgress();
}

void Walkthrough::moveSeek() {
    Engine& e = ctx_.engine;
    if (!player_ || !ready_) return;
    const ClipId head = e.child(panelChild("cont1"), "head");
    player_->seekTo(player_->duration() * e.x(head) / kSeekBarWidth);
    showTime();
}

void Walkthrough::stopSeek() {
    Engine& e = ctx_.engine;
    e.unlistenStage(PointerEventType::Move, seekMoved);
    e.unlistenStage(PointerEventType::Release, seekReleased);
    e.stopDrag();
    startProgress();
}

void registerWalkthroughBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "walk_prompt", .children = {"hint_Btn", "hint_txt", "vid_note_txt", "vid_Btn", "vidNo_Btn"}});
    r.add({.name = "walk_player", .children = {"cont", "poster", "cont1", "playBtn", "pauseBtn", "stopBtn", "time_txt"}});
    r.add({.name = "seek_bar", .children = {"head"}});
}

}  // namespace tw::services
