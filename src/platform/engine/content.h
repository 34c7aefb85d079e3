// Content definitions: what exists in the game. Symbols (timelines of placed children), the art
// pieces they place, text fields, the root symbol and the game area.
//
// parseContent() is a pure function from file bytes to definitions or one error: it touches no
// file system and no bad input may crash it. content_files.h reads a content directory into the
// byte map it takes.
//
// File format (JSON, comments allowed). "game.json" holds the manifest:
//   { "root": "Demo", "width": 960, "height": 540, "fps": 30 }
// Every other "*.json" file, in any folder but art/, holds symbols:
//   { "symbols": [ {
//       "name": "Door", "frames": 10, "behaviour": "door",
//       "labels": { "a1": 1, "a2": 2, "a3": 10 },
//       "layers": [                                   // bottom layer first
//         [ { "art": "door.svg", "name": "leaf", "frames": [1, 10], "x": 0, "y": 0,
//             "keys": [ { "frame": 2, "scaleX": 1 }, { "frame": 9, "scaleX": 0.1 } ] } ],
//         [ { "symbol": "Knob", "name": "knob", "frames": 1 },
//           { "text": "00:00", "name": "clock_txt", "width": 80, "height": 24,
//             "size": 18, "color": "#ffffff", "align": "center" } ]
//       ] } ] }
// A placement is one of "symbol", "art" or "text"; "frames" is a frame or an inclusive [first,
// last] span (default: every frame); "x", "y", "scaleX", "scaleY", "rotation" (degrees) and
// "alpha" give its first keyframe, and each entry of "keys" a later keyframe whose omitted values
// carry over. Values between keyframes are interpolated linearly, frame by frame. "mask": [x, y,
// width, height] keeps the placed child, drawing and presses alike, inside that rectangle of the
// parent's coordinates, however the child moves (the inventory bar's window over its pages).
//
// Parameters. A symbol's "params" and a placement's "params" give the symbol's behaviour its
// values for that instance: { "flag": "open3", "item": 7, "digits": [3, 1, 4], "at": "a3" }.
// A placement's values override its symbol's; the behaviour declares names, types and defaults
// and binding checks them (behaviour.h). Values are booleans, numbers, strings and lists of
// numbers or of strings.
//
// Resting frames. "rest": ["a1", "a3", 20] names the frames (by label or number) a clip stops on.
// On entering a resting frame the clip stops before its action runs. The frames between two
// resting frames are an animation: its first frame turns the input lock on, the frame before the
// next resting frame turns it off (after that frame's action), so the resting frame's action runs
// with input on. "lockSpans": false leaves the lock to code (a part that animates for a lock).
//
// Repetition. A placement with "repeat": { "n": [first, last], "dx": 0, "dy": 69.4 } stands for
// one placement per n: "{n}", "{n+K}" and "{n-K}" in its strings (name, symbol, art, text, string
// parameters, "frames") are replaced by the number (in "frames" and parameters a string that is
// only "{n}" becomes the number itself), and its keyframes move by (n - first) * (dx, dy).
//
// Zoomed layers. A layer may be an object { "x": -300, "y": -120, "scale": 1.6, "placements": [...] }:
// its placements keep their own coordinates, and the whole layer stands in the symbol through
// one map, a point (px, py) of the layer at (x + scale * px, y + scale * py). A close-up is
// enlarged so, with every child inside it keeping its instance path, its keyframes and the
// positions code gives it; drawing, hit tests, bounds and drags all go through the map. A mask
// of a placement in a zoomed layer is in the layer's units.
//
// Tables. The files under tables/ are the game's tables, not symbol files: parseContent keeps
// their text in ContentSet::tables and the game reads them (table.h).
//
// Sounds. Every "*.json" under sounds/ holds sounds instead of symbols:
//   { "sounds": [ { "name": "Door", "voices": ["synth 0.5 ..."], "effects": "vol 0.5" },
//                 { "name": "RoomMusic", "music": true, "voices": [ ... ] } ] }
// The name is what content gives to the kinds that play it (a parameter of type Sound, checked
// at load); the recipe ("voices", "effects") is the build's to render (tools/render-sounds) into
// <name>.ogg, and is only checked here to be there. "music" marks a loop played under a screen.
//
// Frame sounds. A symbol's "sounds": { "a2": "Door", "playpage": "TitleMusic", "finalpages":
// ["", "Final"] } names what a clip of it plays each time it enters that frame (by label or
// number), by playing or by a jump: an effect plays once, a music loop is asked for under what
// follows, and "" asks for no music. Every name must be in the sound table.
//
// Folders. Symbol files may lie in folders ("walls/main.json"); art lies under art/ in folders
// too ("art/walls/main/mv1.svg" is placed as "walls/main/mv1.svg").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/geometry.h"

namespace tw::platform {

/// Placement of a node in its parent's coordinates. Rotation in degrees, clockwise.
struct Transform {
    double x = 0;
    double y = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
    double alpha = 1;
};

/// The map of a zoomed layer from its placements' coordinates into the symbol's: a uniform
/// scale, then a shift. The identity for a plain layer.
struct LayerMap {
    double x = 0;
    double y = 0;
    double scale = 1;

    bool identity() const { return x == 0 && y == 0 && scale == 1; }
    Affine affine() const { return Affine{scale, 0, 0, scale, x, y}; }
    /// A placement's transform in the layer, as the same transform in the symbol.
    Transform apply(const Transform& t) const;
};

struct Keyframe {
    int frame = 1;  ///< timeline frame of the parent, from 1
    Transform transform;
};

enum class PlacementKind { Symbol, Art, Text };

enum class TextAlign { Left, Center, Right };

/// Look of a text field; the box is in the field's own coordinates, top-left at its origin.
struct TextStyle {
    double width = 100;
    double height = 24;
    double size = 16;            ///< font size in game-area pixels
    std::uint32_t color = 0xFF000000u;  ///< 0xAARRGGBB
    TextAlign align = TextAlign::Left;
    bool bold = false;
};

/// A parameter value as content writes it (numbers are doubles until binding types them).
using ParamValue = std::variant<bool, double, std::string, std::vector<double>, std::vector<std::string>>;
using ParamMap = std::map<std::string, ParamValue, std::less<>>;

struct Placement {
    PlacementKind kind = PlacementKind::Art;
    std::string name;   ///< instance name; may be empty for art
    std::string ref;    ///< symbol name, or art piece path relative to art/
    std::string text;   ///< initial text of a text field
    TextStyle style;    ///< text fields only
    int firstFrame = 1; ///< inclusive span of parent frames that hold this child
    int lastFrame = 1;
    std::vector<Keyframe> keyframes;  ///< at least one; sorted; the first at firstFrame
    std::optional<Rect> mask;         ///< the child shows and is hit only inside, in parent units
    LayerMap layer;                   ///< the zoomed layer it stands in (keyframes are in its units)
    ParamMap params;                  ///< values for the placed symbol's behaviour
    std::string source;               ///< its JSON path in its file, for error messages

    /// The child's transform on a parent frame inside the span.
    Transform transformAt(int frame) const;
    bool animated() const { return keyframes.size() > 1; }
};

struct FrameLabel {
    std::string name;
    int frame = 1;
};

/// A sound a symbol's frame plays on entry (see "Frame sounds"); "" asks for no music.
struct FrameSound {
    int frame = 1;
    std::string sound;
    std::string source;  ///< its JSON path in the file
};

struct SymbolDef {
    std::string name;
    int frameCount = 1;
    std::vector<FrameLabel> labels;        ///< sorted by frame; names unique, case-sensitive
    std::vector<Placement> placements;     ///< in display order, bottom first
    std::string behaviour;                 ///< name of the code bound to it; empty for none
    ParamMap params;                       ///< defaults for every placement of the symbol
    std::vector<int> restFrames;           ///< sorted, unique: the frames the clip stops on
    bool lockSpans = true;                 ///< the frames between resting frames lock input
    std::vector<FrameSound> sounds;        ///< what its frames play on entry, in content's order
    std::string file;                      ///< the file it came from, for error messages
    std::string source;                    ///< its JSON path in the file ("/symbols/3")

    /// Frame of a label, or 0 when the symbol has no such label.
    int frameOf(std::string_view label) const;
    /// The latest label at or before a frame, or "" when there is none.
    std::string_view labelAt(int frame) const;
    /// Index of the placement named so, or -1.
    int placementIndex(std::string_view name) const;
    bool resting(int frame) const;
    /// The frame is the first of an animation between two resting frames (input locks on entry).
    bool spanStarts(int frame) const;
    /// The frame is the last of an animation, just before a resting frame (input unlocks).
    bool spanEnds(int frame) const;
};

/// A sound of the sound table: its name, whether it is a music loop, and where it is written.
struct SoundDef {
    std::string name;
    bool music = false;
    std::string file;    ///< the sound file it came from, for error messages
    std::string source;  ///< its JSON path in the file ("/sounds/3")
};

struct ContentSet {
    std::string root;                        ///< the symbol the application builds at boot
    int width = 960;                         ///< the fixed game area, in game-area pixels
    int height = 540;
    int fps = 30;                            ///< timeline frames per second
    std::map<std::string, SymbolDef, std::less<>> symbols;
    std::map<std::string, SoundDef, std::less<>> sounds;  ///< the sound table, by name
    /// The game's tables: the text of every "tables/*.json" file, by its name
    /// ("tables/items.json"); read by the game through table.h, never as symbols.
    std::map<std::string, std::string, std::less<>> tables;

    const SymbolDef* symbol(std::string_view name) const;
    /// The sound of that name, or null.
    const SoundDef* sound(std::string_view name) const;

    /// Where a dotted path of instance names ("Clip4.mv25.box1") leads from a symbol: each name a
    /// placement (on any frame) of the symbol the previous name places. `placement` is null when
    /// the walk stopped; `in` is then the symbol that lacks the name `missing` (or places it as
    /// art or text, so it has no children). The empty path leads to the symbol itself.
    struct Walk {
        const Placement* placement = nullptr;
        const SymbolDef* in = nullptr;    ///< the last symbol searched
        std::string missing;
        /// The symbol the path leads to, or null (a missing name, or art or text).
        const SymbolDef* target = nullptr;
    };
    Walk walk(const SymbolDef& from, std::string_view path) const;
};

/// What went wrong, where: the file, the JSON path inside it ("/symbols/2/layers/0/1/frames")
/// and what was expected.
struct ContentError {
    std::string file;
    std::string path;
    std::string message;

    /// "content error in doors.json at /symbols/2/frames: expected ... (found ...)"
    std::string describe() const;
};

/// Files of a content directory by their name relative to it ("game.json", "art/door.svg").
using ContentFiles = std::map<std::string, std::string, std::less<>>;

/// Parses the manifest and every symbol file and checks the references between them: the root
/// exists, every placed symbol and art piece exists, spans and keyframes lie inside the frames,
/// labels and instance names are unique, and no symbol contains itself. Then checks that the
/// engine can build and draw it: symbols nest at most 64 deep, a symbol expands to at most
/// 100,000 clips, art pieces and text fields, and positions, scales, masks and text sizes are
/// bounded so that they can become pixels.
std::variant<ContentSet, ContentError> parseContent(const ContentFiles& files);

}  // namespace tw::platform
