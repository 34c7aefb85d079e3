// The clip engine's rules, each on small hand-made symbols.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/world.h"

namespace tw::test {
namespace {

using platform::Ease;
using platform::Point;
using platform::PointerEvent;
using platform::PointerEventType;
using platform::Transform;
using platform::TweenTo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Only the offset is set; the remaining members keep the defaults of Transform, so a placement
// made with this helper moves its clip and changes nothing else by intent.
Transform at(double x, double y) {
    Transform t;
    t.x = x;
    t.y = y;
    return t;
}

// --- frame entry ---------------------------------------------------------------------------------

TEST(FrameEntry, BuildsTheWholeSubtreeBeforeAnyActionThenRunsParentFirstInDepthOrder) {
    World w;
    w.symbol("Root", 2);
    w.symbol("A");
    w.symbol("B");
    w.symbol("C");
    w.symbol("D");
    // The placements are not made in tree order: C goes inside A only after B is placed on the
    // root. The expected log still reads A, C, B, so the order of actions comes from walking the
    // finished tree and not from the order of these calls.
    w.placeSymbol("Root", "A", "a");
    w.placeSymbol("Root", "B", "b", 1, 1);
    w.placeSymbol("A", "C", "c");
    w.placeSymbol("Root", "D", "d", 2, 2);
    bool subtreeThere = false;
    // Both lookups happen inside the root's own action. If children were built as their turn came,
    // "a.c" or "b" would not exist yet and the flag would stay false.
    w.hook("Root:1", [&](Engine& e, ClipId self) {
        subtreeThere = e.valid(e.find(self, "a.c")) && e.valid(e.find(self, "b"));
        e.stop(self);
    });
    w.start();
    EXPECT_TRUE(subtreeThere);
    EXPECT_THAT(w.takeLog(), ElementsAre("Root:1", "A:1", "C:1", "B:1"));

    // Frame 2 drops b, builds d, keeps a (and its state) without running its action again.
    *w.engine().state<int>(w.at("a")) = 7;
    // The jump does its work before it returns, so the log can be read on the next line without a
    // tick. It holds just the two new entries because takeLog() has already handed over and
    // emptied those of frame 1.
    w.engine().gotoAndStop(w.engine().root(), 2);
    EXPECT_THAT(w.takeLog(), ElementsAre("Root:2", "D:1"));
    EXPECT_EQ(*w.engine().state<int>(w.at("a")), 7);
    EXPECT_FALSE(w.engine().valid(w.at("b")));
}

TEST(FrameEntry, ChildWhoseFrameAnEarlierActionChangedSkipsItsFrameOneAction) {
    World w;
    w.symbol("Root");
    w.symbol("A", 3);
    w.symbol("B");
    w.placeSymbol("Root", "A", "a");
    w.placeSymbol("A", "B", "b", 1, 1);
    // The expected log starts with "Root:1" although this hook causes "A:2" while it runs. An
    // action is therefore logged before its hook body, and a nested jump's entries follow the
    // entry of the action that made the jump.
    w.hook("Root:1", [](Engine& e, ClipId self) { e.gotoAndStop(e.child(self, "a"), 2); });
    w.start();
    // a's jump to 2 removed b before its frame-1 action could run.
    EXPECT_THAT(w.takeLog(), ElementsAre("Root:1", "A:2"));
}

TEST(FrameEntry, ChildShownAgainAfterAFrameWithoutItIsANewInstance) {
    World w;
    w.symbol("Root", 3);
    w.symbol("A", 4);
    // Two separate placements share the name "a", one on frame 1 and one on frame 3. Frame 2 has
    // neither, and that gap is what ends the first instance; the path "a" later resolves to a
    // different handle.
    w.placeSymbol("Root", "A", "a", 1, 1);
    w.placeSymbol("Root", "A", "a", 3, 3);
    w.hook("Root:1", [](Engine& e, ClipId self) { e.stop(self); });
    w.start();
    Engine& e = w.engine();
    const ClipId first = w.at("a");
    // Frame 4 leaves the first instance away from its start. When the second one later reports
    // frame 1, that shows a fresh clip and not the old one brought back with its position.
    e.gotoAndStop(first, 4);
    struct Presses {
        std::vector<int> digits;
    };
    // No call creates the state beforehand: the first request for a type on a live clip yields a
    // default-made object to write to. The later requests show the limits, where a removed clip or
    // a second type on the same clip gives null, so callers need to check the pointer.
    e.state<Presses>(first)->digits = {3, 1};
    e.gotoAndStop(e.root(), 2);
    EXPECT_FALSE(e.valid(first));
    EXPECT_EQ(w.at("a"), ClipId{});
    e.gotoAndStop(e.root(), 3);
    const ClipId again = w.at("a");
    EXPECT_TRUE(e.valid(again));
    EXPECT_NE(again, first);
    EXPECT_EQ(e.currentFrame(again), 1);
    // The state died with the first instance; the new one starts clean, and a removed clip
    // holds none.
    ASSERT_NE(e.state<Presses>(again), nullptr);
    EXPECT_TRUE(e.state<Presses>(again)->digits.empty());
    EXPECT_EQ(e.state<Presses>(first), nullptr);
    // A clip holds one kind of state: asking for another kind is refused, not reinterpreted.
    EXPECT_EQ(e.state<int>(again), nullptr);
}

TEST(FrameEntry, KeyframedChildFollowsItsKeyframesUntilCodeMovesIt) {
    World w;
    w.symbol("Root", 5);
    w.symbol("A");
    // placeSymbol() hands back a reference to the placement, so more keyframes can be added before
    // the world starts. The transform passed here acts as the keyframe for frame 1.
    auto& p = w.placeSymbol("Root", "A", "a", 1, 5, at(0, 0));
    p.keyframes.push_back({5, at(40, 0)});
    Engine& e = w.start();
    e.gotoAndStop(e.root(), 3);
    // Frame 3 lies between keyframes at 1 (x = 0) and 5 (x = 40), so x is 40 * (3 - 1) / (5 - 1) =
    // 20.
    EXPECT_DOUBLE_EQ(e.x(w.at("a")), 20);
    // Setting y alone takes the whole transform away from the timeline. At frame 5 the keyframe
    // would give x = 40, yet x stays at the 20 it had when code first touched the clip.
    e.setY(w.at("a"), 9);
    e.gotoAndStop(e.root(), 5);
    EXPECT_DOUBLE_EQ(e.x(w.at("a")), 20);
    EXPECT_DOUBLE_EQ(e.y(w.at("a")), 9);
}

// --- jumps ---------------------------------------------------------------------------------

TEST(Jumps, RunTheTargetFrameInsideTheCallAndTheCallerGoesOn) {
    World w;
    w.symbol("Root", 3, {{"end", 3}});
    std::vector<std::string> order;
    // The three entries prove that the jump nests: "frame 3" is pushed while this hook is still
    // inside gotoAndStop(). Code after a jump runs in the old action but already sees the new
    // current frame, so it must not assume it is still on the frame it was written for.
    w.hook("Root:1", [&](Engine& e, ClipId self) {
        order.push_back("before");
        e.gotoAndStop(self, "end");
        order.push_back("after at " + std::to_string(e.currentFrame(self)));
    });
    w.hook("Root:3", [&](Engine&, ClipId) { order.push_back("frame 3"); });
    w.start();
    EXPECT_THAT(order, ElementsAre("before", "frame 3", "after at 3"));
}

TEST(Jumps, ToTheCurrentFrameOnlySetsPlayingOrStopped) {
    World w;
    w.symbol("Root", 3);
    Engine& e = w.start();
    w.takeLog();
    // The root is already on frame 1, so the frame is not entered again and its action does not
    // run a second time. Only the playing flag changes, which is why the log stays empty after
    // both calls.
    e.gotoAndStop(e.root(), 1);
    EXPECT_FALSE(e.playing(e.root()));
    e.gotoAndPlay(e.root(), 1);
    EXPECT_TRUE(e.playing(e.root()));
    EXPECT_THAT(w.takeLog(), IsEmpty());
}

TEST(Jumps, UnknownLabelsAndFramesAreReportedWithThePathAndChangeNothing) {
    World w;
    w.symbol("Root");
    w.symbol("Door", 3, {{"a1", 1}, {"a2", 2}});
    w.placeSymbol("Root", "Door", "door1");
    Engine& e = w.start();
    const ClipId door = w.at("door1");
    // Frame 2 and playing is a state that none of the failing jumps would leave behind by
    // accident. A refused gotoAndStop() that still stopped the clip, or one that fell back to
    // frame 1, would show in the checks below.
    e.gotoAndStop(door, 2);
    e.play(door);
    struct Case {
        std::function<void()> jump;
        std::string mentions;
    };
    // The two numeric cases sit just outside the valid range on either side: Door has frames 1 to
    // 3, so 4 is one past the end and 0 one before the start.
    const std::vector<Case> cases = {
        {[&] { e.gotoAndStop(door, "A1"); }, "\"A1\""},  // labels are case-sensitive
        {[&] { e.gotoAndPlay(door, "a9"); }, "\"a9\""},
        {[&] { e.gotoAndStop(door, 4); }, "frame 4"},
        {[&] { e.gotoAndPlay(door, 0); }, "frame 0"},
    };
    for (const Case& c : cases) {
        // The count is taken for each case because errors pile up across the loop. Exactly one new
        // entry is wanted, so a jump that reported twice, or silently did nothing, fails here.
        const std::size_t before = e.errors().size();
        c.jump();
        ASSERT_EQ(e.errors().size(), before + 1) << c.mentions;
        EXPECT_THAT(e.errors().back(), ::testing::HasSubstr("door1"));
        EXPECT_THAT(e.errors().back(), ::testing::HasSubstr(c.mentions));
        EXPECT_EQ(e.currentFrame(door), 2);
        EXPECT_TRUE(e.playing(door));
    }
}

TEST(Jumps, EndlessJumpingBetweenFramesIsAnErrorNotAStackOverflow) {
    World w;
    w.symbol("Root", 2);
    // Each action jumps to the other frame, and since a jump runs its target's action inside the
    // call, the two would recurse without end. Neither jump is to the current frame, so the rule
    // that such a jump runs nothing cannot break the cycle.
    w.hook("Root:1", [](Engine& e, ClipId self) { e.gotoAndStop(self, 2); });
    w.hook("Root:2", [](Engine& e, ClipId self) { e.gotoAndStop(self, 1); });
    // The limit of 16 keeps the recursion short. start() has to return normally with the failure
    // recorded in errors(), so a runaway script ends in a report that can be read afterwards.
    Engine& e = w.start({.fps = 30, .maxNesting = 16});
    ASSERT_FALSE(e.errors().empty());
    EXPECT_THAT(e.errors().front(), ::testing::HasSubstr("nested"));
}

TEST(Labels, CurrentLabelIsTheLatestAtOrBeforeTheFrame) {
    World w;
    w.symbol("Root", 6, {{"a1", 1}, {"a2", 3}, {"a3", 6}});
    Engine& e = w.start();
    // Frames 2 and 5 carry no label of their own and take the last one before them: 2 reads "a1"
    // from frame 1, and 5 reads "a2" from frame 3.
    const std::vector<std::pair<int, std::string>> cases = {{1, "a1"}, {2, "a1"}, {3, "a2"}, {5, "a2"}, {6, "a3"}};
    for (const auto& [frame, label] : cases) {
        e.gotoAndStop(e.root(), frame);
        EXPECT_EQ(e.currentLabel(e.root()), label) << "frame " << frame;
    }
}

// --- playing -------------------------------------------------------------------------------

TEST(Playing, NewClipPlaysFromFrameOneLoopsAndAdvancesOneFramePerTick) {
    World w;
    w.symbol("Root");
    w.symbol("Spin", 3);
    w.symbol("Still", 3);
    w.symbol("Dot");
    w.placeSymbol("Root", "Spin", "spin");
    w.placeSymbol("Root", "Still", "still");
    w.placeSymbol("Root", "Dot", "dot");
    // Still stops in its first action, so of its three frames only the first is shown until code
    // plays it. Spin has no such hook and keeps running, which lets one log tell the two apart.
    w.hook("Still:1", [](Engine& e, ClipId self) { e.stop(self); });
    Engine& e = w.start();
    w.takeLog();
    // The first tick shows frame 1 of what was built before it; then one frame a tick. The loop
    // re-enters frame 1; a one-frame clip never re-enters its frame.
    for (int i = 0; i < 5; ++i) e.tick();
    // Five ticks give four entries. Tick 1 leaves Spin on frame 1, ticks 2 and 3 enter 2 and 3,
    // tick 4 wraps to 1 and runs its action again, and tick 5 enters 2.
    EXPECT_THAT(w.takeLog(), ElementsAre("Spin:2", "Spin:3", "Spin:1", "Spin:2"));
    EXPECT_EQ(e.currentFrame(w.at("still")), 1);

    // A second of game time is fps ticks.
    e.advance(1000);
    // The world was started without options, and 1000 ms passes as 30 ticks, added to the five
    // made by hand. tickCount() counts both ways of moving time.
    EXPECT_EQ(e.tickCount(), 5u + 30u);

    // Once nothing plays, ticks pass without walking the tree; a clip told to play, or one
    // built, is noticed at the next tick all the same.
    e.stop(w.at("spin"));
    // These idle ticks let the engine find that nothing plays before something is started again.
    // Without them the next check would not cover waking from that quiet state.
    for (int i = 0; i < 3; ++i) e.tick();
    w.takeLog();
    e.play(w.at("still"));
    // One tick is enough here: play() does not change the frame, and frame 1 has been on show for
    // a long time. A jump behaves differently, as the later part of this test shows.
    e.tick();
    EXPECT_THAT(w.takeLog(), ElementsAre("Still:2"));
    e.stop(w.at("still"));
    for (int i = 0; i < 3; ++i) e.tick();
    // Spin made 34 steps in the 35 ticks before it was stopped, and 34 modulo 3 is 1, so it rests
    // on frame 2. The jump to 1 is thus a real change of frame and runs the action at once.
    e.gotoAndPlay(w.at("spin"), 1);
    EXPECT_THAT(w.takeLog(), ElementsAre("Spin:1"));
    e.tick();  // the frame it jumped to shows for a tick first
    e.tick();
    EXPECT_THAT(w.takeLog(), ElementsAre("Spin:2"));
}

TEST(Playing, AClipJumpedOrBuiltInATickDoesNotAlsoAdvanceInIt) {
    World w;
    w.symbol("Root");
    w.symbol("Door", 5);
    w.placeSymbol("Root", "Door", "door");
    w.hook("Door:1", [](Engine& e, ClipId self) { e.stop(self); });
    Engine& e = w.start();
    // The jump is made between ticks, yet the following tick still holds frame 2. Without that
    // pause a frame reached by a jump would be replaced before it was drawn even once.
    e.gotoAndPlay(w.at("door"), 2);
    e.tick();
    EXPECT_EQ(e.currentFrame(w.at("door")), 2);  // frame 2 is seen for one tick
    e.tick();
    EXPECT_EQ(e.currentFrame(w.at("door")), 3);
}

TEST(RestingFrames, StopTheClipAndTheFramesBetweenThemLockInputFirstToLast) {
    // Each case plays a clip from frame 1 and records, for each frame entered, whether input was
    // locked while its action ran ("L") or not ("-"), and whether input is locked once it rests.
    struct Case {
        const char* what;
        int frames;
        // Frames on which the clip stops by itself, without a hook calling stop(). Two neighbours
        // in the list enclose a span, whose frames are those strictly between them.
        std::vector<int> rest;
        bool lockSpans;
        // The resting frame that is left. The test jumps to the one after it, so 5 in the
        // nine-frame case means that frames 6, 7 and 8 are expected locked and 9 open.
        int playFrom;
        std::string seen;  // frame by frame from playFrom to the resting frame it stops on
        // Zero means that no stop is checked, which the looping case uses because its clip has no
        // resting frame after the ones recorded.
        int stopsOn;
    };
    const Case cases[] = {
        {"a span of three frames", 5, {1, 5}, true, 1, "LLL-", 5},       // locked 2..4, unlocked after 4
        {"a one-frame span", 3, {1, 3}, true, 1, "L-", 3},
        {"the next span starts after the next resting frame", 9, {1, 5, 9}, true, 5, "LLL-", 9},
        {"spans left to code", 5, {1, 5}, false, 1, "----", 5},
        {"frames after the last resting frame loop unlocked", 4, {1}, true, 1, "---", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.symbol("Root");
        platform::SymbolDef& a = w.symbol("A", c.frames);
        a.restFrames = c.rest;
        a.lockSpans = c.lockSpans;
        w.placeSymbol("Root", "A", "a");
        std::string seen;
        // Frame 1 gets no hook because it is entered during start(), before the part under test.
        // The remaining hooks each add one letter, so the string's position tells the frame:
        // letter 0 belongs to frame 2 when playFrom is 1.
        for (int f = 2; f <= c.frames; ++f) {
            w.hook("A:" + std::to_string(f), [&seen](Engine& e, ClipId) { seen += e.inputLocked() ? 'L' : '-'; });
        }
        Engine& e = w.start();
        const ClipId clip = w.at("a");
        EXPECT_FALSE(e.playing(clip)) << "frame 1 rests";
        // The jump enters its frame inside the call, so the first letter is recorded before any
        // tick. With rests at 1 and 5, frame 2 is entered here, the first tick holds it, and three
        // more ticks reach 5.
        e.gotoAndPlay(clip, c.playFrom + 1);
        // The frame count bounds the loop, so a clip that fails to stop on its resting frame ends
        // the test with a failed check and not with an endless loop.
        for (int i = 0; i < c.frames && e.playing(clip); ++i) e.tick();
        EXPECT_EQ(seen.substr(0, c.seen.size()), c.seen);
        EXPECT_FALSE(e.inputLocked());
        if (c.stopsOn != 0) {
            EXPECT_FALSE(e.playing(clip));
            EXPECT_EQ(e.currentFrame(clip), c.stopsOn);
        }
    }
}

TEST(Playing, ParentAdvancesBeforeChildrenAndSiblingsBottomFirst) {
    World w;
    w.symbol("Root", 2);
    w.symbol("A", 2);
    w.symbol("B", 2);
    w.symbol("C", 2);
    w.placeSymbol("Root", "A", "a");
    w.placeSymbol("Root", "B", "b");
    w.placeSymbol("A", "C", "c");
    w.start();
    // The first tick only shows the frames built by start(). Its log is thrown away, and the
    // second tick is the one in which all four clips advance together and reveal their order.
    w.engine().tick();
    w.takeLog();
    w.engine().tick();
    EXPECT_THAT(w.takeLog(), ElementsAre("Root:2", "A:2", "C:2", "B:2"));
}

// --- handles and removal -------------------------------------------------------------------

TEST(Handles, ARemovedClipsHandleIsInvalidAndEveryOperationOnItIsANoOp) {
    World w;
    w.symbol("Root", 2);
    w.symbol("A", 3, {{"a1", 1}});
    // The clip exists on frame 1 only, so moving the root to frame 2 removes it. The text inside
    // it goes too, which is why the handle t is used below as a second dead handle.
    w.placeSymbol("Root", "A", "a", 1, 1);
    w.placeText("A", "t", "hi");
    Engine& e = w.start();
    const ClipId a = w.at("a");
    const ClipId t = w.at("a.t");
    e.gotoAndStop(e.root(), 2);
    ASSERT_FALSE(e.valid(a));
    const std::size_t errors = e.errors().size();
    // The label does not exist either, and on a live clip that would be reported. No error is
    // expected here, so the handle is checked before the label is looked up.
    e.gotoAndStop(a, "nope");
    e.gotoAndPlay(a, 3);
    e.setX(a, 5);
    e.setText(t, "x");
    e.listen(a, PointerEventType::Click, [](Engine&, const PointerEvent&) {});
    e.raiseToTop(a);
    EXPECT_EQ(e.currentFrame(a), 0);
    EXPECT_EQ(e.x(a), 0);
    EXPECT_EQ(e.text(t), "");
    EXPECT_EQ(e.child(a, "t"), ClipId{});
    EXPECT_EQ(e.parent(a), ClipId{});
    EXPECT_EQ(e.errors().size(), errors);  // quietly neutral, not an error
}

TEST(Handles, AnActionThatRemovesItsOwnClipGoesOnSafely) {
    World w;
    w.symbol("Root", 2);
    w.symbol("A");
    w.symbol("B");
    w.placeSymbol("Root", "A", "a", 1, 1);
    w.placeSymbol("Root", "B", "b", 2, 2);
    // Starts as true so that the test also fails if the hook never ran: only an action that really
    // looked at its removed clip can turn it false.
    bool stillValid = true;
    w.hook("Root:1", [](Engine& e, ClipId self) { e.stop(self); });
    w.hook("A:1", [&](Engine& e, ClipId self) {
        e.gotoAndStop(e.root(), 2);  // removes this very clip and builds b, maybe in its slot
        stillValid = e.valid(self);
        // If a handle were no more than a slot number, this write could land on b, which was built
        // a moment ago. The check that b still has x = 0 guards the rule that an old handle does
        // not match a later clip, even in a reused slot.
        e.setX(self, 50);
        e.gotoAndStop(self, 1);
    });
    Engine& e = w.start();
    EXPECT_FALSE(stillValid);
    EXPECT_TRUE(e.valid(w.at("b")));
    EXPECT_EQ(e.x(w.at("b")), 0);
}

TEST(Tree, RaiseToTopAndSetChildIndexChangeDisplayOrderOnly) {
    World w;
    w.symbol("Root", 2);
    w.symbol("V", 2);
    w.placeSymbol("Root", "V", "v1");
    w.placeSymbol("Root", "V", "v2");
    w.placeSymbol("Root", "V", "v3");
    w.hook("V:1", [](Engine& e, ClipId self) { e.stop(self); });
    w.hook("Root:1", [](Engine& e, ClipId self) { e.stop(self); });
    Engine& e = w.start();
    const ClipId v1 = w.at("v1");
    // Frame 2 marks the clip. Were the reordering done by removing and rebuilding it, it would
    // come back on frame 1, so the later check shows that the instance and its state are kept.
    e.gotoAndStop(v1, 2);
    e.raiseToTop(v1);
    EXPECT_EQ(e.childIndex(v1), 2);
    EXPECT_EQ(e.currentFrame(v1), 2);
    // The other clips shift to fill the gap. Raising v1 gives the order v2, v3, v1; putting it
    // back at 0 restores v1, v2, v3, so v3 returns to index 2.
    e.setChildIndex(v1, 0);
    EXPECT_EQ(e.childIndex(v1), 0);
    EXPECT_EQ(e.childIndex(w.at("v3")), 2);
    EXPECT_EQ(e.child(e.root(), "nothing"), ClipId{});
}

// --- the picture's revision ----------------------------------------------------------------

// A stopped root of two frames: frame 1 holds "a" (art and a text field), a hidden clip "h" with
// a child "k", a clip "faded" at alpha 0 with a child "k", a clip "idle" that plays ten frames
// placing the same art in the same place, and "walker", whose child moves on every frame.
// Frame 2 drops "a".
struct PictureWorld {
    World w;
    PictureWorld() {
        w.art("dot.svg", circleSvg(5));
        w.symbol("Root", 2);
        w.symbol("A");
        w.symbol("Box");
        w.symbol("Idle", 10);
        w.symbol("Walker", 10);
        w.placeSymbol("Root", "A", "a", 1, 1);
        w.placeArt("A", "dot.svg", "dot");
        w.placeText("A", "label", "hi");
        w.placeSymbol("Root", "Box", "h", 1, 2);
        // The assignment replaces the keyframe list with a single entry at frame 1, so the clip is
        // transparent throughout. It is still visible by its flag, which makes it a different case
        // from the hidden "h".
        w.placeSymbol("Root", "Box", "faded", 1, 2).keyframes = {{1, Transform{.alpha = 0}}};
        // One placement serves two clips: "h" and "faded" are both instances of Box, so each gets
        // its own child "k". These are the clips that can change without anything showing on
        // screen.
        w.placeSymbol("Box", "A", "k");
        w.placeSymbol("Root", "Idle", "idle", 1, 2);
        w.placeArt("Idle", "dot.svg");
        w.placeSymbol("Root", "Walker", "walker", 1, 2);
        // The leg goes from 0 to 90 over frames 1 to 10, which is 10 units a frame. Each step of
        // the walker therefore changes the picture, while idle's steps do not.
        auto& step = w.placeSymbol("Walker", "A", "leg", 1, 10, at(0, 0));
        step.keyframes.push_back({10, at(90, 0)});
        // The root must stop, or ticks in the cases would carry it to frame 2 and drop "a", moving
        // the revision for a reason the case does not name.
        w.hook("Root:1", [](Engine& e, ClipId self) {
            e.stop(self);
            e.setVisible(e.child(self, "h"), false);
        });
        w.start();
    }
    Engine& e() { return w.engine(); }
};

TEST(Revision, MovesWithEveryChangeThatShowsAndWithNoOther) {
    struct Case {
        const char* what;
        std::function<void(PictureWorld&)> change;
        bool shows;
    };
    // Paths are resolved when a change runs and not when the table is built, because each case
    // gets its own world and the handles of one mean nothing in another.
    const auto clip = [](PictureWorld& p, const char* path) { return p.w.at(path); };
    // In the tween case a single tick is enough, and the walker cannot be what moved the revision:
    // that tick only shows the frame it was built on. The cases marked false each repeat a present
    // value, touch something that cannot be seen, or change only how a clip plays.
    const std::vector<Case> cases = {
        {"move a shown clip", [&](PictureWorld& p) { p.e().setX(clip(p, "a"), 5); }, true},
        {"fade it", [&](PictureWorld& p) { p.e().setAlpha(clip(p, "a"), 0.5); }, true},
        {"scale it", [&](PictureWorld& p) { p.e().setScale(clip(p, "a"), 2, 2); }, true},
        {"hide it", [&](PictureWorld& p) { p.e().setVisible(clip(p, "a"), false); }, true},
        {"show the hidden clip", [&](PictureWorld& p) { p.e().setVisible(clip(p, "h"), true); }, true},
        {"change a text", [&](PictureWorld& p) { p.e().setText(clip(p, "a.label"), "ho"); }, true},
        {"give a glow", [&](PictureWorld& p) { p.e().setGlow(clip(p, "a"), platform::Glow{}); }, true},
        {"raise the bottom clip", [&](PictureWorld& p) { p.e().raiseToTop(clip(p, "a")); }, true},
        {"go to a frame without a", [&](PictureWorld& p) { p.e().gotoAndStop(p.e().root(), 2); }, true},
        {"a tween's tick", [&](PictureWorld& p) { p.e().tween(clip(p, "a"), TweenTo{.x = 50}, 1, Ease::Linear); p.e().tick(); }, true},
        {"a tick of the clip whose child walks",
         [&](PictureWorld& p) {
             // Idle is stopped so that the walker is the only clip left to play. The second tick
             // then takes its leg from x = 0 to x = 10.
             p.e().stop(clip(p, "idle"));
             p.e().tick();  // built between ticks, it plays from the second
             p.e().tick();
         },
         true},
        {"the same place again", [&](PictureWorld& p) { p.e().setX(clip(p, "a"), p.e().x(clip(p, "a"))); }, false},
        {"show a shown clip", [&](PictureWorld& p) { p.e().setVisible(clip(p, "a"), true); }, false},
        {"the same text", [&](PictureWorld& p) { p.e().setText(clip(p, "a.label"), "hi"); }, false},
        {"no glow on a clip without", [&](PictureWorld& p) { p.e().setGlow(clip(p, "a"), std::nullopt); }, false},
        {"raise the top clip", [&](PictureWorld& p) { p.e().raiseToTop(clip(p, "walker")); }, false},
        {"move a clip inside a hidden one", [&](PictureWorld& p) { p.e().setX(clip(p, "h.k"), 9); }, false},
        {"hide a clip inside a transparent one", [&](PictureWorld& p) { p.e().setVisible(clip(p, "faded.k"), false); }, false},
        {"ticks of a clip playing look-alike frames",
         [&](PictureWorld& p) {
             // The walker would move the revision by itself, so it is held still. Twelve ticks
             // make eleven steps for idle, enough to pass its tenth frame and loop, so the wrap is
             // covered as well.
             p.e().stop(clip(p, "walker"));
             for (int i = 0; i < 12; ++i) p.e().tick();
         },
         false},
        {"stop and play", [&](PictureWorld& p) { p.e().stop(clip(p, "a")); p.e().play(clip(p, "a")); }, false},
    };
    for (const Case& c : cases) {
        PictureWorld p;
        // Read after the world has started, since building it may move the revision too. Only the
        // order of the two values matters: a change may raise the number by more than one.
        const std::uint64_t before = p.e().revision();
        c.change(p);
        if (c.shows) {
            EXPECT_GT(p.e().revision(), before) << c.what;
        } else {
            EXPECT_EQ(p.e().revision(), before) << c.what;
        }
    }
}

// A clip showing another engine's picture: what changes there shows here, and taking the inset
// away or giving another never brings the revision back to a value already drawn.
TEST(Revision, AnInsetsChangesCountAndRemovingOrReplacingItOnlyMovesItOn) {
    PictureWorld host;
    PictureWorld other;
    PictureWorld third;
    // The revision under test is the host's throughout. The other two engines are changed or
    // swapped, and the host is asked whether its own number took notice.
    Engine& e = host.e();
    const ClipId screen = host.w.at("a");
    std::uint64_t last = e.revision();
    // Checks that the revision grew since the last look and then takes the new value as the base.
    // Used after each step, it proves a strictly rising series, so no number already used for a
    // drawn picture can return.
    const auto moved = [&](const char* what) {
        EXPECT_GT(e.revision(), last) << what;
        last = e.revision();
    };
    e.setInset(screen, &other.e(), platform::Rect{0, 0, 80, 45});
    moved("given an inset");
    EXPECT_EQ(e.nodeView(screen).inset, &other.e());
    other.e().setX(other.w.at("a"), 30);
    moved("a change in the inset");
    other.e().setX(other.w.at("a"), 30);
    EXPECT_EQ(e.revision(), last) << "no change in the inset";
    // The third engine has had fewer changes made to it than the one it replaces. A host that
    // simply added the inset's own number to its own could go down here; the rule asks for growth
    // all the same.
    e.setInset(screen, &third.e(), platform::Rect{0, 0, 80, 45});
    moved("another engine");
    e.setInset(screen, nullptr, {});
    moved("the inset removed");
    EXPECT_EQ(e.nodeView(screen).inset, nullptr);
    // After the inset is taken away the link has to be cut completely: changes in the former
    // engine must not cause the host to be drawn again.
    other.e().setX(other.w.at("a"), 60);
    EXPECT_EQ(e.revision(), last) << "an engine no longer shown";
    e.setInset(screen, &other.e(), platform::Rect{0, 0, 80, 45});
    // The clip is removed by the timeline and setInset() is not called. Removal must do the same
    // work as taking the inset away, both in moving the revision and in dropping the link to the
    // other engine.
    e.gotoAndStop(e.root(), 2);  // removes the clip with its inset
    moved("the clip removed");
    other.e().setX(other.w.at("a"), 90);
    EXPECT_EQ(e.revision(), last) << "the inset went with its clip";
}

// --- pointer input -------------------------------------------------------------------------

// A root holding a panel clip (a 200 × 200 square) with a round button (radius 40) at (100, 100).
struct ButtonWorld {
    World w;
    ButtonWorld() {
        w.art("square.svg", rectSvg(200, 200));
        w.art("round.svg", circleSvg(40, "#00ff00"));
        w.symbol("Root");
        w.symbol("Panel");
        w.symbol("Button");
        // In root coordinates the panel covers 100 to 300 on both axes. The button's (100, 100) is
        // relative to the panel, so its centre is at (200, 200), the point where most tests press.
        w.placeSymbol("Root", "Panel", "panel", 1, -1, at(100, 100));
        w.placeArt("Panel", "square.svg");
        w.placeSymbol("Panel", "Button", "button", 1, -1, at(100, 100));
        w.placeArt("Button", "round.svg", "face");
        w.start();
    }
    Engine& e() { return w.engine(); }
    ClipId panel() { return w.at("panel"); }
    ClipId button() { return w.at("panel.button"); }
};

TEST(HitTest, FollowsTheArtsAlphaAndTheInputSwitches) {
    struct Case {
        const char* name;
        std::function<void(ButtonWorld&)> setup;
        // Given in root coordinates. The corner case (163, 163) lies in the button's box, which
        // begins at 160, but is about 52 from its centre, outside the radius of 40, so the panel
        // behind takes the press.
        Point press;
        const char* expect;  // "button", "panel" or "none"
    };
    const std::vector<Case> cases = {
        {"button centre", [](ButtonWorld&) {}, {200, 200}, "button"},
        {"transparent corner of the round button falls to the panel", [](ButtonWorld&) {}, {163, 163}, "panel"},
        {"outside everything", [](ButtonWorld&) {}, {50, 50}, "none"},
        {"hidden button", [](ButtonWorld& b) { b.e().setVisible(b.button(), false); }, {200, 200}, "panel"},
        {"button not mouse-enabled lets the press through", [](ButtonWorld& b) { b.e().setMouseEnabled(b.button(), false); }, {200, 200}, "panel"},
        {"panel not enabled, its child still is", [](ButtonWorld& b) { b.e().setMouseEnabled(b.panel(), false); }, {200, 200}, "button"},
        {"panel not enabled, its own art passes", [](ButtonWorld& b) { b.e().setMouseEnabled(b.panel(), false); }, {120, 120}, "none"},
        {"panel takes its children's hits", [](ButtonWorld& b) { b.e().setMouseChildren(b.panel(), false); }, {200, 200}, "panel"},
        {"panel closed and disabled blocks its subtree", [](ButtonWorld& b) {
             // The two switches act on different things. Closing the children hands their hits to
             // the panel, and disabling the panel then refuses those as well as its own, so
             // nothing in the subtree is left to answer.
             b.e().setMouseChildren(b.panel(), false);
             b.e().setMouseEnabled(b.panel(), false);
         }, {200, 200}, "none"},
        {"input lock on the root", [](ButtonWorld& b) { b.e().setMouseChildren(b.e().root(), false); }, {200, 200}, "none"},
    };
    for (const Case& c : cases) {
        ButtonWorld b;
        c.setup(b);
        const ClipId hit = b.e().hitTest(c.press);
        // A hit on the root or on some other clip gets its own word, so that a wrong result names
        // what was hit. An empty handle converts to false and becomes "none".
        const std::string got = hit == b.button() ? "button" : hit == b.panel() ? "panel"
                                : hit == b.e().root()                        ? "root"
                                : hit                                        ? "other"
                                                                             : "none";
        EXPECT_EQ(got, c.expect) << c.name;
    }
}

TEST(HitTest, FollowsRotationAndScaleOfTheTree) {
    ButtonWorld b;
    Engine& e = b.e();
    // Turned a quarter round about its origin (100, 100), the panel covers x in [-100, 100].
    e.setRotation(b.panel(), 90);
    // A local point (lx, ly) lands at (100 - ly, 100 + lx) after the quarter turn. So (50, 150) is
    // local (50, 50), on the panel but off the button, while (0, 200) is local (100, 100), the
    // button's centre.
    EXPECT_EQ(e.hitTest({50, 150}), b.panel());
    EXPECT_EQ(e.hitTest({150, 150}), ClipId{});
    EXPECT_EQ(e.hitTest({0, 200}), b.button());
    e.setRotation(b.panel(), 0);
    e.setScale(b.panel(), 0.5, 0.5);
    // At half scale the panel spans 100 to 200, and the button's local (100, 100) falls at (150,
    // 150). The point (205, 205) would need local 210, past the edge at 200.
    EXPECT_EQ(e.hitTest({150, 150}), b.button());
    EXPECT_EQ(e.hitTest({205, 205}), ClipId{});
}

// The handlers are plain functions, as removing a listener needs the same handler again to find
// it. They cannot capture a local log, so they share this one, and each test has to clear it
// before use.
std::vector<std::string> g_events;
void onButtonClick(Engine&, const PointerEvent&) { g_events.push_back("button click"); }
// The target is the clip that was clicked and stays the same while the event climbs. A handler on
// the panel can thus tell that the click began at the button.
void onPanelClick(Engine& e, const PointerEvent& ev) {
    g_events.push_back("panel click from " + std::string(e.name(ev.target)));
}
void onPanelPress(Engine&, const PointerEvent&) { g_events.push_back("panel press"); }
void onStageRelease(Engine&, const PointerEvent&) { g_events.push_back("stage release"); }
void removesPanelClick(Engine& e, const PointerEvent& ev) {
    g_events.push_back("button click removes panel's");
    // Here the listener is the button, so its parent is the panel, the next stop of the event now
    // being dispatched.
    e.unlisten(e.parent(ev.listener), PointerEventType::Click, onPanelClick);
}

TEST(Listeners, BubbleFromTheTargetAndAreKeyedByEventAndHandler) {
    ButtonWorld b;
    Engine& e = b.e();
    g_events.clear();
    e.listen(b.button(), PointerEventType::Click, onButtonClick);
    e.listen(b.button(), PointerEventType::Click, onButtonClick);  // twice changes nothing
    e.listen(b.panel(), PointerEventType::Click, onPanelClick);
    e.listen(b.panel(), PointerEventType::Press, onPanelPress);
    e.pointerPress({200, 200});
    e.pointerRelease({200, 200});
    // The button has no press listener, yet its press reaches the panel by bubbling. On the
    // release the click goes to the button first and then up to the panel.
    EXPECT_THAT(g_events, ElementsAre("panel press", "button click", "panel click from button"));

    // A click needs the press and the release on the same clip.
    g_events.clear();
    e.pointerPress({200, 200});
    // The point (120, 120) is on the panel outside the button. The panel contains both points, but
    // what counts is the clip hit at each end, button and then panel, so not even the panel hears
    // a click.
    e.pointerRelease({120, 120});
    EXPECT_THAT(g_events, ElementsAre("panel press"));

    // A listener removed during the dispatch is not called.
    g_events.clear();
    // The plain click handler is exchanged for one that removes the panel's while the event is on
    // its way up. The dispatch must look at the present listeners when it reaches the panel, not
    // at a list taken at the start.
    e.unlisten(b.button(), PointerEventType::Click, onButtonClick);
    e.listen(b.button(), PointerEventType::Click, removesPanelClick);
    e.pointerPress({200, 200});
    e.pointerRelease({200, 200});
    EXPECT_THAT(g_events, ElementsAre("panel press", "button click removes panel's"));
}

TEST(Listeners, StageListenersHearReleasesWhileInputIsLocked) {
    ButtonWorld b;
    Engine& e = b.e();
    g_events.clear();
    e.listen(b.button(), PointerEventType::Click, onButtonClick);
    e.listenStage(PointerEventType::Release, onStageRelease);
    // Closing the root's children is the input lock. The click on the button is lost, but the
    // stage still hears the release, which lets code waiting for the end of a press go on during a
    // lock.
    e.setMouseChildren(e.root(), false);
    e.pointerPress({200, 200});
    e.pointerRelease({200, 200});
    EXPECT_THAT(g_events, ElementsAre("stage release"));
}

void onRootPress(Engine&, const PointerEvent&) { g_events.push_back("root press"); }
void onRootClick(Engine&, const PointerEvent&) { g_events.push_back("root click"); }
void onStagePress(Engine&, const PointerEvent&) { g_events.push_back("stage press"); }
void onStageClick(Engine&, const PointerEvent&) { g_events.push_back("stage click"); }

TEST(Listeners, APressUnderTheInputLockReachesNoListenerAndMakesNoClickLater) {
    // The root draws a floor of its own beneath the panel, so it could take hits itself.
    struct Case {
        const char* name;
        Point press;
        // When set, the lock is lifted between press and release. The release then finds an open
        // clip under the pointer, but the press had no target to match it with, so no click may
        // follow.
        bool unlockBeforeRelease;
        Point release;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"press and release under the lock", {200, 200}, false, {200, 200}, {"stage release"}},
        {"pressed under the lock, released after it", {350, 350}, true, {350, 350}, {"stage release"}},
    };
    for (const Case& c : cases) {
        World w;
        w.art("floor.svg", rectSvg(400, 400));
        w.art("square.svg", rectSvg(200, 200));
        w.symbol("Root");
        w.symbol("Panel");
        // Without this floor the root could not be hit anyway, and its silence would prove
        // nothing. The 400 x 400 square lies under both test points; (350, 350) is beyond the
        // panel, which ends at 300, so there the root alone could answer.
        w.placeArt("Root", "floor.svg");
        w.placeSymbol("Root", "Panel", "panel", 1, -1, at(100, 100));
        w.placeArt("Panel", "square.svg");
        Engine& e = w.start();
        g_events.clear();
        // Press and click are listened for on the root and the stage, and press on the panel. The
        // log is compared whole, so an event that slipped past the lock at one of these places
        // makes the case fail.
        e.listen(e.root(), PointerEventType::Press, onRootPress);
        e.listen(e.root(), PointerEventType::Click, onRootClick);
        e.listen(w.at("panel"), PointerEventType::Press, onPanelPress);
        e.listenStage(PointerEventType::Press, onStagePress);
        e.listenStage(PointerEventType::Click, onStageClick);
        e.listenStage(PointerEventType::Release, onStageRelease);
        e.setMouseChildren(e.root(), false);
        e.pointerPress(c.press);
        if (c.unlockBeforeRelease) e.setMouseChildren(e.root(), true);
        e.pointerRelease(c.release);
        EXPECT_EQ(g_events, c.heard) << c.name;
    }
}

TEST(Masks, AMaskedChildIsHitAndMeasuredOnlyInsideItsMaskHoweverItMoves) {
    World w;
    w.art("sq.svg", rectSvg(100, 100));
    w.symbol("Root");
    w.symbol("Pages");
    w.symbol("Box");
    // The mask belongs to the placement and is measured in the parent's units. It stays where it
    // is when the clip moves, so setPosition() slides the art beneath a fixed window.
    auto& pages = w.placeSymbol("Root", "Pages", "pages", 1, -1, at(200, 100));
    pages.mask = platform::Rect{0, 0, 100, 50};  // in the root's units: x 0..100, y 0..50
    w.placeSymbol("Pages", "Box", "box");
    w.placeArt("Box", "sq.svg");
    Engine& e = w.start();
    const ClipId pagesClip = w.at("pages");
    // The art at (200..300, 100..200) lies wholly outside the mask: nothing hits, no bounds.
    EXPECT_EQ(e.hitTest({250, 150}), ClipId{});
    EXPECT_TRUE(e.bounds(pagesClip).empty());
    // Moved under the mask, the part inside it is hit and measured; the rest is not.
    e.setPosition(pagesClip, 20, 0);
    // Moved to (20, 0), the art covers x 20 to 120 and y 0 to 100. The mask cuts this to x 20 to
    // 100 and y 0 to 50, which gives the width of 80 and height of 50; (50, 75) is on the art but
    // below the window.
    EXPECT_EQ(e.hitTest({50, 25}), w.at("pages.box"));
    EXPECT_EQ(e.hitTest({50, 75}), ClipId{});
    const platform::Rect b = e.bounds(w.at("pages.box"));
    EXPECT_DOUBLE_EQ(b.x, 20);
    EXPECT_DOUBLE_EQ(b.w, 80);
    EXPECT_DOUBLE_EQ(b.h, 50);
}

// A close-up enlarged by its layer: the child keeps its own coordinates, and everything that
// looks at the screen (drawing, hits, bounds, drops, drags) sees it through the layer's map.
TEST(ZoomedLayer, ItsChildKeepsItsCoordinatesAndIsSeenThroughTheMap) {
    World w;
    w.art("sq.svg", rectSvg(20, 20));
    w.symbol("Root");
    w.symbol("CloseUp");
    w.symbol("Box");
    w.placeSymbol("Root", "CloseUp", "view", 1, -1, at(5, 0));
    auto& box = w.placeSymbol("CloseUp", "Box", "box", 1, -1, at(10, 10));
    box.layer = platform::LayerMap{100, 50, 2};  // view point (px, py) at (100 + 2 px, 50 + 2 py)
    w.placeSymbol("CloseUp", "Box", "plain", 1, -1, at(10, 10));
    w.placeArt("Box", "sq.svg");
    Engine& e = w.start();
    const ClipId zoomed = w.at("view.box");

    // x() reports the clip's own coordinate, untouched by the map, so game code that reads and
    // writes positions needs no knowledge of the enlargement.
    EXPECT_DOUBLE_EQ(e.x(zoomed), 10);
    // The box's (10, 10) goes through the map to (100 + 2 * 10, 50 + 2 * 10) = (120, 70), and the
    // view's own offset of 5 then makes it (125, 70).
    const Point origin = e.localToGlobal(zoomed, {0, 0});
    EXPECT_DOUBLE_EQ(origin.x, 125);
    EXPECT_DOUBLE_EQ(origin.y, 70);
    const platform::Rect r = e.bounds(zoomed);
    EXPECT_DOUBLE_EQ(r.x, 125);
    EXPECT_DOUBLE_EQ(r.w, 40);
    EXPECT_DOUBLE_EQ(r.h, 40);
    EXPECT_DOUBLE_EQ(e.drawnBounds(zoomed).w, 40);
    const platform::NodeView v = e.nodeView(zoomed);  // what the renderer draws
    // The renderer's transform is relative to the parent, so it reads 120 and lacks the view's 5.
    // The map is already folded into it, both in position and in scale.
    EXPECT_DOUBLE_EQ(v.transform.x, 120);
    EXPECT_DOUBLE_EQ(v.transform.scaleY, 2);
    EXPECT_DOUBLE_EQ(e.nodeView(w.at("view.plain")).transform.x, 10);

    // Enlarged, the box covers x 125 to 165 and y 70 to 110. The plain one, with the same
    // coordinates but no layer, covers x 15 to 35 and y 10 to 30, so the two do not meet.
    EXPECT_EQ(e.hitTest({160, 105}), zoomed);
    EXPECT_EQ(e.hitTest({30, 25}), w.at("view.plain"));
    EXPECT_EQ(e.hitTest({50, 50}), ClipId{});
    EXPECT_FALSE(e.overlaps(zoomed, w.at("view.plain")));

    // Moved by code in its own units; dragged, it follows the pointer through the map.
    e.setPosition(zoomed, 0, 0);
    EXPECT_EQ(e.hitTest({110, 55}), zoomed);
    e.pointerMove({205, 150});
    // A centred drag places the clip at once, without waiting for a move. The pointer at (205,
    // 150) is (200, 150) in the view, and undoing the map gives ((200 - 100) / 2, (150 - 50) / 2)
    // = (50, 50).
    e.startDrag(zoomed, true);
    EXPECT_DOUBLE_EQ(e.x(zoomed), 50);
    EXPECT_DOUBLE_EQ(e.y(zoomed), 50);
    e.stopDrag();
    e.startDrag(zoomed, false);
    // The pointer moves 20 on the screen, which is 10 in the clip's units at a scale of 2, so it
    // goes from 50 to 60. Adding the screen distance directly would let the clip run ahead of the
    // pointer.
    e.pointerMove({225, 170});
    EXPECT_DOUBLE_EQ(e.x(zoomed), 60);
    EXPECT_DOUBLE_EQ(e.y(zoomed), 60);
}

TEST(Geometry, OverlapIsTheIntersectionOfOnScreenBoundingBoxes) {
    World w;
    w.art("sq.svg", rectSvg(50, 50));
    w.symbol("Root");
    w.symbol("Box");
    w.placeSymbol("Root", "Box", "a", 1, -1, at(0, 0));
    w.placeSymbol("Root", "Box", "b", 1, -1, at(40, 40));
    w.placeArt("Box", "sq.svg");
    Engine& e = w.start();
    EXPECT_TRUE(e.overlaps(w.at("a"), w.at("b")));
    e.setPosition(w.at("b"), 50, 0);  // touching edges do not overlap
    EXPECT_FALSE(e.overlaps(w.at("a"), w.at("b")));
    // Stretched to 55 wide, the first box reaches past b's left edge at 50. The scale counts in
    // the test although neither position changed.
    e.setScale(w.at("a"), 1.1, 1);
    EXPECT_TRUE(e.overlaps(w.at("a"), w.at("b")));
}

// A piece whose viewBox is 100 × 100 but which draws only the 20 × 20 square in its middle.
std::string dotSvg() {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
           "<rect x='40' y='40' width='20' height='20' fill='#0000ff'/></svg>";
}

TEST(Drops, AReleasedClipLandsOnWhatTheTargetDrawsLeavingItselfOut) {
    World w;
    w.art("dot.svg", dotSvg());
    w.symbol("Root");
    w.symbol("Dot");
    w.symbol("Shelf");
    w.placeSymbol("Root", "Dot", "item", 1, -1, at(0, 0));
    // The two extents share x 70 to 100, but the item draws only 40 to 60 and this one starts at
    // 110. It separates overlaps(), which goes by extents, from dropsOn(), which goes by what is
    // drawn.
    w.placeSymbol("Root", "Dot", "far", 1, -1, at(70, 0));    // draws x 110..130
    w.placeSymbol("Root", "Dot", "near", 1, -1, at(15, 0));   // draws x 55..75
    w.placeSymbol("Root", "Shelf", "shelf", 1, -1, at(0, 200));
    w.placeSymbol("Shelf", "Dot", "held", 1, -1, at(300, 0));  // the shelf holds a clip far off its own dot
    w.placeArt("Dot", "dot.svg");
    w.placeArt("Shelf", "dot.svg");
    Engine& e = w.start();
    const ClipId item = w.at("item"), far = w.at("far"), near = w.at("near");
    const ClipId shelf = w.at("shelf"), held = w.at("shelf.held");

    const platform::Rect drawn = e.drawnBounds(item);
    EXPECT_DOUBLE_EQ(drawn.x, 40);
    EXPECT_DOUBLE_EQ(drawn.y, 40);
    EXPECT_DOUBLE_EQ(drawn.w, 20);
    EXPECT_DOUBLE_EQ(drawn.h, 20);
    // The pieces' extents meet, the drawn squares do not.
    EXPECT_TRUE(e.overlaps(item, far));
    EXPECT_FALSE(e.dropsOn(item, far));
    EXPECT_TRUE(e.dropsOn(item, near));

    // A target holding the dragged clip is measured without it; a clip never lands on itself or
    // on its own descendants.
    EXPECT_TRUE(e.overlaps(held, shelf));
    EXPECT_FALSE(e.dropsOn(held, shelf));
    EXPECT_FALSE(e.dropsOn(shelf, held));
    EXPECT_FALSE(e.dropsOn(item, item));
    // In the shelf's units the held dot now draws x 50 to 70, which meets the shelf's own 40 to
    // 60. Being a child of the target does not rule out landing on it.
    e.setPosition(held, 10, 0);
    EXPECT_TRUE(e.dropsOn(held, shelf));

    // The first candidate in order that the item lands on.
    EXPECT_EQ(e.dropTarget(item, {ClipId{}, item, far, near, shelf}), near);
    e.setPosition(far, 10, 0);
    EXPECT_EQ(e.dropTarget(item, {far, near}), far);
    EXPECT_EQ(e.dropTarget(item, {shelf}), ClipId{});
    // A hidden piece of the target draws nothing.
    e.setVisible(e.children(near)[0], false);
    EXPECT_FALSE(e.dropsOn(item, near));
}

TEST(Drag, FollowsThePointerCentredOrKeepingTheOffsetWithinBounds) {
    ButtonWorld b;
    Engine& e = b.e();
    const ClipId button = b.button();  // at (100, 100) inside the panel at (100, 100)
    // The pointer is 10 and 5 away from the button's origin at root (200, 200), and the drag keeps
    // that offset. Moved to (260, 305), it puts the origin at root (250, 300), which is (150, 200)
    // in the panel.
    e.pointerMove({210, 205});
    e.startDrag(button, false);
    e.pointerMove({260, 305});
    EXPECT_DOUBLE_EQ(e.x(button), 150);
    EXPECT_DOUBLE_EQ(e.y(button), 200);
    e.stopDrag();
    // The bounds are in the panel's units and limit the clip's position. The pointer at (150, 500)
    // asks for (50, 400), and y is cut back to 100 while x stays free.
    e.startDrag(button, true, platform::Rect{0, 0, 100, 100});
    e.pointerMove({150, 500});
    EXPECT_DOUBLE_EQ(e.x(button), 50);
    EXPECT_DOUBLE_EQ(e.y(button), 100);
    e.stopDrag();
    e.pointerMove({0, 0});
    EXPECT_DOUBLE_EQ(e.x(button), 50);
}

// --- timers and tweens ---------------------------------------------------------------------

TEST(Timers, FireInDueOrderKeepPhaseAndCancelledOnesNeverRun) {
    World w;
    w.symbol("Root");
    Engine& e = w.start({.fps = 7, .maxNesting = 64});  // ticks every 142.857 ms, off any timer's beat
    std::vector<std::string> fired;
    e.after(300, [&](Engine&) { fired.push_back("300"); });
    e.after(100, [&](Engine&) { fired.push_back("100"); });
    const auto cancelled = e.after(200, [&](Engine&) { fired.push_back("cancelled"); });
    int seconds = 0;
    e.every(1000, [&](Engine&) { ++seconds; });
    e.cancel(cancelled);
    // This is 21 ticks at 7 a second. The timer of 100 ms fires in the first and that of 300 ms in
    // the third, in order of due time although they were added the other way round.
    e.advance(3000);
    EXPECT_THAT(fired, ElementsAre("100", "300"));
    EXPECT_EQ(seconds, 3);
    EXPECT_FALSE(e.pending(cancelled));

    // A timer cancelled by a callback that runs before it in the same tick never runs.
    fired.clear();
    // Declared before the callback that cancels it, since the lambda refers to the variable and
    // its value arrives one line later. Both timers are due within the first tick, so the cancel
    // must also reach timers already found due.
    platform::TimerId second;
    e.after(10, [&](Engine& en) { fired.push_back("first"); en.cancel(second); });
    second = e.after(20, [&](Engine&) { fired.push_back("second"); });
    e.advance(200);
    EXPECT_THAT(fired, ElementsAre("first"));
}

TEST(Timers, ATimerOrTweenAddedDuringATickWaitsForTheNextTick) {
    ButtonWorld b;
    Engine& e = b.e();
    // A callback that sets after(0) again runs once a tick, not a hundred times in one.
    int runs = 0;
    // The callback is kept in a named std::function so that it can pass itself on. The cap of 100
    // ends the chain, so an engine that ran new timers in the same tick would fail the count and
    // not hang.
    std::function<void(Engine&)> again = [&](Engine& en) {
        if (++runs < 100) en.after(0, again);
    };
    e.after(0, again);
    e.tick();
    EXPECT_EQ(runs, 1);
    e.tick();
    EXPECT_EQ(runs, 2);

    // A tween started by a timer of this tick takes its first step in the next one.
    bool ended = false;
    e.after(0, [&](Engine& en) {
        en.tween(b.button(), TweenTo{.x = 300}, 0, Ease::Linear, [&](Engine&) { ended = true; });
    });
    e.tick();
    EXPECT_FALSE(ended);
    // Even a tween of zero length waits: the button is still at 100 after the tick that started
    // it. The next tick brings both the final value and the callback.
    EXPECT_DOUBLE_EQ(e.x(b.button()), 100);
    e.tick();
    EXPECT_TRUE(ended);
    EXPECT_DOUBLE_EQ(e.x(b.button()), 300);
}

TEST(Timers, AnAbsurdDelayDoesNotOverflowIntoFiringAtOnce) {
    World w;
    w.symbol("Root");
    Engine& e = w.start();
    bool fired = false;
    // Counted in ticks, this delay is far beyond what a 64-bit integer can hold. An unchecked
    // conversion could produce a small or negative due time and fire on the first tick.
    e.after(1e300, [&](Engine&) { fired = true; });
    e.advance(1000);
    EXPECT_FALSE(fired);
}

TEST(Timers, TheEngineTellsWhichTickIsTheNextWithWorkAndItIsExactlyThatOne) {
    World w;
    w.symbol("Root");
    w.symbol("Spin", 3);
    w.placeSymbol("Root", "Spin", "spin");
    Engine& e = w.start({.fps = 7, .maxNesting = 64});  // ticks every 142.857 ms, off any timer's beat
    EXPECT_EQ(e.ticksUntilDue(), 1u);  // the three-frame clip plays
    e.stop(w.at("spin"));
    // The answer may change only after a tick has looked at the tree, so the test ticks once after
    // stop() before it expects nothing to be due. An empty result means that a caller has no
    // reason to wake up.
    e.tick();  // finds nothing playing
    EXPECT_EQ(e.ticksUntilDue(), std::nullopt);
    EXPECT_EQ(e.msUntilDue(), std::nullopt);

    // Each delay, set between two ticks: the answer is the tick its timer fires in, not one before.
    for (const double delay : {0.0, 1.0, 142.0, 143.0, 300.0, 1000.0, 3600e3}) {
        // With ticks 142.857 ms apart, a delay of 142 just fits in one and 143 just misses it, so
        // rounding is tested from both sides. The hour-long delay makes 25200 ticks, where a small
        // error for each tick would add up.
        bool fired = false;
        e.after(delay, [&](Engine&) { fired = true; });
        const std::optional<std::uint64_t> due = e.ticksUntilDue();
        ASSERT_TRUE(due) << delay;
        EXPECT_NEAR(*e.msUntilDue(), static_cast<double>(*due) * 1000 / 7, 0.001) << delay;
        // Walks up to the tick before the one foretold and demands silence in each. Together with
        // the last tick below, this pins the answer down from both sides: too early and too late
        // both fail.
        for (std::uint64_t k = 1; k < *due; ++k) {
            e.tick();
            ASSERT_FALSE(fired) << delay << " ms fired " << *due - k << " ticks early";
        }
        e.tick();
        EXPECT_TRUE(fired) << delay << " ms did not fire in the tick foretold";
        EXPECT_EQ(e.ticksUntilDue(), std::nullopt) << delay;
    }

    // A repeating timer is due at each of its beats; a tween, queued input or a playing clip at
    // the next tick.
    const auto beat = e.every(1000, [](Engine&) {});
    EXPECT_EQ(e.ticksUntilDue(), 7u);
    const auto tween = e.tween(w.at("spin"), platform::TweenTo{.x = 10}, 1.0, Ease::Linear);
    EXPECT_EQ(e.ticksUntilDue(), 1u);
    // The same cancel() takes tweens as well as timers. With the tween gone the repeating timer is
    // again the next work, so queued input is what makes the following answer 1.
    e.cancel(tween);
    e.queuePointer(PointerEventType::Move, {1, 1});
    EXPECT_EQ(e.ticksUntilDue(), 1u);
    e.tick();
    // The tick handled the queued move, and one of the timer's seven ticks has gone by, so six
    // remain.
    EXPECT_EQ(e.ticksUntilDue(), 6u);
    e.play(w.at("spin"));
    EXPECT_EQ(e.ticksUntilDue(), 1u);
    e.cancel(beat);
}

TEST(Tweens, ReachTheTargetAndCallBackOnce) {
    ButtonWorld b;
    Engine& e = b.e();
    int ended = 0;
    // Members given as {} are left out of the tween, which is not the same as going to zero: y
    // must still be 100 at the end.
    e.tween(b.button(), TweenTo{.x = 300, .y = {}, .scaleX = 2, .scaleY = {}}, 0.5, Ease::QuadOut,
            [&](Engine&) { ++ended; });
    e.advance(250);
    // By the usual quadratic ease-out, half the time covers 1 - 0.5 * 0.5 = 0.75 of the way, near
    // x = 250. The bounds are wide because 250 ms is not a whole number of ticks.
    EXPECT_GT(e.x(b.button()), 200);  // ease-out: past half way at half time
    EXPECT_LT(e.x(b.button()), 300);
    // Runs well past the end of the half second. The last step must land on the exact target and
    // the callback must not repeat in the ticks that follow.
    e.advance(500);
    EXPECT_DOUBLE_EQ(e.x(b.button()), 300);
    EXPECT_DOUBLE_EQ(e.transform(b.button()).scaleX, 2);
    EXPECT_DOUBLE_EQ(e.y(b.button()), 100);
    EXPECT_EQ(ended, 1);
}

TEST(Tweens, ANewTweenOfAPropertyReplacesTheRunningOneFromThePresentValue) {
    ButtonWorld b;
    Engine& e = b.e();
    std::vector<std::string> ended;
    e.tween(b.button(), TweenTo{.x = 200}, 1.0, Ease::Linear, [&](Engine&) { ended.push_back("first"); });
    e.advance(500);
    const double halfway = e.x(b.button());
    EXPECT_NEAR(halfway, 150, 2);
    e.tween(b.button(), TweenTo{.x = 0}, 1.0, Ease::Linear, [&](Engine&) { ended.push_back("second"); });
    e.tick();
    // The way from 150 to 0 in one second is about 5 units a tick at 30 ticks a second, so x
    // should be near 145. The two bounds exclude both standing still and a jump to another
    // starting value.
    EXPECT_LT(e.x(b.button()), halfway);  // goes on from where it was, not from 100 or 200
    EXPECT_GT(e.x(b.button()), halfway - 10);
    e.advance(1500);
    EXPECT_DOUBLE_EQ(e.x(b.button()), 0);
    // The replaced tween is dropped without its callback. Code that waits for the end of a tween
    // has to allow for another one taking over the same property.
    EXPECT_THAT(ended, ElementsAre("second"));
}

TEST(Tweens, SomethingMovesWhileATweenRunsAOneShotTimerWaitsOrAClipPlays) {
    World w;
    w.symbol("Root");
    w.symbol("Spin", 4);
    w.placeSymbol("Root", "Spin", "spin");
    w.hook("Spin:1", [](Engine& e, ClipId self) { e.stop(self); });
    Engine& e = w.start();
    // This timer stays active to the end, so each later check for stillness also shows that a
    // repeating timer is not counted as motion.
    e.every(1000, [](Engine&) {});  // a clock's second never counts
    e.tick();
    EXPECT_FALSE(e.moving());
    e.tween(w.at("spin"), TweenTo{.x = 50}, 0.2, Ease::Linear);
    EXPECT_TRUE(e.moving());
    e.advance(300);
    EXPECT_FALSE(e.moving());
    e.after(100, [](Engine&) {});
    EXPECT_TRUE(e.moving());
    e.advance(150);
    EXPECT_FALSE(e.moving());
    e.play(w.at("spin"));
    // A change made by play() or stop() is read after a tick here, because the tick is what looks
    // for playing clips. A tween or a one-shot timer counts from the moment it is added.
    e.tick();
    EXPECT_TRUE(e.moving());
    e.stop(w.at("spin"));
    e.tick();
    EXPECT_FALSE(e.moving());
}

TEST(Tweens, ATweenOfARemovedClipEndsWithoutItsCallback) {
    World w;
    w.symbol("Root", 2);
    w.symbol("A");
    w.placeSymbol("Root", "A", "a", 1, 1);
    w.hook("Root:1", [](Engine& e, ClipId self) { e.stop(self); });
    Engine& e = w.start();
    bool ended = false;
    const auto id = e.tween(w.at("a"), TweenTo{.y = 50}, 0.2, Ease::BackOut, [&](Engine&) { ended = true; });
    e.advance(100);
    // The clip goes away halfway through the 200 ms. The rest of the time is still run, so a
    // callback that was merely waiting for the planned end would have its chance to fire.
    e.gotoAndStop(e.root(), 2);
    e.advance(500);
    EXPECT_FALSE(ended);
    // The tween's id no longer counts as running, so code that polls it is released even though
    // the callback never comes.
    EXPECT_FALSE(e.running(id));
}

}  // namespace
}  // namespace tw::test
