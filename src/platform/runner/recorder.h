// The session recorder: what a player does in the window or the page, written as a scenario
// script that the headless runner replays exactly, so a tester's trouble is a failing scenario.
//
// Every input the game's engine takes (InputKind: presses, moves and releases in game-area
// pixels, a press cancelled, the application coming to the front and leaving it) is written as
// the runner's own command, with `frames N` for the ticks between, so the replay runs the same
// ticks with the same input between them. The script opens with comments naming the game, the
// build and the content, then `recorded by BUILD on content SUM` (the replay warns when either
// differs), the processor and the outside services' conditions, a boot that empties the record
// and writes the one the session started from (`set record` lines, taken as the session's boot
// opened it), and a `restart` that boots on exactly that record.
//
// The outside services are this build's local stand-ins, which answer on the game clock in the
// ticks after the game's calls: played with the same conditions from the same boot, their answers
// come at the same ticks in the replay, so they need no lines of their own. A window's size
// changes nothing in the game (the game area is stretched over it, and positions are written in
// game-area pixels); it is written as a comment for whoever reads the file.
//
// endChecks() writes the end: the ticks since the last input, then `expect record` for every key
// of the record (and `absent` for each key the start had and the end has not), the screen and
// the picture's checksum. The recorder keeps only the ticks of the latest input, the keys of the
// start and the count of what it wrote; the lines go to the sink as they are made.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/app.h"
#include "platform/runner/scenario.h"

union SDL_Event;

namespace tw::platform {

/// This build's name ("tarrowind 0.1 3f2a1bc0d4e5 native"): the version, the source's commit
/// (with "-dirty" when it had changes not committed) and native or web.
std::string_view thisBuild();

/// A picture's checksum: "WxH:" and 16 hexadecimal digits of a 64-bit FNV-1a over its pixels
/// (0xAARRGGBB, row-major), the same on every build.
std::string pictureChecksum(int width, int height, std::span<const std::uint32_t> pixels);

/// The words of --services that play these conditions ("normal", "no-fill,no-network").
std::string serviceConditionsList(const ServiceConditions& conditions);

class SessionRecorder {
public:
    /// Takes the recorded text as it is made, a line or a few at a time.
    using Sink = std::function<void(std::string_view text)>;

    /// Watches the app's next boot for the record it opens: make it before App::boot(). `by`
    /// says what recorded ("the window", "the page") in the file's first line.
    SessionRecorder(App& app, Sink sink, std::string by);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    /// Once the app has booted: writes the opening and starts taking the engine's input.
    void started();
    /// The window or canvas took another size, in points (a comment).
    void resized(int width, int height);
    /// What the window heard (window.h's WindowOptions::heard): its size, and the end of the
    /// session (quit, the back key), which finish() writes before the window stops the game.
    void heard(const SDL_Event& event, const PictureSumFn& pictureSum);

    /// The end as it stands now: the ticks since the latest input and the checks of the record,
    /// the screen and, when pictureSum is given and draws, the picture. The recording goes on.
    std::string endChecks(const PictureSumFn& pictureSum) const;
    /// Writes endChecks() to the sink and stops taking input: the session is over.
    void finish(const PictureSumFn& pictureSum);
    bool finished() const { return finished_; }

    /// Inputs written so far.
    std::uint64_t inputs() const { return inputs_; }

private:
    void input(InputKind kind, Point at, bool inTick);
    /// `frames N` lines bringing the replay from the latest input's tick to `tick`.
    static std::string framesTo(std::uint64_t from, std::uint64_t tick);

    App& app_;
    Sink sink_;
    std::string by_;
    std::map<std::string, StoreValue, std::less<>> opened_;  ///< the record at boot, until started()
    std::set<std::string, std::less<>> startKeys_;           ///< the keys the session started with
    bool booted_ = false;
    bool started_ = false;
    bool finished_ = false;
    std::uint64_t lastTick_ = 0;  ///< the engine's ticks at the latest line
    std::uint64_t inputs_ = 0;
};

/// A file written on a thread of its own: append() only adds to a buffer, which the thread
/// writes out about twice a second (at once past 64 KiB), whole appends at a time, so the file
/// always ends at the end of an append. Not in the web build, which keeps its recording.
class BackgroundFile {
public:
    /// Creates (or empties) the file; fails naming it and why.
    static std::variant<std::unique_ptr<BackgroundFile>, std::string> open(const std::string& path);
    ~BackgroundFile();
    BackgroundFile(const BackgroundFile&) = delete;
    BackgroundFile& operator=(const BackgroundFile&) = delete;

    void append(std::string_view text);
    /// Writes what is left and closes the file: "" or what went wrong, naming the file.
    std::string close();
    /// Bytes appended so far.
    std::uint64_t bytes() const;

    struct Impl;

private:
    explicit BackgroundFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tw::platform
