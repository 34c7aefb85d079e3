/*
 * Turns the text of a scenario script into checked steps and plays them against the running app.
 * loadScript reads a file and hands its text to parseScript, which splits each line with tokenize
 * and passes the words to checkShape; the first bad line ends the parse, so no step of a faulty
 * script runs. ScenarioRunner::run then gives the steps in order to step(), which drives the
 * engine and the store, or compares their state with what the line expects. Both halves lean on
 * that order: step() indexes words and unwraps parsed values without checking them again. The
 * trace lines collected during run() serve `expect trace` and the failure report.
 */
#include "platform/scenario.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/log.h"

namespace tw::platform {
namespace {

// --- values ----------------------------------------------------------------------------------

struct Absent {};
using ExpectedValue = std::variant<Absent, StoreValue>;

// The whole word has to be a finite number: "12px" fails because from_chars stops before the end,
// and "inf" and "nan", which from_chars accepts, fail the isfinite test. A failed call may still
// have changed out, as "12px" leaves 12 in it, so callers must go by the result.
bool parseNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Gives nothing when the word is no value at all, which checkShape turns into a message. The
// quoted test comes first so that "true", "absent" or "5" in quotes stays text, while the same
// words bare become a boolean, a missing key and a number.
std::optional<ExpectedValue> parseValue(const std::string& word, bool quoted) {
    if (quoted) return ExpectedValue{StoreValue{word}};
    if (word == "true") return ExpectedValue{StoreValue{true}};
    if (word == "false") return ExpectedValue{StoreValue{false}};
    if (word == "absent") return ExpectedValue{Absent{}};
    double number = 0;
    if (parseNumber(word, number)) return ExpectedValue{StoreValue{number}};
    if (word.size() >= 2 && word.front() == '[' && word.back() == ']') {
        std::vector<int> list;
        std::string_view inner(word.data() + 1, word.size() - 2);
        // Each pass cuts off one item up to the next comma, so [] gives an empty list. Items must
        // be whole ints: [1.5] and an item too large for int are refused, and so is [1,,2], whose
        // second item is empty. A comma at the very end is accepted: [1,] leaves nothing after the
        // 1 and ends the loop with one item.
        while (!inner.empty()) {
            const std::size_t comma = inner.find(',');
            std::string_view item = inner.substr(0, comma);
            while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
            int v = 0;
            auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
            if (ec != std::errc() || p != item.data() + item.size() || item.empty()) return std::nullopt;
            list.push_back(v);
            if (comma == std::string_view::npos) break;
            inner.remove_prefix(comma + 1);
        }
        return ExpectedValue{StoreValue{list}};
    }
    return std::nullopt;
}

std::string describeValue(const std::optional<StoreValue>& v) { return v ? formatStoreValue(*v) : "absent"; }

// A wanted `absent` is met by a missing key and by nothing else, and any other wanted value fails
// on a missing key before the two values are compared.
bool sameValue(const ExpectedValue& want, const std::optional<StoreValue>& got) {
    if (std::holds_alternative<Absent>(want)) return !got.has_value();
    return got.has_value() && std::get<StoreValue>(want) == *got;
}

// --- tokens ----------------------------------------------------------------------------------

struct Token {
    std::string text;
    // Kept because the quotes themselves are dropped from text: without it parseValue could not
    // tell "5" the text from 5 the number, nor checkShape insist on a quoted argument.
    bool quoted = false;
};

// Returns the words of one line, or a message when a quote is left open. A blank or comment line
// gives an empty list, which is no error.
std::variant<std::vector<Token>, std::string> tokenize(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank, so lines that end in CR LF parse like those that
        // end in LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // A '#' is seen here just where a word would begin: in `a#b` it is part of the word,
            // and inside quotes it is plain text.
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    t.text += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    t.text += line[i++];
                }
            }
            if (!closed) return std::string("a quoted text is not closed: add the missing \"");
            out.push_back(std::move(t));
        } else {
            Token t;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
            out.push_back(std::move(t));
        }
    }
    return out;
}

// The shape of every command: how many arguments, and which must be quoted.
std::optional<std::string> checkShape(const std::vector<Token>& t) {
    // t must hold at least the command word; parseScript skips empty lines before calling. The
    // result is a message for the user, or nothing when the line may run. Whatever step() reads by
    // index or unwraps has to be checked here first, so a new command needs a branch in both.
    const std::string& verb = t[0].text;
    // The command word is not counted, so argument i is t[i] and `drag A B` has n = 2.
    const std::size_t n = t.size() - 1;
    auto want = [&](std::size_t count, const char* usage) -> std::optional<std::string> {
        if (n != count) return std::string("usage: ") + usage;
        return std::nullopt;
    };
    // Zero and fractions pass, negative numbers do not. Where step() needs a whole number it
    // rounds.
    auto number = [&](std::size_t i, const char* what) -> std::optional<std::string> {
        double v = 0;
        if (!parseNumber(t[i].text, v) || v < 0) return std::string("expected ") + what + ", found \"" + t[i].text + "\"";
        return std::nullopt;
    };
    if (verb == "boot" || verb == "restart" || verb == "deactivate" || verb == "activate") return want(0, verb.c_str());
    if (verb == "wait") {
        if (auto e = want(1, "wait MS")) return e;
        return number(1, "a number of milliseconds");
    }
    if (verb == "frames") {
        if (auto e = want(1, "frames N")) return e;
        return number(1, "a number of ticks");
    }
    if (verb == "press" || verb == "move" || verb == "click") return want(1, (verb + " TARGET").c_str());
    if (verb == "release") return n <= 1 ? std::nullopt : std::optional<std::string>("usage: release [TARGET]");
    if (verb == "drag") return want(2, "drag FROM TO");
    if (verb == "arch") return want(1, "arch NAME");
    if (verb == "screenshot") return want(1, "screenshot FILE");
    if (verb == "set") {
        if (n != 3 || t[1].text != "record") return std::string("usage: set record KEY VALUE");
        if (!parseValue(t[3].text, t[3].quoted)) return "expected a value (true, false, absent, a number, \"text\" or [1,2,3]), found \"" + t[3].text + "\"";
        return std::nullopt;
    }
    if (verb == "expect") {
        // These first words are tested before the target forms, so record, screen, input and trace
        // name a kind of check here and are not looked up as clips.
        if (n >= 1 && t[1].text == "record") {
            if (n != 3) return std::string("usage: expect record KEY VALUE");
            if (!parseValue(t[3].text, t[3].quoted)) return "expected a value (true, false, absent, a number, \"text\" or [1,2,3]), found \"" + t[3].text + "\"";
            return std::nullopt;
        }
        if (n >= 1 && t[1].text == "screen") return want(2, "expect screen LABEL");
        if (n >= 1 && t[1].text == "input") {
            if (n != 2 || (t[2].text != "locked" && t[2].text != "unlocked")) return std::string("usage: expect input locked|unlocked");
            return std::nullopt;
        }
        if (n >= 1 && t[1].text == "trace") {
            if (n != 2 || !t[2].quoted) return std::string("usage: expect trace \"TEXT\"");
            return std::nullopt;
        }
        // From here on the first argument is a target, and the second word picks the check.
        // Whether the target exists is not known while parsing; step() finds that out when the
        // line is played.
        if (n == 2 && (t[2].text == "visible" || t[2].text == "hidden" || t[2].text == "absent")) return std::nullopt;
        if (n == 3 && t[2].text == "frame") return number(3, "a frame number");
        if (n == 3 && t[2].text == "label") return std::nullopt;
        if (n == 3 && t[2].text == "text") {
            if (!t[3].quoted) return std::string("usage: expect TARGET text \"TEXT\"");
            return std::nullopt;
        }
        return std::string("usage: expect TARGET frame N | label L | visible | hidden | absent | text \"S\", "
                           "or expect record KEY VALUE | screen LABEL | input locked|unlocked | trace \"S\"");
    }
    return "unknown command \"" + verb + "\"";
}

// Splits at the first comma, so "10,20" gives x = 10 and y = 20, while "1,2,3" fails because "2,3"
// is no number. When the second half fails, out.x has already been written.
bool parsePoint(const std::string& s, Point& out) {
    const std::size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    return parseNumber(std::string_view(s).substr(0, comma), out.x) &&
           parseNumber(std::string_view(s).substr(comma + 1), out.y);
}

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

std::string ScriptError::describe() const { return file + ":" + std::to_string(line) + ": " + message; }

// Blank and comment lines make no step but are counted, so lineNo stays the number an editor
// shows. The steps come out in the order of the lines, and the first error is returned in place of
// the script.
std::variant<Script, ScriptError> parseScript(std::string_view text, std::string file) {
    Script script;
    script.file = file;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // find gives npos on a last line without a newline; min turns that into the end of the
        // text, so such a line is read like the others.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        pos = end + 1;
        auto tokens = tokenize(line);
        if (auto* err = std::get_if<std::string>(&tokens)) return ScriptError{file, lineNo, *err};
        auto& list = std::get<std::vector<Token>>(tokens);
        if (list.empty()) continue;
        if (auto err = checkShape(list)) return ScriptError{file, lineNo, *err};
        ScriptStep step;
        step.line = lineNo;
        step.source = std::string(line);
        // words and quoted grow together and must keep the same length, since step() looks up the
        // quoted flag of a word by the word's index.
        for (Token& t : list) {
            step.quoted.push_back(t.quoted);
            step.words.push_back(std::move(t.text));
        }
        script.steps.push_back(std::move(step));
        if (end == text.size()) break;
    }
    return script;
}

std::variant<Script, ScriptError> loadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ScriptError{path, 0, "cannot read the script: check the path given to --script"};
    std::ostringstream text;
    text << in.rdbuf();
    return parseScript(text.str(), path);
}

// --- running ---------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(App& app, ScreenshotFn screenshot)
    : app_(app), screenshot_(std::move(screenshot)) {}

int ScenarioRunner::run(const Script& script, std::ostream& out) {
    // Trace lines are gathered into trace_ while run() is active. The sink is set before the first
    // step so that what the game writes during `boot` is caught too.
    ScopedTraceSink sink([this](std::string_view line) { trace_.emplace_back(line); });
    for (const ScriptStep& s : script.steps) {
        // The length of the error list before the step is also the index of the first error the
        // step adds: with 2 errors before and 4 after, errors()[2] is the one reported. Before the
        // first boot there may be no engine, which counts as 0.
        const std::size_t errorsBefore = app_.engine() ? app_.engine()->errors().size() : 0;
        std::optional<std::string> failure = step(s);
        if (!failure && app_.engine() && s.words[0] != "boot" && s.words[0] != "restart" &&
            app_.engine()->errors().size() > errorsBefore) {
            failure = "the game made a programming error: " + app_.engine()->errors()[errorsBefore];
        }
        if (failure) {
            out << script.file << ":" << s.line << ": " << *failure << "\n    in: " << s.source << "\n";
            // Shows at most the last 8 lines: with 20 lines it starts at index 12. The size is
            // tested before subtracting because it is unsigned, and 3 - 8 would wrap to a huge
            // index.
            const std::size_t from = trace_.size() > 8 ? trace_.size() - 8 : 0;
            if (from < trace_.size()) out << "    latest trace lines:\n";
            for (std::size_t i = from; i < trace_.size(); ++i) out << "      " << trace_[i] << "\n";
            return 1;
        }
    }
    return 0;
}

// Returns nothing and sets at when the target can be aimed at, or else says why not. A target that
// reads as "x,y" is taken as it is, with no test that anything lies there. A clip must exist, be
// shown and have bounds that are not empty; the centre of its bounds is used if its art covers
// that point, and the covered points of a grid are tried otherwise.
std::optional<std::string> ScenarioRunner::pointerAt(const std::string& target, Point& at) {
    Engine& e = *app_.engine();
    if (parsePoint(target, at)) return std::nullopt;
    ClipId clip;
    if (!target.empty() && target[0] == '@') {
        const auto all = e.findAll(std::string_view(target).substr(1));
        // Both none and several are refused, with the count in the message, because a pointer
        // command must not pick one of several clips by chance.
        if (all.size() != 1) {
            return "expected one clip named " + quote(target.substr(1)) + ", found " + std::to_string(all.size());
        }
        clip = all[0];
    } else {
        clip = e.find(e.root(), target);
    }
    if (!e.valid(clip)) return "expected " + target + " to be there, found it absent";
    if (!e.shown(clip)) return "expected " + target + " to be shown, found it hidden";
    const Rect b = e.bounds(clip);
    if (b.empty()) return "expected " + target + " to show some art, found none";
    at = Point{b.x + b.w / 2, b.y + b.h / 2};
    if (e.artCovers(clip, at)) return std::nullopt;
    // A ring or an L-shape: take the covered point nearest the centre.
    double best = -1;
    // The grid is a thirty-second of the shorter side but never finer than one pixel: a 64 by 320
    // clip is sampled every 2 pixels, starting 1 pixel in, and a 20 by 10 clip every pixel. This
    // bounds the number of artCovers calls on large clips.
    const double stepPx = std::max(1.0, std::min(b.w, b.h) / 32);
    for (double y = b.y + stepPx / 2; y < b.y + b.h; y += stepPx) {
        for (double x = b.x + stepPx / 2; x < b.x + b.w; x += stepPx) {
            const double d = (x - at.x) * (x - at.x) + (y - at.y) * (y - at.y);
            if ((best < 0 || d < best) && e.artCovers(clip, {x, y})) {
                best = d;
                at = Point{x, y};
            }
        }
    }
    return std::nullopt;
}

// Plays one step that checkShape has passed, and returns the failure message or nothing. The
// commands that need no running game come first; below the running() test the engine and store are
// used freely.
std::optional<std::string> ScenarioRunner::step(const ScriptStep& s) {
    const std::vector<std::string>& w = s.words;
    const std::string& verb = w[0];

    if (verb == "boot" || verb == "restart") {
        // The order matters: the trace is emptied after the kill and before the boot, so lines
        // from the old run are dropped while those written by the new boot stay for `expect
        // trace`.
        if (verb == "restart") app_.kill();
        trace_.clear();
        app_.boot();
        return std::nullopt;
    }
    if (verb == "arch") {
        app_.setArchitecture(w[1]);
        return std::nullopt;
    }
    if (!app_.running()) return std::string("the game is not running: start the script with \"boot\"");
    Engine& e = *app_.engine();
    Store& store = *app_.store();

    if (verb == "wait") {
        e.advance(std::stod(w[1]));
        return std::nullopt;
    }
    if (verb == "frames") {
        // Rounded to the nearest whole tick, halves upwards: `frames 2.5` plays 3 ticks and
        // `frames 0.4` none.
        for (long i = std::lround(std::stod(w[1])); i > 0; --i) e.tick();
        return std::nullopt;
    }
    if (verb == "deactivate") {
        app_.deactivate();
        return std::nullopt;
    }
    if (verb == "activate") {
        app_.activate();
        return std::nullopt;
    }
    if (verb == "screenshot") {
        if (!screenshot_) return std::string("screenshots are not available in this build");
        const std::string err = screenshot_(app_, w[1]);
        return err.empty() ? std::nullopt : std::optional<std::string>(err);
    }
    if (verb == "press" || verb == "click" || verb == "move" || verb == "release" || verb == "drag") {
        // The current pointer position stands in when no target is given, which checkShape allows
        // for `release` alone.
        Point at = e.pointer();
        if (w.size() > 1) {
            if (auto err = pointerAt(w[1], at)) return err;
        }
        if (verb == "press") e.pointerPress(at);
        if (verb == "move") e.pointerMove(at);
        if (verb == "release") e.pointerRelease(at);
        if (verb == "click") {
            e.pointerPress(at);
            e.pointerRelease(at);
        }
        if (verb == "drag") {
            Point to;
            e.pointerPress(at);
            // The end point is looked up after the press has been delivered, so a target that the
            // press shows or moves is found where it is by then.
            if (auto err = pointerAt(w[2], to)) return err;
            constexpr int kSteps = 5;
            for (int i = 1; i <= kSteps; ++i) {
                // Five evenly spaced moves, the last at the end point: from 0,0 to 100,50 they go
                // to 20,10, then 40,20, and on to 100,50.
                e.pointerMove({at.x + (to.x - at.x) * i / kSteps, at.y + (to.y - at.y) * i / kSteps});
            }
            e.pointerRelease(to);
        }
        return std::nullopt;
    }
    if (verb == "set") {
        // The value can be unwrapped untested because checkShape has parsed the same word with the
        // same quoted flag. That holds for `expect record` below as well.
        const ExpectedValue v = *parseValue(w[3], s.quoted[3]);
        if (std::holds_alternative<Absent>(v)) {
            store.remove(w[2]);
        } else {
            store.write(w[2], std::get<StoreValue>(v));
        }
        // Flushed after a removal as well as a write, so the change does not wait for the game to
        // flush.
        store.flush();
        return std::nullopt;
    }

    // expect ...
    const std::string& what = w[1];
    if (what == "record") {
        const ExpectedValue want = *parseValue(w[3], s.quoted[3]);
        const auto got = store.read(w[2]);
        if (sameValue(want, got)) return std::nullopt;
        const std::string wantText = std::holds_alternative<Absent>(want) ? "absent" : formatStoreValue(std::get<StoreValue>(want));
        return "expected record " + w[2] + " = " + wantText + ", found " + describeValue(got);
    }
    if (what == "screen") {
        const std::string_view label = e.currentLabel(e.root());
        if (label == w[2]) return std::nullopt;
        return "expected screen " + quote(w[2]) + ", found " + (label.empty() ? std::string("no label") : quote(label)) +
               " (frame " + std::to_string(e.currentFrame(e.root())) + ")";
    }
    if (what == "input") {
        // Input counts as locked when the root clip does not let its children receive the mouse.
        const bool locked = !e.mouseChildren(e.root());
        if (locked == (w[2] == "locked")) return std::nullopt;
        return "expected input " + w[2] + ", found it " + (locked ? "locked" : "unlocked");
    }
    if (what == "trace") {
        const std::string& needle = w[2];
        // Any line since the latest boot that contains the text will do. A match is not used up,
        // so two such checks can be met by one line, and the order of the lines is not tested.
        for (const std::string& line : trace_) {
            if (line.find(needle) != std::string::npos) return std::nullopt;
        }
        return "expected a trace line containing " + quote(needle) + " since boot, found none among " +
               std::to_string(trace_.size());
    }

    // expect TARGET ...
    const std::string& check = w[2];
    // Holds one clip or none once the lookup is done, as several clips of one @name fail right
    // here, even for `absent`. Unlike in a pointer command, "x,y" is not read as a point; it is
    // looked up as a path.
    std::vector<ClipId> found;
    if (!what.empty() && what[0] == '@') {
        found = e.findAll(std::string_view(what).substr(1));
        if (found.size() > 1) return "expected one clip named " + quote(what.substr(1)) + ", found " + std::to_string(found.size());
    } else if (const ClipId c = e.find(e.root(), what); e.valid(c)) {
        found.push_back(c);
    }
    // Must come before the test for an empty result, as it is the one check that a missing clip
    // satisfies. A clip that is in the tree but hidden is not absent, and `hidden` in turn fails
    // when there is no clip.
    if (check == "absent") {
        if (found.empty()) return std::nullopt;
        return "expected " + what + " absent, found it (" + (e.shown(found[0]) ? "shown" : "hidden") + ")";
    }
    if (found.empty()) return "expected " + what + " to be there, found it absent";
    const ClipId clip = found[0];
    if (check == "visible" || check == "hidden") {
        if (e.shown(clip) == (check == "visible")) return std::nullopt;
        return "expected " + what + " " + check + ", found it " + (e.shown(clip) ? "visible" : "hidden");
    }
    if (check == "frame") {
        const int want = static_cast<int>(std::lround(std::stod(w[3])));
        if (e.currentFrame(clip) == want) return std::nullopt;
        return "expected " + what + " at frame " + w[3] + ", found frame " + std::to_string(e.currentFrame(clip));
    }
    if (check == "label") {
        if (e.currentLabel(clip) == w[3]) return std::nullopt;
        const std::string_view got = e.currentLabel(clip);
        return "expected " + what + " at label " + quote(w[3]) + ", found " + (got.empty() ? std::string("no label") : quote(got)) +
               " (frame " + std::to_string(e.currentFrame(clip)) + ")";
    }
    // text
    const std::string& want = w[3];
    if (e.text(clip) == want) return std::nullopt;
    return "expected " + what + " text " + quote(want) + ", found " + quote(e.text(clip));
}

}  // namespace tw::platform
