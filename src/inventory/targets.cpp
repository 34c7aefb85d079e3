/*
 * Redraws the glasses from the record's flags and records a pour when a glass is filled. The
 * registered actions hang on a clip's frame or label: a glass at a5 sets its flag, then has
 * GlassFun redraw the table, which can send glasses to a5 again. The plaque also picks its label
 * from the record.
 */
#include "inventory/targets.h"

#include <string>

#include "inventory/drop_rules.h"
#include "shell/ads.h"

namespace tw::inventory {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;

namespace {

std::string glassName(int c) { return "glass" + std::to_string(c); }

void tableShown(Engine& e, ClipId self) { GlassFun(e, self); }

void glassFilled(Engine& e, ClipId self) {
    shell::Ads& s = shell::ads(e);
    const shell::Key poured = shell::keys::winebottleHitted(e.params(self).integer("place"));
    // GlassFun sends poured glasses to a5, so this action can meet a flag already set, and
    // returning here keeps it from starting another redraw. The flag is set before GlassFun reads
    // it, or this glass would count as not poured.
    if (s.myVar.isTrue(poured)) return;
    s.myVar.setBool(poured, true);
    s.myVar.flush();
    const ClipId table = e.parent(self);
    WinebottleFun(e);
    GlassFun(e, table);
}

void plaqueShown(Engine& e, ClipId self) {
    if (shell::ads(e).myVar.isTrue(shell::keys::piece1_hitted)) e.gotoAndStop(self, "a3");
}

void plaqueOpen(Engine& e, ClipId) {
    // The piece is in: the plaque's slot shows it set, also while the screwdriver waits.
    shell::Ads& s = shell::ads(e);
    e.gotoAndStop(s.bar.slot(17), "a2");
}

}  // namespace

void GlassFun(Engine& e, ClipId table) {
    shell::MyVar& v = shell::ads(e).myVar;
    bool allPoured = true;
    for (int c = 1; c <= 4; ++c) allPoured = allPoured && v.isTrue(shell::keys::winebottleHitted(c));
    if (allPoured) {
        v.setBool(shell::keys::ColorClue1, true);
        v.flush();
    }
    // Glass 2 with its glass and tablet flags but no pour shows at a3; without the tablet flag it
    // keeps its current frame, and without the glass flag it is hidden.
    for (int c = 1; c <= 4; ++c) {
        const ClipId glass = e.child(table, glassName(c));
        if (allPoured) {
            e.setVisible(glass, true);
            e.gotoAndStop(glass, "a5");
        } else if (v.isTrue(shell::keys::glassHitted(c))) {
            e.setVisible(glass, true);
            if (v.isTrue(shell::keys::winebottleHitted(c))) {
                e.gotoAndStop(glass, "a5");
            } else if (v.isTrue(shell::keys::tabletHitted(c))) {
                e.gotoAndStop(glass, "a3");
            }
        } else {
            e.setVisible(glass, false);
        }
    }
}

void registerTargetBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "glass_table",
           .actions = {{1, tableShown}},
           .children = {"glass1", "glass2", "glass3", "glass4", "mchit1"}});
    // `place` must equal the number in the clip's name, since GlassFun uses one number for both
    // the child and its flags.
    r.add({.name = "glass",
           .actions = {{"a5", glassFilled}},
           .labels = {"a1", "a2", "a3", "a4", "a5"},
           .params = {{"place", ParamType::Int}}});
    r.add({.name = "panel_box",
           .actions = {{"a1", plaqueShown}, {"a3", plaqueOpen}},
           .labels = {"a1", "a2", "a3"},
           .children = {"mchit1"}});
}

}  // namespace tw::inventory
