// A film of the game: a scenario script played once on a headless copy of the application (its
// record in memory only), every pointer event it made kept with the game time it came at. The
// film is shown at any moment by a second copy that is fed that input on its own clock up to
// the moment: going on from where it stands, or booted again and replayed from the start when
// the moment lies behind it (a replay runs thousands of times faster than the game's own time).
// The stand-in video player shows such films, so the walkthrough is the game itself playing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app.h"
#include "platform/engine/engine.h"

namespace tw::platform {

struct Script;

/// A finger on the film's screen at one moment, in the copy's game-area pixels: where it
/// touches (where it pressed, or where its drag has brought it), whether it is still down or how
/// long ago it lifted (ms), and the points its drag passed since the press, oldest first.
struct Touch {
    Point at;
    bool down = false;
    double liftedMs = 0;
    std::vector<Point> trail;
};

class Film {
public:
    /// A lifted finger stays shown this long, so a tap can be seen.
    static constexpr double kLiftShownMs = 400;

    /// Plays the script (after a boot of its own) on a copy of the application; kept after its
    /// end for tailMs, so the last moment can be seen. Fails naming the script and the step that
    /// failed.
    static std::variant<std::unique_ptr<Film>, std::string> record(const App& app, const std::string& script,
                                                                   double tailMs);
    /// The same, of a script parsed already (the route the application read at load).
    static std::variant<std::unique_ptr<Film>, std::string> record(const App& app, const Script& script, double tailMs);
    ~Film();

    double durationMs() const { return durationMs_; }
    /// Brings the copy to the moment ms of the film (clamped to 0 and the duration): what the
    /// game showed then, before any input that came at that very moment.
    void showAt(double ms);
    /// showAt(ms) would boot the copy again, replacing its engine.
    bool restartsFor(double ms) const;
    /// The moment shown; 0 before the first showAt().
    double shownAt() const { return shownMs_; }
    /// The copy's engine showing the moment, or null before the first showAt().
    const Engine* engine() const;
    /// The finger at the moment ms: pressed at or before it and not lifted more than
    /// kLiftShownMs before it; none otherwise.
    std::optional<Touch> touchAt(double ms) const;
    /// The copy's record at the moment shown (tests).
    const Store* store() const;

private:
    struct Input {
        double atMs = 0;
        std::uint64_t ticks = 0;
        InputKind kind = InputKind::Press;  ///< a pointer event or a cancel: the film plays no focus changes
        Point at;
        bool inTick = false;
    };
    Film() = default;

    std::unique_ptr<App> copy_;
    std::vector<Input> input_;
    double durationMs_ = 0;
    double shownMs_ = 0;
    std::size_t next_ = 0;  ///< the first input not yet fed to the copy
};

}  // namespace tw::platform
