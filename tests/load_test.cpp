// Content checked at load: content that could never work (a lock naming no answer or with
// controls that do not fit it, an item outside the catalogue, a key that is not in the key
// table, a label the symbol lacks, a view no scene arms, a drop rule naming what content lacks)
// is refused before anything plays, with exit code 2 and a message naming the file, the JSON
// path and the fix; a view placed in content is armed by the scene that places it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "inventory/catalogue.h"
#include "inventory/table_check.h"
#include "views/completion.h"
#include "platform/runner/cli.h"
#include "shell/game_shell.h"
#include "support/temp_dir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using namespace platform;
using ::testing::HasSubstr;

// What one run leaves for a test to judge. The exit code alone cannot tell one refusal from
// another, since every refusal tested here ends with 2, so the tests also read the text of the
// error stream.
struct Outcome {
    int code = 0;
    std::string err;
};

/// The game headless on a content folder, with a script when one is given.
Outcome runOn(const TempDir& scratch, const std::string& contentDir, const std::string& script = "") {
    // Saves go to a `save` folder inside the scratch folder. Runs that share a TempDir therefore
    // share their saves, while a run on a new TempDir starts with none. The folder `contentDir`
    // must already be filled when this is called.
    std::vector<std::string> args{"--headless", "--content", contentDir, "--save-dir", scratch.path("save")};
    // The flag and its value go in together or not at all. The refusal tests pass no script,
    // because they expect the load itself to end the run.
    if (!script.empty()) {
        args.push_back("--script");
        args.push_back(scratch.file("run.scn", script));
    }
    // The parse gives a variant. If these arguments were not understood, the std::get below would
    // throw std::bad_variant_access, which GoogleTest reports as a failure of the running test, so
    // a bad command line cannot pass for a refusal of content.
    const auto cmd = parseCommandLine(args);
    std::ostringstream out, err;
    // The command line runs inside the test process, with string streams in place of the console.
    // What goes to `out` is collected and dropped; only `err` is handed back with the code.
    const int code = runCommandLine(std::get<CommandLine>(cmd), {shell::gameModule()}, contentDir, out, err);
    return {code, err.str()};
}

// Writes a set of files held in memory under `dir`. A name may carry folders of its own, as
// "art/sq.svg" does.
void writeFiles(const fs::path& dir, const ContentFiles& files) {
    for (const auto& [name, bytes] : files) {
        // An ofstream does not create folders, so the parent must be there first. For a plain name
        // such as "game.json" the parent is `dir` itself, which is how the content folder comes to
        // exist.
        fs::create_directories((dir / name).parent_path());
        // Binary mode keeps the bytes as they are given on any platform. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, before a run can
        // read the file.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
}

/// Replaces the one occurrence of `from` in `text`; false when it is not there.
bool patch(std::string& text, const std::string& from, const std::string& to) {
    // The search takes the first match and leaves later ones alone, so `from` must be long enough
    // to reach the intended place. In kRoom, `"n": [1, 4], "dx": 50}` stands in both Pad and
    // Bubbles; the case for the pad adds `"symbol": "Key"` to settle which one it changes. An
    // empty `from` would match at position 0 and put `to` in front of the text, so callers with
    // nothing to change must not call this.
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// A room of the game's kinds: two scene clips with a view each, a dial lock, a dot lock, a
// sequence pad in its box and a pickup. Sound as it stands; its root names no game, so loading
// it stops only at that, after every check of its parameters has passed.
// Symbols: 0 Room, 1 Wall, 2 Wall2, 3 View, 4 Lock, 5 Dial, 6 Dots, 7 Switch, 8 Box, 9 Pad, 10 Key, 11 Spot,
// 12 Drawer, 13 Bubbles, 14 Counter.
const char* const kRoom = R"({"symbols": [
  {"name": "Room", "layers": [[
    {"symbol": "Wall", "name": "Clip1"},
    {"symbol": "Wall2", "name": "Clip2"},
    {"symbol": "Lock", "name": "lock", "params": {"answer": "Cuboard", "openAt": "a3", "openedAt": "a4"}},
    {"symbol": "Dots", "name": "dots", "params": {"answer": "Click"}},
    {"symbol": "Box", "name": "box"},
    {"symbol": "Spot", "name": "spot", "params": {"item": 12, "taken": "key1Num", "done": "mv32"}},
    {"symbol": "Drawer", "name": "drawer"}
  ]]},
  {"name": "Wall", "layers": [[{"symbol": "View", "name": "mv3", "params": {"gate": ["open4"]}}]]},
  {"name": "Wall2", "layers": [[{"symbol": "View", "name": "mv4"}]]},
  {"name": "View", "frames": 2, "behaviour": "view", "labels": {"a1": 1, "a2": 2}, "rest": ["a1", "a2"]},
  {"name": "Lock", "frames": 6, "behaviour": "dial_lock", "labels": {"a1": 1, "a3": 2, "a4": 6}, "rest": ["a1", "a4"],
   "layers": [[{"repeat": {"n": [1, 4], "dx": 60}, "symbol": "Dial", "name": "d{n}"}]]},
  {"name": "Dial", "frames": 12, "layers": [[{"art": "sq.svg"}]]},
  {"name": "Dots", "frames": 2, "behaviour": "dot_lock", "labels": {"a1": 1, "a2": 2}, "rest": ["a1", "a2"],
   "layers": [[{"repeat": {"n": [1, 6], "dx": 50}, "symbol": "Switch", "name": "d{n}"}, {"art": "sq.svg", "name": "rod1"}]]},
  {"name": "Switch", "frames": 20, "behaviour": "dot_switch", "labels": {"a1": 1, "a2": 2, "a3": 10, "a4": 11, "a5": 20},
   "rest": ["a1", "a3", "a5"]},
  {"name": "Box", "frames": 2, "labels": {"a1": 1, "a2": 2},
   "layers": [[{"symbol": "Pad", "name": "pad", "params": {"answer": "Arrow", "then": "a2"}}]]},
  {"name": "Pad", "behaviour": "sequence_pad", "layers": [[{"repeat": {"n": [1, 4], "dx": 50}, "symbol": "Key", "name": "c{n}"}]]},
  {"name": "Key", "frames": 2, "labels": {"a1": 1, "a2": 2}, "layers": [[{"art": "sq.svg"}]]},
  {"name": "Spot", "behaviour": "pickup", "layers": [[{"art": "sq.svg"}]]},
  {"name": "Drawer", "frames": 3, "labels": {"a3": 3, "a1": 1}, "layers": [[{"symbol": "Bubbles", "name": "lock", "frames": 2, "params": {"answer": "Bubble"}}]]},
  {"name": "Bubbles", "behaviour": "dial_lock", "layers": [[{"repeat": {"n": [1, 4], "dx": 50}, "symbol": "Counter", "name": "c{n}"}]]},
  {"name": "Counter", "frames": 7, "layers": [[{"art": "sq.svg"}]]}
]})";

// Makes one change of text at a time to the sound room and expects the load to name the exact
// place. The first case changes nothing and pins the error the untouched room gives, a root that
// names no game. That gives the other cases their meaning: when a different error appears, it
// comes from the change and not from the room underneath.
TEST(LoadChecks, ContentThatCouldNeverWorkIsRefusedNamingFilePathAndFix) {
    // `path` is the JSON path the error must name, and an empty one means the error names the file
    // alone. `message` is only a part of the expected text, so the wording around it may change
    // without touching the case.
    struct Case {
        const char* what;
        std::string from, to;  // a change to room.json; none: the room as it stands
        std::string file, path, message;
    };
    // Indices in these paths count from 0. The first layer of Room places Clip1, Clip2, lock,
    // dots, box and spot in that order, so the lock is 2 and the spot is 5. Placing something new
    // before them in kRoom shifts these paths and the literal ones in the cases.
    const std::string lock = "/symbols/0/layers/0/2", spot = "/symbols/0/layers/0/5";
    // Worked out from the catalogue instead of written as a number, so the id stays one past the
    // last item when items are added. A fixed number would one day become a real item and the case
    // would stop being refused.
    const std::string pastTheEnd = std::to_string(inventory::catalogue().size() + 1);
    // The same for views: the first number without a row in the completion table. It serves two
    // cases, once as the done flag given to the spot and once as the name of a placed view.
    const std::string viewPast = "mv" + std::to_string(views::completionTable().size() + 1);
    // A path starts at the symbol that places the faulty thing, not at the root: the pad is
    // /symbols/8/layers/0/0 because Box is symbol 8 and places it. Dials and counters need
    // different numbers of frames for the same value. A dial shows position 9 at frame 9, so 8
    // frames are one short. A counter starts from the count 0, so the count 6 needs 7 frames and 6
    // are one short.
    const Case cases[] = {
        {"the sound room binds", "", "", "game.json", "", "must name the behaviour of a game"},
        // Locks and their answers.
        {"an answer the table lacks", R"("answer": "Cuboard",)", R"("answer": "Cupboard",)", "room.json",
         lock + "/params/answer", "\"Cupboard\" given for \"answer\" is not an answer of the table (content/tables/answers.json)"},
        {"an answer of another kind", R"("answer": "Cuboard",)", R"("answer": "Click",)", "room.json",
         lock + "/params/answer", "the answer \"Click\" is switch states, which a dial lock cannot test"},
        {"a dial too few", R"("n": [1, 4], "dx": 60)", R"("n": [1, 3], "dx": 60)", "room.json", lock + "/params/answer",
         "the answer \"Cuboard\" (4 values) needs the controls d1 to d4, but the symbol places no d4"},
        {"a dial too many", R"("n": [1, 4], "dx": 60)", R"("n": [1, 5], "dx": 60)", "room.json", lock + "/params/answer",
         "the symbol places d5, which the answer \"Cuboard\" (4 values) never reads"},
        {"a dial short of a position", R"("name": "Dial", "frames": 12)", R"("name": "Dial", "frames": 8)", "room.json",
         lock + "/params/answer", "its control d2 (symbol \"Dial\") has 8 frames, but the answer \"Cuboard\" (4 values) "
                                  "needs position 9 there; give \"Dial\" at least 9 frames"},
        {"a switch that never reports", R"("name": "Switch", "frames": 20, "behaviour": "dot_switch",)",
         R"("name": "Switch", "frames": 20,)", "room.json", "/symbols/0/layers/0/3/params/answer",
         "its control d1 (symbol \"Switch\") has no behaviour, not \"dot_switch\""},
        {"a pad short of a button", R"("n": [1, 4], "dx": 50}, "symbol": "Key")", R"("n": [1, 3], "dx": 50}, "symbol": "Key")",
         "room.json", "/symbols/8/layers/0/0/params/answer",
         "the answer \"Arrow\" presses button 4 at press 5, but \"Pad\" has the buttons c1 to c3; place c4"},
        {"a pad whose keys show no press", R"("name": "Key", "frames": 2, "labels": {"a1": 1, "a2": 2},)",
         R"("name": "Key", "frames": 2, "labels": {"a1": 1},)", "room.json", "/symbols/8/layers/0/0",
         "the button c1 of \"Pad\" needs the labels \"a1\" (as it stands) and \"a2\" (pressed"},
        {"a pad going to a label its lock lacks", R"("then": "a2")", R"("then": "a9")", "room.json",
         "/symbols/8/layers/0/0/params/then", "the label \"a9\" is not a label of \"Box\", the lock that holds the pad"},
        // The labels a lock that opens itself plays and rests at are its own.
        {"a label the lock lacks", R"("labels": {"a1": 1, "a3": 2, "a4": 6})", R"("labels": {"a1": 1, "a2": 2, "a4": 6})",
         "room.json", lock + "/params/openAt", "the label \"a3\" given for \"openAt\" is not a label of the symbol (its "
                                               "labels: a1, a2, a4); add it to its \"labels\" or fix the name"},
        {"a lock opening itself with one label", R"("openAt": "a3", "openedAt": "a4")", R"("openAt": "a3")", "room.json",
         lock + "/params/openAt", "a lock that opens itself names both \"openAt\" and \"openedAt\""},
        {"a lock face in a clip that is no lock container", R"({"a3": 3, "a1": 1})", R"({"a1": 1})", "room.json",
         "/symbols/12/layers/0/0", "the lock opens the drawer or box that places it from \"a3\", but \"Drawer\" has no such label"},
        // Counters: named c1..cN, each with a frame for every count from 0.
        {"a counter short of a count", R"("name": "Counter", "frames": 7)", R"("name": "Counter", "frames": 6)", "room.json",
         "/symbols/12/layers/0/0/params/answer", "its control c3 (symbol \"Counter\") has 6 frames, but the answer \"Bubble\" "
                                                "(4 values) needs the count 6 there; give \"Counter\" at least 7 frames"},
        {"counters named as dials", R"("symbol": "Counter", "name": "c{n}")", R"("symbol": "Counter", "name": "d{n}")",
         "room.json", "/symbols/12/layers/0/0/params/answer",
         "the answer \"Bubble\" (4 values) needs the controls c1 to c4, but the symbol places no c1"},
        // Items and keys.
        {"an item outside the catalogue", R"("item": 12)", "\"item\": " + pastTheEnd, "room.json", spot + "/params/item",
         "\"" + pastTheEnd + "\" given for \"item\" is not an item id of the catalogue (content/tables/items.json)"},
        {"a view the completion table lacks", R"("done": "mv32")", R"("done": ")" + viewPast + R"(Done")", "room.json",
         spot + "/params/done",
         "\"" + viewPast + "Done\" given for \"done\" is not a view of the completion table (mv<N>, or its done flag "
         "mv<N>Done, for a row N of the table) (content/tables/views.json)"},
        // Views.
        {"a gate naming no key", R"(["open4"])", R"(["opne4"])", "room.json", "/symbols/1/layers/0/0/params/gate/0",
         "\"opne4\" given for \"gate\" is not a key of the save record"},
        {"a view without a done flag", R"("name": "mv3")", R"("name": ")" + viewPast + R"(")", "room.json", "/symbols/1/layers/0/0",
         "the key table has no view-done flag \"" + viewPast + "Done\", so the view could never be marked done; add the "
         "view's row to content/tables/views.json"},
        {"a view in no scene clip", R"("name": "Clip1")", R"("name": "Shelf")", "room.json", "/symbols/1/layers/0/0",
         "the view \"mv3\" is placed in \"Wall\", which is not a scene clip, so no scene ever arms it; place it in one "
         "of the scene clips (Clip1, Clip2, Clip3, Clip4, Clip5)"},
        {"two views of one number", R"("name": "mv4")", R"("name": "mv3")", "room.json", "/symbols/1/layers/0/0",
         "the view \"mv3\" is placed in Clip1 and in Clip2"},
        {"a view that is not numbered", R"("name": "mv4")", R"("name": "mv04")", "room.json", "/symbols/2/layers/0/0",
         "a view is named \"mv\" and its number (\"mv12\"), not \"mv04\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so neither the changed room nor any save from one case can
        // reach the next.
        TempDir scratch;
        // The room is copied from kRoom again on each pass, so the changes do not pile up. The
        // three files are all the content there is: the root's name, the room and the one picture
        // its symbols draw.
        ContentFiles files{{"game.json", R"({"root": "Room"})"}, {"room.json", kRoom},
                           {"art/sq.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"/>)"}};
        if (!c.from.empty()) {
            // Without this stop, a pattern that no longer matches kRoom would send the sound room
            // to the load. That also exits with 2, and the case would then fail on its message
            // without showing that the change was never made.
            ASSERT_TRUE(patch(files["room.json"], c.from, c.to)) << c.from;
        }
        writeFiles(scratch.path("content"), files);
        const Outcome run = runOn(scratch, scratch.path("content"));
        EXPECT_EQ(run.code, 2);
        // The closing ": " pins the end of the path. For the lock case the text is "content error
        // in room.json at /symbols/0/layers/0/2/params/answer: ", so an error that names only the
        // placement, or something deeper than the answer, does not match. With an empty path it
        // becomes "content error in game.json: ".
        EXPECT_THAT(run.err, HasSubstr("content error in " + c.file + (c.path.empty() ? "" : " at " + c.path) + ": "));
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

// The drop rules and the closing containers against a small shell: scene "main" holds Clip1,
// whose view mv2 holds box1, a target with its drop area and a lid.
// Symbols: 0 Shell, 1 Wall, 2 View, 3 Target.
const ContentFiles kShell = {
    {"game.json", R"({"root": "Shell"})"},
    {"shell.json", R"({"symbols": [
      {"name": "Shell", "frames": 2, "labels": {"main": 1, "f1": 2}, "layers": [[{"symbol": "Wall", "name": "Clip1"}]]},
      {"name": "Wall", "layers": [[{"symbol": "View", "name": "mv2"}]]},
      {"name": "View", "frames": 2, "labels": {"a1": 1, "a2": 2}, "layers": [[{"symbol": "Target", "name": "box1", "frames": 2}]]},
      {"name": "Target", "frames": 3, "labels": {"a1": 1, "a2": 2, "a3": 3},
       "layers": [[{"art": "sq.svg", "name": "mchit1"}, {"art": "sq.svg", "name": "lid"}]]}
    ]})"},
    {"art/sq.svg", "<svg/>"},
};

// Calls the two table checks directly on parsed content, without starting the game. The rule and
// the row are built here in code, so the cases do not depend on what the game's own tables say.
TEST(LoadChecks, DropRulesAndClosingContainersNameOnlyWhatContentHas) {
    using inventory::DropRule;
    using inventory::Step;
    const auto parsed = parseContent(kShell);
    // GoogleTest evaluates the streamed part only when the assertion fails. That matters here,
    // because std::get<ContentError> would throw on content that parsed well.
    ASSERT_TRUE(std::holds_alternative<ContentSet>(parsed)) << std::get<ContentError>(parsed).describe();
    // A reference into `parsed`, not a copy, so `parsed` has to live as long as the checks use it.
    const ContentSet& content = std::get<ContentSet>(parsed);
    // A rule that kShell satisfies in full, so each change below breaks one thing. The view is
    // found from the shell ("Clip1.mv2"), while the target, the area and the clips in the steps
    // are found from inside that view ("box1", "box1.lid"). Frame 2 is the last frame of View,
    // which makes 3 the first refused. The order of the steps matters to the cases: steps[1] is
    // the play and steps[2] is the show.
    const DropRule sound{1, 20, "main", inventory::Where::CloseUp, "Clip1.mv2", 2, "box1", "a1", "box1", true, {},
                         {{{Step::Write, "colorframe_hitted"}, {Step::Play, "box1", "a2"}, {Step::Show, "box1.lid"}, {Step::Use}}}};
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // works only on the rule it is handed.
        void (*change)(DropRule&);
        std::string path, message;  // empty: accepted
    };
    // The path names the symbol where the search came to a stop, not the place where it began.
    // "Clip1.mv3" gets as far as Wall and is reported at /symbols/1, while "box1.cover" gets
    // through View to Target and is reported at /symbols/3. In the case with an empty area, mchit1
    // is looked for in the view itself. Target has one, but View does not, so the rule is refused
    // at /symbols/2.
    const Case cases[] = {
        {"the sound rule", [](DropRule&) {}, "", ""},
        {"a scene the shell lacks", [](DropRule& r) { r.scene = "f9"; }, "/symbols/0",
         "drop rule 1 (row 1 of tables/drops.json) holds only on the shell's scene \"f9\", but the symbol \"Shell\" "
         "has no such label"},
        {"a view the scene lacks", [](DropRule& r) { r.view = "Clip1.mv3"; }, "/symbols/1",
         "looks for the clip \"Clip1.mv3\", but the symbol \"Wall\" places nothing named \"mv3\"; place it or fix the row"},
        {"a view frame past its end", [](DropRule& r) { r.viewFrame = 3; }, "/symbols/2",
         "needs \"Clip1.mv2\" shown at frame 3, but its symbol \"View\" has 2"},
        {"a target the view lacks", [](DropRule& r) { r.target = "box2"; }, "/symbols/2",
         "looks for the clip \"box2\" in \"Clip1.mv2\", but the symbol \"View\" places nothing named \"box2\""},
        {"a resting label the target lacks", [](DropRule& r) { r.targetAt = "a4"; }, "/symbols/3",
         "needs \"box1\" in \"Clip1.mv2\" resting at \"a4\", but the symbol \"Target\" has no such label"},
        {"an area without mchit1", [](DropRule& r) { r.area = ""; }, "/symbols/2",
         "drops on the area mchit1 of \"Clip1.mv2\", but the symbol \"View\" places no mchit1"},
        {"a label it plays that is not there", [](DropRule& r) { r.steps[1].label = "a5"; }, "/symbols/3",
         "plays \"box1\" from \"a5\", but the symbol \"Target\" has no such label"},
        {"a clip it shows that is not there", [](DropRule& r) { r.steps[2].arg = "box1.cover"; }, "/symbols/3",
         "looks for the clip \"box1.cover\" in \"Clip1.mv2\", but the symbol \"Target\" places nothing named \"cover\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so `sound` stays sound for the cases after it.
        DropRule rule = sound;
        c.change(rule);
        // The check takes a span of rules, and this one views a single local rule without owning
        // it. The rule only has to outlive the call.
        const auto fault = inventory::checkDropRules(content, std::span<const DropRule>(&rule, 1));
        // An empty message marks the case that must be accepted. The loop moves on from there,
        // since there is no fault to look into.
        if (c.message.empty()) {
            EXPECT_FALSE(fault.has_value()) << fault->describe();
            continue;
        }
        // This has to be an ASSERT: the lines below dereference the optional, which must not
        // happen when it is empty.
        ASSERT_TRUE(fault.has_value());
        // The fault is placed in the content file whose symbol lacks the thing, although the rule
        // comes from a table. The table's row is named in the message instead, so the reader is
        // given both ends of the disagreement.
        EXPECT_EQ(fault->file, "shell.json");
        EXPECT_EQ(fault->path, c.path);
        EXPECT_THAT(fault->message, HasSubstr(c.message));
    }

    // A sound closing row: Target has both labels it names, a3 and a2, and box1 stands in
    // Clip1.mv2. The last field is the row's origin as text, which the refusal repeats in its
    // message so that the author can find the row.
    const inventory::ClosingRow closes{5, "main", "Clip1.mv2", "box1", "a3", game::keys::hammerNum, "a2", "row 2 of tables/closing.json"};
    EXPECT_FALSE(inventory::checkClosingRows(content, std::span(&closes, 1)).has_value());
    inventory::ClosingRow reopens = closes;
    // The only difference from the accepted row. The labels of Target end at a3, so "a4" is the
    // first that it lacks.
    reopens.playsFrom = "a4";
    const auto fault = inventory::checkClosingRows(content, std::span(&reopens, 1));
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->path, "/symbols/3");
    EXPECT_THAT(fault->message, HasSubstr("the closing container of item 5 (row 2 of tables/closing.json) closes "
                                          "\"box1\" by playing it from \"a4\", but the symbol \"Target\" has no such label"));
}

/// The game's own content, copied so that a test may change it.
class GameContent : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each TEST_F, so a test starts from its own untouched copy
    // and the source folder is never written to. The copy has no option for files that already
    // exist and throws if it meets one, so calling this again needs the old copy removed first.
    void SetUp() override { fs::copy(TW_CONTENT_DIR, scratch_.path("content"), fs::copy_options::recursive); }

    /// Replaces text in one content file.
    void change(const std::string& file, const std::string& from, const std::string& to) {
        const fs::path path = fs::path(scratch_.path("content")) / file;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named `text` instead of reading the file. A file that cannot be
        // opened gives an empty text, which the check below then reports as lacking `from`.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The whole text is in memory by now, and the reader is closed before the same path is
        // opened again and cut to nothing.
        in.close();
        // A failed ASSERT returns only from this function, which must be void for that reason. The
        // file is then left as it was and the test is marked as failed, but the calling test
        // carries on with its next line.
        ASSERT_TRUE(patch(text, from, to)) << file << " lacks " << from;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    Outcome run(const std::string& script = "") { return runOn(scratch_, scratch_.path("content"), script); }

    // Holds the copied content and the save folder side by side. It lasts as long as the fixture,
    // so two calls of run() in one test see the same saves.
    TempDir scratch_;
};

// The placement as it is written in walls/f1.json, with its trailing comma. Taking it out with the
// comma keeps the list valid JSON, and a replacement must bring a comma of its own. Two tests rely
// on this exact text, so a change to that line of the wall has to be made here too.
constexpr const char* kView16 = R"({"symbol": "View16", "name": "mv16"},)";

// Moves a view to another wall by changing content files alone, then plays it there. The script
// also restarts the game, which shows that the open view is found again in its new scene from what
// was saved.
TEST_F(GameContent, AViewMovedToAnotherWallOpensThereAndReopensAfterARestart) {
    // The old placement has to go as well as the new one being added. A view number may stand in
    // only one scene clip, and the load would otherwise refuse mv16 for being in both Clip2 and
    // Clip5.
    change("walls/f1.json", kView16, "");
    // On the left of the wall, where nothing of f4 lies over its spot.
    change("walls/f4.json", R"({"symbol": "View30", "name": "mv30"},)",
           R"({"symbol": "View30", "name": "mv30"}, {"symbol": "View16", "name": "mv16", "x": -480, "y": 40},)");
    // The route follows it, or the load refuses the route (see below).
    change("route/route.inc", "include to_5.inc\n    click Clip2.mv16\n    wait 300\n    click Clip2.mv16.door1.door1\n"
                              "    wait 600\n    click Clip2.mv16.door1.Down_btn1",
           "include to_8.inc\n    click Clip5.mv16\n    wait 300\n    click Clip5.mv16.door1.door1\n"
           "    wait 600\n    click Clip5.mv16.door1.Down_btn1");
    // The expectations are in the script. Four steps to the right lead to f4, whose clip is Clip5.
    // Frame 2 of the view is the open state: it is expected after the click, again after the
    // restart and resume, and it goes back to frame 1 once Down_btn closes it. The second check of
    // frame 2 comes before any new click on the view, so only the saved record can have opened it.
    const Outcome r = run(R"(boot
wait 13000
click play_btn
click next_btns
for N in 1..4
    click Right_btn
    wait 100
end
expect screen f4
expect Clip5.mv16 hand on
click Clip5.mv16
wait 100
expect record mcClip "16"
expect Clip5.mv16 frame 2
restart
wait 13000
click resumeBtn
wait 600
expect screen f4
expect Clip5.mv16 frame 2
click Down_btn
wait 100
expect Clip5.mv16 frame 1
)");
    // A failed expectation in the script reaches the test through the exit code, so the error text
    // is printed beside it to show which one it was.
    EXPECT_EQ(r.code, 0) << r.err;
}

// The route is read at load with the content, and what its hints point at is checked there: a
// step that taps a clip the content does not place, a step without its line, a step that taps
// nothing of its own, each refused naming the route's line and the fix.
TEST_F(GameContent, ARouteWhoseHintsCannotBeToldIsRefused) {
    // Here `refusal` starts with the place, as file and line, and also serves to name the case
    // when it fails.
    struct Case {
        const char* from;
        const char* to;
        const char* refusal;
    };
    // The refusals quote exact lines of route/route.inc (101, 121 and 124), so adding or removing
    // a line above those steps means changing the numbers here. The line break that ends a pattern
    // such as "click Clip2.mv16\n" matters too: it picks the tap on the view itself and not a tap
    // on something inside it, such as Clip2.mv16.door1.door1.
    const Case cases[] = {
        {"click Clip2.mv16\n", "click Clip2.mv61\n",
         "route/route.inc:101: the step shape-clues-1-2 taps Clip2.mv61, which is no clip of the content (Clip2 places "
         "no mv61): write the dotted path of a clip the room places"},
        {"    hint \"Take the cloth from the little table\"\n", "",
         "route/route.inc:121: the step cloth1 has no hint: write hint"},
        {"    click Clip3.mv18\n    wait 300\n    click Clip3.mv18.cloth1\n", "    wait 300\n",
         "route/route.inc:121: the step cloth1 taps nothing of its own for a hint to outline"},
        {"    click Clip3.mv18\n    wait 300\n    click Clip3.mv18.cloth1\n", "    click 480,270\n",
         "route/route.inc:124: the step cloth1 taps 480,270, which a hint cannot outline"},
    };
    const std::string route = scratch_.path("content/route/route.inc");
    // The route is read once, before any case has touched it. Only this file changes in the loop,
    // so putting its text back is enough and the rest of the content need not be copied again.
    std::ifstream in(route, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Case& c : cases) {
        // Puts the route back before each change. Otherwise the second case would meet the wrong
        // clip left by the first, and its line numbers would be counted in a text already altered.
        std::ofstream(route, std::ios::binary | std::ios::trunc) << original;
        change("route/route.inc", c.from, c.to);
        const Outcome r = run();
        EXPECT_EQ(r.code, 2) << c.refusal;
        EXPECT_THAT(r.err, HasSubstr(c.refusal));
        // Mistakes in the route have a prefix of their own, where the other refusals in these
        // tests begin with "content error in".
        EXPECT_THAT(r.err, HasSubstr("route error: "));
    }
}

// The view is still placed exactly once and its symbol is sound; only the depth is wrong. Clip2
// now places Shelf, and Shelf places mv16, so the clip that directly holds the view is not a scene
// clip.
TEST_F(GameContent, AViewNoSceneArmsIsRefused) {
    // The view on a shelf that the wall places, rather than in the wall's clip itself.
    change("walls/f1.json", kView16, R"({"symbol": "Shelf", "name": "shelf"},)");
    // A file the content did not have before. Nothing lists it anywhere: the wall names the symbol
    // "Shelf", and the load finds it in the new file, which the refusal then names as the place of
    // the error.
    std::ofstream(scratch_.path("content/walls/shelf.json"))
        << R"({"symbols": [{"name": "Shelf", "layers": [[{"symbol": "View16", "name": "mv16"}]]}]})";
    const Outcome r = run();
    EXPECT_EQ(r.code, 2);
    EXPECT_THAT(r.err, HasSubstr("content error in walls/shelf.json at /symbols/0/layers/0/0: the behaviour \"view\" of "
                                 "the symbol \"View16\": the view \"mv16\" is placed in \"Shelf\", which is not a "
                                 "scene clip"));
}

// Breaks a table's rule without touching the table. Row 1 of the drops looks for mv25 in Clip4,
// and once the wall stops placing it the refusal points at the wall's symbol and names the row in
// its message.
TEST_F(GameContent, ADropRuleWhoseViewIsGoneIsRefused) {
    change("walls/f3.json", R"({"symbol": "View25", "name": "mv25"},)", "");
    const Outcome r = run();
    EXPECT_EQ(r.code, 2);
    EXPECT_THAT(r.err, HasSubstr("content error in walls/f3.json at /symbols/0: drop rule 1 (row 1 of tables/drops.json) "
                                 "looks for the clip \"Clip4.mv25\", but the symbol \"Clip4\" places nothing named \"mv25\""));
}

/// `text` holds `pattern`, each # in it standing for a run of digits (a place in a file that moves
/// as content grows).
bool saysWithNumbers(const std::string& text, const std::string& pattern) {
    // The pattern is turned into a regular expression one character at a time. For example,
    // "f1.json at /symbols/#/layers/#/0" comes to match "f1.json at /symbols/12/layers/3/0".
    std::string re;
    for (char c : pattern) {
        if (c == '#') {
            // At least one digit is required, so a # does not match an empty place in a path. A
            // pattern has no way to ask for a real # sign.
            re += "[0-9]+";
        } else if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            // Characters with a meaning in regular expressions are escaped, so the dot in
            // "bar.json" matches only a dot and the brackets in "[least, most]" are read as text.
            re += std::string("\\") + c;
        } else {
            re += c;
        }
    }
    // A search and not a full match, because the pattern is only a part of what the run writes to
    // its error stream.
    return std::regex_search(text, std::regex(re));
}

// The game's tables in content, each held against the others and against what content places:
// a mistake that would start and then fail silently in play is refused at load, with exit 2, the
// file, the JSON path and the fix.
TEST_F(GameContent, ATableThatDisagreesWithTheRestOfTheContentIsRefused) {
    const std::string items = "content/tables/items.json";
    // Item ids run from 1 without gaps, so the size of the catalogue is also its last id and the
    // next number is the first that is free. Both are worked out here, so the cases and their
    // messages still hold when items are added.
    const std::string last = std::to_string(inventory::catalogue().size());
    const std::string next = std::to_string(inventory::catalogue().size() + 1);
    // A row that is complete in itself, so the load gets past the table and stops at the bar,
    // which has no slot for it. The text begins with a comma because it is put in after the last
    // row, just before the closing "\n] }", which the case writes back behind it.
    const std::string newItem = R"(, { "id": )" + next + R"(, "name": "lamp", "kind": "stacked", "count": "GlassCount", "placed": "glass{n}_hitted" })";
    // The changes go to the game's real content, so each `from` has to match the text of its file
    // to the letter, spaces and line breaks included. Reformatting a content file can therefore
    // break a case although the rule it tests still holds.
    struct Case {
        const char* what;
        std::string file, from, to;  // one change to one content file
        std::string message;         // what the error says, from "content error in"; # stands for a number
        // Empty by default, so most rows leave both out. The second change works on the result of
        // the first. Moving a motif under its card needs the two: the first takes it out from
        // behind the plate, and the second puts it in before the plate.
        std::string from2 = {}, to2 = {};  // a second change to the same file, where one is not enough
    };
    // Paths count from 0 and the rows in the messages from 1, so /rows/1 is row 2. Places that
    // shift as content grows are written as #; a literal such as /symbols/17 has to be kept in
    // step with its file. The screen show has the least obvious number: moving "a2" from 346 to
    // 320 takes 26 frames from its last picture and leaves 5, where 15 are needed. Half a second
    // for 15 frames means 30 frames a second.
    const Case cases[] = {
        {"an item with no slot in the bar", "tables/items.json", "\n] }", newItem + "\n] }",
         "bar/bar.json at /symbols/#: the bar's symbol \"BarContent\" places no slot md" + next + " for item " + next +
             " (lamp) of " + items},
        {"a slot past the catalogue", "bar/bar.json", R"("name": "md{n}", "x": -100, "y": 110 })",
         R"("name": "md{n}", "x": -100, "y": 110 }, { "symbol": "Item1", "name": "md)" + next + R"(", "x": -100 })",
         "bar/bar.json at /symbols/#/layers/#/#: the bar places the slot md" + next +
             ", but content/tables/items.json has items 1 to " + last},
        {"an item the flying item does not show", "bar/bar.json", R"("n": [1, )" + last + R"(] }, "art": "items/item{n}.svg")",
         R"("n": [1, 2] }, "art": "items/item{n}.svg")",
         "bar/bar.json at /symbols/#: the flying item \"FlyingItem\" shows item 3 (tablet) of " + items +
             " at its frame 3, but no art piece is placed on that frame"},
        {"a column the catalogue does not have", "tables/items.json", R"({ "id": 2, "name")", R"({ "id": 2, "nmae")",
         "tables/items.json at /rows/1/nmae: row 2 of tables/items.json has the column \"nmae\", which the table does not have"},
        {"a taken flag the key table lacks", "tables/items.json", R"("taken": "cloth1Num")", R"("taken": "cloth1Nun")",
         "tables/items.json at /rows/1/taken: row 2 of tables/items.json names the record key \"cloth1Nun\", which the key "
         "table"},
        {"two items with one taken flag", "tables/items.json", R"("taken": "cloth1Num")", R"("taken": "winebottleNum")",
         "tables/items.json at /rows/1/taken: row 2 of tables/items.json has the taken flag \"winebottleNum\" of item 1"},
        // A key typo in a table names the table, the row and the key, in every build.
        {"a view needing a key the key table lacks", "tables/views.json", R"({ "view": 1, "needs": ["SdovDone"] })",
         R"({ "view": 1, "needs": ["SdovDon"] })",
         "tables/views.json at /rows/0/needs/0: row 1 of tables/views.json needs the record key \"SdovDon\", which the key "
         "table (content/tables/keys.json) does not have"},
        {"a closing flag the key table lacks", "tables/closing.json", R"("flag": "hammerNum")", R"("flag": "hammerNun")",
         "tables/closing.json at /rows/1/flag: row 2 of tables/closing.json names the record key \"hammerNun\""},
        {"a closing container of no item", "tables/closing.json", R"({ "item": 5,)", R"({ "item": )" + next + ",",
         "tables/closing.json at /rows/1/item: row 2 of tables/closing.json names the item " + next +
             ", which is not in the catalogue"},
        {"a lock given another lock's answer", "walls/f3.json", R"("answer": "Text", "completes": ["mv7"])",
         R"("answer": "Sdov", "completes": ["mv7"])",
         "walls/f3.json at /symbols/#/layers/#/placements/#/params/answer: the lock \"lock\" in \"Mv28Drawer8\" names the "
         "answer \"Sdov\" of the lock \"lock\" in \"Mv28Drawer7\" (walls/f3.json at /symbols/#/layers/#/placements/#), so "
         "one of them could never write its solved flag; give it an answer of its own"},
        {"an answer whose clue flag the key table lacks", "tables/answers.json", R"("clues": ["NumberClue"])",
         R"("clues": ["NumberClu"])",
         "tables/answers.json at /rows/1/clues/0: row 2 of tables/answers.json names the record key \"NumberClu\""},
        {"two answers writing one solved flag", "tables/answers.json", R"("solved": "NumberDone")", R"("solved": "CuboardDone")",
         "tables/answers.json at /rows/1/solved: row 2 of tables/answers.json writes the solved flag \"CuboardDone\" of the "
         "answer \"Cuboard\""},
        // A clue pairs with its lock one way, and a code seen whole is never refused.
        {"two motifs of one shape", "tables/answers.json", R"("motif": "blue-square")", R"("motif": "blue-circle")",
         "tables/answers.json at /rows/1/motif: row 2 of tables/answers.json gives the motif \"blue-circle\" the shape of "
         "\"red-circle\" (the answer \"Cuboard\")"},
        {"a clue picture without its lock's motif", "walls/main.json",
         R"({"art": "motifs/purple-star.svg", "name": "motif", "x": -18, "y": 24, "scaleX": 0.6, "scaleY": 0.6},)", "",
         "walls/main.json at /symbols/17/layers/3/0: pairs with no lock: its symbol shows no motif of Text"},
        {"a clue picture with another lock's motif", "walls/main.json",
         R"({"art": "motifs/red-circle.svg", "name": "motif", "x": -66)", R"({"art": "motifs/blue-square.svg", "name": "motif", "x": -66)",
         "walls/main.json at /symbols/#/layers/#/0: pairs with no lock: its symbol shows the motif \"blue-square\" of Number, "
         "not Cuboard's \"red-circle\"; place art motifs/red-circle.svg instead"},
        // The motif must be seen with the digits: not drawn under the card they stand on, nor in a
        // layer that the close-up's backdrop covers (the first shape clue's door once drew it so).
        {"a clue picture's motif drawn under its card", "walls/f1.json",
         "{\"art\": \"motifs/gold-cross.svg\", \"name\": \"motif\", \"x\": 18, \"y\": 24, \"scaleX\": 0.45, \"scaleY\": 0.45},\n"
         "        {\"text\": \"_\", \"name\": \"blank1\"",
         "{\"text\": \"_\", \"name\": \"blank1\"",
         "walls/f1.json at /symbols/#/layers/#/placements/#: pairs with no lock, its motif unseen: its motif (art "
         "motifs/gold-cross.svg, walls/f1.json at /symbols/#/layers/0/0) is drawn under \"plate\", which is drawn before its "
         "digits; place the motif after it",
         R"({"art": "walls/parts/clue_card.svg", "name": "plate", "x": 0, "y": 0, "scaleX": 1.8, "scaleY": 1.2},)",
         R"({"art": "motifs/gold-cross.svg", "name": "motif", "x": 18, "y": 24, "scaleX": 0.45, "scaleY": 0.45}, {"art": "walls/parts/clue_card.svg", "name": "plate", "x": 0, "y": 0, "scaleX": 1.8, "scaleY": 1.2},)"},
        {"a clue picture's motif under its inner close-up's backdrop", "walls/f1.json",
         R"({"art": "motifs/gold-cross.svg", "name": "motif", "frames": 11, "x": -158, "y": 62, "scaleX": 1.4, "scaleY": 1.4},)", "",
         "walls/f1.json at /symbols/#/layers/#/placements/#: pairs with no lock, its motif unseen: its motif (art "
         "motifs/gold-cross.svg, walls/f1.json at /symbols/#/layers/0/0) stands in another layer than its first digit show1",
         R"({"art": "walls/parts/cavity.svg", "name": "inside", "frames": [2, 10])",
         R"({"art": "motifs/gold-cross.svg", "name": "motif", "frames": 11, "x": -148, "y": 62, "scaleX": 1.3, "scaleY": 1.3}, {"art": "walls/parts/cavity.svg", "name": "inside", "frames": [2, 10])"},
        // The drawer's plate carries the motif too, and is not taken for the one beside the lock.
        {"a lock without its motif", "walls/f3.json",
         R"(, {"art": "motifs/purple-star.svg", "name": "motif", "frames": 2,)", R"(, {"art": "walls/parts/start_mark.svg", "name": "motif", "frames": 2,)",
         "walls/f3.json at /symbols/25/layers/4/placements/0: the lock \"lock\" of Text pairs with no clue"},
        {"a drawer's plate with another lock's motif", "walls/f3.json", R"({"symbol": "PlatePurpleStar", "name": "plate")",
         R"({"symbol": "PlateOrangeDiamond", "name": "plate")",
         "walls/f3.json at /symbols/25/layers/2/1: the plate \"plate\" beside the lock \"lock\" of Text shows the motif "
         "\"orange-diamond\" of Sdov"},
        // The counters, the sequence pads and the switches pair by motif too: the bubble show was
        // once read as the purple-star card's, and the paper's sequence typed into the arrow lock.
        {"the screen's show without the bubble lock's motif", "walls/f1.json",
         R"({"art": "motifs/sky-drop.svg", "name": "motif", "frames": [1, 405])", R"({"art": "walls/parts/start_mark.svg", "name": "mark", "frames": [1, 405])",
         "walls/f1.json at /symbols/#/layers/#/placements/#: pairs with no lock: its symbol shows no motif of Bubble: place "
         "the art motifs/sky-drop.svg in it"},
        {"the paper's sequence with the arrow lock's motif", "bar/bar.json", R"("motifs/silver-crescent.svg")",
         R"("motifs/yellow-bolt.svg")",
         "bar/bar.json at /symbols/#/layers/#/0: pairs with no lock: its symbol shows the motif \"yellow-bolt\" of Arrow, "
         "not Newsens's \"silver-crescent\""},
        {"a sequence pad without its motif", "walls/f1.json",
         R"([ {"art": "motifs/silver-crescent.svg", "name": "motif")", R"([ {"art": "walls/parts/start_mark.svg", "name": "motif")",
         "walls/f1.json at /symbols/#/layers/#/0: the lock \"pad\" of Newsens pairs with no clue: the symbol \"Mv13Holder\" "
         "that places it shows no motif of Newsens"},
        {"a switches lock without its motif", "bar/bar.json", R"("motifs/brown-hourglass.svg")", R"("walls/parts/start_mark.svg")",
         "bar/bar.json at /symbols/#/layers/#/#: the lock \"lock\" of Click pairs with no clue"},
        {"a counters answer without a motif", "tables/answers.json", R"("name": "Bubble", "motif": "sky-drop",)",
         R"("name": "Bubble",)",
         "tables/answers.json at /rows/6/motif: row 7 of tables/answers.json needs a motif"},
        {"a picture of a two-flag lock that shows all of it", "walls/f3.json", R"("answer": "Color", "shows": [3, 4])",
         R"("answer": "Color")", "walls/f3.json at /symbols/10/layers/2/0: shows the whole of Color, whose lock reads 2 clue flags"},
        // A copy of a clue picture on a wall writes the clue as the picture does.
        {"a copy of a clue picture that writes no clue", "walls/f1.json",
         R"("name": "FlowerPaintingSmall", "behaviour": "clue_picture",)", R"("name": "FlowerPaintingSmall",)",
         "walls/f1.json at /symbols/#: draws the clue of Flower as the clue picture",
         R"(, "params": {"clue": "FlowerClue", "answer": "Flower"}})", "}"},
        // The screen's show writes its clue only once its last picture has been read.
        {"a screen show writing its clue before its last picture is read", "walls/f1.json", R"("a2": 346, "a3": 405)",
         R"("a2": 320, "a3": 405)",
         "walls/f1.json at /symbols/#/layers/#/placements/#: the behaviour \"screen_show\" of the symbol \"ScreenShow\": "
         "its picture show4 stands whole on the screen for 5 frames up to \"a2\" (frame 320), where the clue is written, "
         "and a player needs 15 (half a second) to read it"},
        {"a drop rule naming an item outside the catalogue", "tables/drops.json", R"({ "item": 2, "scene": "f3")",
         R"({ "item": )" + next + R"(, "scene": "f3")",
         "tables/drops.json at /rows/0/item: row 1 of tables/drops.json names the item " + next +
             ", which is not in the catalogue (content/tables/items.json, items 1 to " + last + "), so the drag could never do anything"},
        {"a drop rule needing a key the key table lacks", "tables/drops.json", R"("needs": ["key1_hitted = false"])",
         R"("needs": ["key1_hited = false"])", "tables/drops.json at /rows/17/needs/0: row 18 of tables/drops.json names the record key \"key1_hited\""},
        {"a drop rule writing a key the key table lacks", "tables/drops.json", R"("write hammer_hitted")", R"("write hammer_hited")",
         "tables/drops.json at /rows/1/steps/0: row 2 of tables/drops.json names the record key \"hammer_hited\""},
        {"a drop rule with a step it does not have", "tables/drops.json", R"("write hammer_hitted", "play box1 a2")",
         R"("write hammer_hitted", "plya box1 a2")",
         "tables/drops.json at /rows/1/steps/1: row 2 of tables/drops.json has the step \"plya box1 a2\", which is none of"},
        {"two pickups sharing one taken flag", "walls/f1.json", R"("item": 9, "taken": "glass3Num")",
         R"("item": 9, "taken": "glass2Num")",
         "walls/f1.json at /symbols/#/layers/#/placements/#/params/taken: the spot of item 9 (glass) (the spot \"glass2\" in "
         "\"View15\") has the taken flag \"glass2Num\" of the spot \"glass3\" in \"View10\" (walls/f1.json at "
         "/symbols/#/layers/#/placements/#), so one of them could never be taken; each piece of a stacked item needs its own flag"},
        {"a holder naming a clip it does not place", "walls/f1.json", R"("holders": ["wheel1", "wheel2", "wheel3", "wheel4"])",
         R"("holders": ["wheel1", "wheel2", "wheel3", "wheel5"])",
         "walls/f1.json at /symbols/#/layers/#/placements/#/params/holders: the behaviour \"holder\" of the symbol "
         "\"Mv13Holder\": names the clip \"wheel5\", which the symbol \"Mv13Holder\" does not place; place it or fix the name"},
        {"a holder with no clips beside its flags", "walls/f1.json", R"("holders": ["wheel1", "wheel2", "wheel3", "wheel4"])",
         R"("holders": [])",
         "walls/f1.json at /symbols/#/layers/#/placements/#/params/holders: the behaviour \"holder\" of the symbol "
         "\"Mv13Holder\": names 0 clips for the 4 flags of \"placed\"; name one clip of the symbol for each flag, in order"},
        // What shakes at a tap on a waiting thing is placed where the drop area finds it.
        {"a drop area shaking a clip placed nowhere near it", "walls/f1.json", R"("scaleY": 2.7, "params": {"shakes": ["thing"]})",
         R"("scaleY": 2.7, "params": {"shakes": ["thin"]})",
         "walls/f1.json at /symbols/#/layers/#/placements/#/params/shakes: the behaviour \"drop_area\" of the symbol "
         "\"DropArea\": names \"thin\", which is placed neither beside the drop area in \"View14\" nor beside \"View14\" "
         "where it is placed"},
        {"a key the code reads missing from the key table", "tables/keys.json",
         R"({ "keys": ["score"], "reset": 0, "range": [0, 700000000], "clamp": true },)", "",
         "tables/keys.json at /rows: the game's code reads the record key \"score\""},
        // The ranges the boot's repair brings every value to.
        {"a number key without its range", "tables/keys.json", R"("reset": 1, "range": [1, 9] })", R"("reset": 1 })",
         "tables/keys.json at /rows/0/range: row 1 of tables/keys.json needs the number's \"range\": [least, most] (and no \"digits\" or \"items\")"},
        {"a reset outside its key's range", "tables/keys.json", R"("reset": 1, "range": [1, 9] })", R"("reset": 1, "range": [2, 9] })",
         "tables/keys.json at /rows/0/reset: row 1 of tables/keys.json has its reset outside its range"},
        {"a range given the wrong way round", "tables/keys.json", R"("reset": 1, "range": [1, 9] })", R"("reset": 1, "range": [9, 1] })",
         "tables/keys.json at /rows/0/range: row 1 of tables/keys.json needs [least, most], the least not above the most"},
        {"a flag given a range", "tables/keys.json", R"({ "keys": ["mClipPressed"], "reset": false })",
         R"({ "keys": ["mClipPressed"], "reset": false, "range": [0, 1] })", "tables/keys.json at /rows/1/range: row 2 of tables/keys.json gives a range to a flag (a key whose reset is false); remove it"},
        {"a text key without its form", "tables/keys.json", R"({ "keys": ["min"], "digits": [2, 7] })", R"({ "keys": ["min"] })",
         "tables/keys.json at /rows/5: row 6 of tables/keys.json has no reset, so a reset removes its keys: it needs either \"digits\": [least, most] (a text) or \"items\": true (a list)"},
        {"a list key that is also a text", "tables/keys.json", R"({ "keys": ["valueStoredArr"], "items": true })",
         R"({ "keys": ["valueStoredArr"], "items": true, "digits": [1, 2] })", "tables/keys.json at /rows/8: row 9 of tables/keys.json has no reset, so a reset removes its keys: it needs either \"digits\": [least, most] (a text) or \"items\": true (a list)"},
        {"a clamp without a range", "tables/keys.json", R"({ "keys": ["min"], "digits": [2, 7] })",
         R"({ "keys": ["min"], "digits": [2, 7], "clamp": true })", "tables/keys.json at /rows/5/clamp: row 6 of tables/keys.json clamps a key without a range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the copy is thrown away and made again for each of them.
        // The removal has to come first, as SetUp cannot copy over files that exist. Restoring
        // everything also saves keeping track of which file a case changed.
        fs::remove_all(scratch_.path("content"));
        SetUp();
        change(c.file, c.from, c.to);
        // Must follow the first change, since some second patterns are meant for the text as the
        // first change leaves it.
        if (!c.from2.empty()) change(c.file, c.from2, c.to2);
        const Outcome r = run();
        EXPECT_EQ(r.code, 2) << r.err;
        // The message begins with the file's name, so together with this prefix it pins the file,
        // the path and the wording in one match. On a failure both texts are printed whole,
        // because the trace gives only the name of the case.
        EXPECT_TRUE(saysWithNumbers(r.err, "content error in " + c.message)) << r.err << "\nexpected: " << c.message;
    }
}

}  // namespace
}  // namespace tw::test
