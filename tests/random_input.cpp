// The random-input run: the game, headless, played by a seeded stream of pointer input at random
// frames (presses and clicks on what shows the hand and on random points, drags from the bar's
// slots, lone presses and releases, the back button and the bar's page arrows), on each wall in
// turn, each wall from a new game with the bar filled (scenarios/game/full_bar.inc). After every
// tick it checks:
//   - the game made no programming error and still shows a wall;
//   - the bar's two lists are in step with each other and with the record, no item twice;
//   - every held item's slot is shown, unless it is the one being dragged or flying back;
//   - no pickup spot shows an item that is in the bar or whose taken flag is set;
//   - items are conserved: the record, repaired as a restore would repair it, has every item on
//     its spot, in the bar, or used with its effect recorded, none twice, the stacked pieces
//     adding up to their spots;
// and, once nothing moves (no tween, no one-shot timer, no clip playing, no drag): the input lock
// is off, the flying item is parked, every held slot stands at the anchor of its place, and each
// stacked slot shows its count.
//
// With --soak S it plays instead S game seconds of games over the whole room. The player's route
// (content/route/route.inc) is played once first, and the record taken at the end of each
// of its steps; the games start from those records in turn (the first from the end of the first
// step, the next from the end of the second, ...), so the late game is played as often as the
// early one. Each game mixes the same input, and besides it the arrows to the other walls, drags
// aimed at the drop areas of the drop rules that the held items and the open close-up allow (so
// the bar changes), the application sent to the back and brought to the front, and restarts (the
// process killed, booted and the saved game resumed), with the route's own next move: its first
// step not yet done, played whole. A game ends on the final page, and the next starts. A route
// step that random input has disturbed may fail; one that fails six times in a row is played
// again alone after a restart, and failing then (the game has gone its own way: the bar in
// another order than the route's) leaves that game, told with the step and why, unless the game
// made a programming error, which fails the run. After every event it
// checks, besides the above, that every record key is of its type and range. The last line gives
// the games finished, the route's steps reached and played, and the failures. The CI runs an
// hour; a long run:
//
//   random_input --soak 36000 --seed 1
//
//   random_input [--seconds S | --soak S] [--seed N] [--trace] [--content DIR]
//
// S is game seconds of play on each wall (120 unless given). The run is a function of the seed
// alone, so a failure replays exactly with the seed it prints; --trace prints every event. The first broken check ends the
// run with the event that broke it and the events before it; the last line gives the figures.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "inventory/catalogue.h"
#include "inventory/drop_rules.h"
#include "inventory/inventory_bar.h"
#include "inventory/spots.h"
#include "platform/app.h"
#include "platform/engine/log.h"
#include "platform/runner/scenario.h"
#include "rooms/navigation.h"
#include "shell/game_shell.h"
#include "support/record_check.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using platform::App;
using platform::ClipId;
using platform::Engine;
using platform::Point;

constexpr double kAreaW = 960, kAreaH = 540;

struct Options {
    double seconds = 120;
    double soak = 0;  ///< game seconds of one game over the whole room; 0: the walls in turn
    unsigned seed = 0;
    std::string content = TW_CONTENT_DIR;
    bool trace = false;  ///< print every event as it is played
};

std::string at(Point p) {
    std::ostringstream o;
    o << "(" << std::lround(p.x) << "," << std::lround(p.y) << ")";
    return o.str();
}

class Driver {
public:
    Driver(App& app, const Options& o, fs::path save)
        : app_(app), runner_(app), random_(o.seed), options_(o), save_(std::move(save)),
          spots_(inventory::pickupSpots(app.content())) {}

    /// Plays every wall; false at the first broken check, which has been reported.
    bool run() {
        if (options_.soak > 0) {
            if (!recordRoute()) return false;
            std::size_t game = 0;
            if (!startFrom(game)) return false;
            while (before_ + engine().now() < options_.soak * 1000) {
                const bool routeTurn = pick(3) == 0;
                if (!(routeTurn ? routeMove() : event())) return false;
                if (onFinalPage() || abandon_) {
                    // The exit opened: the game is over; the next starts from the next record.
                    if (!abandon_) ++finished;
                    abandon_ = false;
                    before_ += engine().now();
                    if (!startFrom(++game)) return false;
                }
            }
            return true;
        }
        for (const rooms::Scene& scene : rooms::kScenes) {
            if (!startWall(scene)) return false;
            const double until = engine().now() + options_.seconds * 1000;
            while (engine().now() < until) {
                if (!event()) return false;
            }
        }
        return true;
    }

    long events = 0, ticks = 0, quiet = 0;
    long locked = 0;      ///< steps with the input lock on
    long barChanges = 0;  ///< steps after which the held list had changed
    long views = 0;       ///< steps that found a new close-up open
    long restarts = 0, backgrounds = 0, walls = 0, aimed = 0, finished = 0;
    long routeMoves = 0, routeMisses = 0;  ///< route steps played, and those that failed
    long abandoned = 0;  ///< games whose route step failed even alone: they went their own way
    std::size_t routeSteps() const { return outer_.size(); }
    std::size_t stepsReached() const { return reached_.size(); }

private:
    Engine& engine() { return *app_.engine(); }
    shell::GameShell& shell() { return shell::gameShell(engine()); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    bool script(const std::string& text) {
        // Includes are found beside the game's scenarios.
        auto parsed = platform::parseScript(text, std::string(TW_TESTS_DIR) + "/scenarios/game/random_input.scn");
        if (auto* error = std::get_if<platform::ScriptError>(&parsed)) {
            std::cout << error->describe() << "\n";
            return false;
        }
        std::ostringstream out;
        if (runner_.run(std::get<platform::Script>(parsed), out) != 0) {
            std::cout << "setting up the wall failed:\n" << out.str();
            return false;
        }
        return true;
    }

    /// A new game with the bar filled, resumed on the wall.
    bool startWall(const rooms::Scene& scene) {
        app_.kill();
        fs::remove_all(save_);
        fs::create_directories(save_);
        log_.clear();
        wall_ = std::string(scene.label);
        if (!script("include new_game.inc\ninclude full_bar.inc\nset record cframe " + std::to_string(scene.frame) +
                    "\ninclude resume.inc\nexpect screen " + wall_ + "\n")) {
            return false;
        }
        errors_ = engine().errors().size();
        return check("the resumed game on " + wall_);
    }

    // --- the player's route -------------------------------------------------------------

    bool onFinalPage() { return engine().currentLabel(engine().root()) == "finalpages"; }

    /// Plays the route once from a new game, keeping the record at the end of each outer step.
    bool recordRoute() {
        auto parsed = platform::loadScript(std::string(TW_CONTENT_DIR) + "/route/route.inc");
        if (auto* error = std::get_if<platform::ScriptError>(&parsed)) {
            std::cout << error->describe() << "\n";
            return false;
        }
        route_ = std::get<platform::Script>(std::move(parsed));
        for (std::size_t i = 0; i < route_.steps.size(); ++i) {
            const platform::ScriptStep& st = route_.steps[i];
            if (st.words.size() > 2 && st.words[0] == "step" && st.words[1] != "end") {
                outer_.push_back(i);
                i = st.pair;
            }
        }
        app_.kill();
        fs::remove_all(save_);
        fs::create_directories(save_);
        if (!script("boot\n")) return false;
        for (const std::size_t at : outer_) {
            std::ostringstream out;
            if (runner_.run(stepScript(at), out) != 0) {
                std::cout << "the route does not play from a new game:\n" << out.str();
                return false;
            }
            snapshots_.push_back(app_.store()->values());
        }
        if (!onFinalPage()) {
            std::cout << "the route does not end on the final page\n";
            return false;
        }
        return true;
    }

    /// The lines of the outer step that starts at `at`, its steps paired within them.
    platform::Script stepScript(std::size_t at) const {
        const auto first = route_.steps.begin() + static_cast<std::ptrdiff_t>(at);
        platform::Script out{route_.file, {first, route_.steps.begin() + static_cast<std::ptrdiff_t>(route_.steps[at].pair) + 1}};
        for (platform::ScriptStep& st : out.steps) {
            if (!st.words.empty() && st.words[0] == "step") st.pair -= at;
        }
        return out;
    }

    /// Whether the record says the outer step is done: its line and its end alone pass.
    bool stepDone(std::size_t at) {
        platform::Script probe{route_.file, {route_.steps[at], route_.steps[route_.steps[at].pair]}};
        probe.steps[0].pair = 1;
        probe.steps[1].pair = 0;
        std::ostringstream ignored;
        return runner_.run(probe, ignored) == 0;
    }

    /// The game started from the record at the end of a step of the route, in turn (the last
    /// step's, the final page, is not a game to play).
    bool startFrom(std::size_t game) {
        const std::size_t k = game % (snapshots_.size() - 1);
        app_.killLeaving(snapshots_[k]);
        app_.boot();
        log_.clear();
        wall_ = "the record after " + route_.steps[outer_[k]].words[1];
        missed_ = 0;
        if (!script("wait 13000\nclick resumeBtn\nwait 600\n")) return false;
        errors_ = engine().errors().size();
        return check("the game resumed from the record after the route's step " + route_.steps[outer_[k]].words[1]);
    }

    /// The route's next move: its first outer step not done, played whole.
    bool routeMove() {
        std::optional<std::size_t> next;
        for (std::size_t n = 0; n < outer_.size(); ++n) {
            if (stepDone(outer_[n])) {
                reached_.insert(n);
            } else if (!next) {
                next = n;
            }
        }
        if (!next) return true;
        const std::size_t at = outer_[*next];
        const std::string name = route_.steps[at].words[1];
        note("the route's step " + name);
        ++routeMoves;
        std::ostringstream out;
        if (runner_.run(stepScript(at), out) == 0) {
            missed_ = 0;
            reached_.insert(*next);
        } else {
            ++routeMisses;
            if (options_.trace) std::cout << "  missed:\n" << out.str();
            errors_ = engine().errors().size();
            // Input left pressed or dragging by the step, as a player's hand could leave it.
            if (++missed_ >= 6) {
                // Undisturbed now: the saved game resumed and the step played alone must pass.
                missed_ = 0;
                if (!restart()) return false;
                std::ostringstream again;
                if (runner_.run(stepScript(at), again) != 0) {
                    if (engine().errors().size() > errors_) {
                        std::cout << "broken: the route's step " << name << " made a programming error:\n" << again.str();
                        return false;
                    }
                    // The game went its own way (the bar in another order than the route's, say):
                    // not a fault while every check holds. It is told, and the next game starts.
                    const std::string why = again.str().substr(0, again.str().find('\n'));
                    std::cout << "game " << finished + abandoned + 1 << " left at the route's step " << name << ": " << why << "\n";
                    ++abandoned;
                    abandon_ = true;
                    return check(log_.back());
                }
                reached_.insert(*next);
            }
        }
        return onFinalPage() || check(log_.back());
    }

    // --- what a player can reach --------------------------------------------------------

    /// The centre of what a clip draws.
    Point centre(ClipId c) {
        const platform::Rect r = engine().drawnBounds(c);
        return {r.x + r.w / 2, r.y + r.h / 2};
    }

    /// Something of the clip is drawn on screen (a slot on another page of the bar is not).
    bool drawn(ClipId c) {
        const platform::Rect r = engine().drawnBounds(c);
        return r.w > 0 && r.h > 0;
    }

    /// A press at the clip's centre reaches it (or something in it): nothing covers it.
    bool reachable(ClipId c) {
        Engine& e = engine();
        for (ClipId hit = e.hitTest(centre(c)); e.valid(hit); hit = e.parent(hit)) {
            if (hit == c) return true;
        }
        return false;
    }

    void collect(ClipId c, std::vector<ClipId>& out) {
        Engine& e = engine();
        if (!e.visible(c)) return;
        if (e.handCursor(c) && drawn(c) && reachable(c)) out.push_back(c);
        for (ClipId k : e.children(c)) {
            if (e.kind(k) == platform::NodeKind::Clip) collect(k, out);
        }
    }

    /// The press at p stays on the wall: it reaches nothing, or the scene, the bar, the examine
    /// panel or the back button, not the arrows to other walls nor the shell's other buttons.
    bool staysOnWall(Point p) {
        Engine& e = engine();
        const ClipId hit = e.hitTest(p);
        if (!hit) return true;
        std::string path = e.path(hit);
        const std::string head = path.substr(0, path.find('.'));
        const auto scene = shell().nav.currentScene();
        const bool inScene = scene && head == rooms::kScenes[static_cast<std::size_t>(*scene)].clip;
        return inScene || head == "pannals" || head == "panel" || head == "Down_btn";
    }

    /// A point to press: the centre of something that shows the hand, or anywhere.
    std::optional<Point> somewhere(std::string& what) {
        for (int tries = 0; tries < 20; ++tries) {
            Point p{real(0, kAreaW), real(0, kAreaH)};
            what = at(p);
            if (pick(3) != 0) {
                std::vector<ClipId> armed;
                collect(engine().root(), armed);
                // The bar's slots are most of what is armed; the room's own things come first.
                if (pick(4) != 0) {
                    std::erase_if(armed, [&](ClipId c) { return engine().path(c).starts_with("pannals"); });
                }
                if (!armed.empty()) {
                    const ClipId c = armed[static_cast<std::size_t>(pick(static_cast<int>(armed.size())))];
                    p = centre(c);
                    what = engine().path(c) + " " + at(p);
                }
            }
            if (staysOnWall(p)) return p;
        }
        return std::nullopt;
    }

    /// Where a drag may end: a drop area of the scene or the panel, something armed, anywhere.
    Point dropPoint(std::string& what) {
        Engine& e = engine();
        if (pick(2) == 0) {
            std::vector<ClipId> areas;
            for (ClipId c : e.findAll("mchit1")) {
                const Point p = centre(c);
                if (e.shown(c) && drawn(c) && p.x >= 0 && p.x < kAreaW && p.y >= 0 && p.y < kAreaH) areas.push_back(c);
            }
            if (!areas.empty()) {
                const ClipId c = areas[static_cast<std::size_t>(pick(static_cast<int>(areas.size())))];
                const Point p = centre(c);
                what = e.path(c) + " " + at(p);
                return p;
            }
        }
        std::string where;
        const auto p = somewhere(where);
        what = where;
        return p.value_or(Point{real(0, kAreaW), real(0, kAreaH)});
    }

    // --- one event ----------------------------------------------------------------------

    bool frames(int n, const std::string& during) {
        for (int k = 0; k < n; ++k) {
            engine().tick();
            ++ticks;
            if (!check(during)) return false;
        }
        return true;
    }

    bool press(Point p, const std::string& what) {
        engine().pointerPress(p);
        return check(what);
    }
    bool release(Point p, const std::string& what) {
        engine().pointerRelease(p);
        return check(what);
    }

    bool clickOn(ClipId c, const std::string& name) {
        if (!engine().shown(c)) return true;
        const Point p = centre(c);
        return press(p, "press " + name) && frames(pick(3), "after pressing " + name) &&
               release(p, "release " + name);
    }

    bool event() {
        Engine& e = engine();
        ++events;
        std::string what;
        bool ok = true;
        switch (pick(options_.soak > 0 ? 22 : 20)) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: {  // a click
            if (const auto p = somewhere(what)) {
                note("click " + what);
                ok = press(*p, log_.back()) && frames(pick(4), log_.back()) && release(*p, log_.back());
            }
            break;
        }
        case 7: case 8: case 9: case 10: case 14: {  // a drag from a slot that shows
            std::vector<ClipId> slots;
            for (ClipId s : shell().bar.array) {
                if (e.shown(s) && drawn(s)) slots.push_back(s);
            }
            if (slots.empty()) break;
            const ClipId from = slots[static_cast<std::size_t>(pick(static_cast<int>(slots.size())))];
            const Point a = centre(from);
            const Point b = dropPoint(what);
            const int moves = 1 + pick(8);
            note("drag " + std::string(e.name(from)) + " " + at(a) + " to " + what + " in " + std::to_string(moves) +
                 " moves");
            ok = press(a, log_.back());
            for (int k = 1; ok && k <= moves; ++k) {
                e.pointerMove({a.x + (b.x - a.x) * k / moves, a.y + (b.y - a.y) * k / moves});
                ok = check(log_.back()) && frames(pick(3), log_.back());
            }
            ok = ok && release(b, log_.back());
            break;
        }
        case 11: {  // a press held, released at a later event
            if (const auto p = somewhere(what)) {
                note("press " + what);
                ok = press(*p, log_.back());
            }
            break;
        }
        case 12: {
            const Point p{real(0, kAreaW), real(0, kAreaH)};
            note("release " + at(p));
            ok = release(p, log_.back());
            break;
        }
        case 13:
            note("click Down_btn");
            ok = clickOn(shell().control("Down_btn"), "Down_btn");
            break;
        case 15: {
            const char* arrow = pick(2) == 0 ? "Up_Arr" : "Down_Arr";
            note(std::string("click pannals.") + arrow);
            ok = clickOn(e.find(e.root(), std::string("pannals.") + arrow), arrow);
            break;
        }
        case 16: case 17: case 20: case 21:
            if (options_.soak > 0) ok = aimedDrag();
            break;
        case 18:
            if (options_.soak > 0) {
                const char* arrow = pick(2) == 0 ? "Left_btn" : "Right_btn";
                note(std::string("click ") + arrow);
                ++walls;
                ok = clickOn(shell().control(arrow), arrow);
            }
            break;
        case 19:
            if (options_.soak > 0 && pick(3) == 0) {
                ok = restart();
            } else if (options_.soak > 0) {
                const int n = 1 + pick(60);
                note("to the back for " + std::to_string(n) + " frames, then to the front");
                ++backgrounds;
                app_.deactivate();
                ok = check(log_.back()) && frames(n, log_.back());
                app_.activate();
                ok = ok && check(log_.back());
            }
            break;
        default:
            break;
        }
        // Then some frames: none (the next input in the same frame), a few, or a while.
        const int roll = pick(10);
        const int n = roll < 2 ? 0 : roll < 8 ? 1 + pick(15) : 20 + pick(60);
        if (ok && n > 0) {
            note("frames " + std::to_string(n));
            ok = frames(n, log_.back());
        }
        return ok;
    }

    /// A drag of a held item onto the drop area of a rule that the open close-up and the item
    /// allow, when there is one whose slot shows.
    bool aimedDrag() {
        Engine& e = engine();
        std::vector<std::pair<ClipId, ClipId>> drags;  // slot, drop area
        for (const inventory::DropRule& rule : inventory::dropRules()) {
            const ClipId slot = shell().bar.slot(rule.item);
            if (!shell().bar.holds(rule.item) || !e.shown(slot) || !drawn(slot)) continue;
            const ClipId view = e.find(e.root(), std::string(rule.view));
            if (!e.valid(view) || !e.shown(view) || (rule.view != "panel" && e.currentFrame(view) != rule.viewFrame)) continue;
            const ClipId holder = rule.area.empty() ? view : e.find(view, std::string(rule.area));
            const ClipId area = e.valid(holder) ? e.child(holder, "mchit1") : ClipId{};
            if (e.valid(area) && e.shown(area) && drawn(area)) drags.emplace_back(slot, area);
        }
        if (drags.empty()) return towardsADrop();
        const auto [slot, area] = drags[static_cast<std::size_t>(pick(static_cast<int>(drags.size())))];
        const Point a = centre(slot), b = centre(area);
        note("drag " + std::string(e.name(slot)) + " onto " + e.path(area));
        ++aimed;
        bool ok = press(a, log_.back());
        for (int k = 1; ok && k <= 5; ++k) {
            e.pointerMove({a.x + (b.x - a.x) * k / 5, a.y + (b.y - a.y) * k / 5});
            ok = check(log_.back()) && frames(1, log_.back());
        }
        return ok && release(b, log_.back());
    }

    /// One move towards a drop that a rule allows for a held item: its close-up opened from this
    /// wall (leaving the one open first), or the bar paged towards its slot.
    bool towardsADrop() {
        Engine& e = engine();
        const auto scene = shell().nav.currentScene();
        if (!scene) return true;
        const std::string_view label = rooms::kScenes[static_cast<std::size_t>(*scene)].label;
        std::vector<const inventory::DropRule*> here;
        for (const inventory::DropRule& rule : inventory::dropRules()) {
            if (shell().bar.holds(rule.item) && rule.view != "panel" && (rule.scene.empty() || rule.scene == label)) here.push_back(&rule);
        }
        if (here.empty()) return true;
        const inventory::DropRule& rule = *here[static_cast<std::size_t>(pick(static_cast<int>(here.size())))];
        const ClipId view = e.find(e.root(), std::string(rule.view));
        if (!e.valid(view)) return true;
        if (e.currentFrame(view) == rule.viewFrame) {
            const char* arrow = pick(2) == 0 ? "Up_Arr" : "Down_Arr";
            note(std::string("page the bar towards md") + std::to_string(rule.item) + ": click pannals." + arrow);
            return clickOn(e.find(e.root(), std::string("pannals.") + arrow), arrow);
        }
        if (shell().myVar.isTrue(game::keys::mClipPressed)) {
            note("click Down_btn, towards " + std::string(rule.view));
            return clickOn(shell().control("Down_btn"), "Down_btn");
        }
        note("click " + std::string(rule.view) + ", to drop md" + std::to_string(rule.item) + " there");
        return clickOn(view, std::string(rule.view)) && frames(12, log_.back());
    }

    /// The process killed at once, booted again and the saved game resumed.
    bool restart() {
        note("restart, and the saved game resumed");
        ++restarts;
        before_ += engine().now();
        std::ostringstream out;
        auto parsed = platform::parseScript("restart\nwait 13000\n", "restart.scn");
        if (runner_.run(std::get<platform::Script>(parsed), out) != 0) {
            std::cout << "broken after: " << log_.back() << "\n" << out.str();
            return false;
        }
        errors_ = 0;
        Engine& e = engine();
        if (!e.shown(e.find(e.root(), "resumeBtn"))) {
            std::cout << "broken after: " << log_.back() << "\n  the title page offers no saved game to resume\n";
            return false;
        }
        parsed = platform::parseScript("click resumeBtn\nwait 600\n", "restart.scn");
        if (runner_.run(std::get<platform::Script>(parsed), out) != 0) {
            std::cout << "broken after: " << log_.back() << "\n" << out.str();
            return false;
        }
        return check(log_.back());
    }

    void note(std::string line) {
        std::ostringstream o;
        const auto scene = shell().nav.currentScene();
        const std::string wall = scene ? std::string(rooms::kScenes[static_cast<std::size_t>(*scene)].label) : wall_;
        o << "#" << events << " at " << std::lround(before_ + engine().now()) << " ms on " << wall << ": " << line;
        log_.push_back(o.str());
        if (options_.trace) std::cout << log_.back() << "\n";
        if (log_.size() > 12) log_.erase(log_.begin());
    }

    // --- the checks ---------------------------------------------------------------------

    bool check(const std::string& during) {
        const std::vector<std::string> found = problems();
        if (found.empty()) return true;
        std::cout << "broken after: " << during << "\n";
        for (const std::string& p : found) std::cout << "  " << p << "\n";
        std::cout << "the events before it:\n";
        for (const std::string& line : log_) std::cout << "  " << line << "\n";
        std::cout << "replay: random_input --seed " << options_.seed
                  << (options_.soak > 0 ? " --soak " + std::to_string(std::lround(options_.soak))
                                        : " --seconds " + std::to_string(std::lround(options_.seconds)))
                  << "\n";
        return false;
    }

    std::vector<std::string> problems() {
        std::vector<std::string> out;
        Engine& e = engine();
        shell::GameShell& s = shell();
        inventory::InventoryBar& bar = s.bar;
        const game::MyVar& v = s.myVar;

        if (e.errors().size() > errors_) out.push_back("the game made a programming error: " + e.errors()[errors_]);
        for (const std::string& p : recordKeyProblems(v.variableShared)) out.push_back("record key " + p);
        if (!rooms::sceneIndex(e.currentLabel(e.root()))) {
            // The final page ends a game of the soak; any other page is a fault.
            if (options_.soak == 0 || !onFinalPage()) {
                out.push_back("the screen left the walls for \"" + std::string(e.currentLabel(e.root())) + "\"");
            }
            return out;
        }

        // The held list: the slots and the ids in step, each item once, as the record has it.
        const std::vector<int>& held = v.valueArr;
        if (bar.array.size() != held.size()) out.push_back("the bar has " + std::to_string(bar.array.size()) + " slots for " + std::to_string(held.size()) + " items");
        for (std::size_t k = 0; k < held.size() && k < bar.array.size(); ++k) {
            if (bar.array[k] != bar.slot(held[k])) out.push_back("place " + std::to_string(k) + " holds another slot than md" + std::to_string(held[k]));
            if (std::count(held.begin(), held.end(), held[k]) > 1) out.push_back("md" + std::to_string(held[k]) + " is held twice");
        }
        if (v.list(game::keys::valueStoredArr).value_or(std::vector<int>{}) != held) out.push_back("the record's list is not the bar's");

        // Every held slot shows, but the one being dragged or flying back.
        const bool dragging = e.valid(e.dragged());
        const bool quietNow = !e.moving() && !dragging;
        for (ClipId slot : bar.array) {
            const bool exempt = slot == bar.anothermov && (dragging || e.moving());
            if (!exempt && !e.shown(slot)) out.push_back(std::string(e.name(slot)) + " is held but hidden");
        }

        // No spot shows an item that is in the bar or taken.
        std::vector<ClipId> spotsShown;
        collectSpots(e.root(), spotsShown);
        for (ClipId c : spotsShown) {
            const platform::Params& p = e.params(c);
            const int item = p.integer("item");
            const bool taken = v.isTrue(game::keyNamed(p.text("taken")));
            const bool inBar = !inventory::stacked(item) && bar.holds(item);
            if (taken || inBar) out.push_back(e.path(c) + " shows on its spot while " + (inBar ? "in the bar" : "taken"));
        }

        // Conserved, as a restore now would find the record.
        scratchCopy(v);
        game::MyVar copy(*scratch_);
        inventory::repairRecord(copy, spots_);
        for (const std::string& p : inventory::conservationProblems(copy, spots_)) out.push_back("conservation: " + p);

        if (held != lastHeld_) ++barChanges;
        lastHeld_ = held;
        locked += e.inputLocked();
        const bool open = v.isTrue(game::keys::mClipPressed);
        views += open && !lastOpen_;
        lastOpen_ = open;

        if (quietNow) {
            ++quiet;
            if (e.inputLocked()) out.push_back("the input lock is on while nothing moves");
            const ClipId called = s.control("called");
            if (e.x(called) != inventory::InventoryBar::kParkAfterFlight && e.x(called) != inventory::InventoryBar::kParkAfterDrag) {
                out.push_back("the flying item is not parked: at " + at({e.x(called), e.y(called)}));
            }
            if (bar.coomonboo) out.push_back("a slot press is still being handled while nothing moves");
            const ClipId content = e.find(e.root(), "pannals.content");
            for (std::size_t k = 0; k < bar.array.size(); ++k) {
                const ClipId nn = e.child(content, "nn" + std::to_string(k));
                const ClipId slot = bar.array[k];
                if (std::abs(e.x(slot) - e.x(nn)) > 0.01 || std::abs(e.y(slot) - e.y(nn)) > 0.01) {
                    out.push_back(std::string(e.name(slot)) + " at " + at({e.x(slot), e.y(slot)}) + " off its place " +
                                  std::to_string(k) + " " + at({e.x(nn), e.y(nn)}));
                }
            }
            for (const inventory::StackedItem& st : inventory::stackedItems()) {
                if (!bar.holds(st.id)) continue;
                const auto count = v.integer(st.count, 0, 4);
                const ClipId txt = e.child(bar.slot(st.id), "txt");
                const std::string shows(e.text(e.child(txt, "stext")));
                if (!count || *count < 1 || !e.shown(txt) || shows != std::to_string(*count)) {
                    out.push_back("md" + std::to_string(st.id) + " shows \"" + shows + "\" for a count of " +
                                  (count ? std::to_string(*count) : "none"));
                }
            }
        }
        return out;
    }

    void collectSpots(ClipId c, std::vector<ClipId>& out) {
        Engine& e = engine();
        if (!e.visible(c)) return;
        const platform::SymbolDef* def = e.content().symbol(e.symbolName(c));
        if (def != nullptr && def->behaviour == "pickup") out.push_back(c);
        for (ClipId k : e.children(c)) {
            if (e.kind(k) == platform::NodeKind::Clip) collectSpots(k, out);
        }
    }

    /// The live record copied into a store that is never flushed.
    void scratchCopy(const game::MyVar& v) {
        if (!scratch_) scratch_ = platform::Store::open((save_.parent_path() / "scratch-never-written").string(), "copy");
        std::vector<std::string> gone;
        for (const auto& [key, value] : scratch_->values()) gone.push_back(key);
        for (const std::string& key : gone) scratch_->remove(key);
        for (const auto& [key, value] : v.variableShared.values()) scratch_->write(key, value);
    }

    App& app_;
    platform::ScenarioRunner runner_;
    std::mt19937 random_;
    Options options_;
    fs::path save_;
    std::vector<inventory::PickupSpot> spots_;
    std::unique_ptr<platform::Store> scratch_;
    std::vector<std::string> log_;
    std::string wall_;
    std::size_t errors_ = 0;
    std::vector<int> lastHeld_;
    bool lastOpen_ = false;
    platform::Script route_;                  ///< the player's route
    std::vector<std::size_t> outer_;          ///< its outer steps, as the index of each step line
    std::vector<std::map<std::string, platform::StoreValue, std::less<>>> snapshots_;  ///< the record after each
    std::set<std::size_t> reached_;           ///< outer steps found done or played in any game
    int missed_ = 0;                          ///< route moves failed in a row
    bool abandon_ = false;                    ///< the game is left, the next to start
    double before_ = 0;  ///< game time of the boots before this one, in ms
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    o.seed = static_cast<unsigned>(std::random_device{}());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seconds" && hasValue) {
            o.seconds = std::stod(argv[++i]);
        } else if (a == "--soak" && hasValue) {
            o.soak = std::stod(argv[++i]);
        } else if (a == "--seed" && hasValue) {
            o.seed = static_cast<unsigned>(std::stoul(argv[++i]));
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--content" && hasValue) {
            o.content = argv[++i];
        } else {
            std::cerr << "usage: random_input [--seconds S | --soak S] [--seed N] [--trace] [--content DIR]\n";
            return std::nullopt;
        }
    }
    return o;
}

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return 2;
    const fs::path base = fs::temp_directory_path() / ("tw-random-" + std::to_string(getpid()));
    fs::remove_all(base);
    platform::AppOptions appOptions;
    appOptions.contentDir = options->content;
    appOptions.saveDir = (base / "save").string();
    auto loaded = App::load({shell::gameModule()}, appOptions);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        std::cerr << *error << "\n";
        return 2;
    }
    if (options->soak > 0) {
        std::cout << "random input: " << options->soak << " game seconds of games over the whole room from the records along "
                     "the player's route, seed " << options->seed << "\n";
    } else {
        std::cout << "random input: " << options->seconds << " game seconds on each wall, seed " << options->seed << "\n";
    }
    bool passed = false;
    Driver driver(*std::get<std::unique_ptr<App>>(loaded), *options, base / "save");
    {
        const platform::ScopedTraceSink quiet([](std::string_view) {});
        passed = driver.run();
    }
    fs::remove_all(base);
    std::cout << "events " << driver.events << ", steps " << driver.ticks << " (input locked in " << driver.locked
              << ", nothing moving in " << driver.quiet << "), close-ups opened " << driver.views
              << ", changes of the bar " << driver.barChanges << " (drags aimed at drop areas " << driver.aimed
              << "), wall changes " << driver.walls << ", restarts " << driver.restarts << ", backgrounds "
              << driver.backgrounds;
    if (options->soak > 0) {
        std::cout << ", route moves " << driver.routeMoves << " (missed " << driver.routeMisses << "), route steps reached "
                  << driver.stepsReached() << " of " << driver.routeSteps();
    }
    if (options->soak > 0) std::cout << ", games left unfinished " << driver.abandoned;
    std::cout << ", games finished " << driver.finished << ", failures " << (passed ? 0 : 1) << ", seed " << options->seed
              << (passed ? "" : ", FAILED") << "\n";
    return passed ? 0 : 1;
}

}  // namespace
}  // namespace tw::test

int main(int argc, char** argv) { return tw::test::main(argc, argv); }
