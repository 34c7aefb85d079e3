/*
 * Keeps a click count in the store and shows it on the stage. The platform gets two callbacks from
 * module(): boot makes the session and sets it as the engine's host, and registerBehaviours ties
 * the frame actions to content by name. Frame actions and the click handler reach the session
 * through that host pointer, so it must be set before the first of them runs. The session caches
 * no count; it reads the store each time.
 */
#include "demo/demo.h"

#include <cmath>
#include <string>

namespace tw::demo {
namespace {

using platform::ClipId;
using platform::Engine;
using platform::PointerEvent;
using platform::PointerEventType;

constexpr const char* kClicksKey = "clicks";

class DemoSession final : public platform::GameSession {
public:
    explicit DemoSession(platform::Store& store) : store_(store) {}

    // A missing value, a non-number, a negative, NaN or anything from 1e9 up reads as 0, which
    // keeps the cast within int; 2.6 reads as 3.
    int clicks() const {
        const auto v = store_.read(kClicksKey);
        const double* n = v ? std::get_if<double>(&*v) : nullptr;
        return n && *n >= 0 && *n < 1e9 ? static_cast<int>(std::lround(*n)) : 0;
    }
    // Counts on from clicks(), so an unusable stored value restarts at 1.
    void countClick() {
        store_.write(kClicksKey, static_cast<double>(clicks() + 1));
        store_.flush();
    }

private:
    // Not owned: the store must outlive the session.
    platform::Store& store_;
};

DemoSession& session(Engine& e) { return *e.host<DemoSession>(); }

void showCount(Engine& e) {
    e.setText(e.find(e.root(), "count_txt"), "Clicks: " + std::to_string(session(e).clicks()));
}

// The button: a click counts, then the button plays its "down" look and comes back "up".
void buttonClicked(Engine& e, const PointerEvent& ev) {
    session(e).countClick();
    showCount(e);
    e.gotoAndPlay(ev.listener, "down");
}

void stageFrame1(Engine& e, ClipId self) {
    e.stop(self);
    showCount(e);
    const ClipId button = e.child(self, "button");
    e.setHandCursor(button, true);
    e.setFocusExcluded(button, true);
    e.listen(button, PointerEventType::Click, buttonClicked);
}

// Ends the look that buttonClicked starts at "down".
void buttonBackUp(Engine& e, ClipId self) { e.gotoAndStop(self, "up"); }

void registerBehaviours(platform::BehaviourRegistry& r) {
    r.add({.name = "demo_stage", .actions = {{1, stageFrame1}}, .labels = {}, .minFrames = 1,
           .children = {"button", "count_txt", "spinner"}});
    r.add({.name = "demo_button", .actions = {{std::string("up"), platform::stopOnFrame}, {std::string("back"), buttonBackUp}},
           .labels = {"up", "down", "back"}, .minFrames = 1, .children = {}});
}

// The engine gets a bare pointer while the caller gets ownership, so the caller must keep the
// session alive while behaviours can still run.
std::unique_ptr<platform::GameSession> boot(Engine& e, platform::Store& store) {
    auto s = std::make_unique<DemoSession>(store);
    e.setHost(s.get());
    return s;
}

}  // namespace

platform::GameModule module() {
    return platform::GameModule{.name = "demo", .storeName = "demo", .title = "Tarrowind engine demo",
                                .saveOrg = "Tarrowind", .registerBehaviours = registerBehaviours, .boot = boot};
}

}  // namespace tw::demo
