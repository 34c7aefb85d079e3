/*
 * Parses scenario scripts into a flat list of steps and plays them against an App, stopping at the
 * first failure. loadScript() reads the file and parseScript() hands it to the Expander, which
 * unrolls loops and includes, replaces names, and matches each remaining line to a row of the
 * command table; step lines are then paired by index. ScenarioRunner::run() walks the list and
 * calls each row's action with a Context that gathers the app and the runner's state. Arguments
 * are checked while parsing with the same functions that the actions read them with, which is why
 * actions unpack them without testing again. An action returns nothing on success and the reason
 * as text on failure.
 */
#include "platform/runner/scenario.h"

#include "platform/audio/audio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/numbers.h"
#include "platform/runner/recorder.h"
#include "platform/services/services.h"

namespace tw::platform {

// What an action may touch, gathered by run() for one script. It holds references only, so `trace`
// and `armed` are the runner's own members and changes made by an action are seen by run() after
// it returns.
struct ScenarioRunner::Context {
    App& app;
    const ScreenshotFn& screenshot;
    const PictureSumFn& pictureSum;
    std::vector<std::string>& trace;
    ScenarioRunner::ArmedKill& armed;
    std::ostream& out;  ///< where warnings go

    // The engine and the store are asked of the app on each use and not kept, because a boot in
    // the middle of a script replaces the engine. Both need a running game, which run() checks
    // before it calls a command of kind Game.
    Engine& engine() { return *app.engine(); }
    Store& store() { return *app.store(); }
};

namespace {

using Context = ScenarioRunner::Context;

// --- values ----------------------------------------------------------------------------------

struct Absent {};
using ExpectedValue = std::variant<Absent, StoreValue>;

// Infinity and not-a-number are refused too, so the range checks and the casts to whole numbers
// that follow deal with finite values.
bool parseNumber(std::string_view s, double& out) {
    return readNumber(s, out) && std::isfinite(out);
}

// For words that checkSlot() has already accepted as numbers, so the result of the parse is not
// looked at.
double toNumber(std::string_view s) {
    double v = 0;
    parseNumber(s, v);
    return v;
}

// Reads a value as a script writes it, trying the fixed words before numbers and lists. Quotes
// decide first: "true" in quotes is a text, bare true is a boolean. A bare word that fits no kind
// gives nothing, so a text must be quoted. The brackets [] alone make an empty list.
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
        while (!inner.empty()) {
            const std::size_t comma = inner.find(',');
            // Spaces can occur here although a bare word has none, since a $NAME may have brought
            // in a quoted loop value such as "[1, 2]".
            std::string_view item = inner.substr(0, comma);
            while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
            int v = 0;
            auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
            // The whole item must be a whole number: "5x" stops at the x, and the empty item in
            // [1,,2] reads nothing, so both refuse the value.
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

// Compares exactly, kind included: true is not equal to 1, and a text "1" is not the number 1.
// Absent matches only a key that is not there.
bool sameValue(const ExpectedValue& want, const std::optional<StoreValue>& got) {
    if (std::holds_alternative<Absent>(want)) return !got.has_value();
    return got.has_value() && std::get<StoreValue>(want) == *got;
}

// A point "x,y" of a check; "_" leaves that coordinate unchecked.
struct CheckPoint {
    std::optional<double> x;
    std::optional<double> y;
};

// Success with `out` left empty means that the coordinate is not to be checked; only a word that
// is neither "_" nor a number fails.
bool parseCoordinate(std::string_view s, std::optional<double>& out) {
    if (s == "_") return true;
    double v = 0;
    if (!parseNumber(s, v)) return false;
    out = v;
    return true;
}

// "12,_" gives x 12 and no y. A word without a comma is no point at all.
std::optional<CheckPoint> parseCheckPoint(std::string_view s) {
    const std::size_t comma = s.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    CheckPoint p;
    if (!parseCoordinate(s.substr(0, comma), p.x) || !parseCoordinate(s.substr(comma + 1), p.y)) return std::nullopt;
    return p;
}

// A pointer needs a real place, so both coordinates must be given here and "_" is refused.
bool parsePoint(std::string_view s, Point& out) {
    const auto p = parseCheckPoint(s);
    if (!p || !p->x || !p->y) return false;
    out = Point{*p->x, *p->y};
    return true;
}

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The shortest text that reads back as the same number: 0.5, 1500, 33.333333333333336.
std::string show(double v) { return shortestText(v); }

// --- tokens ----------------------------------------------------------------------------------

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words, or returns the reason it cannot. A # starts a comment only where a
// word could begin, so a#b is one word. A quote opens a text only at that same place, and its
// closing quote ends the token even when no space follows.
std::variant<std::vector<Token>, std::string> tokenize(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // The length test keeps a lone backslash at the end of the line from reading past
                // it; that line then fails as a text not closed.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    // \n is a line break (of a text field's lines); any other character stands for itself.
                    t.text += line[i + 1] == 'n' ? '\n' : line[i + 1];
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

// --- forms -----------------------------------------------------------------------------------
//
// A command's form is read word by word: lower-case words are literal ("a|b" for either), the
// upper-case ones are its arguments, "[...]" closes the form with words that may be left out.
// The argument names say their kind: T a target; MS, N, F, A, D numbers (milliseconds, ticks,
// a frame, an opacity, a tolerance); X,Y a point; VALUE a record value; "S" a quoted text; LIST
// the outside services' conditions; any other name (KEY, LABEL, NAME, FILE, STATE) a word.

enum class Slot { Literal, Target, Word, Quoted, Ms, Ticks, Frame, Count, Value, CheckPoint, Opacity, Tolerance, Conditions };

// One word of a compiled form, compared with the token at the same place in a line.
struct FormWord {
    Slot slot = Slot::Literal;
    std::vector<std::string> literals;  ///< Slot::Literal: the words it accepts
    bool optional = false;
};

// Turns a form's text into slots that fit() can walk. "expect T at X,Y [within D]" becomes the
// literal expect, a target, the literal at, a check point, and then the literal within and a
// tolerance, both optional.
std::vector<FormWord> compileForm(std::string_view form) {
    std::vector<FormWord> out;
    bool optional = false;
    std::istringstream in{std::string(form)};
    std::string w;
    while (in >> w) {
        if (w.front() == '[') {
            optional = true;
            w.erase(0, 1);
        }
        // Looked at after the opening bracket is gone, so a single bracketed word such as [T] both
        // opens and closes the optional part.
        const bool closes = !w.empty() && w.back() == ']';
        if (closes) w.pop_back();
        FormWord fw;
        fw.optional = optional;
        static const std::map<std::string, Slot, std::less<>> kinds = {
            {"T", Slot::Target},   {"T1", Slot::Target},        {"T2", Slot::Target},  {"KEY", Slot::Word},
            {"LABEL", Slot::Word}, {"NAME", Slot::Word},        {"FILE", Slot::Word},  {"\"S\"", Slot::Quoted},
            {"MS", Slot::Ms},      {"N", Slot::Ticks},          {"F", Slot::Frame},    {"K", Slot::Count},  {"VALUE", Slot::Value},
            {"A", Slot::Opacity},  {"X,Y", Slot::CheckPoint},   {"D", Slot::Tolerance},  {"STATE", Slot::Word},
            {"LIST", Slot::Conditions}, {"SUM", Slot::Word}, {"BUILD", Slot::Word},
        };
        // The argument names are looked up first. A word with a capital that is not among them is
        // a mistake in the table itself, so it throws instead of becoming a literal that scripts
        // would have to type.
        if (auto it = kinds.find(w); it != kinds.end()) {
            fw.slot = it->second;
        } else if (std::any_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            throw std::logic_error("scenario command form \"" + std::string(form) + "\": unknown argument " + w);
        } else {
            std::istringstream alts(w);
            // "locked|unlocked" becomes one word with two literals, and a word with more than one
            // literal is also passed to the action as an argument.
            for (std::string alt; std::getline(alts, alt, '|');) fw.literals.push_back(alt);
        }
        out.push_back(std::move(fw));
        if (closes) optional = false;
    }
    return out;
}

// Says why a token does not suit its slot, or nothing when it does. This runs while parsing, so a
// bad argument on the last line is reported before the first command has played. Targets and words
// pass whatever they hold, because only the running game can tell whether such a clip or key
// exists.
std::optional<std::string> checkSlot(Slot slot, const Token& t) {
    double v = 0;
    const std::string found = ", found " + quote(t.text);
    switch (slot) {
        case Slot::Literal:
        case Slot::Target:
        case Slot::Word: return std::nullopt;
        case Slot::Quoted:
            if (t.quoted) return std::nullopt;
            return "expected a text in double quotes" + found;
        case Slot::Ms:
            // Milliseconds may have a fraction. Ticks, frames and counts below must equal their
            // own floor, so 2.5 is refused there.
            if (parseNumber(t.text, v) && v >= 0 && v <= kMaxScriptWaitMs) return std::nullopt;
            return "expected a number of milliseconds from 0 to " + show(kMaxScriptWaitMs) + " (a day)" + found;
        case Slot::Ticks:
            if (parseNumber(t.text, v) && v >= 0 && v <= kMaxScriptTicks && v == std::floor(v)) return std::nullopt;
            return "expected a whole number of ticks from 0 to " + show(kMaxScriptTicks) + " (a day at 30 fps)" + found;
        case Slot::Frame:
            if (parseNumber(t.text, v) && v >= 1 && v <= 1e6 && v == std::floor(v)) return std::nullopt;
            return "expected a frame number (1, 2, ...)" + found;
        case Slot::Count:
            if (parseNumber(t.text, v) && v >= 1 && v <= 1e6 && v == std::floor(v)) return std::nullopt;
            return "expected a count (1, 2, ...)" + found;
        case Slot::Value:
            if (parseValue(t.text, t.quoted)) return std::nullopt;
            return "expected a value (true, false, absent, a number, \"text\" or [1,2,3])" + found;
        case Slot::CheckPoint:
            if (!t.quoted && parseCheckPoint(t.text)) return std::nullopt;
            return "expected a position x,y in pixels (\"_\" for a coordinate left unchecked)" + found;
        case Slot::Opacity:
            if (parseNumber(t.text, v) && v >= 0 && v <= 1) return std::nullopt;
            return "expected an opacity from 0 to 1" + found;
        case Slot::Tolerance:
            if (parseNumber(t.text, v) && v >= 0) return std::nullopt;
            return "expected a tolerance of 0 or more" + found;
        case Slot::Conditions: {
            auto parsed = parseServiceConditions(t.text);
            // The parser of the conditions words its own reason, which is passed on unchanged.
            if (auto* err = std::get_if<std::string>(&parsed)) return *err;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// --- the commands ----------------------------------------------------------------------------

/// The arguments of one step, by their place among the form's arguments (a choice such as
/// "locked|unlocked" is one, too).
struct Args {
    const ScriptStep& step;
    bool given(std::size_t i) const { return step.args[i] >= 0; }
    // Needs an argument that was given: ask given() first for an optional one, as its place would
    // be -1.
    const std::string& operator[](std::size_t i) const { return step.words[static_cast<std::size_t>(step.args[i])]; }
    bool quoted(std::size_t i) const { return step.quoted[static_cast<std::size_t>(step.args[i])]; }
    double number(std::size_t i, double otherwise = 0) const { return given(i) ? toNumber((*this)[i]) : otherwise; }
};

using Action = std::optional<std::string> (*)(Context& c, const Args& a);

struct Command {
    ScenarioCommand doc;
    enum class Kind {
        Structural,  ///< include, for, end: expanded by the parser, never run
        Offline,     ///< runs whether or not the game is running
        Game,        ///< needs the game running
        Starts,      ///< starts the game; its boot's errors are the step's
        Step,        ///< step and step end: read by the parser, run by the runner itself
    } kind = Kind::Game;
    // Null for the Structural and Step kinds, which are never called through the table; each other
    // row must have one.
    Action run = nullptr;
};

// An @name may find any number of clips in the tree, while a path from the root finds one at most.
// Callers decide whether none or several is a failure.
std::vector<ClipId> findTargets(Engine& e, const std::string& target) {
    if (!target.empty() && target[0] == '@') return e.findAll(std::string_view(target).substr(1));
    if (const ClipId c = e.find(e.root(), target); e.valid(c)) return {c};
    return {};
}

// The one clip a check names; fails when there is none, or more than one of an @name.
std::variant<ClipId, std::string> theClip(Engine& e, const std::string& target) {
    const auto found = findTargets(e, target);
    // For an @name the message gives the count, so none and several are told apart; a plain path
    // can only be missing.
    if (!target.empty() && target[0] == '@' && found.size() != 1) {
        return "expected one clip named " + quote(target.substr(1)) + ", found " + std::to_string(found.size());
    }
    if (found.empty()) return "expected " + target + " to be there, found it absent";
    return found[0];
}

// Where a pointer command acts on a target: the centre of its visible art, or for a ring or an
// L-shape the covered point nearest the centre.
std::optional<std::string> pointerAt(Engine& e, const std::string& target, Point& at) {
    // Coordinates are tried first, so "100,200" is taken as a place and not looked up as a clip.
    // None of the checks below for being shown or having art apply to it.
    if (parsePoint(target, at)) return std::nullopt;
    auto one = theClip(e, target);
    if (auto* err = std::get_if<std::string>(&one)) return *err;
    const ClipId clip = std::get<ClipId>(one);
    if (!e.shown(clip)) return "expected " + target + " to be shown, found it hidden";
    const Rect b = e.bounds(clip);
    if (b.empty()) return "expected " + target + " to show some art, found none";
    at = Point{b.x + b.w / 2, b.y + b.h / 2};
    // The centre is enough for most shapes; the search below is for art that does not cover its
    // own centre.
    if (e.artCovers(clip, at)) return std::nullopt;
    double best = -1;
    // The grid's step is a thirty-second of the shorter side, but no less than one pixel. A box of
    // 64 by 320 is sampled every 2 pixels, in 32 columns and 160 rows, starting half a step inside
    // the edge.
    const double stepPx = std::max(1.0, std::min(b.w, b.h) / 32);
    const Point centre = at;
    for (double y = b.y + stepPx / 2; y < b.y + b.h; y += stepPx) {
        for (double x = b.x + stepPx / 2; x < b.x + b.w; x += stepPx) {
            const double d = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
            // Distances are compared squared, which keeps their order without a root. The cheap
            // comparison comes first, so the art is tested only at points nearer than the best so
            // far.
            if ((best < 0 || d < best) && e.artCovers(clip, {x, y})) {
                best = d;
                at = Point{x, y};
            }
        }
    }
    // If no sample was covered, `at` is still the centre and the command acts there.
    return std::nullopt;
}

// A pointer command on its first argument.
template <void (*Deliver)(Engine&, Point)>
std::optional<std::string> pointerCommand(Context& c, const Args& a) {
    Engine& e = c.engine();
    // The pointer's present place serves when the target is left out, as "release" alone allows.
    Point at = e.pointer();
    if (a.given(0)) {
        if (auto err = pointerAt(e, a[0], at)) return err;
    }
    Deliver(e, at);
    return std::nullopt;
}

void deliverPress(Engine& e, Point at) { e.pointerPress(at); }
void deliverRelease(Engine& e, Point at) { e.pointerRelease(at); }
void deliverMove(Engine& e, Point at) { e.pointerMove(at); }
// No tick runs between the two, so the game sees the press and the release at the same moment of
// its clock.
void deliverClick(Engine& e, Point at) {
    e.pointerPress(at);
    e.pointerRelease(at);
}

// A drag moves like a finger: a press, then one move a tick for kDragTicks ticks, and the
// release one tick after the last move.
constexpr int kDragTicks = 5;

std::optional<std::string> drag(Context& c, const Args& a) {
    Engine& e = c.engine();
    Point from, to;
    // Both ends are found before anything is pressed, so a missing second target fails without
    // leaving the pointer down. The places are fixed here and do not follow a clip that moves
    // during the drag.
    if (auto err = pointerAt(e, a[0], from)) return err;
    if (auto err = pointerAt(e, a[1], to)) return err;
    e.pointerPress(from);
    // From 0,0 to 100,50 the moves go to 20,10, then 40,20, 60,30, 80,40 and 100,50, each after a
    // tick. With the tick before the release, a drag takes six ticks of the game.
    for (int i = 1; i <= kDragTicks; ++i) {
        e.tick();
        e.pointerMove({from.x + (to.x - from.x) * i / kDragTicks, from.y + (to.y - from.y) * i / kDragTicks});
    }
    e.tick();
    e.pointerRelease(to);
    return std::nullopt;
}

std::optional<std::string> setRecord(Context& c, const Args& a) {
    // The value was accepted while parsing, so it is unpacked without a test. The quoted flag must
    // go along, or the text "5" would be stored as a number.
    const ExpectedValue v = *parseValue(a[1], a.quoted(1));
    if (std::holds_alternative<Absent>(v)) {
        c.store().remove(a[0]);
    } else {
        c.store().write(a[0], std::get<StoreValue>(v));
    }
    // Unflushed writes are lost at a restart, so without this a fixture set just before one would
    // vanish.
    c.store().flush();
    return std::nullopt;
}

std::optional<std::string> expectRecord(Context& c, const Args& a) {
    const ExpectedValue want = *parseValue(a[1], a.quoted(1));
    const auto got = c.store().read(a[0]);
    // The comparison is exact and minds the kind of value, as sameValue() does it.
    if (sameValue(want, got)) return std::nullopt;
    const std::string wantText = std::holds_alternative<Absent>(want) ? "absent" : formatStoreValue(std::get<StoreValue>(want));
    return "expected record " + a[0] + " = " + wantText + ", found " + describeValue(got);
}

std::optional<std::string> expectScreen(Context& c, const Args& a) {
    Engine& e = c.engine();
    const std::string_view label = e.currentLabel(e.root());
    if (label == a[0]) return std::nullopt;
    // The frame number is added because a frame without a label would otherwise give no clue to
    // where the clip stands.
    return "expected screen " + quote(a[0]) + ", found " + (label.empty() ? std::string("no label") : quote(label)) +
           " (frame " + std::to_string(e.currentFrame(e.root())) + ")";
}

std::optional<std::string> expectInput(Context& c, const Args& a) {
    Engine& e = c.engine();
    // Input counts as locked when the root passes no mouse events to its children.
    const bool locked = !e.mouseChildren(e.root());
    const std::string& want = a[0];
    // The form admits only the two words, so anything but "locked" means unlocked. The other
    // checks of a choice between two words work the same way.
    if (locked == (want == "locked")) return std::nullopt;
    return "expected input " + want + ", found it " + (locked ? "locked" : "unlocked");
}

std::optional<std::string> expectPointer(Context& c, const Args& a) {
    const bool shown = c.engine().systemPointerVisible();
    const std::string& want = a[0];
    if (shown == (want == "shown")) return std::nullopt;
    return "expected the pointer " + want + ", found it " + (shown ? "shown" : "hidden");
}

std::optional<std::string> expectTrace(Context& c, const Args& a) {
    // Looks for part of a line, not a whole one. The trace is emptied at each boot, so lines from
    // an earlier run of the game do not count.
    for (const std::string& line : c.trace) {
        if (line.find(a[0]) != std::string::npos) return std::nullopt;
    }
    return "expected a trace line containing " + quote(a[0]) + " since boot, found none among " +
           std::to_string(c.trace.size());
}

std::optional<std::string> expectService(Context& c, const Args& a) {
    const std::optional<std::string> got = c.engine().services().observe(a[0]);
    // An unknown key is told apart from a wrong state, and the message lists the keys that can be
    // asked for.
    if (!got) return "no service state " + quote(a[0]) + " (one of: " + std::string(OutsideServices::observeKeys()) + ")";
    if (*got == a[1]) return std::nullopt;
    return "expected service " + a[0] + " " + quote(a[1]) + ", found " + quote(*got);
}

std::optional<std::string> expectMusic(Context& c, const Args& a) {
    const std::string& playing = c.engine().sound().musicPlaying();
    // Silence is an empty name in the engine and the word "none" in a script.
    const std::string got = playing.empty() ? "none" : playing;
    if (got == a[0]) return std::nullopt;
    return "expected music " + quote(a[0]) + ", found " + quote(got);
}

std::optional<std::string> expectNoTrace(Context& c, const Args& a) {
    for (const std::string& line : c.trace) {
        if (line.find(a[0]) != std::string::npos) return "expected no trace line containing " + quote(a[0]) + " since boot, found " + quote(line);
    }
    return std::nullopt;
}

std::optional<std::string> expectPresence(Context& c, const Args& a) {
    Engine& e = c.engine();
    const std::string& what = a[0];
    const std::string& check = a[1];
    const auto found = findTargets(e, what);
    // Several clips of one name fail whichever word is checked, "absent" included. Only an @name
    // can find more than one, so dropping its first character drops the @.
    if (found.size() > 1) return "expected one clip named " + quote(what.substr(1)) + ", found " + std::to_string(found.size());
    if (check == "absent") {
        if (found.empty()) return std::nullopt;
        return "expected " + what + " absent, found it (" + (e.shown(found[0]) ? "shown" : "hidden") + ")";
    }
    if (found.empty()) return "expected " + what + " to be there, found it absent";
    // A clip that is there passes "visible" when shown and "hidden" when not; a missing clip does
    // not count as hidden.
    if (e.shown(found[0]) == (check == "visible")) return std::nullopt;
    return "expected " + what + " " + check + ", found it " + (e.shown(found[0]) ? "visible" : "hidden");
}

// A check of one clip named by the first argument.
template <std::optional<std::string> (*Check)(Engine&, ClipId, const Args&)>
std::optional<std::string> clipCheck(Context& c, const Args& a) {
    Engine& e = c.engine();
    // Finds the clip once for the checks built on this template, so each of them can assume a
    // valid, single clip and deal only with its own property.
    auto one = theClip(e, a[0]);
    if (auto* err = std::get_if<std::string>(&one)) return *err;
    return Check(e, std::get<ClipId>(one), a);
}

std::optional<std::string> frameIs(Engine& e, ClipId clip, const Args& a) {
    // The slot admits whole numbers up to a million only, so the cast loses nothing.
    const int want = static_cast<int>(a.number(1));
    if (e.currentFrame(clip) == want) return std::nullopt;
    return "expected " + a[0] + " at frame " + a[1] + ", found frame " + std::to_string(e.currentFrame(clip));
}

std::optional<std::string> labelIs(Engine& e, ClipId clip, const Args& a) {
    const std::string_view got = e.currentLabel(clip);
    if (got == a[1]) return std::nullopt;
    return "expected " + a[0] + " at label " + quote(a[1]) + ", found " + (got.empty() ? std::string("no label") : quote(got)) +
           " (frame " + std::to_string(e.currentFrame(clip)) + ")";
}

std::optional<std::string> textIs(Engine& e, ClipId clip, const Args& a) {
    if (e.text(clip) == a[1]) return std::nullopt;
    return "expected " + a[0] + " text " + quote(a[1]) + ", found " + quote(e.text(clip));
}

// Used when a check gives no "within D"; a difference equal to the tolerance still passes.
constexpr double kPositionTolerancePx = 0.5;
constexpr double kAlphaTolerance = 0.01;

std::optional<std::string> positionIs(Engine& e, ClipId clip, const Args& a) {
    const CheckPoint want = *parseCheckPoint(a[1]);
    const double within = a.number(2, kPositionTolerancePx);
    const double x = e.x(clip), y = e.y(clip);
    // An unset coordinate passes by itself. "10,_" with the usual tolerance accepts a clip at
    // 10.4,99 and refuses one at 10.6,99.
    const bool near = (!want.x || std::abs(x - *want.x) <= within) && (!want.y || std::abs(y - *want.y) <= within);
    if (near) return std::nullopt;
    return "expected " + a[0] + " at " + a[1] + " (within " + show(within) + "), found " + show(x) + "," + show(y);
}

std::optional<std::string> alphaIs(Engine& e, ClipId clip, const Args& a) {
    const double within = a.number(2, kAlphaTolerance);
    // Reads the clip's own transform, so a faded parent does not change the result.
    const double alpha = e.transform(clip).alpha;
    if (std::abs(alpha - a.number(1)) <= within) return std::nullopt;
    return "expected " + a[0] + " at alpha " + a[1] + " (within " + show(within) + "), found " + show(alpha);
}

std::optional<std::string> glowIs(Engine& e, ClipId clip, const Args& a) {
    const bool want = a[1] == "on";
    // Only whether a glow exists is compared, not its colour or strength.
    if (e.glow(clip).has_value() == want) return std::nullopt;
    return "expected " + a[0] + " glow " + a[1] + ", found it " + (want ? "off" : "on");
}

// The hand shows where a press would reach a clip that, or whose ancestor, asks for it.
std::optional<std::string> expectHand(Context& c, const Args& a) {
    Engine& e = c.engine();
    Point at;
    // Uses the same point that a press on this target would use, so the check and the press agree
    // about what lies under the pointer.
    if (auto err = pointerAt(e, a[0], at)) return err;
    const ClipId hit = e.hitTest(at);
    const bool hand = e.wantsHandCursor(at);
    const bool want = a[1] == "on";
    if (hand == want) return std::nullopt;
    // The clip hit plays no part in the verdict; it only tells the reader what covers the target
    // when the hand is not as expected.
    const std::string reaches = !e.valid(hit) ? std::string("nothing") : hit == e.root() ? std::string("the root") : e.path(hit);
    return "expected the hand over " + a[0] + " " + a[1] + ", found it " + (hand ? "on" : "off") +
           " (a press there reaches " + reaches + ")";
}

std::optional<std::string> clearRecord(Context& c, const Args&) {
    std::vector<std::string> keys;
    // The keys are copied first, because removing entries while walking the store's own values
    // would pull the container from under the loop.
    for (const auto& entry : c.store().values()) keys.push_back(entry.first);
    for (const std::string& key : keys) c.store().remove(key);
    c.store().flush();
    return std::nullopt;
}

std::optional<std::string> expectPicture(Context& c, const Args& a) {
    // The function is optional; without it the check fails instead of passing unseen.
    if (!c.pictureSum) return std::string("pictures cannot be drawn in this build");
    std::string error;
    const std::optional<std::string> sum = c.pictureSum(c.app, error);
    // When the picture cannot be drawn, the reason that the function left in `error` becomes the
    // step's failure.
    if (!sum) return error;
    if (*sum == a[0]) return std::nullopt;
    return "expected the picture " + a[0] + ", found " + *sum + " (a screenshot line here shows it)";
}

// A recording names the build and content it was made on: another build may play it otherwise,
// so the replay says so, and goes on.
std::optional<std::string> recordedOn(Context& c, const Args& a) {
    if (a[0] != thisBuild()) {
        c.out << "warning: this session was recorded by build " << a[0] << " and is replayed by build " << thisBuild()
              << ": the replay may not reach the same end\n";
    }
    if (a[1] != c.app.contentChecksum()) {
        c.out << "warning: this session was recorded on content " << a[1] << " and is replayed on content "
              << c.app.contentChecksum() << ": the replay may not reach the same end\n";
    }
    // Succeeds even when both warnings were printed; whether the replay truly went elsewhere is
    // left to the expect lines at its end.
    return std::nullopt;
}

std::optional<std::string> screenshot(Context& c, const Args& a) {
    if (!c.screenshot) return std::string("screenshots are not available in this build");
    const std::string err = c.screenshot(c.app, a[0]);
    // The screenshot function reports success as an empty text, which is turned here into the form
    // that run() expects.
    return err.empty() ? std::nullopt : std::optional<std::string>(err);
}

using K = Command::Kind;

// The script language, one row a command. The parser tries the rows in order; the first whose
// form the line fits runs, so the fixed words (record, screen, picture, input, pointer, trace, service) come before
// the forms that start with a target.
const std::vector<Command>& commands() {
    // Built at the first call, so the constants further down that look up rows while the program
    // starts find it ready. A row's index is what ScriptStep::command holds, and compiledForms()
    // keeps the same order, so the two must stay in step.
    static const std::vector<Command> table = {
        {{"boot", "start the application: open the store from disk, build the root, enter frame 1"}, K::Starts,
         [](Context& c, const Args&) -> std::optional<std::string> {
             // Emptied before the boot, so that the lines the boot itself writes count as lines
             // since boot.
             c.trace.clear();
             c.app.boot();
             return std::nullopt;
         }},
        {{"restart", "the process dies at once (no flush: unflushed writes are lost), then `boot`"}, K::Starts,
         [](Context& c, const Args&) -> std::optional<std::string> {
             // The kill comes first and the trace is emptied after it, so anything written while
             // the old game dies is not taken for the new one's.
             c.app.kill();
             c.trace.clear();
             c.app.boot();
             return std::nullopt;
         }},
        {{"restart after flush K", "the K-th flush from here is the process's last: at the end of the command that makes it, the process dies with the record as that flush left it (later writes and flushes are lost), then `boot`"}, K::Game,
         [](Context& c, const Args& a) -> std::optional<std::string> {
             // Only arms the kill, replacing one armed before. The commands after this one make
             // the flushes, and run() carries out the kill at the end of the one that makes the
             // last.
             c.armed = {static_cast<long>(a.number(0)), std::nullopt};
             // The observer refers to the runner's member and not to the Context, which lives only
             // as long as run().
             c.app.setFlushObserver([&armed = c.armed](const Store& store) {
                 // With K of 2 the first flush leaves 1 and the second leaves 0 and copies the
                 // record. A third finds the count at 0 and does nothing, so the copy stays as the
                 // K-th flush left it.
                 if (armed.flushes > 0 && --armed.flushes == 0) armed.record.emplace(store.values().begin(), store.values().end());
             });
             return std::nullopt;
         }},
        {{"wait MS", "advance the game clock by MS milliseconds (up to a day), running each tick that falls due"}, K::Game,
         [](Context& c, const Args& a) -> std::optional<std::string> {
             c.engine().advance(a.number(0));
             return std::nullopt;
         }},
        {{"frames N", "run N ticks (up to a day's)"}, K::Game,
         [](Context& c, const Args& a) -> std::optional<std::string> {
             for (auto i = static_cast<long>(a.number(0)); i > 0; --i) c.engine().tick();
             return std::nullopt;
         }},
        {{"press T", "press the pointer on T"}, K::Game, pointerCommand<deliverPress>},
        {{"release [T]", "release the pointer on T, or where it is"}, K::Game, pointerCommand<deliverRelease>},
        {{"move T", "move the pointer onto T"}, K::Game, pointerCommand<deliverMove>},
        {{"click T", "press and release on T at once"}, K::Game, pointerCommand<deliverClick>},
        {{"cancel", "the pointer's press is forgotten: its release will never come (focus lost, a touch cancelled)"}, K::Game,
         [](Context& c, const Args&) -> std::optional<std::string> {
             c.engine().cancelPointer();
             return std::nullopt;
         }},
        {{"drag T1 T2", "press on T1, move to T2 in five moves a tick apart, release there a tick after the last"}, K::Game, drag},
        {{"deactivate", "the application leaves the front"}, K::Game,
         [](Context& c, const Args&) -> std::optional<std::string> {
             c.app.deactivate();
             return std::nullopt;
         }},
        {{"activate", "the application comes to the front"}, K::Game,
         [](Context& c, const Args&) -> std::optional<std::string> {
             c.app.activate();
             return std::nullopt;
         }},
        {{"arch NAME", "the processor architecture reported from the next boot (`ARM`, `x86`)"}, K::Offline,
         [](Context& c, const Args& a) -> std::optional<std::string> {
             c.app.setArchitecture(a[0]);
             return std::nullopt;
         }},
        {{"services LIST", "the outside services' stand-ins from the next boot: the words of `--services`, joined by commas"},
         K::Offline,
         [](Context& c, const Args& a) -> std::optional<std::string> {
             // The list was parsed once already by checkSlot(), so the conditions are there to be
             // taken.
             c.app.setServiceConditions(std::get<ServiceConditions>(parseServiceConditions(a[0])));
             return std::nullopt;
         }},
        {{"set record KEY VALUE", "write and flush (fixtures); `absent` removes the key"}, K::Game, setRecord},
        {{"clear record", "remove every key of the record, and flush"}, K::Game, clearRecord},
        {{"recorded by BUILD on content SUM", "a recorded session's origin: replayed by another build or on other content, a warning names both"},
         K::Offline, recordedOn},
        {{"screenshot FILE", "write the current picture as PNG"}, K::Game, screenshot},
        {{"expect record KEY VALUE", "VALUE: `true`, `false`, `absent`, a number, `\"text\"` or `[1,2,3]`"}, K::Game, expectRecord},
        {{"expect screen LABEL", "the label of the top-level clip's current frame"}, K::Game, expectScreen},
        {{"expect picture SUM", "the checksum of the picture drawn at the game area's size, as a recording's end writes it"},
         K::Game, expectPicture},
        {{"expect input locked|unlocked", "the input lock"}, K::Game, expectInput},
        {{"expect pointer shown|hidden", "the system pointer"}, K::Game, expectPointer},
        {{"expect trace \"S\"", "a trace line since the latest boot contains S"}, K::Game, expectTrace},
        {{"expect no trace \"S\"", "no trace line since the latest boot contains S"}, K::Game, expectNoTrace},
        {{"expect service KEY STATE", "what can be seen of the outside services: `banner` (hidden, loading, shown), `interstitial` (none, loading, ready, showing), `push` (off, registering, registered, failed), `rating_prompt` (shown, none), `last_address`; the counts `banner_requests`, `banner_removals`, `interstitial_loads`, `interstitial_shows`, `rating_pages`, `addresses`"},
         K::Game, expectService},
        {{"expect music NAME", "the music loop a player hears now (`none`: silence)"}, K::Game, expectMusic},
        {{"expect T visible|hidden|absent", "T shown (it and every ancestor visible), hidden, or not in the tree"}, K::Game,
         expectPresence},
        {{"expect T frame F", "T's current frame"}, K::Game, clipCheck<frameIs>},
        {{"expect T label LABEL", "the latest label at or before T's frame"}, K::Game, clipCheck<labelIs>},
        {{"expect T text \"S\"", "the text field T shows S"}, K::Game, clipCheck<textIs>},
        {{"expect T at X,Y [within D]", "T's position in its parent, to D pixels (0.5 unless given); `_` leaves a coordinate unchecked"},
         K::Game, clipCheck<positionIs>},
        {{"expect T alpha A [within D]", "T's own opacity, to D (0.01 unless given)"}, K::Game, clipCheck<alphaIs>},
        {{"expect T glow on|off", "T has a glow filter"}, K::Game, clipCheck<glowIs>},
        {{"expect T hand on|off", "the pointer over T shows the hand: a press there reaches a clip that asks for it, itself or through an ancestor"},
         K::Game, expectHand},
        {{"include FILE [NAME=VALUE ...]", "play the lines of FILE (beside this script, or else the content's: `route/dial.inc`) here, `$NAME` standing for VALUE in them"},
         K::Structural, nullptr},
        {{"for NAME ... in VALUE ...", "repeat the lines up to `end` once for each group of values (`A..B`: the whole numbers A to B)"},
         K::Structural, nullptr},
        {{"for NAME ... in", "the same with one row of values a line, the rows ended by a line `do`"}, K::Structural, nullptr},
        {{"end", "ends the lines of a `for`"}, K::Structural, nullptr},
        {{"step NAME when KEY=VALUE ...", "a step of a route: when every KEY already holds its VALUE (`KEY!=VALUE`: any other) the lines up to `step end` are skipped, else they play and must leave the record so"},
         K::Step, nullptr},
        {{"step end", "ends the lines of a `step`"}, K::Step, nullptr},
        {{"hint \"S\"", "what the step it is written in asks of the player, in a line a stuck player is shown; nothing plays"},
         K::Offline, [](Context&, const Args&) -> std::optional<std::string> { return std::nullopt; }},
    };
    return table;
}

const std::vector<std::vector<FormWord>>& compiledForms() {
    // Compiled once and kept, since each line of each script is matched against it. The index of a
    // form is the index of its command.
    static const std::vector<std::vector<FormWord>> forms = [] {
        std::vector<std::vector<FormWord>> out;
        for (const Command& c : commands()) {
            // The parser reads these rows itself, so they get an empty form, which match() passes
            // over; leaving them out would shift the indexes.
            const bool byParser = c.kind == K::Structural || c.kind == K::Step;
            out.push_back(byParser ? std::vector<FormWord>{} : compileForm(c.doc.form));
        }
        return out;
    }();
    return forms;
}

// How well one form suits one line. `full` means it can run; the other fields serve to choose the
// message when no form fits.
struct Fit {
    bool full = false;
    bool literalsMatch = true;
    int score = 0;                         ///< literal words matched before the first that does not
    std::optional<std::string> argError;   ///< the first argument of the wrong kind
    bool countFits = false;
    std::vector<int> args;
};

Fit fit(const std::vector<FormWord>& form, const std::vector<Token>& t) {
    Fit f;
    std::size_t required = 0;
    for (const FormWord& w : form) required += w.optional ? 0 : 1;
    // The optional words come all together or not at all: "within" without its number gives a
    // count between the two and does not fit.
    f.countFits = t.size() == required || t.size() == form.size();
    bool mismatch = false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const FormWord& w = form[i];
        if (i >= t.size() && w.optional) {
            // An argument left out still takes its place as -1, so the arguments of a form have
            // the same positions in each line.
            if (w.slot != Slot::Literal || w.literals.size() > 1) f.args.push_back(-1);
            continue;
        }
        if (w.slot == Slot::Literal) {
            const bool same = i < t.size() && !t[i].quoted &&
                              std::find(w.literals.begin(), w.literals.end(), t[i].text) != w.literals.end();
            // Counting stops at the first literal that differs, which makes the score a measure of
            // how far the line follows the form.
            if (same && !mismatch) ++f.score;
            if (!same) mismatch = true;
            if (w.literals.size() > 1) f.args.push_back(i < t.size() ? static_cast<int>(i) : -1);
            continue;
        }
        f.args.push_back(i < t.size() ? static_cast<int>(i) : -1);
        // Only the first bad argument is kept. The walk goes on, though, as a literal further
        // along may still show that another form was meant.
        if (i < t.size() && !f.argError) f.argError = checkSlot(w.slot, t[i]);
    }
    f.literalsMatch = !mismatch;
    f.full = !mismatch && f.countFits && !f.argError;
    return f;
}

struct Match {
    std::size_t command = 0;
    std::vector<int> args;
};

// Finds the first row that a line fits in full, or says what is wrong with it. The caller passes
// at least one token, since lines without any are dropped by readSource().
std::variant<Match, std::string> match(const std::vector<Token>& t) {
    const auto& forms = compiledForms();
    std::vector<std::size_t> sameVerb;
    std::vector<Fit> fits;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const auto& form = forms[i];
        if (form.empty() || t[0].quoted) continue;
        const auto& verbs = form[0].literals;
        // Only forms that begin with the line's first word are considered, and those alone appear
        // in a usage message.
        if (std::find(verbs.begin(), verbs.end(), t[0].text) == verbs.end()) continue;
        Fit f = fit(form, t);
        if (f.full) return Match{i, std::move(f.args)};
        sameVerb.push_back(i);
        fits.push_back(std::move(f));
    }
    if (sameVerb.empty()) return "unknown command " + quote(t[0].text);
    // Keeps the forms that the line followed furthest. "expect record coins" matches two literals
    // of "expect record KEY VALUE" and only one of the other expect forms, so the usage shows that
    // single form.
    int best = 0;
    for (const Fit& f : fits) best = std::max(best, f.score);
    std::vector<std::size_t> closest;
    for (std::size_t k = 0; k < fits.size(); ++k) {
        if (fits[k].score == best) closest.push_back(k);
    }
    if (closest.size() == 1) {
        const Fit& f = fits[closest[0]];
        // When one form is left and only an argument is wrong, its own reason says more than the
        // usage would: "wait soon" reports that a number of milliseconds was expected.
        if (f.literalsMatch && f.countFits && f.argError) return *f.argError;
    }
    std::string usage = "usage: ";
    for (std::size_t k = 0; k < closest.size(); ++k) {
        usage += (k ? " | " : "") + std::string(commands()[sameVerb[closest[k]]].doc.form);
    }
    return usage;
}

// --- route steps -----------------------------------------------------------------------------

std::size_t commandRow(std::string_view form) {
    const auto& table = commands();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].doc.form == form) return i;
    }
    throw std::logic_error("no scenario command " + std::string(form));
}

// These texts must stay the same as in the table; changing one of the two alone throws while the
// constants are being set up.
const std::size_t kStepBegins = commandRow("step NAME when KEY=VALUE ...");
const std::size_t kStepEnds = commandRow("step end");
const std::size_t kHint = commandRow("hint \"S\"");

constexpr const char* kStepUsage = "usage: step NAME when KEY=VALUE ... (the record that says the step is done; KEY!=VALUE for any other value), or step end";

/// One KEY=VALUE (or KEY!=VALUE) of a step line.
struct StepCondition {
    std::string key;
    bool equal = true;
    std::string value;
};

std::optional<StepCondition> stepCondition(const std::string& word) {
    const std::size_t eq = word.find('=');
    // Splits at the first = sign, so "a=b=c" has the key a and the value b=c. In "a!=3" the sign
    // is at place 2 with a ! before it, which gives the key a, the value 3 and `equal` false.
    // "!=3" has an empty key and is refused.
    if (eq == std::string::npos) return std::nullopt;
    const bool negated = eq > 0 && word[eq - 1] == '!';
    StepCondition c{word.substr(0, negated ? eq - 1 : eq), !negated, word.substr(eq + 1)};
    if (c.key.empty()) return std::nullopt;
    return c;
}

/// A step line's words checked: `step end`, or a name and one KEY=VALUE or more after `when`.
std::optional<std::string> checkStep(const std::vector<Token>& t) {
    // Only the bare word "end" closes a step, and only when nothing follows it.
    if (t.size() == 2 && !t[1].quoted && t[1].text == "end") return std::nullopt;
    if (t.size() < 4 || t[1].quoted || t[2].quoted || t[2].text != "when") return std::string(kStepUsage);
    for (std::size_t k = 3; k < t.size(); ++k) {
        const auto c = t[k].quoted ? std::nullopt : stepCondition(t[k].text);
        if (!c) return "expected KEY=VALUE or KEY!=VALUE after when, found " + quote(t[k].text) + "; " + kStepUsage;
        // The value is read as a bare word, so a text cannot be a condition. Checking it here lets
        // stepUnmet() unpack the conditions later without a test.
        if (!parseValue(c->value, false)) {
            return "expected a value (true, false, absent, a number or [1,2,3]) after " + c->key + (c->equal ? "=" : "!=") +
                   ", found " + quote(c->value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> stepUnmet(Context& c, const ScriptStep& s) { return tw::platform::stepUnmet(c.store(), s); }

// --- expansion of includes and loops ---------------------------------------------------------

constexpr int kMaxIncludeDepth = 16;
// Bounds the list that the runner must walk and keep in memory, apart from the bound on lines
// made.
constexpr std::size_t kMaxSteps = 100'000;
constexpr long kMaxRange = 100'000;
// Expansion is bounded in what it makes, steps or not: every line it goes through, every row a
// loop repeats and every value a range makes counts, so loops whose bodies make no step end at
// once too; and in time, as a last guard well past what the lines take (a fuzzer gives up at
// 10 s). The time is the processor time the expansion has used, not the clock on the wall, so a
// busy machine does not turn a script the lines bound would refuse into one refused for time.
constexpr std::size_t kMaxLinesMade = 400'000;
constexpr std::chrono::milliseconds kMaxExpandTime{8000};

// The tokens are kept as written, with their $NAMEs, because a line in a loop is replaced anew for
// each row. The text is what a failure shows to the reader.
struct Line {
    int number = 0;
    std::string text;
    std::vector<Token> tokens;
};

struct Source {
    std::string file;
    std::vector<Line> lines;  ///< the lines that hold a command
};

using Bindings = std::map<std::string, std::string, std::less<>>;

// A name may not begin with a digit. The casts matter because these functions are undefined for a
// negative char, as a byte of an accented letter may be.
bool isName(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Replaces each $NAME, ${NAME} and $$ of a word; returns what is wrong, if anything.
std::optional<std::string> substitute(const std::string& in, const Bindings& b, std::string& out) {
    // With a bound to 5, "$a$$b" becomes "5$b" and "${a}x" becomes "5x", while "$ax" would ask for
    // a name ax. What a name stands for is copied as it is and not searched for further names.
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '$') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        std::string name;
        if (i + 1 < in.size() && in[i + 1] == '{') {
            const std::size_t close = in.find('}', i + 2);
            if (close == std::string::npos) return std::string("a ${ is not closed: add the }");
            name = in.substr(i + 2, close - i - 2);
            i = close;
        } else {
            std::size_t j = i + 1;
            while (j < in.size() && (std::isalnum(static_cast<unsigned char>(in[j])) || in[j] == '_')) name += in[j++];
            // Steps back to the last character of the name, since the loop moves on by one itself.
            i = j - 1;
        }
        const auto it = b.find(name);
        // A $ with no name after it ends here as well. The message lists the names bound at this
        // place, so a misspelt one is easy to see.
        if (name.empty() || it == b.end()) {
            std::string known;
            for (const auto& entry : b) known += (known.empty() ? "" : ", ") + entry.first;
            return "unknown name $" + name + " (" + (known.empty() ? "no names are bound here" : "bound here: " + known) +
                   "): names come from a for or from an include's NAME=VALUE; write $$ for a dollar sign";
        }
        out += it->second;
    }
    return std::nullopt;
}

// Splits a script into lines with their tokens. Lines that are blank or hold only a comment are
// dropped but still counted, so the numbers in messages are those of the file.
std::variant<Source, ScriptError> readSource(std::string_view text, const std::string& file) {
    Source src{file, {}};
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // A last line without a line break ends at the end of the text; the smaller of the two
        // covers the search that finds none.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        pos = end + 1;
        auto tokens = tokenize(line);
        if (auto* err = std::get_if<std::string>(&tokens)) return ScriptError{file, lineNo, *err, ""};
        auto& list = std::get<std::vector<Token>>(tokens);
        if (!list.empty()) {
            std::string_view shown = line;
            while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t')) shown.remove_prefix(1);
            while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t' || shown.back() == '\r')) shown.remove_suffix(1);
            src.lines.push_back(Line{lineNo, std::string(shown), std::move(list)});
        }
        if (end == text.size()) break;
    }
    return src;
}

/// Reads a script file whole: only a regular file (links followed) of at most kLargestScript
/// bytes, so a device, a pipe or a folder is refused before it is opened. `what` names it in
/// the reason.
std::optional<std::string> readScriptFile(const std::filesystem::path& path, const std::string& what, std::string& text) {
    namespace fs = std::filesystem;
    std::error_code code;
    // The calls with an error code report trouble as a value and do not throw, so each case can be
    // turned into its own sentence.
    const fs::file_status status = fs::status(path, code);
    if (code || !fs::exists(status)) return "cannot read " + what + " " + path.string() + ": there is no such file";
    if (!fs::is_regular_file(status)) return what + " " + path.string() + " is not a regular file";
    const auto size = fs::file_size(path, code);
    if (code) return "cannot read " + what + " " + path.string() + ": " + code.message();
    if (size > kLargestScript) {
        return what + " " + path.string() + " is larger than " + std::to_string(kLargestScript) + " bytes, more than any script";
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    if (!in && !in.eof()) return "cannot read " + what + " " + path.string();
    text = read.str();
    // The size was taken before the file was opened, and the file may have grown since, so what
    // was read is measured again.
    if (text.size() > kLargestScript) return what + " " + path.string() + " grew past " + std::to_string(kLargestScript) + " bytes while read";
    return std::nullopt;
}

// Expands a script by recursion: file() splits a text into lines and runs block() over them, and
// block() turns to loop() for a `for` and to include() for an include, which lead back to block()
// and file(). Steps are added to the Script in the order they will play. Names travel down as
// arguments, as does `where`, the chain of loops and includes shown in messages; the first error
// ends the whole expansion.
class Expander {
public:
    /// `root`: the folder below which includes are read; `routeRoot`: a second one, the content's
    /// route folder (canonical; empty: none).
    Expander(Script& out, std::filesystem::path root, std::filesystem::path routeRoot)
        : out_(out), root_(std::move(root)), routeRoot_(std::move(routeRoot)), startedAt_(std::clock()) {}

    std::optional<ScriptError> file(std::string_view text, const std::string& path, const Bindings& b, const std::string& where) {
        auto src = readSource(text, path);
        if (auto* err = std::get_if<ScriptError>(&src)) return *err;
        // Normalized in the same way as include() does it, because the two spellings are compared
        // there as text.
        files_.push_back(std::filesystem::path(path).lexically_normal().string());
        auto result = block(std::get<Source>(src), 0, std::get<Source>(src).lines.size(), b, where);
        // Taken off again whether or not the block failed, so that the chain holds only the files
        // being read at this moment and one file may be included twice in a row.
        files_.pop_back();
        return result;
    }

private:
    // Looks at the word as written, before names are replaced. A loop's structure is therefore the
    // same for each row, and a $NAME that stands for "end" closes nothing.
    static bool is(const Line& l, std::string_view verb) { return !l.tokens[0].quoted && l.tokens[0].text == verb; }

    // The index of the `end` that closes the block starting at `from`, or npos.
    static std::size_t endOf(const Source& src, std::size_t from, std::size_t to) {
        int depth = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (is(src.lines[i], "for")) ++depth;
            // An inner `for` raises the depth and its `end` lowers it again. For the lines for,
            // end, end the first end finds the depth at 1 and the second finds it at 0, which is
            // the one sought. A "step end" does not count, as its first word is step.
            if (is(src.lines[i], "end") && depth-- == 0) return i;
        }
        return std::string::npos;
    }

    /// Counts `lines` more lines made; the reason to stop when expansion has gone past its bounds.
    std::optional<std::string> made(std::size_t lines) {
        made_ += lines;
        if (made_ > kMaxLinesMade) {
            return "the script's loops and includes make more than " + std::to_string(kMaxLinesMade) +
                   " lines: are its loops nested too deep?";
        }
        // Reading the clock for each line would be slow, so it is read only when the count passes
        // another multiple of 4096.
        if ((made_ >> 12) != (checkedAt_ >> 12)) {
            checkedAt_ = made_;
            const auto used = std::chrono::milliseconds((std::clock() - startedAt_) * 1000 / CLOCKS_PER_SEC);
            if (used > kMaxExpandTime) {
                return "the script's loops and includes take longer than " + std::to_string(kMaxExpandTime.count()) +
                       " ms to expand: are its loops nested too deep?";
            }
        }
        return std::nullopt;
    }

    // Expands the lines from `from` up to but not including `to`. Nested blocks are handled by the
    // recursion, so an `end` or `do` that this loop meets belongs to no `for`.
    std::optional<ScriptError> block(const Source& src, std::size_t from, std::size_t to, const Bindings& b, const std::string& where) {
        for (std::size_t i = from; i < to; ++i) {
            const Line& line = src.lines[i];
            const auto fail = [&](std::string message) { return ScriptError{src.file, line.number, std::move(message), where}; };
            // Counted before the line is looked at, so lines that make no step are counted too.
            if (auto over = made(1)) return fail(*over);
            std::vector<Token> tokens;
            for (const Token& t : line.tokens) {
                Token& u = tokens.emplace_back(Token{"", t.quoted});
                // The quoted flag stays that of the written token, so a name inside quotes still
                // gives a text, whatever it stands for.
                if (auto err = substitute(t.text, b, u.text)) return fail(*err);
            }
            if (is(line, "for")) {
                auto next = loop(src, i, to, tokens, b, where);
                if (auto* err = std::get_if<ScriptError>(&next)) return *err;
                // Set to the loop's own `end`, which the increment then passes.
                i = std::get<std::size_t>(next);
            } else if (is(line, "end")) {
                return fail("an end without a for: remove it, or add the for it closes");
            } else if (is(line, "do")) {
                return fail("a do without a for: it ends the rows of a \"for NAME ... in\"");
            } else if (is(line, "include")) {
                if (auto err = include(src, line, tokens, where)) return err;
            } else if (is(line, "step")) {
                if (auto err = checkStep(tokens)) return fail(*err);
                // Step lines carry no arguments by place, since no action is called for them;
                // their words are read directly by stepUnmet().
                add(src, line, where, tokens.size() == 2 ? kStepEnds : kStepBegins, {}, tokens);
            } else {
                // Matched after names are replaced, so an argument is checked in each row of a
                // loop with the value it has there.
                auto m = match(tokens);
                if (auto* err = std::get_if<std::string>(&m)) return fail(*err);
                if (out_.steps.size() >= kMaxSteps) {
                    return fail("the script grows past " + std::to_string(kMaxSteps) + " steps: are its loops nested too deep?");
                }
                add(src, line, where, std::get<Match>(m).command, std::move(std::get<Match>(m).args), tokens);
            }
        }
        return std::nullopt;
    }

    // Makes one step from a line. The tokens' texts are moved out, so the caller must not use them
    // afterwards. `source` keeps the line as written, with its $NAMEs, and `where` holds the
    // values they had.
    void add(const Source& src, const Line& line, const std::string& where, std::size_t command, std::vector<int> args,
             std::vector<Token>& tokens) {
        ScriptStep step;
        step.file = src.file;
        step.line = line.number;
        step.source = line.text;
        step.where = where;
        step.command = command;
        step.args = std::move(args);
        for (Token& t : tokens) {
            step.quoted.push_back(t.quoted);
            step.words.push_back(std::move(t.text));
        }
        out_.steps.push_back(std::move(step));
    }

    // A for at line `at`: expands its body once per row; returns the index of its end.
    std::variant<std::size_t, ScriptError> loop(const Source& src, std::size_t at, std::size_t to,
                                                const std::vector<Token>& header, const Bindings& b, const std::string& where) {
        const Line& line = src.lines[at];
        const auto fail = [&](const Line& l, std::string message) { return ScriptError{src.file, l.number, std::move(message), where}; };
        const char* usage = "usage: for NAME ... in VALUE ... (or for NAME ... in, one row a line, then do), its lines closed by end";
        std::vector<std::string> names;
        std::size_t k = 1;
        // Names run up to the first bare "in". A quoted one does not end them but is refused as a
        // name.
        for (; k < header.size() && !(header[k].text == "in" && !header[k].quoted); ++k) {
            if (header[k].quoted || !isName(header[k].text)) {
                return fail(line, "expected a name (letters, digits, _) to bind, found " + quote(header[k].text) + "; " + usage);
            }
            names.push_back(header[k].text);
        }
        if (names.empty() || k == header.size()) return fail(line, usage);

        std::vector<std::vector<std::string>> rows;
        std::size_t bodyFrom = at + 1;
        if (k + 1 < header.size()) {
            std::vector<std::string> values;
            for (std::size_t v = k + 1; v < header.size(); ++v) {
                const Token& t = header[v];
                // Only bare words are tried as ranges, so "1..3" in quotes stays one value. A bare
                // word whose two ends are not both whole numbers is also kept as it stands.
                const std::size_t dots = t.quoted ? std::string::npos : t.text.find("..");
                double lo = 0, hi = 0;
                if (dots != std::string::npos && parseNumber(t.text.substr(0, dots), lo) && parseNumber(t.text.substr(dots + 2), hi) &&
                    lo == std::floor(lo) && hi == std::floor(hi)) {
                    if (hi < lo || hi - lo >= kMaxRange) {
                        return fail(line, "the range " + t.text + " must run upwards and hold fewer than " + std::to_string(kMaxRange) + " numbers");
                    }
                    // Counted before the values are made, so a range past the bound is refused
                    // without filling memory first. 1..3 counts 3 and gives the values 1, 2 and 3.
                    if (auto over = made(static_cast<std::size_t>(hi - lo) + 1)) return fail(line, *over);
                    for (auto n = static_cast<long>(lo); n <= static_cast<long>(hi); ++n) values.push_back(std::to_string(n));
                } else {
                    values.push_back(t.text);
                }
            }
            // The values are dealt out in turn to the names: "for x y in 1 10 2 20" makes the rows
            // 1,10 and 2,20. A remainder would leave a name without a value, so it is an error.
            if (values.size() % names.size() != 0) {
                return fail(line, std::to_string(values.size()) + " values do not make rows of " + std::to_string(names.size()) +
                                      " (one value for each name)");
            }
            for (std::size_t v = 0; v < values.size(); v += names.size()) {
                rows.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(v),
                                  values.begin() + static_cast<std::ptrdiff_t>(v + names.size()));
            }
        } else {
            // Nothing follows "in", so the rows are on the lines below, up to a `do`. The search
            // does not leave the enclosing block.
            std::size_t r = at + 1;
            for (; r < to && !is(src.lines[r], "do"); ++r) {
                const Line& row = src.lines[r];
                // A value with spaces must be quoted here, because each token is one value.
                if (row.tokens.size() != names.size()) {
                    return fail(row, "this row has " + std::to_string(row.tokens.size()) + " values for the " +
                                         std::to_string(names.size()) + " names of the for (a row a line, then a line do)");
                }
                std::vector<std::string> values;
                for (const Token& t : row.tokens) {
                    // The rows were not replaced with the header, as they are lines of their own;
                    // they may use the names of enclosing loops but not those being bound.
                    if (auto err = substitute(t.text, b, values.emplace_back())) return fail(row, *err);
                }
                rows.push_back(std::move(values));
            }
            if (r == to) return fail(line, "the rows of this for have no line do after them");
            if (rows.empty()) return fail(line, "this for has no rows: write one row of values a line before the do");
            // The body begins after the `do`, so the rows themselves are never taken for commands.
            bodyFrom = r + 1;
        }
        const std::size_t end = endOf(src, bodyFrom, to);
        if (end == std::string::npos) return fail(line, "this for has no end: close its lines with a line end");

        for (const auto& row : rows) {
            // Each row counts as a line too, so a loop with an empty body still reaches the bound.
            if (auto over = made(1)) return fail(line, *over);
            // Each row starts from a copy of the outer names. An inner name hides an outer one of
            // the same spelling, and nothing bound here remains after the loop.
            Bindings inner = b;
            std::string with;
            for (std::size_t n = 0; n < names.size(); ++n) {
                inner[names[n]] = row[n];
                with += (n ? " " : "") + names[n] + "=" + row[n];
            }
            // The innermost loop comes first in the text, so a message reads from the nearest
            // cause outwards, as in "x=1; y=2".
            if (auto err = block(src, bodyFrom, end, inner, where.empty() ? with : with + "; " + where)) return *err;
        }
        return end;
    }

    std::optional<ScriptError> include(const Source& src, const Line& line, const std::vector<Token>& tokens, const std::string& where) {
        const auto fail = [&](std::string message) { return ScriptError{src.file, line.number, std::move(message), where}; };
        if (tokens.size() < 2) return fail("usage: include FILE [NAME=VALUE ...]");
        // Starts empty: an included file sees only the names passed to it and none of the loops
        // around the include, so what it needs must be handed over as NAME=VALUE.
        Bindings params;
        for (std::size_t k = 2; k < tokens.size(); ++k) {
            const std::size_t eq = tokens[k].text.find('=');
            if (tokens[k].quoted || eq == std::string::npos || !isName(tokens[k].text.substr(0, eq))) {
                return fail("expected NAME=VALUE after the file, found " + quote(tokens[k].text));
            }
            // Split at the first = sign, so the value may hold others; a name given twice keeps
            // the last value.
            params[tokens[k].text.substr(0, eq)] = tokens[k].text.substr(eq + 1);
        }
        namespace fs = std::filesystem;
        fs::path path = (fs::path(src.file).parent_path() / tokens[1].text).lexically_normal();
        // Not beside the including file: the content's, named from the content folder
        // ("route/dial.inc"), and read from below its route folder only.
        std::error_code seen;
        // A file beside the including script wins, and the content's is tried only when there is
        // none. If neither exists the first path is kept, so the message names the expected place.
        if (!routeRoot_.empty() && !fs::exists(path, seen)) {
            const fs::path content = (routeRoot_.parent_path() / tokens[1].text).lexically_normal();
            if (fs::exists(content, seen)) path = content;
        }
        // Only the files now open are compared, so repeating an include is allowed and a circle is
        // not.
        if (std::find(files_.begin(), files_.end(), path.string()) != files_.end()) {
            return fail(tokens[1].text + " includes itself: a file cannot be inside its own lines");
        }
        // The script played is part of the chain, which thus holds 16 files at most. This also
        // ends a circle that differs in spelling through links, which the comparison above does
        // not notice.
        if (files_.size() >= static_cast<std::size_t>(kMaxIncludeDepth)) {
            return fail("includes nested deeper than " + std::to_string(kMaxIncludeDepth));
        }
        // Where it leads, links and ".." followed: it must stay below one of the roots.
        std::error_code code;
        const fs::path real = fs::weakly_canonical(fs::absolute(path, code), code);
        const auto below = [&real](const fs::path& root) {
            // Compares whole path components: all of the root's must lead the real path, so a
            // folder /a/bc is not below /a/b. An empty root contains nothing.
            return !root.empty() && std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
        };
        if (code || (!below(root_) && !below(routeRoot_))) {
            return fail("the included script " + path.string() + " is not below the folder " + root_.string() +
                        " of the script played" + (routeRoot_.empty() ? "" : " nor the content's route folder " + routeRoot_.string()) +
                        ": includes are read from there only (or name a folder for them with --include-dir)");
        }
        std::string text;
        if (auto err = readScriptFile(path, "the included script", text)) return fail(*err);
        // Names the include line, so an error inside the file can be followed back to where it was
        // called for.
        const std::string from = "included from " + fs::path(src.file).filename().string() + ":" + std::to_string(line.number);
        return file(text, path.string(), params, where.empty() ? from : from + "; " + where);
    }

    Script& out_;
    std::filesystem::path root_;      ///< includes are read below it (canonical)
    std::filesystem::path routeRoot_; ///< or below it (canonical; empty: none)
    std::vector<std::string> files_;  ///< the include chain, outermost first
    std::size_t made_ = 0;            ///< lines made so far, see made()
    std::size_t checkedAt_ = 0;       ///< made_ when the clock was last looked at
    std::clock_t startedAt_;  ///< the processor time when expansion began
};

}  // namespace

// Gives the first condition of a step that the record does not meet, or nothing when all hold or
// the step is no opening line. The conditions begin at the fourth word, after step, the name and
// when.
std::optional<std::string> stepUnmet(const Store& store, const ScriptStep& s) {
    if (s.command != kStepBegins) return std::nullopt;
    for (std::size_t k = 3; k < s.words.size(); ++k) {
        const StepCondition cond = *stepCondition(s.words[k]);
        const auto got = store.read(cond.key);
        // Equality must agree with what the sign asks for. `level!=2` is met by a level of 3, and
        // also by a record without that key, since an absent value equals no number.
        if (sameValue(*parseValue(cond.value, false), got) == cond.equal) continue;
        return "record " + cond.key + (cond.equal ? " = " : " other than ") + cond.value + ", found " + describeValue(got);
    }
    return std::nullopt;
}

bool opensStep(const ScriptStep& s) { return s.command == kStepBegins; }

// The table's documentation alone, copied once into a static list, so the span stays valid for as
// long as the program runs.
std::span<const ScenarioCommand> scenarioCommands() {
    static const std::vector<ScenarioCommand> docs = [] {
        std::vector<ScenarioCommand> out;
        for (const Command& c : commands()) out.push_back(c.doc);
        return out;
    }();
    return docs;
}

std::string ScriptError::describe() const {
    return file + ":" + std::to_string(line) + ": " + message + (where.empty() ? "" : " (" + where + ")");
}

// Expands the text and then pairs the steps. `file` need not exist on disk: it names the script in
// messages and gives the folder that includes are found from.
std::variant<Script, ScriptError> parseScript(std::string_view text, std::string file, const std::string& includeDir,
                                             const std::string& routeDir) {
    Script script;
    script.file = file;
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::path folder = includeDir.empty() ? fs::path(file).parent_path() : fs::path(includeDir);
    // A bare file name has no parent folder, which stands for the current one.
    fs::path root = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, code);
    if (code) root = folder;
    fs::path routeRoot;
    if (!routeDir.empty()) {
        routeRoot = fs::weakly_canonical(fs::absolute(routeDir, code), code);
        // A route folder that cannot be resolved is treated as not given, so includes are then
        // read from the script's folder only.
        if (code) routeRoot.clear();
    }
    Expander expand(script, root, routeRoot);
    if (auto err = expand.file(text, file, {}, "")) return *err;
    // Each step is paired with its step end; steps may hold steps.
    // A hint tells of the step it is written in, and a step has one at most.
    std::vector<std::size_t> open;
    std::vector<bool> hinted;
    // Works on the expanded list, so a step inside a loop is paired once for each row. `open` and
    // `hinted` are stacks that grow and shrink together, their last entries telling of the
    // innermost step still open.
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        ScriptStep& s = script.steps[i];
        if (s.command == kHint) {
            if (open.empty()) return ScriptError{s.file, s.line, "a hint outside a step: write it inside the step it tells of", s.where};
            if (hinted.back()) return ScriptError{s.file, s.line, "a second hint for the step " + script.steps[open.back()].words[1] + ": a step has one", s.where};
            hinted.back() = true;
        }
        if (s.command == kStepBegins) {
            open.push_back(i);
            hinted.push_back(false);
        } else if (s.command == kStepEnds) {
            if (open.empty()) return ScriptError{s.file, s.line, "a step end without a step: remove it, or add the step it closes", s.where};
            // Each end of a pair holds the index of the other: an opening at 4 closed at 9 gets
            // pair 9, and the closing gets pair 4. run() uses the first to skip and the second to
            // check.
            s.pair = open.back();
            script.steps[open.back()].pair = i;
            open.pop_back();
            hinted.pop_back();
        }
    }
    if (!open.empty()) {
        // The innermost open step is the one reported; those around it may well be open too.
        const ScriptStep& s = script.steps[open.back()];
        return ScriptError{s.file, s.line, "this step has no step end: close its lines with a line step end", s.where};
    }
    return script;
}

std::variant<Script, ScriptError> loadScript(const std::string& path, const std::string& includeDir,
                                            const std::string& routeDir) {
    std::string text;
    if (auto err = readScriptFile(path, "the script", text)) return ScriptError{path, 0, *err + " (check the path given to --script)", ""};
    return parseScript(text, path, includeDir, routeDir);
}

// --- running ---------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(App& app, ScreenshotFn screenshot, PictureSumFn pictureSum)
    : app_(app), screenshot_(std::move(screenshot)), pictureSum_(std::move(pictureSum)) {}

// Plays the steps in order and returns 0 when all passed, or 1 after writing the first failure,
// with its line and latest trace lines, to `out`.
int ScenarioRunner::run(const Script& script, std::ostream& out) {
    // Collects the game's trace lines for the trace checks and for the report of a failure.
    ScopedTraceSink sink([this](std::string_view line) { trace_.emplace_back(line); });
    Context context{app_, screenshot_, pictureSum_, trace_, armed_, out};
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const ScriptStep& s = script.steps[i];
        const Command& command = commands()[s.command];
        // A boot makes a new engine, whose every error is the step's.
        const std::size_t errorsBefore = command.kind == K::Starts || !app_.engine() ? 0 : app_.engine()->errors().size();
        std::optional<std::string> failure;
        // A step line needs the game as well, because its conditions are read from the open store.
        if ((command.kind == K::Game || command.kind == K::Step) && !app_.running()) {
            failure = "the game is not running: start the script with \"boot\"";
        } else if (s.command == kStepBegins) {
            // A step already done is passed over whole.
            if (!stepUnmet(context, s)) i = s.pair;
        } else if (s.command == kStepEnds) {
            // The lines were played, so the record must now hold what the opening line names;
            // otherwise the route did not do what it claims.
            if (auto unmet = stepUnmet(context, script.steps[s.pair])) {
                failure = "expected the step " + script.steps[s.pair].words[1] + " done, with " + *unmet;
            }
        } else {
            failure = command.run(context, Args{s});
        }
        // A command can succeed while the game goes wrong beneath it. The first error made during
        // the step is reported, as later ones often follow from it.
        if (!failure && app_.engine() && app_.engine()->errors().size() > errorsBefore) {
            failure = "the game made a programming error: " + app_.engine()->errors()[errorsBefore];
        }
        // The copy exists only once the counted flush has come. The command that made it was
        // allowed to finish, and its later effects are thrown away by the kill.
        if (!failure && armed_.record) {
            // The armed kill: the process died at its flush; what ran after it is lost.
            app_.setFlushObserver({});
            app_.killLeaving(*armed_.record);
            // Cleared before the boot, so the kill happens once and a later line may arm another.
            armed_ = {};
            trace_.clear();
            app_.boot();
        } else if (!failure && armed_.flushes > 0 && i + 1 == script.steps.size()) {
            failure = "the kill armed by \"restart after flush\" never came: " + std::to_string(armed_.flushes) +
                      " flushes still to come";
        }
        if (failure) {
            // Leaves no half-counted kill behind, so the app and the runner can be used again
            // after a failed script.
            if (armed_.flushes > 0 || armed_.record) app_.setFlushObserver({});
            armed_ = {};
            out << s.file << ":" << s.line << ": " << *failure << "\n    in: " << s.source << "\n";
            if (!s.where.empty()) out << "    with: " << s.where << "\n";
            // The last eight lines at most; with fewer, all of them are shown.
            const std::size_t from = trace_.size() > 8 ? trace_.size() - 8 : 0;
            if (from < trace_.size()) out << "    latest trace lines:\n";
            for (std::size_t t = from; t < trace_.size(); ++t) out << "      " << trace_[t] << "\n";
            return 1;
        }
    }
    return 0;
}

// Gives callers outside the runner the same place that a script's press on this target would use,
// or the reason there is none.
std::variant<Point, std::string> scenarioTargetPoint(Engine& engine, const std::string& target) {
    Point at;
    if (auto err = pointerAt(engine, target, at)) return *err;
    return at;
}

}  // namespace tw::platform
