#include "puzzles/sequence_pad.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "puzzles/answers.h"
#include "shell/ads.h"

namespace tw::puzzles {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

/// What a pad counts while it is shown.
struct Presses {
    int count = 0;  ///< presses since the pad was shown
    int right = 0;  ///< of those, the ones that matched the sequence at their place
};

/// A button's number, from 1, kept on the button when it is armed.
struct ButtonNumber {
    int value = 0;
};

ClipId keysOf(Engine& e, ClipId pad) {
    const std::string& path = e.params(pad).text("keys");
    return path.empty() ? pad : e.find(pad, path);
}

std::vector<ClipId> buttons(Engine& e, ClipId pad) {
    std::vector<ClipId> out;
    const ClipId holder = keysOf(e, pad);
    for (int k = 1;; ++k) {
        const ClipId b = e.child(holder, "c" + std::to_string(k));
        if (!e.valid(b)) return out;
        out.push_back(b);
    }
}

/// The pad a button belongs to: the nearest ancestor that is a sequence pad.
ClipId padOf(Engine& e, ClipId button) {
    for (ClipId c = e.parent(button); e.valid(c); c = e.parent(c)) {
        if (e.params(c).has("answer") && e.params(c).has("keys")) return c;
    }
    return {};
}

void pressed(Engine& e, const PointerEvent& ev);

void padShown(Engine& e, ClipId pad) {
    const Answer* a = answer(e.params(pad).text("answer"));
    if (a == nullptr || shell::ads(e).myVar.isTrue(a->solved)) return;
    int k = 0;
    for (ClipId b : buttons(e, pad)) {
        if (ButtonNumber* n = e.state<ButtonNumber>(b)) n->value = ++k;
        platform::armButton(e, b, PointerEventType::Click, pressed);
    }
}

void pressed(Engine& e, const PointerEvent& ev) {
    const ClipId pad = padOf(e, ev.listener);
    const platform::Params& p = e.params(pad);
    const Answer* a = answer(p.text("answer"));
    Presses* st = e.state<Presses>(pad);
    const ButtonNumber* number = e.state<ButtonNumber>(ev.listener);
    if (a == nullptr || st == nullptr || number == nullptr) return;
    st->count += 1;
    if (!p.text("board").empty()) {
        e.setInputLocked(true);
        e.nextFrame(e.find(pad, p.text("board")));
    }
    const int length = static_cast<int>(a->accepted.size());
    // Presses beyond the end of the sequence match nothing.
    if (st->count <= length) {
        const std::vector<int>& ok = a->accepted[static_cast<std::size_t>(st->count - 1)];
        if (std::find(ok.begin(), ok.end(), number->value) != ok.end()) st->right += 1;
    }
    // The test: every press of the sequence right, and the clue seen.
    shell::Ads& s = shell::ads(e);
    shell::MyVar& v = s.myVar;
    const bool clues = cluesSeen(v, *a);
    if (st->count != length || st->right != length || !clues) return;
    e.setInputLocked(true);
    if (p.flag("writesSolved")) v.setBool(a->solved, true);
    for (const std::string& key : p.texts("alsoDone")) v.setBool(shell::keyNamed(key), true);
    v.flush();
    if (const int item = p.integer("takes"); item != 0) s.bar.takeOut(item);
    for (ClipId b : buttons(e, pad)) platform::disarmButton(e, b, PointerEventType::Click, pressed);
    const ClipId lock = e.parent(pad);
    const std::string then = p.text("then");
    const bool play = p.flag("play");
    e.after(p.integer("waitMs"), [lock, then, play](Engine& en) {
        if (play) {
            en.gotoAndPlay(lock, then);
        } else {
            en.gotoAndStop(lock, then);
        }
    });
}

void boardPressed(Engine& e, ClipId self) { e.play(self); }
void boardDone(Engine& e, ClipId self) { e.gotoAndStop(self, "a1"); }

}  // namespace

void registerSequencePad(platform::BehaviourRegistry& r) {
    r.add({.name = "sequence_pad",
           .actions = {{1, padShown}},
           .params = {{"answer", ParamType::Text},
                      {"keys", ParamType::Text, std::string()},
                      {"board", ParamType::Text, std::string()},
                      {"writesSolved", ParamType::Bool, false},
                      {"alsoDone", ParamType::Texts, std::vector<std::string>{}},
                      {"takes", ParamType::Int, 0},
                      {"waitMs", ParamType::Int, 300},
                      {"then", ParamType::Text},
                      {"play", ParamType::Bool, false}}});
    r.add({.name = "press_board", .actions = {{"a2", boardPressed}, {"a3", boardDone}}, .labels = {"a1"}});
}

}  // namespace tw::puzzles
