// Art library: the SVG pieces of a content set, their bounds, and their pixels on demand.
//
// Each piece is one SVG file in game-area pixels. Where SVG cannot be drawn (the browser), the
// pieces come from a pack of pictures drawn beforehand from those same files (art_pack.h), and the
// library hands out the packed picture nearest the scale asked for.
// The SVG's user coordinates are the piece's
// local coordinates, so a viewBox of "-50 -50 100 100" centres the piece on its registration
// point. Pieces are parsed once at load (a malformed file is a content error naming it);
// rasterising happens lazily, the first time hit testing or drawing needs the pixels, and is
// cached, so a headless run that never looks at a piece never pays for it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/content.h"
#include "platform/engine/geometry.h"

namespace tw::platform {

/// Coverage of a piece at one local unit per pixel: the art's alpha, 0..255.
struct AlphaMask {
    int width = 0;
    int height = 0;
    double originX = 0;  ///< local coordinates of the mask's top-left pixel
    double originY = 0;
    std::vector<std::uint8_t> alpha;

    /// Alpha at a local point; 0 outside the mask.
    std::uint8_t at(double localX, double localY) const;
};

/// Un-premultiplied 0xAARRGGBB pixels of a piece rasterised at a scale (pixels per local unit).
struct ArtImage {
    int width = 0;
    int height = 0;
    double scale = 1;
    double originX = 0;  ///< local coordinates of the image's top-left pixel
    double originY = 0;
    std::vector<std::uint32_t> pixels;
};

/// Where a piece's pixels come from: its SVG, drawn at any scale, or pictures drawn beforehand.
class ArtSource {
public:
    virtual ~ArtSource() = default;
    /// The piece at a scale (pixels per local unit), or the nearest picture there is: the image's
    /// own scale says which. Nothing when it cannot be made.
    virtual std::optional<ArtImage> draw(double scale) const = 0;
};

/// A rectangle of pixels [x0, x1) × [y0, y1) of an image; empty when it holds none.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool operator==(const PixelBox&) const = default;
};

/// The largest rectangle of the image whose every pixel is fully opaque (alpha 255): what the
/// piece hides of whatever lies beneath it. Empty when no pixel is. Linear in the pixels.
PixelBox opaqueBox(const ArtImage& image);

class ArtLibrary {
public:
    /// One piece for assemble(): its extent in local units and where its pixels come from.
    struct PieceSource {
        Rect box;
        std::unique_ptr<ArtSource> source;
    };
    /// Parses every "art/*.svg" entry of the files. Fails with the first piece that does not parse
    /// or has no size.
    static std::variant<std::unique_ptr<ArtLibrary>, ContentError> create(const ContentFiles& files);

    /// A library of pieces whose pixels come from the given sources, by piece name.
    static std::unique_ptr<ArtLibrary> assemble(std::map<std::string, PieceSource, std::less<>> pieces);

    ~ArtLibrary();
    ArtLibrary(const ArtLibrary&) = delete;
    ArtLibrary& operator=(const ArtLibrary&) = delete;

    bool has(std::string_view piece) const;
    /// The piece's extent in local units (its viewBox); empty for an unknown piece.
    Rect bounds(std::string_view piece) const;
    /// Alpha coverage at one pixel per local unit; rasterised on first use, then cached.
    /// Null for an unknown piece.
    const AlphaMask* mask(std::string_view piece) const;
    /// Colour pixels at a scale; rasterised on first use of that (piece, scale), then cached.
    const ArtImage* image(std::string_view piece, double scale) const;
    /// The same pixels rasterised afresh and not kept, for a caller that keeps its own copy
    /// (the renderer's textures). Nothing for an unknown piece or a scale image() refuses.
    std::optional<ArtImage> rasterise(std::string_view piece, double scale) const;
    /// Every piece's name ("walls/f1/mv12.svg"), in order.
    std::vector<std::string> names() const;

    /// The sources may give other pixels than before (an art pack's part has arrived): the masks
    /// and images made so far are dropped, and generation() moves on, so that whoever keeps pixels
    /// of its own (the renderer's textures) makes them again. Pointers from mask() and image()
    /// are not valid past it.
    void refresh() const;
    /// Counts refresh() calls: pixels taken at one count are current until it changes.
    std::uint64_t generation() const { return generation_; }

private:
    struct Piece;
    ArtLibrary();
    std::map<std::string, std::unique_ptr<Piece>, std::less<>> pieces_;
    mutable std::uint64_t generation_ = 0;
};

}  // namespace tw::platform
