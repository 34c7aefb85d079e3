// The walls show the room as it is: every thing a close-up shows lying free is drawn on its wall
// spot too, opening the close-up when tapped, and gone from it once taken, in the gallery's "closed" state (a new game) and its
// "taken" state (the item's taken flag written).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace tw::test
