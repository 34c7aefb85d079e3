// Art library: the pieces by name, their masks and images made on demand from each piece's source
// and cached.
#include "platform/draw/art.h"

#include <cmath>

namespace tw::platform {

namespace {

/// Cairo refuses image surfaces wider or taller than this many pixels.
constexpr double kMaxSurfaceSide = 32767;
/// Images are cached per scale rounded to this many steps per unit, so 1.0 and 1.0000001 share.
constexpr double kScaleSteps = 1000;

/// The scale an image of the piece is made at: rounded to kScaleSteps; none when the scale is
/// not positive and finite or the picture would pass cairo's largest surface.
std::optional<long long> scaleKey(const Rect& box, double scale) {
    if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
    const double steps = std::round(scale * kScaleSteps);
    if (steps < 1 || box.w * steps / kScaleSteps > kMaxSurfaceSide || box.h * steps / kScaleSteps > kMaxSurfaceSide) {
        return std::nullopt;
    }
    return static_cast<long long>(steps);
}

}  // namespace

struct ArtLibrary::Piece {
    Rect box;  ///< the viewBox, in local units
    std::unique_ptr<ArtSource> source;
    mutable std::unique_ptr<AlphaMask> mask;
    mutable std::map<long long, std::unique_ptr<ArtImage>> images;  ///< by rounded scale
};

std::uint8_t AlphaMask::at(double localX, double localY) const {
    const double px = std::floor(localX - originX);
    const double py = std::floor(localY - originY);
    // Written so that NaN falls outside too.
    if (!(px >= 0 && py >= 0 && px < width && py < height)) return 0;
    return alpha[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
}

ArtLibrary::ArtLibrary() = default;
ArtLibrary::~ArtLibrary() = default;

std::unique_ptr<ArtLibrary> ArtLibrary::assemble(std::map<std::string, PieceSource, std::less<>> pieces) {
    std::unique_ptr<ArtLibrary> library(new ArtLibrary());
    for (auto& [name, made] : pieces) {
        auto piece = std::make_unique<Piece>();
        piece->box = made.box;
        piece->source = std::move(made.source);
        library->pieces_.emplace(name, std::move(piece));
    }
    return library;
}

bool ArtLibrary::has(std::string_view piece) const { return pieces_.find(piece) != pieces_.end(); }

Rect ArtLibrary::bounds(std::string_view piece) const {
    const auto found = pieces_.find(piece);
    return found == pieces_.end() ? Rect{} : found->second->box;
}

std::vector<std::string> ArtLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(pieces_.size());
    for (const auto& entry : pieces_) out.push_back(entry.first);
    return out;
}

void ArtLibrary::refresh() const {
    for (const auto& [name, piece] : pieces_) {
        piece->mask.reset();
        piece->images.clear();
    }
    ++generation_;
}

const AlphaMask* ArtLibrary::mask(std::string_view piece) const {
    const auto found = pieces_.find(piece);
    if (found == pieces_.end()) return nullptr;
    const Piece& p = *found->second;
    if (p.mask) return p.mask.get();

    auto mask = std::make_unique<AlphaMask>();
    mask->originX = p.box.x;
    mask->originY = p.box.y;
    const std::optional<ArtImage> image = p.source->draw(1.0);
    // A mask is one pixel per unit; a source with no picture at that scale has no coverage.
    if (image && image->scale == 1.0) {
        mask->width = image->width;
        mask->height = image->height;
        mask->alpha.resize(image->pixels.size());
        for (std::size_t i = 0; i < image->pixels.size(); ++i) {
            mask->alpha[i] = static_cast<std::uint8_t>(image->pixels[i] >> 24);
        }
    }
    p.mask = std::move(mask);
    return p.mask.get();
}

const ArtImage* ArtLibrary::image(std::string_view piece, double scale) const {
    const auto found = pieces_.find(piece);
    if (found == pieces_.end()) return nullptr;
    const Piece& p = *found->second;
    const std::optional<long long> key = scaleKey(p.box, scale);
    if (!key) return nullptr;
    if (const auto cached = p.images.find(*key); cached != p.images.end()) return cached->second.get();
    std::optional<ArtImage> made = rasterise(piece, scale);
    if (!made) return nullptr;
    auto image = std::make_unique<ArtImage>(std::move(*made));
    const ArtImage* result = image.get();
    p.images.emplace(*key, std::move(image));
    return result;
}

PixelBox opaqueBox(const ArtImage& image) {
    // The largest rectangle under a histogram, row by row: heights[x] counts the opaque pixels
    // in column x ending at this row, and a stack of rising heights finds each widest span.
    PixelBox best;
    const int w = image.width;
    std::vector<int> heights(static_cast<std::size_t>(std::max(w, 0)) + 1, 0);  // a 0 sentinel closes each row
    std::vector<int> stack;
    stack.reserve(heights.size());
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) heights[static_cast<std::size_t>(x)] = (row[x] >> 24) == 0xFF ? heights[static_cast<std::size_t>(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= w; ++x) {
            const int h = heights[static_cast<std::size_t>(x)];
            while (!stack.empty() && heights[static_cast<std::size_t>(stack.back())] >= h) {
                const int top = stack.back();
                stack.pop_back();
                const int height = heights[static_cast<std::size_t>(top)];
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const PixelBox box{left, y + 1 - height, x, y + 1};
                if (height > 0 && box.area() > best.area()) best = box;
            }
            stack.push_back(x);
        }
    }
    return best;
}

std::optional<ArtImage> ArtLibrary::rasterise(std::string_view piece, double scale) const {
    const auto found = pieces_.find(piece);
    if (found == pieces_.end()) return std::nullopt;
    const Piece& p = *found->second;
    const std::optional<long long> key = scaleKey(p.box, scale);
    if (!key) return std::nullopt;
    return p.source->draw(static_cast<double>(*key) / kScaleSteps);
}

}  // namespace tw::platform
