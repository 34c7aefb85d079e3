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

}  // namespace
}  // namespace tw::test
