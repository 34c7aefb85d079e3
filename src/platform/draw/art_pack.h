// Art packs: the pieces drawn beforehand as PNG pictures, for a build that cannot draw SVG (the
// browser). A pack holds one tier: every piece at each scale the content draws it at, times the
// tier's factor (1 for ordinary screens, 2 for high-density ones), each rounded up to the
// renderer's scale buckets; and every piece at one pixel per unit, for hit testing. A library read
// from a pack hands out, for a scale asked for, the smallest picture at least that large (or the
// largest there is), so the renderer draws it scaled by the rest.
//
// File layout: "TWARTPK1", the index's length (4 bytes, little-endian), the index as JSON
// ({"tier": 2, "pieces": [{"name", "box": [x, y, w, h], "pictures": [[scale, offset, length]...]}]}),
// then the PNG bytes, offsets counted from the end of the index.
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
/// places those, at scale 1).
using DrawScales = std::map<std::string, std::set<double>, std::less<>>;
DrawScales drawScales(const ContentSet& content);

/// Draws every piece of the library at its draw scales times `tier` (and at 1) and writes the pack
/// to `file`; "" or what went wrong, naming the file. Pieces without a draw scale are drawn at 1.
std::string writeArtPack(const ArtLibrary& art, const DrawScales& scales, int tier, const std::string& file);

/// Reads a pack written by writeArtPack(). Fails naming the file and the fix when it is not one.
std::variant<std::unique_ptr<ArtLibrary>, ContentError> loadArtPack(const std::string& file);
/// Reads the packs of several tiers of one content as one library: each piece holds the
/// pictures of every pack (at a scale two packs hold, the earlier file's), so a window drawn at
/// one pixel per unit gets the ordinary tier's and a full screen of twice the size the dense one's.
std::variant<std::unique_ptr<ArtLibrary>, ContentError> loadArtPacks(const std::vector<std::string>& files);

}  // namespace tw::platform
