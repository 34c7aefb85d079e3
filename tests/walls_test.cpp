// The walls show the room as it is: every thing a close-up shows lying free is drawn on its wall
// spot too, opening the close-up when tapped, and gone from it once taken; and every thing a
// close-up opens, fills or solves (a door, a drawer, a holder's pieces, the tower) is drawn on
// the spot as the close-up shows it, in each state of the gallery.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/save_keys.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

using platform::ContentSet;
using platform::Placement;
using platform::PlacementKind;
using platform::SymbolDef;

/// A pickup lying free in a close-up, and the copy that stands for it on the wall.
struct FreeThing {
    std::string pickup;  ///< "Clip2.mv10.glass3"
    std::string taken;   ///< its taken flag
    int screen = 0;      ///< the shell's frame of its wall
    std::string copy;    ///< "Clip2.mv10.glass_copy"; empty when the wall has none
};

/// Things a close-up shows that its wall spot rightly does not: they lie under something the
/// wall shows closed.
const std::map<std::string, std::string> kCovered = {
    {"Clip5.mv31.paper1", "under a pillow of the sofa"},
};

std::string text(const Placement& p, const SymbolDef* s, const char* key) {
    for (const platform::ParamMap* m : {&p.params, s ? &s->params : nullptr}) {
        if (!m) continue;
        if (const auto it = m->find(key); it != m->end()) {
            if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
        }
    }
    return {};
}

std::vector<FreeThing> freeThings(const ContentSet& set) {
    std::vector<FreeThing> out;
    const std::regex viewName("mv[0-9]+");
    const SymbolDef* root = set.symbol(set.root);
    for (const Placement& scene : root->placements) {
        const SymbolDef* s = scene.kind == PlacementKind::Symbol ? set.symbol(scene.ref) : nullptr;
        if (!s) continue;
        // A copy of a taken thing stands in the scene clip or in the view's spot, frame 1.
        auto copyOf = [&](const SymbolDef& holder, const std::string& path, const std::string& taken, bool spotOnly) {
            for (const Placement& c : holder.placements) {
                const SymbolDef* cs = c.kind == PlacementKind::Symbol ? set.symbol(c.ref) : nullptr;
                if (!cs || cs->behaviour != "scene_copy" || (spotOnly && c.firstFrame != 1)) continue;
                if (text(c, cs, "taken") == taken) return path + "." + c.name;
            }
            return std::string();
        };
        for (const Placement& v : s->placements) {
            const SymbolDef* vs = v.kind == PlacementKind::Symbol ? set.symbol(v.ref) : nullptr;
            if (!vs || !std::regex_match(v.name, viewName)) continue;
            const std::string viewPath = scene.name + "." + v.name;
            for (const Placement& p : vs->placements) {
                const SymbolDef* ps = p.kind == PlacementKind::Symbol ? set.symbol(p.ref) : nullptr;
                if (!ps || ps->behaviour != "pickup" || p.firstFrame > 2 || p.lastFrame < 2) continue;
                FreeThing t{viewPath + "." + p.name, text(p, ps, "taken"), scene.firstFrame, {}};
                t.copy = copyOf(*vs, viewPath, t.taken, true);
                if (t.copy.empty()) t.copy = copyOf(*s, scene.name, t.taken, false);
                out.push_back(t);
            }
        }
    }
    return out;
}

using WallsTest = FirstSceneFixture;

TEST_F(WallsTest, EveryThingLyingFreeInACloseUpIsOnItsWallUntilTaken) {
    const std::vector<FreeThing> things = freeThings(engine().content());
    ASSERT_GE(things.size(), 6u) << "the glasses, the cloth, the mirror and the desk's key lie free";
    for (const FreeThing& t : things) {
        SCOPED_TRACE(t.pickup);
        if (kCovered.count(t.pickup)) continue;
        ASSERT_FALSE(t.copy.empty()) << t.pickup << " lies free in its close-up, but its wall shows no copy of it "
                                     << "(a scene_copy with \"taken\": \"" << t.taken << "\")";
        const std::string onWall = "set record cframe " + std::to_string(t.screen) +
                                   "\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n";
        // Shown, the copy opens its close-up as the spot does.
        const std::string view = t.pickup.substr(0, t.pickup.rfind('.'));
        run("set record " + t.taken + " 0\n" + onWall + "expect " + t.copy + " visible\nclick " + t.copy +
            "\nwait 300\nexpect " + view + " frame 2\nclick Down_btn\nwait 300\n");
        run("set record " + t.taken + " 1\n" + onWall + "expect " + t.copy + " hidden\n");
    }
}

// Things placed on a close-up show on its wall spot as they stand there: the glass table's
// glasses, each empty, with its tablet or filled, hidden where no glass was placed.
TEST_F(WallsTest, TheGlassTableSpotShowsTheGlassesAsItsCloseUpDoes) {
    struct Case {
        const char* record;                 ///< set record lines
        std::vector<const char*> glasses;   ///< places 1..4: "hidden" or the label it rests at
    };
    const std::vector<Case> cases = {
        {"", {"hidden", "hidden", "hidden", "hidden"}},
        {"set record glass2_hitted true\n", {"hidden", "a1", "hidden", "hidden"}},
        {"set record glass1_hitted true\nset record tablet1_hitted true\nset record glass3_hitted true\n",
         {"a3", "hidden", "a1", "hidden"}},
        {"set record glass4_hitted true\nset record tablet4_hitted true\nset record winebottle4_hitted true\n",
         {"hidden", "hidden", "hidden", "a5"}},
        {"set record glass1_hitted true\nset record glass2_hitted true\nset record glass3_hitted true\n"
         "set record glass4_hitted true\nset record winebottle1_hitted true\nset record winebottle2_hitted true\n"
         "set record winebottle3_hitted true\nset record winebottle4_hitted true\n",
         {"a5", "a5", "a5", "a5"}},
    };
    // Each case starts from no glass placed: the record carries over from the case before.
    std::string none;
    for (int n = 1; n <= 4; ++n) {
        for (const char* stem : {"glass", "tablet", "winebottle"}) {
            none += "set record " + std::string(stem) + std::to_string(n) + "_hitted false\n";
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::string wall, closeUp;
        for (std::size_t k = 0; k < c.glasses.size(); ++k) {
            const std::string n = std::to_string(k + 1);
            const std::string shows = c.glasses[k];
            auto at = [&](const std::string& holder) {
                const std::string glass = "expect " + holder + ".glass" + n;
                if (shows == "hidden") return glass + " hidden\n";
                return glass + " visible\n" + glass + " label " + shows + "\n";
            };
            wall += at("Clip3.mv18.glasses");
            closeUp += at("Clip3.mv18.box1");
        }
        run(none + c.record + "set record cframe 6\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n" + wall +
            "click Clip3.mv18\nwait 300\nexpect Clip3.mv18 frame 2\n" + closeUp + "click Down_btn\nwait 300\n" + wall);
    }
}

// The wall's glasses after a stop at any moment of the pouring: killed (its unflushed writes lost)
// every quarter second of the four fillings, then resumed, the spot shows each glass as the
// close-up shows it: hidden, empty, with its tablet or filled.
TEST_F(WallsTest, TheGlassTableSpotShowsTheCloseUpsGlassesAfterAStopAtAnyMomentOfThePouring) {
    std::string ready = "set record cloth1Num 1\nset record cloth1_hitted true\nset record winebottleNum 1\n";
    for (int c = 1; c <= 4; ++c) {
        for (const char* stem : {"glass", "tablet"}) {
            ready += "set record " + std::string(stem) + std::to_string(c) + "Num 1\n";
            ready += "set record " + std::string(stem) + std::to_string(c) + "_hitted true\n";
        }
        ready += "set record winebottle" + std::to_string(c) + "_hitted false\n";
    }
    ready += "set record GlassCount 0\nset record TabletCount 0\nset record valueStoredArr [1]\nset record cframe 6\n"
             "set record ColorClue1 false\nrestart\nwait 13000\nclick resumeBtn\nwait 600\nclick Clip3.mv18\nwait 300\n";
    // The four fillings, each a drop and its pour in quarter seconds.
    std::vector<std::string> pouring;
    for (int c = 1; c <= 4; ++c) {
        pouring.push_back("drag pannals.content.md1 Clip3.mv18.box1.mchit1\n");
        for (int t = 0; t < 10; ++t) pouring.push_back("wait 250\n");
    }
    const auto glasses = [&](const std::string& holder) {
        platform::Engine& e = engine();
        std::vector<std::string> shows;
        for (int c = 1; c <= 4; ++c) {
            const platform::ClipId g = e.find(e.root(), holder + ".glass" + std::to_string(c));
            shows.emplace_back(!e.valid(g) || !e.shown(g) ? std::string_view("hidden") : e.currentLabel(g));
        }
        return shows;
    };
    for (std::size_t cut = 0; cut <= pouring.size(); ++cut) {
        SCOPED_TRACE("stopped after " + std::to_string(cut) + " steps of the pouring");
        std::string played = ready;
        for (std::size_t k = 0; k < cut; ++k) played += pouring[k];
        run(played + "restart\nwait 13000\nclick resumeBtn\nwait 600\n");
        if (HasFatalFailure()) return;
        // Resumed in the close-up or on the wall: the wall first, then the close-up.
        if (engine().shown(engine().find(engine().root(), "Down_btn"))) run("click Down_btn\nwait 300\n");
        const std::vector<std::string> onWall = glasses("Clip3.mv18.glasses");
        run("click Clip3.mv18\nwait 300\n");
        EXPECT_EQ(onWall, glasses("Clip3.mv18.box1"));
        run("click Down_btn\nwait 300\n");
        EXPECT_EQ(onWall, glasses("Clip3.mv18.glasses")) << "the wall again after the close-up";
        if (cut == pouring.size()) {
            EXPECT_EQ(onWall, std::vector<std::string>(4, "a5")) << "all four poured";
        }
    }
}

// --- each wall spot drawn as its close-up, in every state of the gallery ------------------------

/// A state of the gallery (tools/gallery): the key families it writes true (taken flags 1),
/// over those of the state it builds on.
struct GalleryState {
    const char* name;
    std::vector<const char*> families;
    const char* builds;  ///< the state it builds on; null for none
};

void PrintTo(const GalleryState& s, std::ostream* out) { *out << s.name; }

const std::vector<GalleryState> kGalleryStates = {
    {"closed", {}, nullptr},
    {"opened", {"(open|drawopen|boxopen|pillowopen)[0-9]+|draw5play|mv21play", ".*_hitted"}, nullptr},
    {"taken", {".*Num"}, "opened"},
    {"clue", {".*Clue[0-9]*"}, "opened"},
    {"solved", {"(?!mv[0-9]+Done$).*Done"}, "clue"},
    // Not a state of the gallery: solved with every item taken, where the drawers and boxes that
    // close on their item stand closed again.
    {"emptied", {".*Num"}, "solved"},
};

std::string galleryRecord(const std::string& name) {
    std::string out;
    for (const GalleryState& s : kGalleryStates) {
        if (s.name != name) continue;
        if (s.builds) out += galleryRecord(s.builds);
        for (const game::SaveKey& k : game::saveKeys()) {
            if (!k.reset || std::regex_match(k.name, std::regex("mv[0-9]+Done"))) continue;
            for (const char* family : s.families) {
                if (!std::regex_match(k.name, std::regex(family))) continue;
                out += "set record " + k.name + (std::holds_alternative<double>(*k.reset) ? " 1\n" : " true\n");
            }
        }
    }
    return out;
}

/// A thing of a close-up and its copy on the wall spot. A copy of a thing with two looks (a
/// door, a drawer, a box, the tower) stands opened ("a2") exactly while the close-up's thing
/// rests at one of `opened`; a copy of a piece (one placed on a holder, an item lying in what
/// opened) shows exactly while the close-up's piece does, a piece that is not there counting as
/// not shown.
struct WallPair {
    int screen;                     ///< the shell's frame of the wall
    const char* view;               ///< "Clip1.mv9"
    const char* copy;               ///< the copy's path from the view, on its spot
    const char* closeUp;            ///< the thing's path from the view in its close-up; "" the view
    std::set<std::string> opened;   ///< its labels the copy's "a2" stands for; empty: a piece
};

const std::vector<WallPair> kWallPairs = {
    {4, "Clip1.mv1", "door_copy", "open1door", {"a3"}},
    {4, "Clip1.mv2", "box_copy", "box1", {"a3"}},
    {4, "Clip1.mv2", "box_copy.wheel4", "box1.wheel4", {}},
    {4, "Clip1.mv3", "door_copy", "door1", {"a3"}},
    {4, "Clip1.mv4", "discs", "", {"a3"}},
    {4, "Clip1.mv6", "box_shut_copy", "box1", {"a4", "a6"}},
    {4, "Clip1.mv6", "box_copy", "box1", {"a4"}},
    {4, "Clip1.mv6", "box_copy.hammer", "box1.hammer", {}},
    {4, "Clip1.mv7", "door_copy", "open2door", {"a3"}},
    {4, "Clip1.mv7", "tablet_copy", "open2door.tablet1", {}},
    {4, "Clip1.mv8", "draw4_copy", "dd.draw4", {"a4"}},
    {4, "Clip1.mv8", "wheel3_copy", "dd.draw4.wheel3", {}},
    {4, "Clip1.mv8", "draw5_copy", "dd.draw5", {"a4"}},
    {4, "Clip1.mv8", "piece2_copy", "dd.draw5.piece2", {}},
    {4, "Clip1.mv8", "draw6_copy", "dd.draw6", {"a4"}},
    {4, "Clip1.mv8", "round3_copy", "dd.draw6.round3", {}},
    {4, "Clip1.mv9", "draw1_copy", "dd.draw1", {"a4"}},
    {4, "Clip1.mv9", "round4_copy", "dd.draw1.round4", {}},
    {4, "Clip1.mv9", "draw3_copy", "dd.draw3", {"a4"}},
    {4, "Clip1.mv9", "tablet4_copy", "dd.draw3.tablet4", {}},
    {5, "Clip2.mv11", "box_copy", "box1", {"a3"}},
    {5, "Clip2.mv11", "box_copy.wheel1", "box1.wheel1", {}},
    {5, "Clip2.mv13", "wheels.wheel1", "box1.wheel1", {}},
    {5, "Clip2.mv13", "wheels.wheel4", "box1.wheel4", {}},
    {5, "Clip2.mv13", "open_copy", "box1", {"a3"}},
    {5, "Clip2.mv13", "open_copy.round5", "box1.reveal.round5", {}},
    {6, "Clip3.mv17", "door_copy", "open5door", {"a3"}},
    {6, "Clip3.mv17", "wheel_copy", "open5door.wheel2", {}},
    {6, "Clip3.mv21", "clock_copy", "", {"a4", "a5"}},
    {6, "Clip3.mv20", "box_copy", "box1", {"a3"}},
    {6, "Clip3.mv20", "box_copy.tablet2", "box1.tablet2", {}},
    {6, "Clip3.mv22", "rounds.round1", "round1", {}},
    {6, "Clip3.mv22", "rounds.round5", "round5", {}},
    {6, "Clip3.mv22", "solved_copy", "", {"a4"}},
    {6, "Clip3.mv22", "tray_copy", "reveal", {"a3"}},
    {6, "Clip3.mv22", "tray_copy.rod", "reveal.rod", {}},
    {7, "Clip4.mv25", "cloth_copy", "box1", {"a3"}},
    {7, "Clip4.mv26", "box_copy", "box1", {"a3"}},
    {7, "Clip4.mv27", "box1_copy", "box1", {"a3"}},
    {7, "Clip4.mv27", "box2_copy", "box2", {"a3"}},
    {7, "Clip4.mv28", "draw7_copy", "dd.draw7", {"a4"}},
    {7, "Clip4.mv28", "remote1_copy", "dd.draw7.remote1", {}},
    {7, "Clip4.mv28", "draw8_copy", "dd.draw8", {"a4"}},
    {7, "Clip4.mv28", "wine_copy", "dd.draw8.winebottle", {}},
    {7, "Clip4.mv29", "box_copy", "box1", {"a3", "a4", "a5", "a6"}},
    {7, "Clip4.mv29", "plate_copy", "box1", {"a3"}},
    {7, "Clip4.mv29", "plate_copy.icon2", "box1.icon2", {}},
    {7, "Clip4.mv29", "door8_copy", "box1", {"a5"}},
    {7, "Clip4.mv29", "door8_open_copy", "box1", {"a6"}},
    {7, "Clip4.mv29", "door8_open_copy.colorframe", "box1.colorframe", {}},
    {8, "Clip5.mv30", "icons.icon1", "box1.icon1", {}},
    {8, "Clip5.mv30", "icons.icon2", "box1.icon2", {}},
    {8, "Clip5.mv30", "icons.icon3", "box1.icon3", {}},
    {8, "Clip5.mv31", "pillow1_copy", "pillow1", {"a3"}},
    {8, "Clip5.mv31", "pillow1_copy.round1", "pillow1.round1", {}},
    {8, "Clip5.mv31", "pillow2_copy", "pillow2", {"a3"}},
    {8, "Clip5.mv31", "pillow2_copy.mobile1", "pillow2.mobile1", {}},
};

/// Kinds of a close-up's clip that keep nothing of the record to show on the wall: every showing
/// starts them closed.
const std::map<std::string, std::string> kShownClosed = {
    {"closing_box", "opened only while its close-up is open, shown closed on every showing"},
    {"peek_door", "nothing kept: shown closed on every showing"},
    {"self_closing_drawer", "closes again by itself"},
};

TEST_F(WallsTest, EveryThingACloseUpOpensOrFillsHasACopyOnItsWall) {
    const ContentSet& set = engine().content();
    const std::set<std::string> opens = {"door", "clue_door", "lock_drawer", "lock_drawer_open", "once_drawer",
                                         "lock_box", "lock_closing_box", "pair_part", "holder", "used_target",
                                         "two_step_target"};
    std::set<std::string> paired;
    for (const WallPair& p : kWallPairs) paired.insert(std::string(p.view) + (*p.closeUp ? "." : "") + p.closeUp);
    int found = 0;
    // Walks what a close-up places, down to the clips of its chests and boxes.
    std::function<void(const SymbolDef&, const std::string&, int)> walk = [&](const SymbolDef& s, const std::string& at,
                                                                                int depth) {
        for (const Placement& c : s.placements) {
            const SymbolDef* cs = c.kind == PlacementKind::Symbol ? set.symbol(c.ref) : nullptr;
            if (!cs || depth > 3) continue;
            const std::string path = at + "." + c.name;
            if (opens.count(cs->behaviour)) {
                ++found;
                // Held itself, or through its pieces.
                const auto next = paired.lower_bound(path);
                const bool held = next != paired.end() && (*next == path || next->rfind(path + ".", 0) == 0);
                EXPECT_TRUE(held) << path << " (" << cs->behaviour << ") opens or fills in its close-up, "
                                                << "but no copy on its wall is held to it (kWallPairs)";
            } else if (!kShownClosed.count(cs->behaviour)) {
                walk(*cs, path, depth + 1);
            }
        }
    };
    const std::regex viewName("mv[0-9]+");
    for (const Placement& scene : set.symbol(set.root)->placements) {
        const SymbolDef* s = scene.kind == PlacementKind::Symbol ? set.symbol(scene.ref) : nullptr;
        if (!s) continue;
        for (const Placement& v : s->placements) {
            const SymbolDef* vs = v.kind == PlacementKind::Symbol ? set.symbol(v.ref) : nullptr;
            if (vs && std::regex_match(v.name, viewName)) walk(*vs, scene.name + "." + v.name, 0);
        }
    }
    EXPECT_GE(found, 20) << "the doors, drawers, boxes, pillows and holders of the close-ups";
}

// A locked drawer's plate shows on the wall as in its chest's close-up: each drawer of a chest
// that carries a plate has the same plate on its wall spot ("draw<N>_plate"), and the wall shows
// no plate a drawer does not carry.
TEST_F(WallsTest, EveryDrawerPlateIsOnItsWallAsInItsChest) {
    const ContentSet& set = engine().content();
    int plates = 0;
    for (const auto& [name, view] : set.symbols) {
        if (view.behaviour != "chest_view") continue;
        SCOPED_TRACE(view.name);
        std::map<std::string, std::string> onWall;  // drawer name -> plate symbol
        const SymbolDef* chest = nullptr;
        for (const Placement& p : view.placements) {
            const std::string suffix = "_plate";
            if (p.kind == PlacementKind::Symbol && p.name.size() > suffix.size() &&
                p.name.compare(p.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                onWall[p.name.substr(0, p.name.size() - suffix.size())] = p.ref;
            }
            if (p.name == "dd") chest = set.symbol(p.ref);
        }
        ASSERT_NE(chest, nullptr);
        std::map<std::string, std::string> upClose;
        for (const Placement& d : chest->placements) {
            const SymbolDef* drawer = d.kind == PlacementKind::Symbol ? set.symbol(d.ref) : nullptr;
            if (!drawer) continue;
            for (const Placement& q : drawer->placements) {
                if (q.name == "plate" && q.kind == PlacementKind::Symbol) upClose[d.name] = q.ref;
            }
        }
        EXPECT_EQ(onWall, upClose);
        plates += static_cast<int>(upClose.size());
    }
    EXPECT_GE(plates, 6) << "the locked drawers of the three chests";
}

class WallsStateTest : public FirstSceneFixture, public ::testing::WithParamInterface<GalleryState> {
protected:
    /// What a clip shows: "hidden", or the label it rests at ("" for none); nullopt when absent.
    std::optional<std::string> look(const std::string& path) {
        const platform::ClipId c = engine().find(engine().root(), path);
        if (!engine().valid(c)) return std::nullopt;
        if (!engine().shown(c)) return "hidden";
        return std::string(engine().currentLabel(c));
    }
};

TEST_P(WallsStateTest, EveryWallSpotShowsItsThingAsItsCloseUpDoes) {
    run(galleryRecord(GetParam().name));
    for (const WallPair& p : kWallPairs) {
        const std::string view = p.view;
        const std::string copy = view + "." + p.copy;
        const std::string thing = *p.closeUp ? view + "." + p.closeUp : view;
        const bool piece = p.opened.empty();
        SCOPED_TRACE(copy);
        // A view done takes no click: the gallery opens each view as not yet done.
        run("set record " + view.substr(view.find(".mv") + 1) + "Done false\nset record cframe " + std::to_string(p.screen) +
            "\nrestart\nwait 13000\nclick resumeBtn\nwait 600\nclick " + view + "\nwait 1500\n");
        // What the close-up does not place (a reveal before its puzzle is solved) is not shown.
        const std::string upClose = look(thing).value_or("absent");
        // Back on the wall, the spot shows what the close-up showed (its first showing may
        // have written what it shows: the clock's hands spin away once).
        // A reward that plays on (the clock's) hides the back button and ends on the spot itself.
        if (look("Down_btn") != "hidden") run("click Down_btn\n");
        for (int n = 0; n < 20 && engine().currentFrame(engine().find(engine().root(), view)) != 1; ++n) run("wait 500\n");
        run("wait 600\n");
        std::optional<std::string> onWall = look(copy);
        // A piece's copy stands in a copy of what holds it (or on the spot itself).
        if (piece && !onWall && look(copy.substr(0, copy.rfind('.')))) onWall = "hidden";
        if (!onWall) {
            ADD_FAILURE() << view << "'s spot has no copy \"" << p.copy << "\" of its close-up's " << thing;
        } else if (piece) {
            EXPECT_EQ(*onWall == "hidden", upClose == "hidden" || upClose == "absent")
                << "the close-up's piece is " << upClose << ", its copy on the wall " << *onWall;
        } else {
            EXPECT_EQ(*onWall == "a2", p.opened.count(upClose) == 1)
                << "the close-up's thing rests at \"" << upClose << "\", its copy on the wall at \"" << *onWall << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Gallery, WallsStateTest, ::testing::ValuesIn(kGalleryStates),
                         [](const ::testing::TestParamInfo<GalleryState>& i) { return std::string(i.param.name); });

// A spot opens its close-up wherever the player taps inside what it draws: a tap in the middle of
// its drawn box reaches it (or another spot drawn over it), before anything is taken and once everything is (a table with its
// cloth gone still opens between its legs, not only on its top). Only the shown spots of views
// still to be opened are held to it.
TEST_F(WallsTest, EverySpotTakesATapInTheMiddleOfWhatItDraws) {
    const ContentSet& set = engine().content();
    std::set<std::string> takenKeys;
    for (const auto& [name, symbol] : set.symbols) {
        for (const Placement& p : symbol.placements) {
            const SymbolDef* ps = p.kind == PlacementKind::Symbol ? set.symbol(p.ref) : nullptr;
            if (ps && ps->behaviour == "pickup" && !text(p, ps, "taken").empty()) takenKeys.insert(text(p, ps, "taken"));
        }
    }
    ASSERT_GE(takenKeys.size(), 10u);
    std::string allTaken;
    for (const std::string& k : takenKeys) allTaken += "set record " + k + " 1\n";
    const std::regex viewName("mv[0-9]+");
    const SymbolDef* root = set.symbol(set.root);
    for (const char* state : {"closed", "taken"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "taken") run(allTaken);
        for (const Placement& scene : root->placements) {
            const SymbolDef* s = scene.kind == PlacementKind::Symbol ? set.symbol(scene.ref) : nullptr;
            if (!s || scene.firstFrame < 4 || scene.firstFrame > 8) continue;
            run("set record cframe " + std::to_string(scene.firstFrame) + "\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n");
            platform::Engine& e = engine();
            for (const Placement& v : s->placements) {
                if (!std::regex_match(v.name, viewName)) continue;
                const std::string path = scene.name + "." + v.name;
                const platform::ClipId view = e.find(e.root(), path);
                if (!view || !e.shown(view)) continue;
                const platform::Rect box = e.drawnBounds(view);
                if (!(box.w > 0 && box.h > 0)) continue;
                const platform::Point middle{box.x + box.w / 2, box.y + box.h / 2};
                // Something else that takes taps drawn over it (the doors in front of a niche) rightly
                // takes this one.
                EXPECT_TRUE(e.wantsHandCursor(middle)) << path << " draws " << box.w << "x" << box.h << " at " << box.x << "," << box.y
                                         << ", but a tap in its middle (" << middle.x << "," << middle.y
                                         << ") does not reach it: give its spot a fill that takes the tap";
            }
        }
    }
}

/// The clip's subtree paints the point: art that is shown and not faded out (a drop area or a
/// tap pad at alpha 0 paints nothing).
bool paints(platform::Engine& e, platform::ClipId c, platform::Point p) {
    if (!e.visible(c) || !(e.transform(c).alpha > 0)) return false;
    const std::vector<platform::ClipId> kids = e.children(c);
    if (kids.empty()) return e.artCovers(c, p);
    return std::any_of(kids.begin(), kids.end(), [&](platform::ClipId k) { return paints(e, k, p); });
}

/// Something drawn after the clip (a sibling of it or of an ancestor, later in drawing order)
/// paints the point: the player sees that thing there, not the clip.
bool drawnOver(platform::Engine& e, platform::ClipId clip, platform::Point p) {
    for (platform::ClipId c = clip; e.valid(e.parent(c)); c = e.parent(c)) {
        const std::vector<platform::ClipId> siblings = e.children(e.parent(c));
        for (std::size_t k = static_cast<std::size_t>(e.childIndex(c)) + 1; k < siblings.size(); ++k) {
            if (paints(e, siblings[k], p)) return true;
        }
    }
    return false;
}

// What a finger takes or opens takes a tap anywhere in the box of what it draws, a ring's hole or
// a box's body as well as its middle, and that box is at least 44 pixels each way: every pickup
// shown in a close-up with the doors, drawers and boxes open and nothing taken, and every door,
// drawer, box and lid a tap opens, closed. A point where something drawn over it takes the tap
// (a drawer's front over its tray) is left to that thing, and so is a point beside what it
// paints where another thing a finger uses lies (two pillows side by side).
/// The kinds a tap opens: the clip itself takes the tap, or its child door1 does.
const std::set<std::string> kTappedItself = {"door", "door_still", "clue_door", "once_drawer", "lock_drawer",
                                             "lock_drawer_open", "self_closing_drawer", "pair_part"};
const std::set<std::string> kTappedByItsDoor = {"peek_door", "lock_box", "closing_box", "lock_closing_box"};

TEST_F(WallsTest, EverythingAFingerTakesOrOpensTakesATapAnywhereInWhatItDraws) {
    const ContentSet& set = engine().content();
    const std::regex viewName("mv[0-9]+");
    const SymbolDef* root = set.symbol(set.root);
    std::set<std::string> seen;
    for (const char* state : {"closed", "opened", "solved"}) {
        SCOPED_TRACE(state);
        const bool closed = std::string(state) == "closed";
        run(galleryRecord(state));
        for (const Placement& scene : root->placements) {
            const SymbolDef* s = scene.kind == PlacementKind::Symbol ? set.symbol(scene.ref) : nullptr;
            if (!s || scene.firstFrame < 4 || scene.firstFrame > 8) continue;
            for (const Placement& v : s->placements) {
                if (!std::regex_match(v.name, viewName)) continue;
                const std::string path = scene.name + "." + v.name;
                run("set record " + v.name + "Done false\nset record cframe " + std::to_string(scene.firstFrame) +
                    "\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n");
                platform::Engine& e = engine();
                const platform::ClipId view = e.find(e.root(), path);
                if (!e.valid(view) || !e.shown(view)) continue;
                run("click " + path + "\nwait 1500\n");
                if (e.currentFrame(view) != 2) continue;
                std::vector<std::pair<platform::ClipId, std::string>> todo{{view, path}};
                while (!todo.empty()) {
                    const auto [clip, at] = todo.back();
                    todo.pop_back();
                    for (const platform::ClipId c : e.children(clip)) {
                        if (e.valid(c) && !e.name(c).empty()) todo.push_back({c, at + "." + std::string(e.name(c))});
                    }
                    const SymbolDef* cs = set.symbol(e.symbolName(clip));
                    if (!cs) continue;
                    platform::ClipId target;
                    std::string name = at;
                    if (cs->behaviour == "pickup") {
                        target = clip;
                    } else if (closed && kTappedItself.count(cs->behaviour)) {
                        target = clip;
                    } else if (closed && kTappedByItsDoor.count(cs->behaviour)) {
                        target = e.find(clip, "door1");
                        name += ".door1";
                    }
                    if (!e.valid(target) || !e.shown(target)) continue;
                    seen.insert(name);
                    // A door is held to its leaf: what it writes beside it (the cupboard's label) is no door.
                    const platform::ClipId leaf = target == clip && cs->behaviour != "pickup" ? e.find(target, "leaf") : platform::ClipId{};
                    const platform::Rect box = e.drawnBounds(e.valid(leaf) ? leaf : target);
                    EXPECT_GE(box.w, 44) << name;
                    EXPECT_GE(box.h, 44) << name;
                    for (int i = 0; i < 7; ++i) {
                        for (int j = 0; j < 7; ++j) {
                            // inset a little, so a rounded corner's outside is not taken for the thing
                            const double ix = std::max(3.0, box.w * 0.06), iy = std::max(3.0, box.h * 0.06);
                            const platform::Point p{box.x + ix + (box.w - 2 * ix) * i / 6, box.y + iy + (box.h - 2 * iy) * j / 6};
                            const platform::ClipId hit = e.hitTest(p);
                            bool inside = false;  // the target or a part of it (a door's leaf)
                            for (platform::ClipId up = hit; e.valid(up) && !inside; up = e.parent(up)) inside = up == target;
                            // Where two lie close, a tap beside what this one paints may take the other,
                            // never what holds it (the view behind a key's ring).
                            bool neighbour = e.valid(hit) && !paints(e, target, p);
                            for (platform::ClipId up = e.parent(target); e.valid(up) && neighbour; up = e.parent(up)) neighbour = up != hit;
                            EXPECT_TRUE(inside || neighbour || drawnOver(e, target, p))
                                << name << " draws " << box.w << "x" << box.h << " at " << box.x << "," << box.y
                                << ", but a tap at " << p.x << "," << p.y << " does not reach it: give it a tap pad";
                        }
                    }
                }
                run("click Down_btn\nwait 600\n");
            }
        }
    }
    EXPECT_GE(seen.size(), 30u) << "the tablets, wheels, rounds, glasses, the key, the doors, drawers and boxes";
    for (const char* small : {"Clip1.mv3.door1.tablet3", "Clip1.mv7.open2door.tablet1", "Clip5.mv32.key1",
                              "Clip1.mv7.open2door", "Clip4.mv27.box1", "Clip4.mv27.box2", "Clip2.mv16.door1.door1"}) {
        EXPECT_EQ(seen.count(small), 1u) << small << " was never shown to be tapped";
    }
}

}  // namespace
}  // namespace tw::test
