// Content loading and binding: bad content is refused with the file, JSON path and a message an
// author can act on; good content comes out flattened, sorted and interpolated as the engine
// expects; behaviours are checked against the symbols that name them; a content folder on disk
// is read as the byte map the parser takes.
#include "platform/engine/behaviour.h"
#include "platform/engine/content.h"
#include "platform/engine/content_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace tw::platform {
namespace {

namespace fs = std::filesystem;

/// A content set with the manifest, one symbol file holding `symbols` and one art piece.
ContentFiles withSymbols(const std::string& symbols, const std::string& manifest = R"({"root": "Main"})") {
    // `symbols` is the inside of the list, so it may hold several definitions joined by commas,
    // found at /symbols/0, /symbols/1 and so on. dot.svg is the one art piece, so a placement that
    // names another is refused.
    return {{"game.json", manifest},
            {"main.json", R"({"symbols": [)" + symbols + "]}"},
            {"art/dot.svg", "<svg/>"}};
}

/// The symbol "Main" with `frames` frames and one layer holding `placement`.
std::string mainWith(const std::string& placement, int frames = 10) {
    // The placement lands at /symbols/0/layers/0/0, the prefix of most paths expected below.
    // Further placements joined by commas follow at /0/1 and /0/2. The default of 10 frames is
    // where messages such as "from 1 to 10" get their end.
    return R"({"name": "Main", "frames": )" + std::to_string(frames) + R"(, "layers": [[)" + placement + "]]}";
}

/// The parsed set, or an empty one after reporting the error.
ContentSet parsed(std::variant<ContentSet, ContentError> result) {
    // ADD_FAILURE marks the test as failed but does not stop it, so a caller goes on with an empty
    // set.
    if (const auto* error = std::get_if<ContentError>(&result)) {
        ADD_FAILURE() << error->describe();
        return {};
    }
    return std::get<ContentSet>(std::move(result));
}

// Each row spoils one thing in an otherwise acceptable set and checks the three parts of the error
// separately: file and path exactly, the message by a fragment, so its wording can grow without
// breaking the row.
TEST(ParseContent, RejectsBadContentNamingFileAndPath) {
    struct Case {
        const char* what;
        ContentFiles files;
        std::string file;
        std::string path;     // exact JSON pointer of the offending value
        std::string message;  // a fragment the message must contain
    };
    // Named "a" on frames 1 to 5. The overlap row adds another "a" on frames 5 to 9: they share
    // just frame 5, which is enough to be refused, and the later placement is the one blamed.
    const std::string art = R"({"art": "dot.svg", "name": "a", "frames": [1, 5]})";
    // An empty path means the error concerns the file as a whole, as with broken JSON, a missing
    // manifest or a manifest without "root". For a cycle the path is the placement that closes it:
    // Main places A, A places B, B places A, so B's placement at /symbols/2 is named and the chain
    // printed starts at A, not at Main. The bytes E2 86 92 are the UTF-8 arrow between the names.
    const Case cases[] = {
        {"malformed JSON", withSymbols(R"({"name": "Main",, })"), "main.json", "", "parse error at line 1"},
        {"number too large", withSymbols(R"({"name": "Main", "frames": 1e400})"), "main.json", "",
         "at line 1, column"},
        {"malformed manifest", withSymbols(mainWith(art), "{\"root\": \n \"Main\""), "game.json", "", "line 2"},
        {"no manifest", {{"main.json", R"({"symbols": []})"}}, "game.json", "", "no game.json"},
        {"no root", withSymbols(mainWith(art), R"({"width": 800})"), "game.json", "", "needs a \"root\""},
        {"unknown root", withSymbols(mainWith(art), R"({"root": "Mian"})"), "game.json", "/root",
         "\"Mian\" is not defined in any symbol file (defined: Main)"},
        {"fps zero", withSymbols(mainWith(art), R"({"root": "Main", "fps": 0})"), "game.json", "/fps",
         "expected a frame rate from 1 to 240, found 0"},
        {"width as text", withSymbols(mainWith(art), R"({"root": "Main", "width": "960"})"), "game.json", "/width",
         "found \"960\""},
        {"frames as text", withSymbols(R"({"name": "Main", "frames": "ten"})"), "main.json", "/symbols/0/frames",
         "expected a frame count from 1 to 100000, found \"ten\""},
        {"layer not a list", withSymbols(R"({"name": "Main", "layers": [{"art": "dot.svg"}]})"), "main.json",
         "/symbols/0/layers/0", "found an object"},
        {"zoomed layer without scale", withSymbols(R"({"name": "Main", "layers": [{"placements": []}]})"),
         "main.json", "/symbols/0/layers/0", "needs a \"scale\""},
        {"zoomed layer of scale 0", withSymbols(R"({"name": "Main", "layers": [{"scale": 0, "placements": []}]})"),
         "main.json", "/symbols/0/layers/0/scale", "above 0, found 0"},
        {"zoomed layer's placements not a list",
         withSymbols(R"({"name": "Main", "layers": [{"scale": 2, "placements": {}}]})"), "main.json",
         "/symbols/0/layers/0/placements", "found an object"},
        {"misspelt zoomed layer key",
         withSymbols(R"({"name": "Main", "layers": [{"scale": 2, "sx": 1, "placements": []}]})"), "main.json",
         "/symbols/0/layers/0/sx", "unknown key \"sx\""},
        {"bad placement in a zoomed layer",
         withSymbols(R"({"name": "Main", "layers": [{"scale": 2, "placements": [{"art": "dot.svg", "x": "1"}]}]})"),
         "main.json", "/symbols/0/layers/0/placements/0/x", "expected a number"},
        {"zoomed layer's shift too far",
         withSymbols(R"({"name": "Main", "layers": [{"x": 1e9, "scale": 2, "placements": [{"art": "dot.svg"}]}]})"),
         "main.json", "/symbols/0/layers/0/x", "cannot become pixels"},
        {"x as text", withSymbols(mainWith(R"({"art": "dot.svg", "x": "12"})")), "main.json",
         "/symbols/0/layers/0/0/x", "expected a number"},
        {"symbols not a list", {{"game.json", R"({"root": "Main"})"}, {"main.json", R"({"symbols": {}})"}},
         "main.json", "/symbols", "expected a list of symbols"},
        {"span past the end", withSymbols(mainWith(R"({"art": "dot.svg", "frames": [1, 12]})")), "main.json",
         "/symbols/0/layers/0/0/frames/1", "expected a frame number from 1 to 10, found 12"},
        {"span backwards", withSymbols(mainWith(R"({"art": "dot.svg", "frames": [6, 2]})")), "main.json",
         "/symbols/0/layers/0/0/frames/1", "at or after the first (6)"},
        // One short of a single frame: a span that would hold no frame at all.
        {"span backwards by one", withSymbols(mainWith(R"({"art": "dot.svg", "frames": [3, 2]})")), "main.json",
         "/symbols/0/layers/0/0/frames/1", "at or after the first (3), found 2"},
        {"label past the end", withSymbols(R"({"name": "Main", "frames": 3, "labels": {"end": 4}})"), "main.json",
         "/symbols/0/labels/end", "from 1 to 3, found 4"},
        {"keyframes out of order",
         withSymbols(mainWith(R"({"art": "dot.svg", "keys": [{"frame": 5, "x": 1}, {"frame": 3, "x": 2}]})")),
         "main.json", "/symbols/0/layers/0/0/keys/1/frame", "expected a frame from 6 to 10"},
        {"keyframe on the first frame", withSymbols(mainWith(R"({"art": "dot.svg", "keys": [{"frame": 1}]})")),
         "main.json", "/symbols/0/layers/0/0/keys/0/frame", "found 1"},
        {"keyframe past the span",
         withSymbols(mainWith(R"({"art": "dot.svg", "frames": [2, 4], "keys": [{"frame": 7}]})")), "main.json",
         "/symbols/0/layers/0/0/keys/0/frame", "from 3 to 4"},
        {"misspelt placement key", withSymbols(mainWith(R"({"art": "dot.svg", "rotaton": 4})")), "main.json",
         "/symbols/0/layers/0/0/rotaton", "did you mean \"rotation\""},
        {"misspelt symbol key", withSymbols(R"({"name": "Main", "lables": {"a": 1}})"), "main.json",
         "/symbols/0/lables", "unknown key \"lables\""},
        {"text style on art", withSymbols(mainWith(R"({"art": "dot.svg", "size": 4})")), "main.json",
         "/symbols/0/layers/0/0/size", "text placements only"},
        {"art and symbol", withSymbols(mainWith(R"({"art": "dot.svg", "symbol": "Main", "name": "m"})")),
         "main.json", "/symbols/0/layers/0/0/art", "both \"symbol\" and \"art\""},
        {"nothing placed", withSymbols(mainWith(R"({"name": "m"})")), "main.json", "/symbols/0/layers/0/0",
         "one of \"symbol\", \"art\" or \"text\""},
        {"symbol placement without name", withSymbols(mainWith(R"({"symbol": "Main"})")), "main.json",
         "/symbols/0/layers/0/0", "needs a \"name\""},
        {"missing art piece", withSymbols(mainWith(R"({"art": "dott.svg"})")), "main.json",
         "/symbols/0/layers/0/0/art", "\"art/dott.svg\""},
        {"unknown symbol", withSymbols(mainWith(R"({"symbol": "Ghost", "name": "g"})")), "main.json",
         "/symbols/0/layers/0/0/symbol", "no symbol named \"Ghost\""},
        {"contains itself", withSymbols(mainWith(R"({"symbol": "Main", "name": "again"})")), "main.json",
         "/symbols/0/layers/0/0/symbol", "Main \xE2\x86\x92 Main"},
        {"cycle through another symbol",
         withSymbols(mainWith(R"({"symbol": "A", "name": "a"})") + "," +
                     R"({"name": "A", "layers": [[{"art": "dot.svg"}, {"symbol": "B", "name": "b"}]]},
                        {"name": "B", "layers": [[{"symbol": "A", "name": "a"}]]})"),
         "main.json", "/symbols/2/layers/0/0/symbol", "A \xE2\x86\x92 B \xE2\x86\x92 A"},
        {"same symbol in two files",
         {{"game.json", R"({"root": "Door"})"},
          {"a.json", R"({"symbols": [{"name": "Door"}]})"},
          {"b.json", R"({"symbols": [{"name": "Knob"}, {"name": "Door"}]})"}},
         "b.json", "/symbols/1/name", "already defined in a.json"},
        {"label given twice", withSymbols(R"({"name": "Main", "frames": 3, "labels": {"up": 1, "up": 2}})"),
         "main.json", "/symbols/0/labels/up", "the label \"up\" is given twice"},
        {"key given twice", withSymbols(mainWith(R"({"art": "dot.svg", "x": 1, "x": 2})")), "main.json",
         "/symbols/0/layers/0/0/x", "given twice"},
        {"same name on overlapping frames",
         withSymbols(mainWith(art + R"(, {"art": "dot.svg", "name": "b"}, {"art": "dot.svg", "name": "a",
                                        "frames": [5, 9]})")),
         "main.json", "/symbols/0/layers/0/2/name", "\"a\" is already used by the placement at /symbols/0/layers/0/0"},
        {"dot in an instance name", withSymbols(mainWith(R"({"symbol": "Main2", "name": "dd.draw1"})") + "," +
                                                 R"({"name": "Main2"})"),
         "main.json", "/symbols/0/layers/0/0/name", "has a '.'"},
        {"mask without area", withSymbols(mainWith(R"({"art": "dot.svg", "mask": [0, 0, 10, 0]})")), "main.json",
         "/symbols/0/layers/0/0/mask", "positive width and height"},
        {"mask of three numbers", withSymbols(mainWith(R"({"art": "dot.svg", "mask": [0, 0, 10]})")), "main.json",
         "/symbols/0/layers/0/0/mask", "[x, y, width, height]"},
        {"alpha above one", withSymbols(mainWith(R"({"art": "dot.svg", "alpha": 1.5})")), "main.json",
         "/symbols/0/layers/0/0/alpha", "expected an alpha from 0 to 1, found 1.5"},
        {"negative alpha in a key",
         withSymbols(mainWith(R"({"art": "dot.svg", "keys": [{"frame": 2, "alpha": -0.25}]})")), "main.json",
         "/symbols/0/layers/0/0/keys/0/alpha", "found -0.25"},
        {"huge frame count", withSymbols(R"({"name": "Main", "frames": 2000000000000})"), "main.json",
         "/symbols/0/frames", "from 1 to 100000, found 2000000000000"},
        {"bad colour", withSymbols(mainWith(R"({"text": "hi", "name": "t", "color": "#ffffzz"})")), "main.json",
         "/symbols/0/layers/0/0/color", "\"#rrggbb\" or \"#aarrggbb\""},
        {"bad align", withSymbols(mainWith(R"({"text": "hi", "name": "t", "align": "middle"})")), "main.json",
         "/symbols/0/layers/0/0/align", "\"left\", \"center\" or \"right\""},
        {"zero text size", withSymbols(mainWith(R"({"text": "hi", "name": "t", "size": 0})")), "main.json",
         "/symbols/0/layers/0/0/size", "expected a positive number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = parseContent(c.files);
        // Has to stop the test here: std::get below throws if the content was accepted.
        ASSERT_TRUE(std::holds_alternative<ContentError>(result)) << "accepted";
        const ContentError& error = std::get<ContentError>(result);
        EXPECT_EQ(error.file, c.file) << error.describe();
        EXPECT_EQ(error.path, c.path) << error.describe();
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.describe();
    }

    // The full text is checked once: file, then " at " and the path, then the message.
    const auto frames = parseContent(withSymbols(R"({"name": "Main", "frames": 0})"));
    EXPECT_EQ(std::get<ContentError>(frames).describe(),
              "content error in main.json at /symbols/0/frames: expected a frame count from 1 to 100000, found 0");
    // With an empty path, describe() leaves out the " at " part, so the colon follows the file
    // name directly. The rfind with position 0 tests for that beginning.
    const auto manifest = parseContent({{"main.json", "{}"}});
    EXPECT_EQ(std::get<ContentError>(manifest).describe().rfind("content error in game.json: ", 0), 0u);
}

// One set that uses many features at once. The manifest leaves out the height, the art folder
// holds a .json that is no JSON, the symbol file has a comment in it, "knob" is placed twice on
// frames that do not meet, and the last layer is zoomed. The damage test below starts from the
// same files.
const ContentFiles kGood = {
    {"game.json", R"({"root": "Main", "width": 800, "fps": 24})"},
    {"art/bg.svg", "<svg/>"},
    {"art/dot.svg", "<svg/>"},
    {"art/notes.json", "not parsed: it is art, not a symbol file"},
    {"main.json", R"({
      // the stage: a backdrop, a knob with its clock above, and a dot that moves
      "symbols": [ {
        "name": "Main", "frames": 10, "behaviour": "main",
        "labels": { "end": 10, "start": 1, "Mid": 5, "mid": 6 },
        "layers": [
          [ { "art": "bg.svg" } ],
          [ { "symbol": "Knob", "name": "knob", "frames": [2, 4], "x": 5 },
            { "symbol": "Knob", "name": "knob", "frames": 7 },
            { "text": "00:00", "name": "clock", "width": 80, "height": 24, "size": 18,
              "color": "#80ff0000", "align": "center", "bold": true } ],
          [ { "art": "dot.svg", "name": "dot", "x": 0, "alpha": 1,
              "keys": [ { "frame": 5, "x": 100, "alpha": 0.5 }, { "frame": 9, "y": 40 } ] } ],
          { "x": 100, "y": 50, "scale": 2, "placements": [
            { "art": "dot.svg", "name": "near", "x": 10, "mask": [0, 0, 20, 10] } ] }
        ] } ] })"},
    {"knob.json", R"({"symbols": [ {"name": "Knob", "layers": [[ {"text": "", "name": "t", "color": "#ffffff"} ]]} ]})"},
};

// Checks kGood field by field. The indices into placements follow the order in which the layers
// are written, so adding a placement to kGood shifts the ones after it.
TEST(ParseContent, GoodSetIsFlattenedSortedAndInterpolated) {
    const ContentSet set = parsed(parseContent(kGood));
    EXPECT_EQ(set.root, "Main");
    EXPECT_EQ(set.width, 800);
    // The manifest gives no height, so this is the default.
    EXPECT_EQ(set.height, 540);
    EXPECT_EQ(set.fps, 24);
    ASSERT_EQ(set.symbols.size(), 2u);
    const SymbolDef* main = set.symbol("Main");
    ASSERT_NE(main, nullptr);
    // Symbol names are matched by case: "main" is the behaviour's name here, not a symbol's.
    EXPECT_EQ(set.symbol("main"), nullptr);
    EXPECT_EQ(main->file, "main.json");
    EXPECT_EQ(main->behaviour, "main");
    EXPECT_EQ(main->frameCount, 10);

    // Display order: bottom layer first, array order within a layer.
    ASSERT_EQ(main->placements.size(), 6u);
    const Placement& bg = main->placements[0];
    EXPECT_EQ(bg.kind, PlacementKind::Art);
    EXPECT_EQ(bg.ref, "bg.svg");
    EXPECT_EQ(bg.name, "");
    // A placement without "frames" spans the whole symbol, here 1 to 10.
    EXPECT_EQ(bg.firstFrame, 1);
    EXPECT_EQ(bg.lastFrame, 10);
    EXPECT_EQ(main->placements[1].kind, PlacementKind::Symbol);
    EXPECT_EQ(main->placements[1].ref, "Knob");
    EXPECT_EQ(main->placements[1].firstFrame, 2);
    EXPECT_EQ(main->placements[1].lastFrame, 4);
    // The first keyframe is the placement's own state on its first frame. It exists even where the
    // content lists no "keys".
    EXPECT_EQ(main->placements[1].keyframes[0].frame, 2);
    EXPECT_EQ(main->placements[1].transformAt(3).x, 5);
    EXPECT_EQ(main->placements[2].name, "knob");  // the same name again, on a disjoint frame
    // A single number for "frames" stands for a span of one frame, so first and last are both 7.
    EXPECT_EQ(main->placements[2].firstFrame, 7);
    EXPECT_EQ(main->placements[2].lastFrame, 7);
    EXPECT_EQ(main->placements[3].name, "clock");
    EXPECT_EQ(main->placements[4].name, "dot");
    // Two placements are called "knob", at 1 and 2; the lookup gives the lower index.
    EXPECT_EQ(main->placementIndex("knob"), 1);
    EXPECT_EQ(main->placementIndex("dot"), 4);
    // -1 means no such name, and case counts here too.
    EXPECT_EQ(main->placementIndex("Dot"), -1);

    // A zoomed layer: its placement keeps its own transform and carries the map; its mask is
    // given in the layer's units and kept in the symbol's.
    const Placement& near = main->placements[5];
    // The stored transform stays in the layer's own units. The zoom is applied by layer.apply, so
    // a reader of keyframes must not take x for a position in the symbol.
    EXPECT_EQ(near.keyframes[0].transform.x, 10);
    EXPECT_EQ(near.layer.scale, 2);
    // The layer's shift plus its scale times the placement's x: 100 + 2 * 10 = 120.
    EXPECT_EQ(near.layer.apply(near.keyframes[0].transform).x, 120);
    EXPECT_EQ(near.layer.apply(near.keyframes[0].transform).scaleX, 2);
    ASSERT_TRUE(near.mask.has_value());
    // Unlike the transform, the mask has already been mapped: x is 100 + 2 * 0 = 100, the width 2
    // * 20 = 40 and the height 2 * 10 = 20. Applying the layer to it again would scale it twice.
    EXPECT_EQ(near.mask->x, 100);
    EXPECT_EQ(near.mask->w, 40);
    EXPECT_EQ(near.mask->h, 20);
    // A layer written as a plain list gets a map that changes nothing, so both kinds of layer can
    // be handled alike.
    EXPECT_TRUE(main->placements[4].layer.identity());

    const Placement& clock = main->placements[3];
    EXPECT_EQ(clock.kind, PlacementKind::Text);
    EXPECT_EQ(clock.text, "00:00");
    EXPECT_EQ(clock.style.width, 80);
    EXPECT_EQ(clock.style.size, 18);
    // Eight digits are read as alpha, red, green, blue: "#80ff0000" is a half-transparent red.
    EXPECT_EQ(clock.style.color, 0x80FF0000u);
    EXPECT_EQ(clock.style.align, TextAlign::Center);
    EXPECT_TRUE(clock.style.bold);
    // Six digits carry no alpha, so the colour comes out opaque, with FF in the top byte.
    EXPECT_EQ(set.symbol("Knob")->placements[0].style.color, 0xFFFFFFFFu);

    // Labels sorted by frame, case-sensitive.
    ASSERT_EQ(main->labels.size(), 4u);
    // Written as end, start, Mid, mid, they come out by frame as 1, 5, 6, 10. "Mid" and "mid" are
    // two labels.
    EXPECT_EQ(main->labels[0].name, "start");
    EXPECT_EQ(main->labels[1].name, "Mid");
    EXPECT_EQ(main->labels[2].name, "mid");
    EXPECT_EQ(main->labels[3].name, "end");
    EXPECT_EQ(main->frameOf("Mid"), 5);
    EXPECT_EQ(main->frameOf("mid"), 6);
    // Frames count from 1, so 0 is free to mean that no label has this name.
    EXPECT_EQ(main->frameOf("MID"), 0);
    // labelAt gives the last label at or before the frame: frame 4 is still under "start" from
    // frame 1, and 9 under "mid" from frame 6.
    EXPECT_EQ(main->labelAt(4), "start");
    EXPECT_EQ(main->labelAt(5), "Mid");
    EXPECT_EQ(main->labelAt(9), "mid");
    EXPECT_EQ(main->labelAt(10), "end");
    // Knob has no labels, and the answer is then empty text.
    EXPECT_EQ(set.symbol("Knob")->labelAt(1), "");

    // Keyframes carry omitted values over and interpolate linearly between them.
    const Placement& dot = main->placements[4];
    // Frame 1 from the placement itself, then the two listed keys at 5 and 9.
    ASSERT_EQ(dot.keyframes.size(), 3u);
    EXPECT_TRUE(dot.animated());
    // The key at frame 9 gives just y, so x stays 100 and alpha 0.5 as at frame 5. A value left
    // out does not fall back to its default.
    EXPECT_EQ(dot.keyframes[2].transform.x, 100);
    EXPECT_EQ(dot.keyframes[2].transform.alpha, 0.5);
    // Frame 3 is halfway from 1 to 5, so x is 50 and alpha 0.75. Frame 7 is halfway from 5 to 9,
    // so y is 20 while x no longer moves. Frame 10 lies after the last key and keeps its values.
    const struct {
        int frame;
        double x, y, alpha;
    } samples[] = {{1, 0, 0, 1}, {3, 50, 0, 0.75}, {5, 100, 0, 0.5}, {7, 100, 20, 0.5}, {10, 100, 40, 0.5}};
    for (const auto& s : samples) {
        SCOPED_TRACE(s.frame);
        const Transform t = dot.transformAt(s.frame);
        EXPECT_DOUBLE_EQ(t.x, s.x);
        EXPECT_DOUBLE_EQ(t.y, s.y);
        EXPECT_DOUBLE_EQ(t.alpha, s.alpha);
        EXPECT_DOUBLE_EQ(t.scaleX, 1);
    }
}

// Damaged content may be accepted or refused, as long as parseContent returns and a refusal is
// usable. A crash or an exception that escapes would fail the test.
TEST(ParseContent, NeverCrashesOnDamagedFiles) {
    const std::string good = kGood.at("main.json");
    std::size_t accepted = 0;
    // Replaces main.json alone and leaves the rest of kGood whole. A refusal must name a file that
    // is in the set and say something; which file and what text is left open, since the damage can
    // fall anywhere.
    const auto check = [&](const std::string& bytes) {
        ContentFiles files = kGood;
        files["main.json"] = bytes;
        const auto result = parseContent(files);
        if (const auto* error = std::get_if<ContentError>(&result)) {
            EXPECT_TRUE(files.count(error->file) == 1) << error->describe();
            EXPECT_FALSE(error->message.empty());
        } else {
            ++accepted;
        }
    };
    // Tries each prefix, from the empty file up to and including the whole one, so that the text
    // ends once inside each token.
    for (std::size_t n = 0; n <= good.size(); ++n) check(good.substr(0, n));
    EXPECT_EQ(accepted, 1u);  // only the whole file (trailing whitespace aside: there is none)

    // The fixed seed makes a failure repeatable. The standard lays down mt19937's sequence, and
    // taking remainders avoids the library's distributions, whose results may differ between
    // implementations.
    std::mt19937 rng(7);
    // Mostly characters that JSON gives a meaning to, so an edit is likely to change the
    // structure. The bytes above 127 make the text invalid UTF-8 when they land alone.
    const std::string noise = "{}[]\",:0-9e.\\/*\x01\xff\xc3 ";
    for (int i = 0; i < 200; ++i) {
        std::string bytes = good;
        // One, two or three edits in turn. Two may hit the same byte, or write the character that
        // was there, so an undamaged text is possible and the number accepted is not checked here.
        for (int edits = 1 + i % 3; edits > 0; --edits) {
            bytes[rng() % bytes.size()] = noise[rng() % noise.size()];
        }
        check(bytes);
    }
}

int calls = 0;
// These are separate functions so that a test can tell by its address which action was bound to a
// frame.
void onShut(Engine&, ClipId) { calls += 1; }
void onOpen(Engine&, ClipId) { calls += 10; }
void onOther(Engine&, ClipId) { calls += 100; }

// "dd" is placed twice with different symbols: Handle on frames 1 to 3 and Drawer on 4 to 10. A
// dotted name below "dd" therefore has two symbols it could be found in.
const ContentFiles kDoors = {
    {"game.json", R"({"root": "Door"})"},
    {"art/leaf.svg", "<svg/>"},
    {"doors.json", R"({"symbols": [
      {"name": "Door", "frames": 10, "behaviour": "door", "labels": {"shut": 1, "open": 3},
       "layers": [[{"art": "leaf.svg", "name": "leaf"},
                   {"symbol": "Drawer", "name": "dd", "frames": [4, 10]},
                   {"symbol": "Handle", "name": "dd", "frames": [1, 3]}]]},
      {"name": "Drawer", "layers": [[{"art": "leaf.svg", "name": "draw1"}]]},
      {"name": "Handle", "layers": [[{"symbol": "Drawer", "name": "grip"}]]}
    ]})"},
};

// Fits the symbol Door exactly. The rejecting test changes one thing in a copy for each row, so
// this must bind as it stands, or rows could fail for the wrong reason.
BehaviourDef doorBehaviour() {
    BehaviourDef door;
    door.name = "door";
    // One action is tied to a number and one to a label, so both kinds of reference are resolved:
    // "open" is frame 3 in kDoors.
    door.actions = {{FrameRef{1}, &onShut}, {FrameRef{"open"}, &onOpen}};
    door.labels = {"shut", "open"};
    // Equal to the number of frames Door has, so it also shows that the limit itself is allowed.
    door.minFrames = 10;
    // "dd.draw1" exists just by way of Drawer and "dd.grip.draw1" just by way of Handle. Both are
    // accepted, so a child need be found in only one of the symbols placed under a name.
    door.children = {"leaf", "dd", "dd.draw1", "dd.grip.draw1"};
    return door;
}

// The content is good and stays the same; each row changes the behaviour so that it no longer
// fits. The message is what differs, since file and path are the same throughout.
TEST(BindBehaviours, RejectsCodeThatDoesNotMatchItsSymbol) {
    struct Case {
        const char* what;
        // Changes the test's own copy through the reference. No row captures anything, so a
        // function pointer will do.
        void (*change)(BehaviourDef&);
        std::string message;
    };
    // Frame 11 is one past Door's last and frame 0 one before its first. Frame 3 clashes with the
    // action on "open", which is the same frame once the label is resolved. "dd.draw2" is in
    // neither symbol that "dd" can be, so the message names both.
    const Case cases[] = {
        {"missing behaviour", [](BehaviourDef& d) { d.name = "doors"; },
         "names the behaviour \"door\", which no game code registers (registered: doors)"},
        {"missing label", [](BehaviourDef& d) { d.labels.push_back("ajar"); }, "the label \"ajar\""},
        {"label is case-sensitive", [](BehaviourDef& d) { d.labels.push_back("Open"); }, "its labels: shut, open"},
        {"action on a missing label", [](BehaviourDef& d) { d.actions.push_back({FrameRef{"slam"}, &onOther}); },
         "has an action on the label \"slam\""},
        {"action beyond the frames", [](BehaviourDef& d) { d.actions.push_back({FrameRef{11}, &onOther}); },
         "has an action on frame 11, but the symbol has frames 1 to 10"},
        {"action on frame 0", [](BehaviourDef& d) { d.actions.push_back({FrameRef{0}, &onOther}); }, "frame 0"},
        {"jumps beyond the frames", [](BehaviourDef& d) { d.minFrames = 12; }, "jumps to frame 12"},
        {"missing child", [](BehaviourDef& d) { d.children.push_back("knob"); }, "places nothing named \"knob\""},
        {"missing dotted child", [](BehaviourDef& d) { d.children.push_back("dd.draw2"); },
         "\"dd\" (symbol \"Drawer\" or \"Handle\") places nothing named \"draw2\""},
        {"child of art", [](BehaviourDef& d) { d.children.push_back("leaf.x"); }, "\"leaf\" is not a placed symbol"},
        {"two actions on one frame", [](BehaviourDef& d) { d.actions.push_back({FrameRef{3}, &onOther}); },
         "two actions on frame 3 (label \"open\" and frame 3)"},
        {"action without a function", [](BehaviourDef& d) { d.actions.push_back({FrameRef{5}, nullptr}); },
         "binds no function to frame 5"},
    };
    // Parsed once for all rows, which is possible because binding takes it without changing it.
    const ContentSet content = parsed(parseContent(kDoors));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BehaviourDef door = doorBehaviour();
        c.change(door);
        // A new registry for each row, so that no behaviour from an earlier one is found.
        BehaviourRegistry registry;
        registry.add(door);
        const auto result = bindBehaviours(content, registry);
        ASSERT_TRUE(std::holds_alternative<ContentError>(result)) << "accepted";
        const ContentError& error = std::get<ContentError>(result);
        EXPECT_EQ(error.file, "doors.json");
        // The path holds the symbol's name, not its index in the list as the parser's paths do.
        EXPECT_EQ(error.path, "/symbols/Door");
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

// Follows a good binding from registration to the table of functions that is looked up by frame.
TEST(BindBehaviours, LaysOutActionsByFrame) {
    const ContentSet content = parsed(parseContent(kDoors));
    BehaviourRegistry registry;
    BehaviourDef stale;
    stale.name = "door";
    stale.minFrames = 99;  // would be refused; the second "door" replaces it
    registry.add(stale);
    registry.add(doorBehaviour());
    // No symbol names this behaviour, so its action on frame 50 is not held against any symbol and
    // binding still succeeds.
    registry.add(BehaviourDef{"unused", {{FrameRef{50}, &onOther}}, {}, 1, {}});
    // Adding a second behaviour of the same name takes the place of the first, so the later
    // registration decides.
    ASSERT_EQ(registry.find("door")->minFrames, 10);

    const auto result = bindBehaviours(content, registry);
    ASSERT_TRUE(std::holds_alternative<BoundActions>(result)) << std::get<ContentError>(result).describe();
    const BoundActions& bound = std::get<BoundActions>(result);
    EXPECT_EQ(bound.bySymbol.size(), 1u);  // Drawer and Handle name no behaviour
    EXPECT_EQ(bound.find("Drawer"), nullptr);
    const SymbolActions* door = bound.find("Door");
    ASSERT_NE(door, nullptr);
    // Ten frames and an unused slot 0, so that a frame number is the index without subtracting
    // one.
    ASSERT_EQ(door->byFrame.size(), 11u);
    // Goes one frame past each end on purpose: 0 has no action and 11 lies outside the table, and
    // at() has to answer null for both.
    for (int frame = 0; frame <= 11; ++frame) {
        // Frame 3 comes from the label "open"; the frames other than 1 and 3 have no action.
        const FrameAction want = frame == 1 ? &onShut : frame == 3 ? &onOpen : nullptr;
        EXPECT_EQ(door->at(frame), want) << "frame " << frame;
    }
}

// A lock kind placed twice in a room, with the parameters its behaviour declares.
const ContentFiles kLocks = {
    {"game.json", R"({"root": "Room"})"},
    {"room.json", R"({"symbols": [
        {"name": "Room", "layers": [[
          {"symbol": "Lock", "name": "doll", "params": {"solved": "DollDone", "digits": [3, 1, 4], "open": "a3"}},
          {"symbol": "Lock", "name": "clock", "params": {"solved": "ClockDone", "digits": [7], "wheels": 1}}
        ]]}]})"},
    {"parts/lock.json", R"({"symbols": [
        {"name": "Lock", "frames": 10, "behaviour": "lock", "labels": {"a1": 1, "a3": 10},
         "params": {"wheels": 3}},
        {"name": "Plain"}]})"},
};

// A parameter with no third value, here "solved" and "digits", must be given by the content; the
// others fall back to the value written here. "wheels" is 4 here while the symbol Lock says 3, so
// a test can tell which of the two was used.
BehaviourDef lockBehaviour() {
    return {.name = "lock",
            .params = {{"solved", ParamType::RecordKey},
                       {"digits", ParamType::Ints},
                       {"wheels", ParamType::Int, 4},
                       {"open", ParamType::Label, std::string("a1")},
                       {"loud", ParamType::Bool, false}}};
}

// Parses and binds in one go. The parsed set ends with this function, so a caller may read the
// parameters in the result but must not follow the placement pointers that key them.
std::variant<BoundActions, ContentError> bindLocks(const ContentFiles& files, const BehaviourDef& lock) {
    const ContentSet content = parsed(parseContent(files));
    BehaviourRegistry registry;
    registry.add(lock);
    BindOptions options;
    // Stands in for the game's save record with the two keys kLocks uses, so a slip such as
    // "DolDone" is refused.
    options.isRecordKey = [](std::string_view key) { return key == "DollDone" || key == "ClockDone"; };
    return bindBehaviours(content, registry, options);
}

// Content must not give what the behaviour does not take, and must give what it needs, in the
// right type. An error points at the parameter, or at the placement when the parameter is absent.
TEST(BindBehaviours, ParametersAreCheckedBothWaysAtEachPlacement) {
    struct Case {
        const char* what;
        // An empty `from` means that the room's file is left as it is.
        std::string from, to;  // a change to the room's file
        bool changeBehaviour;  // or to the behaviour: drop "wheels"' default
        std::string file, path, message;
    };
    // This text occurs once, in the first lock, so the rows that replace it are blamed at
    // /symbols/0/layers/0/0.
    const std::string digits = R"("digits": [3, 1, 4])";
    // The Plain row puts a new placement between the two locks, which is why its path ends in
    // /0/1. The row for a missing "digits" gives "wheels" in its place, so that a value is present
    // but not the one needed.
    const Case cases[] = {
        {"unknown name", digits, digits + R"(, "colour": "red")", false, "room.json",
         "/symbols/0/layers/0/0/params/colour", "has no parameter \"colour\" (it takes: solved, digits, wheels"},
        {"missing required", digits, R"("wheels": 2)", false, "room.json", "/symbols/0/layers/0/0",
         "needs the parameter \"digits\" (a list of whole numbers)"},
        {"wrong type", "[3, 1, 4]", "\"314\"", false, "room.json", "/symbols/0/layers/0/0/params/digits",
         "expects \"digits\" to be a list of whole numbers, found \"314\""},
        {"not a whole number", "[3, 1, 4]", "[3, 1.5]", false, "room.json", "/symbols/0/layers/0/0/params/digits",
         "found a list"},
        {"unknown record key", "\"DollDone\"", "\"DolDone\"", false, "room.json",
         "/symbols/0/layers/0/0/params/solved", "\"DolDone\" given for \"solved\" is not a key of the save record"},
        {"label the symbol lacks", "\"a3\"", "\"a4\"", false, "room.json", "/symbols/0/layers/0/0/params/open",
         "the label \"a4\" given for \"open\" is not a label of the symbol"},
        {"params on a symbol without behaviour", R"({"symbol": "Lock", "name": "clock")",
         R"({"symbol": "Plain", "name": "plain", "params": {"x": 1}}, {"symbol": "Lock", "name": "clock")", false,
         "room.json", "/symbols/0/layers/0/1/params", "has no behaviour, so nothing reads these"},
        // The symbol's own default for "wheels" is checked in its own file.
        {"symbol default of the wrong type", "", "", true, "parts/lock.json", "/symbols/0/params/wheels",
         "expects \"wheels\" to be a whole number, found true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy, so that the changes of one row do not reach the next.
        ContentFiles files = kLocks;
        std::string& room = files["room.json"];
        if (!c.from.empty()) {
            const std::size_t at = room.find(c.from);
            // A row whose text is no longer in the file must fail here; otherwise it would test
            // unchanged content, and replace would throw on npos.
            ASSERT_NE(at, std::string::npos);
            room.replace(at, c.from.size(), c.to);
        }
        // This changes the symbol's own value in parts/lock.json from 3 to true and leaves the
        // behaviour alone. The error is then expected in that file and not at a placement in the
        // room.
        if (c.changeBehaviour) {
            std::string& part = files["parts/lock.json"];
            // 11 is the length of the text "wheels": 3, counting its quotes and the space.
            part.replace(part.find("\"wheels\": 3"), 11, "\"wheels\": true");
        }
        const auto result = bindLocks(files, lockBehaviour());
        ASSERT_TRUE(std::holds_alternative<ContentError>(result)) << "accepted";
        const ContentError& error = std::get<ContentError>(result);
        EXPECT_EQ(error.file, c.file);
        EXPECT_EQ(error.path, c.path);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

// Three layers of values, the nearest winning: the placement's, then the symbol's, then the
// behaviour's default. For "wheels" these are 1 on the clock alone, 3 on the symbol and 4 in the
// behaviour.
TEST(BindBehaviours, EachPlacementGetsItsValuesOverItsSymbolsOverTheDefaults) {
    const auto result = bindLocks(kLocks, lockBehaviour());
    ASSERT_TRUE(std::holds_alternative<BoundActions>(result)) << std::get<ContentError>(result).describe();
    const BoundActions& bound = std::get<BoundActions>(result);
    const ContentSet content = parsed(parseContent(kLocks));
    // One entry for each placed Lock. Plain is defined but not placed.
    ASSERT_EQ(bound.byPlacement.size(), 2u);
    // Pointers key the table, so look the placements up in the set that was bound.
    std::vector<const Params*> byOrder;
    // The addresses stay good as long as `bound` is not changed.
    for (const auto& [placement, params] : bound.byPlacement) byOrder.push_back(&params);
    // The order of pointer keys says nothing about the content, so the two are told apart by a
    // value. The comparison is descending, and "DollDone" sorts after "ClockDone", which puts the
    // doll first.
    std::sort(byOrder.begin(), byOrder.end(), [](const Params* a, const Params* b) {
        return a->text("solved") > b->text("solved");  // DollDone first
    });
    const Params& doll = *byOrder[0];
    const Params& clock = *byOrder[1];
    EXPECT_EQ(doll.text("solved"), "DollDone");
    // Copied into a vector on both sides, so that they can be compared and printed on failure.
    EXPECT_EQ(std::vector<int>(doll.ints("digits").begin(), doll.ints("digits").end()), (std::vector<int>{3, 1, 4}));
    // The doll gives no "wheels", so the symbol's 3 applies and hides the behaviour's 4.
    EXPECT_EQ(doll.integer("wheels"), 3);  // the symbol's value
    EXPECT_EQ(doll.text("open"), "a3");
    EXPECT_FALSE(doll.flag("loud"));       // the behaviour's default
    EXPECT_EQ(clock.integer("wheels"), 1);  // the placement's value
    // Neither the clock nor the symbol gives "open", so this is the behaviour's default.
    EXPECT_EQ(clock.text("open"), "a1");
}

// --- sounds ----------------------------------------------------------------------------------

const ContentFiles kSounds = {
    {"game.json", R"({"root": "Room"})"},
    {"sounds/sounds.json", R"({"sounds": [
        {"name": "Door", "voices": ["synth 0.5 sine 100"]},
        {"name": "Hum", "music": true, "voices": ["synth 4 sine 60"], "effects": "vol 0.2"} ]})"},
    {"room.json", R"({"symbols": [
        {"name": "Room", "frames": 2, "labels": {"in": 2}, "sounds": {"in": ["Hum", "Door"], "1": ""},
         "layers": [[ {"symbol": "Lock", "name": "lock", "params": {"solved": "DollDone", "digits": [1], "click": "Door"}} ]]},
        {"name": "Lock", "frames": 10, "behaviour": "lock", "labels": {"a1": 1, "a3": 10}}]})"},
};

// The lock with one more parameter, the name of a sound. Its default is empty, so a placement may
// leave it out.
BehaviourDef soundLock() {
    BehaviourDef b = lockBehaviour();
    b.params.push_back({"click", ParamType::Sound, std::string()});
    return b;
}

// Reads the good set that the rows of the next test spoil one at a time, and binds it too, which
// shows that their errors come from the change made.
TEST(Sounds, TheTableAndWhatFramesPlayAreRead) {
    const ContentSet set = parsed(parseContent(kSounds));
    ASSERT_EQ(set.sounds.size(), 2u);
    EXPECT_FALSE(set.sound("Door")->music);
    EXPECT_TRUE(set.sound("Hum")->music);
    // A JSON pointer within the sound file: Hum is the second entry, so its index is 1.
    EXPECT_EQ(set.sound("Hum")->source, "/sounds/1");
    const SymbolDef& room = *set.symbol("Room");
    // "in" lists two sounds and "1" gives one, and each becomes an entry of its own.
    ASSERT_EQ(room.sounds.size(), 3u);
    std::vector<std::pair<int, std::string>> got;
    for (const FrameSound& f : room.sounds) got.emplace_back(f.frame, f.sound);
    // The label "in" has become frame 2. Entries are in frame order, though frame 1 is written
    // second, and the two sounds of frame 2 keep the order of their list. The empty name is kept
    // as an entry, not dropped.
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{1, ""}, {2, "Hum"}, {2, "Door"}}));
    EXPECT_TRUE(std::holds_alternative<BoundActions>(bindLocks(kSounds, soundLock())));
}

// Some mistakes show when the content is parsed and one just when it is bound: that "click" must
// name a sound is known from the behaviour alone. The test takes the error from whichever step
// gives it.
TEST(Sounds, AnUnknownOrMalformedSoundIsRefusedNamingFilePathAndFix) {
    struct Case {
        const char* what;
        // `from` must occur in the file as written; its first occurrence is the one replaced.
        std::string file, from, to;  // a change to that file
        std::string errorFile, path, message;
    };
    // The file blamed is the one to be corrected. For a sound missing from the table that is the
    // room that asks for it, and the message lists the names there are.
    const Case cases[] = {
        {"a kind's sound the table lacks", "room.json", R"("click": "Door")", R"("click": "Dor")", "room.json",
         "/symbols/0/layers/0/0/params/click", "\"Dor\" given for \"click\" is not a sound of the sound table"},
        {"a frame's sound the table lacks", "room.json", R"(["Hum", "Door"])", R"(["Hum", "Creak"])", "room.json",
         "/symbols/0/sounds/in/1", "the sound \"Creak\" is not in the sound table (content/sounds/: Door, Hum)"},
        {"a frame the symbol lacks", "room.json", R"("in": ["Hum")", R"("out": ["Hum")", "room.json",
         "/symbols/0/sounds/out", "neither a label of the symbol nor one of its frame numbers"},
        {"a sound name that is not text", "room.json", R"("1": "")", R"("1": 3)", "room.json", "/symbols/0/sounds/1",
         "the name of a sound"},
        {"two sounds of one name", "sounds/sounds.json", R"("name": "Hum")", R"("name": "Door")",
         "sounds/sounds.json", "/sounds/1/name", "already defined"},
        {"a sound without its recipe", "sounds/sounds.json", R"("voices": ["synth 0.5 sine 100"])", R"("voices": [])",
         "sounds/sounds.json", "/sounds/0/voices", "needs its recipe"},
        {"a misspelt key of a sound", "sounds/sounds.json", R"("effects")", R"("efects")", "sounds/sounds.json",
         "/sounds/1/efects", "did you mean \"effects\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentFiles files = kSounds;
        // If a row named a file that is not in the set, this would add an empty one, and the
        // search below would then stop the test.
        std::string& text = files[c.file];
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        // Stays empty if both steps accept the content, which the assertion below reports.
        std::optional<ContentError> error;
        auto content = parseContent(files);
        if (auto* e = std::get_if<ContentError>(&content)) {
            error = *e;
        } else {
            // Reached when parsing found nothing wrong; the behaviour itself is the good one, so
            // an error here comes from the row's change.
            BehaviourRegistry registry;
            registry.add(soundLock());
            BindOptions options;
            // kSounds has one lock, and this is the key it gives.
            options.isRecordKey = [](std::string_view key) { return key == "DollDone"; };
            auto bound = bindBehaviours(std::get<ContentSet>(content), registry, options);
            if (auto* b = std::get_if<ContentError>(&bound)) error = *b;
        }
        ASSERT_TRUE(error.has_value()) << "accepted";
        EXPECT_EQ(error->file, c.errorFile);
        EXPECT_EQ(error->path, c.path);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
}

// First a symbol that uses both features and what it is turned into, then the ways of getting them
// wrong.
TEST(ParseContent, RestingFramesRepetitionAndTheirErrors) {
    // The first repeat makes three copies, slot3 to slot5, and the second makes two, nn0 and nn1.
    // {n} is replaced in names, references and frames, and {n+1} is worked out before it is put
    // in. Each copy after the first is moved down by a further 10.
    const ContentSet set = parsed(parseContent(withSymbols(R"(
        {"name": "Main", "frames": 20, "labels": {"a1": 1, "a3": 10}, "rest": ["a3", "a1", 20], "layers": [[
          {"repeat": {"n": [3, 5], "dy": 10}, "art": "dot.svg", "name": "slot{n}", "frames": ["{n}", 20], "y": 100,
           "keys": [{"frame": 20, "y": 300}]},
          {"repeat": {"n": [0, 1]}, "symbol": "Knob{n+1}", "name": "nn{n}"}
        ]]},
        {"name": "Knob1"}, {"name": "Knob2"})")));
    const SymbolDef& main = *set.symbol("Main");
    // Given as "a3", "a1" and 20, they come out as frame numbers in rising order.
    EXPECT_EQ(main.restFrames, (std::vector<int>{1, 10, 20}));
    ASSERT_EQ(main.placements.size(), 5u);
    EXPECT_EQ(main.placements[2].name, "slot5");
    // "{n}" as a frame becomes a number, so the copy for 5 starts on frame 5.
    EXPECT_EQ(main.placements[2].firstFrame, 5);
    // slot5 is two steps after the first copy, so it sits at 100 + 2 * 10 = 120.
    EXPECT_DOUBLE_EQ(main.placements[2].keyframes[0].transform.y, 120);
    // The shift is added to the keys as well, 300 + 20 = 320. The copy moves as a whole instead of
    // sliding back to where the first one ends.
    EXPECT_DOUBLE_EQ(main.placements[2].keyframes[1].transform.y, 320);
    // The last copy has n = 1, so "Knob{n+1}" is Knob2 while its name is nn1.
    EXPECT_EQ(main.placements[4].ref, "Knob2");
    EXPECT_EQ(main.placements[4].name, "nn1");

    struct Case {
        const char* what;
        std::string symbol, path, message;
    };
    // Frame 1 and the label "a1" are the same frame, so listing both counts as twice. In the last
    // row copies 1 and 2 fit into the two frames and the third does not; its path says which copy,
    // as the JSON holds the placement just once.
    const Case cases[] = {
        {"rest on a missing label", R"({"name": "Main", "frames": 5, "rest": ["a2"]})", "/symbols/0/rest/0",
         "the resting frame \"a2\" is not a label"},
        {"rest beyond the frames", R"({"name": "Main", "frames": 5, "rest": [6]})", "/symbols/0/rest/0",
         "a label or a frame number from 1 to 5"},
        {"rest twice", R"({"name": "Main", "frames": 5, "labels": {"a1": 1}, "rest": [1, "a1"]})",
         "/symbols/0/rest/1", "listed as resting twice"},
        {"repeat without n", R"({"name": "Main", "layers": [[{"art": "dot.svg", "repeat": {"dy": 3}}]]})",
         "/symbols/0/layers/0/0/repeat/n", "needs \"n\": [first, last]"},
        {"repeat too long", R"({"name": "Main", "layers": [[{"art": "dot.svg", "repeat": {"n": [1, 5000]}}]]})",
         "/symbols/0/layers/0/0/repeat/n/1", "from 1 to 1000"},
        {"a copy's error names the copy",
         R"({"name": "Main", "frames": 2, "layers": [[{"art": "dot.svg", "frames": "{n}", "repeat": {"n": [1, 3]}}]]})",
         "/symbols/0/layers/0/0 (copy 3 of its repeat)/frames", "a frame number from 1 to 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = parseContent(withSymbols(c.symbol));
        ASSERT_TRUE(std::holds_alternative<ContentError>(result)) << "accepted";
        const ContentError& error = std::get<ContentError>(result);
        EXPECT_EQ(error.path, c.path);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

/// A scratch content folder, removed with everything in it.
class ContentDir : public ::testing::Test {
protected:
    // The test's name is part of the folder's, so the tests of this fixture do not share one.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tw-content-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that was cut short may have left, since a stray file would show up
        // among the keys.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "art");
    }
    // GoogleTest also calls this after a failed assertion in the test body.
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps line ends as given. The stream is a temporary and closes at the end of
        // the statement, so the file is complete when read. It does not create folders: a
        // subfolder must exist before a file is written into it.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    fs::path dir_;
};

// The reader decides by place and name what belongs to the set, and the parser must accept its
// result as it is, so the test goes on to parse what it read.
TEST_F(ContentDir, ReadsManifestSymbolFilesAndArtAsBytes) {
    // The newline, the control byte and the 0xFF, which is not valid in UTF-8, would not survive a
    // reader that treats art as text.
    const std::string svg = "<svg viewBox='0 0 1 1'>\n\x01\xff</svg>";
    write("game.json", R"({"root": "Main"})");
    write("main.json", R"({"symbols": [{"name": "Main", "layers": [[{"art": "dot.svg"}]]}]})");
    write("notes.txt", "not content");
    write("art/dot.svg", svg);
    write("art/readme.md", "not art");
    // Folders: symbol files and art in folders are read; a folder with a game.json of its own is
    // another content set; JSON under art/ is not a symbol file.
    fs::create_directories(dir_ / "walls" / "north");
    // The art is named from the art folder, not from the folder of the symbol file:
    // "walls/knob.svg" is art/walls/knob.svg, although the door is in walls/north.
    write("walls/north/door.json", R"({"symbols": [{"name": "Door", "layers": [[{"art": "walls/knob.svg"}]]}]})");
    fs::create_directories(dir_ / "art" / "walls");
    write("art/walls/knob.svg", svg);
    write("art/walls/notes.json", "{}");
    fs::create_directories(dir_ / "demo");
    write("demo/game.json", R"({"root": "Other"})");
    write("demo/other.json", "{}");

    const auto result = readContentDir(dir_.string());
    ASSERT_TRUE(std::holds_alternative<ContentFiles>(result)) << std::get<ContentError>(result).describe();
    const ContentFiles& files = std::get<ContentFiles>(result);
    std::vector<std::string> keys;
    for (const auto& [key, bytes] : files) keys.push_back(key);
    // Keys are relative to the content folder, with forward slashes, and the list is in sorted
    // order. The two note files, the readme and both files under demo are absent.
    EXPECT_EQ(keys, (std::vector<std::string>{"art/dot.svg", "art/walls/knob.svg", "game.json", "main.json",
                                              "walls/north/door.json"}));
    EXPECT_EQ(files.at("art/dot.svg"), svg);
    const ContentSet set = parsed(parseContent(files));
    // The reference keeps the form used in the content, without the "art/" that the key in the
    // file map has.
    EXPECT_EQ(set.symbol("Main")->placements[0].ref, "dot.svg");
    EXPECT_EQ(set.symbol("Door")->placements[0].ref, "walls/knob.svg");
}

// Two mistakes that need different answers: a folder that is not there is reported under its own
// path, one without a manifest under "game.json". Both messages mention the option that chooses
// the folder.
TEST_F(ContentDir, MissingFolderOrManifestSaysHowToFixIt) {
    const auto missing = readContentDir((dir_ / "nowhere").string());
    ASSERT_TRUE(std::holds_alternative<ContentError>(missing));
    EXPECT_EQ(std::get<ContentError>(missing).file, (dir_ / "nowhere").string());
    EXPECT_NE(std::get<ContentError>(missing).message.find("--content DIR"), std::string::npos);

    // The folder now exists and holds a symbol file, so the manifest is what is missing.
    write("main.json", R"({"symbols": []})");
    const auto noManifest = readContentDir(dir_.string());
    ASSERT_TRUE(std::holds_alternative<ContentError>(noManifest));
    EXPECT_EQ(std::get<ContentError>(noManifest).file, "game.json");
    EXPECT_NE(std::get<ContentError>(noManifest).message.find("game.json"), std::string::npos);
    EXPECT_NE(std::get<ContentError>(noManifest).message.find("--content DIR"), std::string::npos);
}

}  // namespace
}  // namespace tw::platform
