// The gallery's scripts: one scenario script for the walls, one per close-up and one for the
// examine panel, each taking a picture of every state it shows, and the index.html that shows the
// pictures on one page with their names. tools/gallery runs the scripts on the headless runner.
//
//   gallery CONTENT_DIR OUT_DIR [--only walls,mv9,mv31,panel] [--states closed,solved]
//
// Nothing is listed by hand that a table holds: the scenes and their views come from the content
// (the root's scene clips, the views placed in them and their gates), the inner close-ups from
// the kinds of the clips placed in a close-up, the examine panel's pages from the item catalogue,
// and each state's record from the families of the save record's key table.
//
// The states, each a record written before the close-up opens:
//   closed  a new game
//   opened  every door, drawer, box and pillow open and every item used on its target
//   taken   opened, and every item taken
//   clue    opened, and every clue shown
//   solved  clue, and every lock and puzzle solved
// Exit codes: 0 written, 2 bad arguments or content.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "game/save_keys.h"
#include "inventory/catalogue.h"
#include "shell/game_tables.h"
#include "platform/engine/content.h"
#include "platform/engine/content_files.h"

namespace {

using tw::platform::ContentSet;
using tw::platform::PlacementKind;
using tw::platform::SymbolDef;

struct State {
    std::string name;
    std::string caption;
    std::vector<std::regex> keys;  ///< the key families written true (taken flags: 1)
    std::vector<std::string> also; ///< states whose keys it writes too
};

const std::regex kContainer("(open|drawopen|boxopen|pillowopen)[0-9]+|draw5play|mv21play");
const std::regex kUsed(".*_hitted");
const std::regex kTaken(".*Num");
const std::regex kClue(".*Clue[0-9]*");
const std::regex kSolved("(?!mv[0-9]+Done$).*Done");
const std::regex kViewDone("mv[0-9]+Done");

const std::vector<State> kStates = {
    {"closed", "closed", {}, {}},
    {"opened", "opened", {kContainer, kUsed}, {}},
    {"taken", "item taken", {kTaken}, {"opened"}},
    {"clue", "clue shown", {kClue}, {"opened"}},
    {"solved", "solved", {kSolved}, {"clue"}},
};

// The gates of the views (their "gate" parameters) open in every state, so that each close-up
// can be opened at all.
std::set<std::string> gKeysOfGates;

/// The record lines of a state, its own keys and those of the states it builds on.
void stateRecord(const State& s, std::set<std::string>& out) {
    for (const std::string& base : s.also) {
        for (const State& b : kStates) {
            if (b.name == base) stateRecord(b, out);
        }
    }
    for (const tw::game::SaveKey& k : tw::game::saveKeys()) {
        if (!k.reset || std::regex_match(k.name, kViewDone)) continue;
        for (const std::regex& family : s.keys) {
            if (!std::regex_match(k.name, family)) continue;
            const bool number = std::holds_alternative<double>(*k.reset);
            out.insert("set record " + k.name + (number ? " 1" : " true"));
        }
    }
}

struct View {
    int number = 0;
    std::string path;  ///< "Clip1.mv9"
    int screen = 0;    ///< the shell's frame of its scene
    std::vector<std::pair<std::string, std::string>> inner;  ///< (name, what to click) of each inner close-up
    bool rewardCloses = false;  ///< solved, it plays its reward and closes by itself (the clock)
};

/// Inner close-ups under a symbol: lock drawers are clicked themselves, a lock box on its door.
void findInner(const ContentSet& set, const SymbolDef& s, const std::string& path, View& v, int depth = 0) {
    if (depth > 8) return;
    for (const auto& p : s.placements) {
        if (p.kind != PlacementKind::Symbol) continue;
        const SymbolDef* k = set.symbol(p.ref);
        if (!k) continue;
        const std::string at = path + "." + p.name;
        if (k->behaviour == "lock_drawer" || k->behaviour == "lock_drawer_open") {
            v.inner.emplace_back(p.name, at);
        } else if (k->behaviour == "lock_box") {
            v.inner.emplace_back(p.name, at + ".door1");
        } else {
            findInner(set, *k, at, v, depth + 1);
        }
    }
}

std::vector<View> views(const ContentSet& set) {
    std::vector<View> out;
    const SymbolDef* root = set.symbol(set.root);
    if (!root) return out;
    const std::regex viewName("mv([0-9]+)");
    std::smatch m;
    for (const auto& scene : root->placements) {
        const SymbolDef* s = scene.kind == PlacementKind::Symbol ? set.symbol(scene.ref) : nullptr;
        if (!s) continue;
        for (const auto& p : s->placements) {
            if (p.kind != PlacementKind::Symbol || !std::regex_match(p.name, m, viewName)) continue;
            View v{std::stoi(m[1]), scene.name + "." + p.name, scene.firstFrame, {}};
            if (const auto gate = p.params.find("gate"); gate != p.params.end()) {
                if (const auto* keys = std::get_if<std::vector<std::string>>(&gate->second)) {
                    gKeysOfGates.insert(keys->begin(), keys->end());
                }
            }
            if (const SymbolDef* vs = set.symbol(p.ref)) {
                findInner(set, *vs, v.path, v);
                v.rewardCloses = vs->behaviour == "clock_view";
            }
            out.push_back(v);
        }
    }
    std::sort(out.begin(), out.end(), [](const View& a, const View& b) { return a.number < b.number; });
    return out;
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

/// From the first boot to a new game on the first scene, with the state's record written. The
/// game saved by the state before is dropped during the intro, so Play starts at once and asks
/// nothing.
void newGame(std::ostream& out, const State& s, bool first) {
    out << (first ? "boot\n" : "restart\n") << "set record cframe absent\nwait 13000\nclick play_btn\nclick next_btns\n";
    std::set<std::string> lines;
    stateRecord(s, lines);
    for (const std::string& gate : gKeysOfGates) lines.insert("set record " + gate + " true");
    for (const std::string& l : lines) out << l << "\n";
}

/// Resumes on a scene screen with the record as it is.
void resumeOn(std::ostream& out, int screen) {
    out << "set record cframe " << screen << "\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n";
}

struct Picture {
    std::string file;
    std::string caption;
};

struct Sheet {
    std::string title;
    std::vector<Picture> pictures;
};

Sheet viewScript(const View& v, const std::vector<const State*>& states, const std::string& dir, std::ostream& out) {
    Sheet sheet{"mv" + std::to_string(v.number), {}};
    const std::string name = sheet.title;
    out << "# The close-up of " << name << " in each of its states.\n";
    bool first = true;
    for (const State* s : states) {
        out << "\n# " << s->caption << "\n";
        newGame(out, *s, first);
        first = false;
        out << "set record " << name << "Done false\n";
        resumeOn(out, v.screen);
        // A solved clock replays its reward and closes: its picture is the reward showing.
        const int settleMs = v.rewardCloses && s->name == "solved" ? 1000 : 3000;
        out << "click " << v.path << "\nwait " << settleMs << "\nexpect record mcClip \"" << v.number << "\"\n";
        const std::string file = name + "-" + s->name + ".png";
        out << "screenshot " << dir << "/" << file << "\n";
        sheet.pictures.push_back({file, name + " " + s->caption});
        if (s->name != "closed") continue;
        // The inner close-ups, before their locks are solved.
        for (const auto& [inner, click] : v.inner) {
            out << "click " << click << "\nwait 300\nexpect @Down_btn1 visible\n";
            const std::string innerFile = name + "-" + inner + "-" + s->name + ".png";
            out << "screenshot " << dir << "/" << innerFile << "\nclick @Down_btn1\nwait 300\n";
            sheet.pictures.push_back({innerFile, name + " " + inner + " inner close-up"});
        }
    }
    return sheet;
}

Sheet wallScript(const std::vector<View>& all, const std::vector<const State*>& states, const std::string& dir,
                 std::ostream& out) {
    Sheet sheet{"walls", {}};
    out << "# Every wall with its spots, in each state.\n";
    std::map<int, std::string> scenes;  // screen -> scene clip
    for (const View& v : all) scenes.emplace(v.screen, v.path.substr(0, v.path.find('.')));
    bool first = true;
    for (const State* s : states) {
        out << "\n# " << s->caption << "\n";
        newGame(out, *s, first);
        first = false;
        for (const auto& [screen, clip] : scenes) {
            resumeOn(out, screen);
            out << "wait 3000\n";
            const std::string file = "wall-" + clip + "-" + s->name + ".png";
            out << "screenshot " << dir << "/" << file << "\n";
            sheet.pictures.push_back({file, clip + " " + s->caption});
        }
    }
    return sheet;
}

Sheet panelScript(const std::vector<const State*>& states, const std::string& dir, std::ostream& out) {
    Sheet sheet{"examine panel", {}};
    out << "# Every page of the examine panel, in each state.\n";
    bool first = true;
    for (const State* s : states) {
        if (s->name == "taken") continue;  // a page shows an item held; nothing on it is taken
        for (const tw::inventory::Item& item : tw::inventory::catalogue()) {
            if (item.kind != tw::inventory::ItemKind::Examined) continue;
            out << "\n# item " << item.id << ", " << item.name << ", " << s->caption << "\n";
            newGame(out, *s, first);
            first = false;
            // Held, whatever the state says of the flag that takes it out of the bar for good.
            out << "set record valueStoredArr [" << item.id << "]\nset record " << item.taken << " 1\n";
            for (const tw::game::SaveKey& k : tw::game::saveKeys()) {
                if (k.name == item.gone && k.reset) {
                    const bool number = std::holds_alternative<double>(*k.reset);
                    out << "set record " << k.name << (number ? " 0" : " false") << "\n";
                }
            }
            resumeOn(out, 4);
            out << "click pannals.content.md" << item.id << "\nwait 300\nexpect panel frame " << item.panelFrame
                << "\n";
            const std::string file = "panel-" + std::string(item.name) + "-" + s->name + ".png";
            out << "screenshot " << dir << "/" << file << "\n";
            sheet.pictures.push_back({file, "panel page " + std::to_string(item.panelFrame) + ", " +
                                                std::string(item.name) + ", " + s->caption});
        }
    }
    return sheet;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

void writeIndex(const std::vector<Sheet>& sheets, std::ostream& out) {
    out << "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Tarrowind gallery</title>\n"
        << "<style>body{font-family:sans-serif;background:#222;color:#eee;margin:1em}"
        << "section{margin-bottom:2em}figure{display:inline-block;margin:0 1em 1em 0}"
        << "img{width:480px;height:270px;border:1px solid #555}figcaption{font-size:14px}</style>\n"
        << "</head><body>\n<h1>Tarrowind gallery</h1>\n";
    for (const Sheet& s : sheets) {
        out << "<section><h2>" << escaped(s.title) << "</h2>\n";
        for (const Picture& p : s.pictures) {
            out << "<figure><a href=\"" << escaped(p.file) << "\"><img src=\"" << escaped(p.file) << "\" alt=\""
                << escaped(p.caption) << "\"></a><figcaption>" << escaped(p.caption) << "</figcaption></figure>\n";
        }
        out << "</section>\n";
    }
    out << "</body></html>\n";
}

int usage(const std::string& why) {
    std::cerr << "gallery: " << why << "\n"
              << "usage: gallery CONTENT_DIR OUT_DIR [--only mv9,mv31,panel] [--states closed,opened,taken,clue,"
                 "solved]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string contentDir, outDir;
    std::set<std::string> only;
    std::vector<const State*> states;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--only" || args[i] == "--states") {
            if (i + 1 >= args.size()) return usage(args[i] + " needs a list, such as mv9,panel");
            for (const std::string& item : split(args[++i])) {
                if (args[i - 1] == "--only") {
                    only.insert(item);
                    continue;
                }
                const auto it = std::find_if(kStates.begin(), kStates.end(), [&](const State& s) { return s.name == item; });
                if (it == kStates.end()) return usage("no state \"" + item + "\"; the states are closed, opened, taken, clue, solved");
                states.push_back(&*it);
            }
        } else if (contentDir.empty()) {
            contentDir = args[i];
        } else if (outDir.empty()) {
            outDir = args[i];
        } else {
            return usage("unexpected argument \"" + args[i] + "\"");
        }
    }
    if (outDir.empty()) return usage("give the content folder and the folder to write into");
    if (states.empty()) {
        for (const State& s : kStates) states.push_back(&s);
    }

    auto files = tw::platform::readContentDir(contentDir);
    if (auto* e = std::get_if<tw::platform::ContentError>(&files)) return usage(e->describe());
    auto parsed = tw::platform::parseContent(std::get<tw::platform::ContentFiles>(files));
    if (auto* e = std::get_if<tw::platform::ContentError>(&parsed)) return usage(e->describe());
    const ContentSet& set = std::get<ContentSet>(parsed);
    if (const auto fault = tw::shell::loadTables(set)) return usage(fault->describe());

    const std::filesystem::path out = std::filesystem::absolute(outDir);
    std::filesystem::create_directories(out / "scripts");
    std::vector<Sheet> sheets;
    const auto script = [&](const std::string& name) { return std::ofstream(out / "scripts" / (name + ".scn")); };
    const std::vector<View> all = views(set);
    if (only.empty() || only.contains("walls")) {
        auto file = script("walls");
        sheets.push_back(wallScript(all, states, out.string(), file));
    }
    for (const View& v : all) {
        const std::string name = "mv" + std::to_string(v.number);
        if (!only.empty() && !only.contains(name)) continue;
        auto file = script(name);
        sheets.push_back(viewScript(v, states, out.string(), file));
    }
    if (only.empty() || only.contains("panel")) {
        auto file = script("panel");
        sheets.push_back(panelScript(states, out.string(), file));
    }
    if (sheets.empty()) return usage("--only names no close-up of the content and not the panel");
    std::ofstream index(out / "index.html");
    writeIndex(sheets, index);
    // The pictures the scripts will write, one a line, for the runner to check.
    std::ofstream list(out / "scripts" / "pictures.txt");
    for (const Sheet& s : sheets) {
        for (const Picture& p : s.pictures) list << p.file << "\n";
    }
    return 0;
}
