// Scenario scripts: the headless runner through which tests, QA and bug reports drive the game.
//
// One command a line, '#' starts a comment. Every command is one row of a single table
// (scenarioCommands(): its form, what it does, and the code that runs it), from which the parser
// takes the grammar and its usage messages, and which the README's table repeats. Targets are
// dotted instance paths from the root ("Clip1.mv9.dd.draw1"), "@name" for the one clip of that
// name in the tree, or "x,y" in game-area pixels. Pointer and application commands are delivered
// at once, between ticks, as the real loop delivers input; `drag` spreads its moves over ticks.
//
// Scripts of the same shape are written once: `include FILE [NAME=VALUE ...]` plays another
// file (found beside the including one, or else in the content's route folder) with those names bound, and `for` repeats the lines up
// to its `end` once per row of a table, the row's values bound to the loop's names. A bound name
// is written `$NAME` (or `${NAME}`) anywhere in a word; `$$` is a dollar sign. Both are expanded
// when the script is parsed, so a script that runs has been checked whole, every line of every
// included file and every row of every loop.
//
// A route is written as steps: `step NAME when KEY=VALUE ...` opens the lines of one step of
// play, `step end` closes them. The KEY=VALUE words are the record that says the step is done: a
// step whose record already holds is passed over (so a route replays from any saved game), and a
// step that plays must leave it so. Steps may hold steps, and a step may hold one `hint "S"`: what
// it asks of the player, in a line, kept in the parse and playing nothing. In a parsed Script a step line has the
// words {"step", NAME, "when", "KEY=VALUE", ...} and `pair` names its step end, so a tool reads a
// route's steps from the same parse the runner plays.
#pragma once

#include <functional>
#include <map>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/app.h"

namespace tw::platform {

/// The longest `wait`, in milliseconds (a day of game time), and the most `frames` (a day at
/// 30 fps): a longer wait is a slip of the pen that would keep the runner busy for hours.
inline constexpr double kMaxScriptWaitMs = 86'400'000;
inline constexpr double kMaxScriptTicks = 2'592'000;

/// One row of the command table: the form ("expect T at X,Y [within D]") and what it does, in
/// the words of the README's table.
struct ScenarioCommand {
    std::string_view form;
    std::string_view does;
};

/// Every command of the script language, in the README's order.
std::span<const ScenarioCommand> scenarioCommands();

struct ScriptStep {
    std::string file;                ///< the script the line is written in (an included one, too)
    int line = 0;
    std::vector<std::string> words;  ///< the command and its arguments, names substituted; quoted texts unquoted
    std::vector<bool> quoted;        ///< per word: it was written in double quotes
    std::string source;              ///< the line as written, for messages
    std::string where;               ///< how the line was reached ("V=3; included from a.scn:4"); "" at top level
    std::size_t command = 0;         ///< its row in the command table
    std::vector<int> args;           ///< per argument of the command's form, its index in words; -1 when left out
    std::size_t pair = 0;            ///< `step` and `step end`: the index of the other in Script::steps
};

struct Script {
    std::string file;
    std::vector<ScriptStep> steps;
};

struct ScriptError {
    std::string file;
    int line = 0;
    std::string message;
    std::string where;             ///< as in ScriptStep
    std::string describe() const;  ///< "file:line: message (where)"
};

/// Parses and checks a whole script, its includes and loops expanded, before anything runs.
/// Included files are read relative to the folder of the file that includes them; one that is
/// not there is looked for in the content, named from the content folder ("route/dial.inc")
/// when `routeDir` (the content's route folder, App::routeFolder()) is given. Only regular files
/// of at most kLargestScript bytes below the folder of `file` (or below `includeDir` when given)
/// or below `routeDir` are read: any other include is refused naming its line.
std::variant<Script, ScriptError> parseScript(std::string_view text, std::string file, const std::string& includeDir = {},
                                              const std::string& routeDir = {});
/// Reads and parses a script file: a regular file of at most kLargestScript bytes.
std::variant<Script, ScriptError> loadScript(const std::string& path, const std::string& includeDir = {},
                                             const std::string& routeDir = {});
/// The largest script or included file read, in bytes (the whole route is under 20 KB).
inline constexpr std::uintmax_t kLargestScript = 1 << 20;

/// A `step NAME when ...` line (not its `step end`).
bool opensStep(const ScriptStep& step);
/// The first condition of a step line that the record does not hold, as a check's message
/// ("record K = V, found W"); nothing when the step is done (or the line opens no step). The
/// runner passes over a step so, and a game reads its route's progress the same way.
std::optional<std::string> stepUnmet(const Store& store, const ScriptStep& step);

/// Where a pointer command aims at a target (a path, an @name or "x,y"), in game-area pixels: the
/// centre of its visible art, or the covered point nearest it; or why the target cannot be aimed at.
std::variant<Point, std::string> scenarioTargetPoint(Engine& engine, const std::string& target);

/// Writes the current picture as a PNG; returns "" or what went wrong.
using ScreenshotFn = std::function<std::string(App& app, const std::string& file)>;
/// The checksum of the current picture drawn offscreen at the game area's size
/// (pictureChecksum() in recorder.h), or nothing with what went wrong in `error`.
using PictureSumFn = std::function<std::optional<std::string>(App& app, std::string& error)>;

class ScenarioRunner {
public:
    explicit ScenarioRunner(App& app, ScreenshotFn screenshot = {}, PictureSumFn pictureSum = {});

    /// Runs the steps in order and stops at the first that fails, which is reported on out as
    /// "file:line: expected ..., found ..." with the latest trace lines; warnings (a recording
    /// replayed on another build) go to out too and fail nothing. A programming error of
    /// the engine during a step (boot and restart included) fails that step. Returns 0 when
    /// every step passed, 1 otherwise.
    int run(const Script& script, std::ostream& out);

    /// Trace lines written since the latest boot.
    const std::vector<std::string>& traceLines() const { return trace_; }

    /// What a command's code reaches; the commands live in scenario.cpp.
    struct Context;

    /// A kill armed by `restart after flush K`: the flushes still to come before it, and the
    /// record that flush left once it has come.
    struct ArmedKill {
        long flushes = 0;
        std::optional<std::map<std::string, StoreValue, std::less<>>> record;
    };

private:
    App& app_;
    ScreenshotFn screenshot_;
    PictureSumFn pictureSum_;
    std::vector<std::string> trace_;
    ArmedKill armed_;
};

}  // namespace tw::platform
