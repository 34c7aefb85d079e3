// The walkthrough: a stuck player asks for it from any scene with walk_btn. The first request of
// a game shows the prompt watch_vid, which offers a free hint (hint_Btn) for the next step of the
// route (hints.h), and declines (vidNo_Btn). The first hint for a step closes the prompt and
// outlines where the step happens for kHintShownMs (the arrow toward its wall, the back button
// out of another close-up, or the spot to tap), with a glow that pulses between two widths. An
// outlined way the player takes is followed: on each arrival (a new wall, out of a close-up) the
// next leg is outlined at once, for kHintShownMs again and counted as no hint, until the spot is;
// a press elsewhere, an outline let run out or the step done ends it. The second hint says the step's line in hint_txt, and only from then on does the prompt offer the
// rewarded advertising video (vid_Btn); later hints for the same step take the two in turn. A step
// done starts the next one at its first hint. The count lives for the boot only: a hint is free,
// so a stop that forgets it costs the player one more tap. With no step left to tell, the video
// is offered at once. A video watched to its end opens the player panel walkplay, and so does
// every later request until a new game. The player is loaded while the rewarded video plays, so
// it is ready when the panel shows; the panel plays the walkthrough video of the outside video
// service in cont by itself (once the player is ready, if it was not yet), with play, pause and stop buttons and a 350 px seek bar in cont1 whose
// red head follows the video every 50 ms and seeks it when dragged. The game clock stands still
// while the prompt or the panel is open; closing either starts it and brings the banner back.
//
// Uses the engine's rewarded-video and video services (platform/services/services.h); owns the
// hints given (the step told and the count) and the outline shown, the loaded video player and
// the panel's seek and progress state. The flags yes_Clicked, no_Clicked and screenDismiss live in MyVar (cleared by a new
// game).
//
// Kinds registered here (content names them): "walk_prompt" (children hint_Btn, hint_txt,
// vid_note_txt: what comes in the video's place until it is offered, vid_Btn, vidNo_Btn),
// "walk_player" (cont, poster: the film's first frame shown still until the player is ready,
// cont1, playBtn, pauseBtn, stopBtn, time_txt), "seek_bar" (head).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/services/rewarded.h"
#include "platform/services/video.h"
#include "services/services.h"

namespace tw::game {
struct Context;
}

namespace tw::services {

struct HintStep;    // hints.h
struct HintTarget;  // hints.h

/// The seek bar's length in pixels, and the period of the head's progress timer in ms.
inline constexpr double kSeekBarWidth = 350;
inline constexpr double kProgressMs = 50;
/// How often the way followed is looked at for the player's arrival (ms).
inline constexpr double kHintFollowMs = 100;
/// How long a hint's outline shows (ms), and the period of its pulse (ms).
inline constexpr double kHintShownMs = 5000;
inline constexpr double kHintPulseMs = 400;
/// The most characters of a hint's line on one line of hint_txt (its 380 px at 18 px).
inline constexpr std::size_t kHintLineChars = 36;

/// The size the video player is given in cont's units.
inline constexpr double kVideoWidth = 800;
inline constexpr double kVideoHeight = 520;

class Walkthrough {
public:
    /// Sets the rewarded-video service up (after advertising, push and rating) when it is supported.
    explicit Walkthrough(game::Context& context, Services& services);
    ~Walkthrough();
    Walkthrough(const Walkthrough&) = delete;
    Walkthrough& operator=(const Walkthrough&) = delete;

    /// At every scene entry: prompt and panel hidden, walk_btn armed. A walkthrough left open by
    /// a move to another scene is closed as declining closes it, so the clock runs again.
    void sceneEntry();

    void walk_fun();
    /// The prompt's hint button: the outline, then the line (and the video offered).
    void hint();
    /// The hint's pulse and its end.
    void hintPulse();
    void hintOff();
    /// The player pressed while an outline showed: on it, the way is followed to its next leg.
    void pressedOutlined(platform::ClipId target);
    /// While the player follows the way: once arrived, the next leg outlined at once.
    void followTick();
    void playVideo();
    void handleAdStart();
    void handleAdFinish(bool success);

    // The panel.
    void play();
    void pause();
    void stop();
    void startSeek();
    void moveSeek();
    void stopSeek();
    void progressTick();

    bool playerReady() const { return ready_; }
    bool progressRunning() const;
    /// The loaded player (null until it has initialised).
    const platform::VideoPlayer* player() const { return player_.get(); }

private:
    /// The panel's first set-up: seek bar, head, progress timer, player, buttons. Made while the
    /// rewarded video plays, so the player is ready by the time the panel shows.
    void setUpPanel();
    /// Shows the panel and plays the film from where it stands, at once or once it is ready.
    void showPanel();
    void startProgress();
    void stopProgress();
    void showTime();
    void closeWalkthrough();
    /// Shows the prompt as the hints given so far have it.
    void showPrompt();
    /// The step the hints tell now (null once the route is done); a new one starts at hint 1.
    const HintStep* hintStep();
    /// Outlines the target; a leg of the walk starts (or goes on) following the player.
    void outline(const HintTarget& target);
    void stopFollowing();
    platform::ClipId panelChild(const char* name) const;

    game::Context& ctx_;
    Services& services_;  ///< the banner, away while the prompt or the panel is up
    platform::RewardedVideo& rewarded_;
    platform::VideoService& videoService_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  ///< a player loading after the shell went finds it gone
    std::unique_ptr<platform::VideoPlayer> player_;
    platform::ClipId panel_;      ///< the panel clip the set-up was made for
    bool ready_ = false;          ///< the player said "onReady"
    bool playWanted_ = false;     ///< the panel shown (or play pressed) before the player was ready
    bool open_ = false;           ///< prompt or panel shown, the clock stopped for it
    bool progressOn_ = false;     ///< the progress timer runs
    platform::TimerId progress_;
    std::string hintFor_;         ///< the step the hints were given for
    int hintsGiven_ = 0;
    /// The clips a hint outlines, each with its glow before.
    std::vector<std::pair<platform::ClipId, std::optional<platform::Glow>>> lit_;
    /// The drop areas a hint shows lit, unlit again when the outline ends.
    std::vector<platform::ClipId> litAreas_;
    /// The way a hint pointed along, for the step hintFor_: empty when no way is followed. Once
    /// its record holds (the player arrived), the next leg is outlined without another hint.
    std::string followWay_;
    bool arriving_ = false;       ///< the player took the way outlined; its next leg is due
    bool relight_ = false;        ///< a new scene took the outline away: it is due again as it stands
    platform::TimerId follow_;
    platform::TimerId pulse_;
    int pulses_ = 0;
    bool listening_ = false;      ///< the outline waits for the player's next press
};

/// The behaviours of the prompt, the panel and the seek bar.
void registerWalkthroughBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::services
