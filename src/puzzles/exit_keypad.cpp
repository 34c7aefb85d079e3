#include "puzzles/exit_keypad.h"

#include <string>
#include <vector>

#include "game/answers.h"
#include "game/context.h"
#include "inventory/drag.h"
#include "platform/engine/controls.h"
#include "puzzles/clue_wait.h"
#include "rooms/navigation.h"
#include "rooms/zoom_views.h"
#include "views/completion.h"

namespace tw::puzzles {

using game::Answer;
using game::answer;
using game::cluesSeen;
using game::kAnswerTable;

namespace {

using platform::ClipId;
using platform::Engine;
using platform::ParamType;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr double kPressedLookMs = 200;
constexpr double kOpenWaitMs = 300;
/// The entry is emptied when it reaches this many digits without being the code.
constexpr std::size_t kClearAt = 5;

std::string keyName(int digit) { return "d" + std::to_string(digit); }

const Answer* codeOf(Engine& e, ClipId view) { return answer(e.params(view).text("answer")); }

/// The code as the entry shows it: one character per digit.
std::string codeText(const Answer& a) {
    std::string out;
    for (const std::vector<int>& digit : a.accepted) out += std::to_string(digit.front());
    return out;
}

void keyPressed(Engine& e, const PointerEvent& ev);

void disarmKeys(Engine& e, ClipId view) {
    for (int d = 0; d <= 9; ++d) platform::disarmButton(e, e.child(view, keyName(d)), PointerEventType::Click, keyPressed);
}

void opens(Engine& e, ClipId view, const Answer& a) {
    game::Context& s = game::context(e);
    game::MyVar& v = s.myVar;
    s.nav.DisabledFunc();
    v.setBool(a.solved, true);
    {
        // The answer and the views it completes: one commit.
        const game::MyVar::Moment moment(v);
        v.flush();
        views::completeAll(e, e.params(view).texts("completes"));
    }
    disarmKeys(e, view);
    e.after(kOpenWaitMs, [view](Engine& en) { en.gotoAndPlay(view, "a3"); });
}

// checktxt_fun: the code with every clue seen opens the door; a fifth digit empties the entry.
void checkEntry(Engine& e, ClipId view) {
    const Answer* a = codeOf(e, view);
    if (a == nullptr) return;
    const ClipId txt = e.child(view, "txt");
    const std::string entry(e.text(txt));
    if (entry == codeText(*a) && cluesSeen(game::context(e).myVar, *a)) {
        opens(e, view, *a);
    } else if (entry == codeText(*a)) {
        std::vector<ClipId> keys{txt};
        for (int d = 0; d <= 9; ++d) keys.push_back(e.child(view, keyName(d)));
        clueAwaited(e, keys);
    } else if (entry.size() >= kClearAt) {
        e.setText(txt, "");
    }
}

// num_fun: the pressed look for a moment, the digit typed, the entry tested at once.
void keyPressed(Engine& e, const PointerEvent& ev) {
    const ClipId key = ev.listener;
    const ClipId view = e.parent(key);
    e.gotoAndStop(key, "a2");
    const ClipId txt = e.child(view, "txt");
    e.setText(txt, std::string(e.text(txt)) + std::string(e.name(key).substr(1)));
    // A key no longer shown (the close-up left meanwhile) is an invalid handle: nothing happens.
    e.after(kPressedLookMs, [key](Engine& en) { en.gotoAndStop(key, "a1"); });
    checkEntry(e, view);
}

void keypadShown(Engine& e, ClipId view) {
    const Answer* a = codeOf(e, view);
    if (a != nullptr && game::context(e).myVar.isTrue(a->solved)) {
        e.gotoAndStop(view, "a4");
        return;
    }
    for (int d = 0; d <= 9; ++d) platform::armButton(e, e.child(view, keyName(d)), PointerEventType::Click, keyPressed);
}

/// Nothing of the scene, the bar or the shell's buttons reacts any more; the clock stops.
void retireEverything(Engine& e) {
    game::Context& s = game::context(e);
    s.views.setDownPressed(false);
    e.setVisible(s.control("Down_btn"), false);
    inventory::allremovedfuns(e);
}

void endStarts(Engine& e, ClipId) { retireEverything(e); }

// The final page follows once this frame has run: the jump waits a tick, so that a close-up
// restored open at a scene entry does not take the scene away inside its own entry.
void doorOpen(Engine& e, ClipId) {
    retireEverything(e);
    game::context(e).nav.DisabledFunc();
    e.after(0, [](Engine& en) {
        game::context(en).nav.EnabledFunc();
        en.gotoAndStop(en.root(), "finalpages");
    });
}

std::vector<std::string> keypadChildren() {
    std::vector<std::string> out{"txt"};
    for (int d = 0; d <= 9; ++d) out.push_back(keyName(d));
    return out;
}

}  // namespace

void registerExitKeypad(platform::BehaviourRegistry& r) {
    r.add(rooms::viewKind({.name = "exit_view",
                           .actions = {{"a2", keypadShown}, {"a3", endStarts}, {"a4", doorOpen}},
                           .labels = {"a3", "a4"},
                           .children = keypadChildren(),
                           .params = {{"answer", ParamType::Text, std::nullopt, &kAnswerTable},
                                      {"completes", ParamType::Texts, std::vector<std::string>{}, &views::kViewTable}}}));
}

}  // namespace tw::puzzles
