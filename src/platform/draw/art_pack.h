// Art packs: the pieces drawn beforehand as WebP pictures, for a build that cannot draw SVG (the
// browser). A pack holds one or more tiers: every piece at each scale the content draws it at,
// times the tier's factor (1 for ordinary screens, 2 for high-density ones), each rounded up to
// the renderer's scale buckets; and every piece at one pixel per unit, for hit testing.
//
// Each tier's pictures are split into parts by the screen that first shows them (the root's
// frames), so that a page can fetch what its first screens need before it starts and the rest
// after: part 0 holds the pieces of every screen up to the first one named, and the pieces only
// code places; each later screen that brings pieces of its own has a part. One index knows every
// piece, its box and every picture of every tier, and names the part file each lives in; a part
// whose file is not there yet (still on its way) is looked for again when next needed.
//
// A library read from a pack hands out, for a scale asked for, the smallest picture at least that
// large among those whose part is there (else the largest of them), so the renderer draws it
// scaled by the rest. When more parts arrive (a later screen's, or a denser tier after the screen
// grew), ArtLibrary::refresh() makes the library and whatever drew from it look again.
//
// Files: the index "NAME" is "TWARTPK2", the index's length (4 bytes, little-endian) and the index
// as JSON ({"parts": [{"file", "tier", "screen", "bytes"}...], "pieces": [{"name", "box": [x, y, w,
// h], "pictures": [[scale, part, offset, length]...]}]}); each part "NAME-<tier>x-<part>.pics" is
// its pictures' WebP bytes, one after another, offsets counted from the part's start.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/draw/art.h"
#include "platform/engine/content.h"

namespace tw::platform {

/// For each piece the content places, the scales it is drawn at relative to the game area: the
/// product of the placements' scales along every way it is reached from the root (their keyframes'
/// larger side, times their zoomed layer's scale), and from each symbol that nothing places (code
/// places those, at scale 1). A keyframe that places a piece at alpha 0 draws nothing and adds no
/// scale: a tap pad or a drop area is packed only at one pixel per unit, for its hit mask.
using DrawScales = std::map<std::string, std::set<double>, std::less<>>;
DrawScales drawScales(const ContentSet& content);

/// For each piece the content places, the first of the root's frames (its screens) that shows
/// it, along any way it is reached; 0 for the pieces only code places, which may show on any.
using FirstScreens = std::map<std::string, int, std::less<>>;
FirstScreens firstScreens(const ContentSet& content);

/// How a pack is written.
struct PackOptions {
    std::vector<int> tiers{1, 2};
    /// WebP quality, 0..100: lossy colour with exact alpha (the hit masks keep every bit); a
    /// negative quality keeps every pixel (lossless).
    int quality = 90;
    /// Part 0 holds every screen up to this root frame; 0 puts every piece in part 0.
    int firstPartScreen = 0;
};

/// Draws every piece of the library at its draw scales times each tier (and at 1) and writes the
/// index `file` and its parts beside it; "" or what went wrong, naming the file. Pieces without a
/// draw scale are drawn at 1; pieces without a first screen go to part 0.
std::string writeArtPack(const ArtLibrary& art, const DrawScales& scales, const FirstScreens& screens,
                         const PackOptions& options, const std::string& file);

/// Reads a pack's index; its parts are read when a picture in them is first needed and the file
/// is there. Fails naming the file and the fix when it is not a pack.
std::variant<std::unique_ptr<ArtLibrary>, ContentError> loadArtPack(const std::string& file);

/// The image as PNG bytes; empty, with what went wrong in `error`, when it cannot be encoded.
std::string encodePng(const ArtImage& image, std::string& error);

}  // namespace tw::platform
