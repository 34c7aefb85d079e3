// The pads of buttons, played through the real input path: the three sequence locks (the clock,
// the newsens box, the arrow box) as one table, the clock's first opening and its reward, and the
// exit keypad with the end of the game. Sequences and the door code come from the answer table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/answers.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

/// Leaves the first scene for another wall by a restart and a resume, with the record's setup.
std::string onWall(int screen, const std::string& setup) {
    return setup + "set record cframe " + std::to_string(screen) + "\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n";
}

const char* const kShowAnew = "click Down_btn\nwait 300\n";

// --- the sequence locks ------------------------------------------------------------------------

struct SequenceLock {
    const char* answer;
    int screen;
    const char* setup;   ///< what must hold for the pad to show
    const char* view;
    const char* keys;    ///< the path of the buttons, without the number
    int pressMs;         ///< the wait after each press (the arrow board dips for a while)
    const char* lock;    ///< the clip that leaves its shut state when the pad opens
    const char* shut;    ///< its label while shut
    const char* opened;  ///< its label 1.5 s after the opening press
};

const SequenceLock kLocks[] = {
    {"Clock", 6, "set record mv21play true\n", "Clip3.mv21", "Clip3.mv21.pad.dial.c", 0, "Clip3.mv21", "a4", "a5"},
    {"Newsens", 5, "set record Wheels_hitted true\n", "Clip2.mv13", "Clip2.mv13.box1.pad.c", 0, "Clip2.mv13.box1", "a2",
     "a3"},
    {"Arrow", 5, "", "Clip2.mv11", "Clip2.mv11.box1.pad.board.board1.c", 700, "Clip2.mv11.box1", "a1", "a3"},
};

class SequenceLockTest : public FirstSceneFixture, public ::testing::WithParamInterface<SequenceLock> {
protected:
    const game::Answer& answer() const { return *game::answer(GetParam().answer); }
    std::string open() const { return std::string("click ") + GetParam().view + "\nwait 500\n"; }
    std::string press(int button) const {
        return std::string("click ") + GetParam().keys + std::to_string(button) + "\nwait " +
               std::to_string(GetParam().pressMs) + "\n";
    }
    /// The presses of the sequence; `wrongAt` (from 0) replaced by another button, `extraFirst` a
    /// wrong press before them all.
    std::string sequence(int wrongAt = -1, bool extraFirst = false) const {
        std::string out;
        const int first = answer().accepted.front().front();
        if (extraFirst) out += press(first == 1 ? 2 : 1);
        for (int k = 0; k < static_cast<int>(answer().accepted.size()); ++k) {
            const int right = answer().accepted[static_cast<std::size_t>(k)].front();
            out += press(k == wrongAt ? (right == 1 ? 2 : 1) : right);
        }
        return out;
    }
    std::string expectLock(const char* label) const {
        return std::string("wait 1500\nexpect ") + GetParam().lock + " label " + label + "\n";
    }
    std::string setClue() const { return "set record " + std::string(answer().clues.front().name) + " true\n"; }
};

// A slip costs only the presses before it: the sequence with a wrong press in its last place or
// in its first leaves the pad shut, and the whole sequence pressed again on the same showing
// opens it.
TEST_P(SequenceLockTest, AfterAWrongPressTheSequenceTypedAgainOpensIt) {
    const SequenceLock& l = GetParam();
    const int last = static_cast<int>(answer().accepted.size()) - 1;
    run(onWall(l.screen, l.setup + setClue()) + open());
    run(sequence(last) + expectLock(l.shut));
    run(sequence(0) + expectLock(l.shut));
    run(sequence() + expectLock(l.opened));
    run("expect record " + std::string(answer().solved.name) + " true");
}

// A stray press before the sequence is forgotten: the sequence's own presses are the latest.
TEST_P(SequenceLockTest, AStrayPressBeforeTheSequenceStillLetsItOpen) {
    const SequenceLock& l = GetParam();
    run(onWall(l.screen, l.setup + setClue()) + open() + sequence(-1, true) + expectLock(l.opened));
}

// The sequence pressed before the clue opens nothing; once the clue is seen, the same presses
// open it, on the same showing.
TEST_P(SequenceLockTest, TheSequenceBeforeTheClueOpensNothingAndAgainAfterItOpens) {
    const SequenceLock& l = GetParam();
    run(onWall(l.screen, l.setup) + open() + sequence() + expectLock(l.shut));
    run("expect record " + std::string(answer().solved.name) + " false");
    run(setClue() + sequence() + expectLock(l.opened));
}

INSTANTIATE_TEST_SUITE_P(Pads, SequenceLockTest, ::testing::ValuesIn(kLocks),
                         [](const auto& row) { return std::string(row.param.answer); });

// --- the clock ---------------------------------------------------------------------------------

using ClockTest = FirstSceneFixture;

// The hands spin away once per game: the first opening plays with input locked, later ones, after
// a restart too, show the pad at once.
TEST_F(ClockTest, TheFirstOpeningPlaysOnceAlsoAfterARestart) {
    run(onWall(6, "") + "click Clip3.mv21\nwait 150\nexpect Clip3.mv21 label a3\nexpect input locked\n"
        "expect record mv21play true\nwait 300\nexpect Clip3.mv21 label a4\nexpect input unlocked\n");
    // Restarted with the close-up open, and then opened from the wall: straight to the pad.
    run("restart\nwait 13000\nclick resumeBtn\nwait 600\nexpect Clip3.mv21 label a4\nexpect input unlocked\n");
    run(std::string(kShowAnew) + "click Clip3.mv21\nwait 110\nexpect Clip3.mv21 label a4\nexpect input unlocked\n");
}

// The solved clock plays its reward and goes back to the wall by itself: no close-up open, the
// side arrows back, the piece lying below it to take; a restart shows the wall.
TEST_F(ClockTest, TheRewardReturnsToTheWallWithThePieceToTake) {
    std::string presses;
    for (const auto& k : game::answer("Clock")->accepted) presses += "click Clip3.mv21.pad.dial.c" + std::to_string(k.front()) + "\n";
    run(onWall(6, "set record mv21play true\nset record ClockClue true\n") + "click Clip3.mv21\nwait 500\n" + presses);
    run("expect input locked\nexpect Clip3.piece1 hidden\nwait 250\nexpect Clip3.mv21 label a5\nexpect input locked\n"
        "expect record ClockDone true\nexpect record mv21Done false\n");
    run("wait 2400\nexpect Clip3.mv21 frame 1\nexpect input unlocked\nexpect record ClockDone true\n"
        "expect record mv21Done true\nexpect record mv33Done true\nexpect record mClipPressed false\n"
        "expect Down_btn hidden\nexpect Left_btn visible\nexpect Clip3.piece1 visible\nexpect Clip3.piece1 hand on\n");
    run("click Clip3.piece1\nwait 1000\nexpect record piece1Num 1\nexpect Clip3.piece1 hidden\n");
    run("restart\nwait 13000\nclick resumeBtn\nwait 600\nexpect screen f2\nexpect Clip3.mv21 frame 1\n"
        "expect Down_btn hidden\nexpect Clip3.piece1 hidden\n");
}

// A stop during the reward keeps the solve, as the swap puzzle and the tower keep theirs: the
// reopened close-up plays the reward again and goes back to the wall with the piece to take.
TEST_F(ClockTest, AStopDuringTheRewardKeepsTheSolve) {
    std::string presses;
    for (const auto& k : game::answer("Clock")->accepted) presses += "click Clip3.mv21.pad.dial.c" + std::to_string(k.front()) + "\n";
    run(onWall(6, "set record mv21play true\nset record ClockClue true\n") + "click Clip3.mv21\nwait 500\n" + presses +
        "wait 1000\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n");
    run("expect Clip3.mv21 label a5\nexpect record ClockDone true\nexpect input locked\n");
    run("wait 2400\nexpect Clip3.mv21 frame 1\nexpect input unlocked\nexpect record mv21Done true\n"
        "expect Clip3.piece1 visible\nclick Clip3.piece1\nwait 1000\nexpect record piece1Num 1\n");
}

// --- the exit keypad ---------------------------------------------------------------------------

class ExitKeypadTest : public FirstSceneFixture {
protected:
    void SetUp() override {
        FirstSceneFixture::SetUp();
        run("click Clip1.mv5\nwait 300\n");
    }
    static std::string type(const std::string& digits) {
        std::string out;
        for (char d : digits) out += std::string("click Clip1.mv5.d") + d + "\n";
        return out;
    }
    static std::string code() {
        std::string out;
        for (const auto& d : game::answer("Exit")->accepted) out += std::to_string(d.front());
        return out;
    }
    static std::string cluesUpTo(int n) {
        std::string out;
        for (int k = 1; k <= n; ++k) out += "set record ShapeClue" + std::to_string(k) + " true\n";
        return out;
    }
};

// What the entry shows after each run of presses: a wrong fifth digit empties it, with that digit;
// the code before the last clue stays shown and opens nothing, and the next digit empties it.
TEST_F(ExitKeypadTest, TheEntryShowsUpToFourDigitsAndTheFifthEmptiesIt) {
    struct Step {
        std::string digits;
        std::string shows;
    };
    const std::string c = code();
    const Step steps[] = {
        {"12", "12"},
        {"90", "1290"},                  // a wrong four-digit entry stays
        {"5", ""},                       // the fifth digit empties the entry, itself included
        {"7", "7"},                      // and the next starts afresh
        {"000", "7000"},
        {"0", ""},
        {c, c},                          // the code with a clue unseen stays shown
        {"1", ""},
    };
    run(cluesUpTo(3));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.digits);
        run(type(s.digits) + "expect Clip1.mv5.txt text \"" + s.shows + "\"\n");
    }
    run("wait 500\nexpect Clip1.mv5 label a2\nexpect record ShapeDone false\nexpect input unlocked\n");
}

// Each press shows the pressed look for 200 ms, even after the close-up was left meanwhile.
TEST_F(ExitKeypadTest, AKeyShowsItsPressedLookForAMoment) {
    run("click Clip1.mv5.d7\nexpect Clip1.mv5.d7 label a2\nexpect Clip1.mv5.d8 label a1\nwait 150\n"
        "expect Clip1.mv5.d7 label a2\nwait 100\nexpect Clip1.mv5.d7 label a1\n");
    run("click Clip1.mv5.d7\nclick Down_btn\nwait 300\nexpect Clip1.mv5 frame 1\nexpect Clip1.mv5.d7 absent\n");
}

// After the last clue the code opens the door: input locks at once, the clock stops at once, the
// arrows and the pause button stop reacting, and the final page shows 7 points a second counted.
TEST_F(ExitKeypadTest, TheDoorStopsTheClockAndEveryInputAndTheFinalPageShowsTheScore) {
    run(cluesUpTo(3) + type(code()) + "expect record ShapeDone false\n" + cluesUpTo(4) + "click Clip1.mv5.d0\nwait 3100\n");
    run("expect record timerunss 3\n" + type(code()));
    run("expect record ShapeDone true\nexpect record mv5Done true\nexpect record mv16Done true\n"
        "expect record mv30Done true\nexpect record mv13Done false\nexpect record mv31Done false\nexpect input locked\n");
    run("wait 400\nexpect Clip1.mv5 label a3\nexpect Down_btn hidden\nexpect input locked\nwait 2000\n"
        "expect record timerunss 3\n");
    // Nothing of the shell reacts any more, even with the input lock lifted.
    engine().setInputLocked(false);
    run("click pause_btn\nexpect record gametimePause false\nclick 520,500\nwait 200\nexpect Clip1.mv5 label a3\n");
    engine().setInputLocked(true);
    run("wait 2000\nexpect screen finalpages\nexpect total_txt text \"21\"\nexpect record score 21\n"
        "expect input unlocked\nwait 3000\nexpect record timerunss 3\n");
}

// A stop while the door is open resumes on the final page's way: the end plays again from the
// open door, so a finished game cannot be left without its final page.
TEST_F(ExitKeypadTest, AStopDuringTheEndLeadsToTheFinalPageOnResume) {
    run(cluesUpTo(4) + type(code()) + "wait 1500\nrestart\nwait 13000\nclick resumeBtn\nwait 700\n"
        "expect screen finalpages\nexpect record gametimeStart false\nwait 3000\n");
    run("expect record timerunss 0\n");
}

}  // namespace
}  // namespace tw::test
