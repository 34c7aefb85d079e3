// The outside video service's embeddable player. The game loads it (the service's
// player-interface path and query), is told when it has initialised, places it into a clip,
// and hears four events, each with a text of data: "onReady", "onError", "onStateChange" (the
// state's number, below) and "onPlaybackQualityChange". Once ready it cues a video by its
// identifier and plays, pauses, stops and seeks it; duration and current time are in seconds.
// Events come on the game's one thread, on the game clock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/geometry.h"
#include "platform/engine/handle.h"
#include "platform/services/conditions.h"

namespace tw::platform {

class Engine;
class Film;

enum class PlayerEvent { Ready, Error, StateChange, QualityChange };

/// The player's states, numbered as its onStateChange data gives them.
enum class PlayerState { Unstarted = -1, Ended = 0, Playing = 1, Paused = 2, Buffering = 3, Cued = 5 };

/// The event's name as the service spells it ("onReady").
std::string_view playerEventName(PlayerEvent event);

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    /// One handler per event; a later one replaces it.
    virtual void on(PlayerEvent event, std::function<void(const std::string& data)> handler) = 0;
    /// Shows the player's picture in the clip, at the clip's origin, sized by setSize().
    virtual void placeInto(ClipId clip) = 0;
    virtual void cueVideoById(std::string_view videoId) = 0;
    /// Game-area pixels of the clip the player is placed into.
    virtual void setSize(double width, double height) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seekTo(double seconds) = 0;
    virtual double duration() const = 0;
    virtual double currentTime() const = 0;
    virtual PlayerState state() const = 0;
};

class VideoService {
public:
    virtual ~VideoService() = default;
    /// Loads the player; initialised is called with it later on the game clock (not inside this
    /// call), or never when it cannot be reached.
    virtual void loadPlayer(std::string_view path, std::string_view query,
                            std::function<void(std::unique_ptr<VideoPlayer>)> initialised) = 0;
};

/// What the stand-in player shows for a video identifier: a film of the game (film.h) kept on
/// its last moment for tailMs, or why there is none. The application gives it from its game
/// module's catalogue; an engine without one has no videos.
using FilmSource = std::function<std::variant<std::unique_ptr<Film>, std::string>(std::string_view videoId, double tailMs)>;

/// The stand-in service: its player initialises kLoadMs after it is asked for and is ready
/// kLoadMs later, unless the conditions keep it offline (no network, the player offline); on a
/// device without the services nothing loads. Writes a trace line ("VIDEO: ...") for its calls.
std::unique_ptr<VideoService> localVideoService(Engine& engine, const ServiceConditions& conditions, FilmSource films);

}  // namespace tw::platform
