// Scenario scripts: the headless runner through which tests, QA and bug reports drive the game.
//
// One command a line, '#' starts a comment. Targets are dotted instance paths from the root
// ("Clip1.mv9.dd.draw1"), "@name" for the one clip of that name in the tree, or "x,y" in
// game-area pixels. Pointer and application commands are delivered at once, between ticks, as
// the real loop delivers input. The commands:
//   boot | restart | wait MS | frames N
//   press T | release [T] | move T | click T | drag T1 T2
//   expect T frame N | label L | visible | hidden | absent | text "S"
//   expect record KEY VALUE | expect screen LABEL | expect input locked|unlocked
//   expect trace "S" | set record KEY VALUE | deactivate | activate | arch NAME
//   screenshot FILE
// VALUE is true, false, absent, a number, "text" or [1,2,3].
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app.h"

namespace tw::platform {

struct ScriptStep {
    int line = 0;
    std::vector<std::string> words;  ///< the command and its arguments; quoted texts unquoted
    std::vector<bool> quoted;        ///< per word: it was written in double quotes
    std::string source;              ///< the line as written, for messages
};

struct Script {
    std::string file;
    std::vector<ScriptStep> steps;
};

struct ScriptError {
    std::string file;
    int line = 0;
    std::string message;
    std::string describe() const;  ///< "file:line: message"
};

/// Parses and checks a whole script (every command and its arguments) before anything runs.
std::variant<Script, ScriptError> parseScript(std::string_view text, std::string file);
/// Reads and parses a script file.
std::variant<Script, ScriptError> loadScript(const std::string& path);

/// Writes the current picture as a PNG; returns "" or what went wrong.
using ScreenshotFn = std::function<std::string(App& app, const std::string& file)>;

class ScenarioRunner {
public:
    explicit ScenarioRunner(App& app, ScreenshotFn screenshot = {});

    /// Runs the steps in order and stops at the first that fails, which is reported on out as
    /// "file:line: expected ..., found ..." with the latest trace lines. Returns 0 when every
    /// step passed, 1 otherwise.
    int run(const Script& script, std::ostream& out);

    /// Trace lines written since the latest boot.
    const std::vector<std::string>& traceLines() const { return trace_; }

private:
    std::optional<std::string> step(const ScriptStep& s);  ///< nothing, or why it failed
    std::optional<std::string> pointerAt(const std::string& target, Point& at);

    App& app_;
    ScreenshotFn screenshot_;
    std::vector<std::string> trace_;
};

}  // namespace tw::platform
