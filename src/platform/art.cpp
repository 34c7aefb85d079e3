// Art library: parses each piece once with librsvg and rasterises it with cairo on demand.
#include "platform/art.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <librsvg/rsvg.h>

#include "platform/log.h"

namespace tw::platform {

namespace {

constexpr std::string_view kArtDir = "art/";
constexpr std::string_view kSvgSuffix = ".svg";

/// Largest side of a piece in local units. A phone-sized game area is 960x540; anything past
/// this is almost surely a unit mistake, and its mask alone would cost 64 MB to rasterise.
constexpr double kMaxPieceSide = 4096;
/// Cairo refuses image surfaces wider or taller than this many pixels.
constexpr double kMaxSurfaceSide = 32767;
/// Images are cached per scale rounded to this many steps per unit, so 1.0 and 1.0000001 share.
constexpr double kScaleSteps = 1000;

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, HandleDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

/// Pixel count covering `length` local units at `scale`; the epsilon keeps 100 * 1.1 at 110.
int pixelsFor(double length, double scale) {
    return std::max(1, static_cast<int>(std::ceil(length * scale - 1e-9)));
}

/// One rasterised piece: premultiplied ARGB32 as cairo leaves it.
struct Raster {
    SurfacePtr surface;
    int width = 0;
    int height = 0;
    int stride = 0;
    const unsigned char* data = nullptr;

    std::uint32_t pixel(int x, int y) const {
        std::uint32_t value = 0;
        std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof value);
        return value;
    }
};

}  // namespace

struct ArtLibrary::Piece {
    std::string name;
    HandlePtr handle;
    Rect box;  ///< the viewBox, in local units
    mutable std::unique_ptr<AlphaMask> mask;
    mutable std::map<long long, std::unique_ptr<ArtImage>> images;  ///< by rounded scale

    /// Renders the piece so that local (u, v) lands at pixel ((u - box.x) * scale,
    /// (v - box.y) * scale). Empty when cairo cannot make a surface that size.
    std::optional<Raster> rasterise(double scale) const {
        Raster raster;
        raster.width = pixelsFor(box.w, scale);
        raster.height = pixelsFor(box.h, scale);
        raster.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.width, raster.height));
        if (cairo_surface_status(raster.surface.get()) != CAIRO_STATUS_SUCCESS) {
            trace("ART", "[" + name + "] cannot make a " + std::to_string(raster.width) + "x" +
                             std::to_string(raster.height) + " surface: " +
                             cairo_status_to_string(cairo_surface_status(raster.surface.get())));
            return std::nullopt;
        }
        {
            ContextPtr cr(cairo_create(raster.surface.get()));
            cairo_scale(cr.get(), scale, scale);
            cairo_translate(cr.get(), -box.x, -box.y);
            // The viewport is the viewBox itself, so the SVG's user space maps onto local units
            // one to one and cairo's transform alone does the scaling.
            const RsvgRectangle viewport{box.x, box.y, box.w, box.h};
            GError* error = nullptr;
            if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
                // A piece that parsed but fails to draw (e.g. past librsvg's nesting limits)
                // keeps whatever was drawn; the game goes on without it.
                trace("ART", "[" + name + "] render failed: " +
                                 (error != nullptr ? std::string(error->message) : std::string("unknown error")) +
                                 "; simplify the piece");
                if (error != nullptr) g_error_free(error);
            }
        }
        cairo_surface_flush(raster.surface.get());
        raster.stride = cairo_image_surface_get_stride(raster.surface.get());
        raster.data = cairo_image_surface_get_data(raster.surface.get());
        return raster;
    }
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

std::variant<std::unique_ptr<ArtLibrary>, ContentError> ArtLibrary::create(const ContentFiles& files) {
    std::unique_ptr<ArtLibrary> library(new ArtLibrary());
    for (const auto& file : files) {
        // Named, not bound: clang 14 cannot capture a structured binding.
        const std::string& key = file.first;
        const std::string& bytes = file.second;
        if (!key.starts_with(kArtDir) || !key.ends_with(kSvgSuffix)) continue;
        const auto fail = [&key](std::string message) {
            return ContentError{key, "", std::move(message)};
        };
        if (bytes.empty()) return fail("the file is empty; save the piece as an SVG document");

        GError* error = nullptr;
        HandlePtr handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()),
                                                   bytes.size(), &error));
        if (!handle) {
            std::string message = "not a readable SVG (";
            message += error != nullptr ? error->message : "unknown error";
            if (error != nullptr) g_error_free(error);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            message += "); save the piece as well-formed SVG with an <svg> root element";
            return fail(std::move(message));
        }
        rsvg_handle_set_dpi(handle.get(), 96);

        gboolean hasWidth = FALSE;
        gboolean hasHeight = FALSE;
        gboolean hasViewBox = FALSE;
        RsvgLength width{};
        RsvgLength height{};
        RsvgRectangle viewBox{0, 0, 0, 0};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height,
                                             &hasViewBox, &viewBox);
        Rect box;
        if (hasViewBox) {
            box = Rect{viewBox.x, viewBox.y, viewBox.width, viewBox.height};
            if (!(box.w > 0 && box.h > 0)) {
                return fail("the viewBox has no area; give the <svg> element a viewBox with a positive "
                            "width and height");
            }
        } else {
            double pixelWidth = 0;
            double pixelHeight = 0;
            if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &pixelWidth, &pixelHeight) ||
                !(pixelWidth > 0 && pixelHeight > 0)) {
                return fail("the piece has no size; give the <svg> element a viewBox "
                            "(e.g. viewBox=\"0 0 100 100\") or a width and height in px");
            }
            box = Rect{0, 0, pixelWidth, pixelHeight};
        }
        if (!std::isfinite(box.x) || !std::isfinite(box.y) || !(box.w <= kMaxPieceSide && box.h <= kMaxPieceSide)) {
            return fail("the piece is larger than " + std::to_string(static_cast<int>(kMaxPieceSide)) +
                        " units on a side; check the viewBox units or split the piece");
        }

        auto piece = std::make_unique<Piece>();
        piece->name = key.substr(kArtDir.size());
        piece->handle = std::move(handle);
        piece->box = box;
        library->pieces_.emplace(piece->name, std::move(piece));
    }
    return library;
}

bool ArtLibrary::has(std::string_view piece) const { return pieces_.find(piece) != pieces_.end(); }

Rect ArtLibrary::bounds(std::string_view piece) const {
    const auto found = pieces_.find(piece);
    return found == pieces_.end() ? Rect{} : found->second->box;
}

const AlphaMask* ArtLibrary::mask(std::string_view piece) const {
    const auto found = pieces_.find(piece);
    if (found == pieces_.end()) return nullptr;
    const Piece& p = *found->second;
    if (p.mask) return p.mask.get();

    auto mask = std::make_unique<AlphaMask>();
    mask->originX = p.box.x;
    mask->originY = p.box.y;
    if (const std::optional<Raster> raster = p.rasterise(1.0)) {
        mask->width = raster->width;
        mask->height = raster->height;
        mask->alpha.resize(static_cast<std::size_t>(raster->width) * static_cast<std::size_t>(raster->height));
        std::size_t out = 0;
        for (int y = 0; y < raster->height; ++y) {
            for (int x = 0; x < raster->width; ++x) {
                mask->alpha[out++] = static_cast<std::uint8_t>(raster->pixel(x, y) >> 24);
            }
        }
    }
    p.mask = std::move(mask);
    return p.mask.get();
}

namespace {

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
    const double rounded = static_cast<double>(*key) / kScaleSteps;
    const std::optional<Raster> raster = p.rasterise(rounded);
    if (!raster) return std::nullopt;
    ArtImage image;
    image.width = raster->width;
    image.height = raster->height;
    image.scale = rounded;
    image.originX = p.box.x;
    image.originY = p.box.y;
    image.pixels.resize(static_cast<std::size_t>(raster->width) * static_cast<std::size_t>(raster->height));
    std::size_t out = 0;
    for (int y = 0; y < raster->height; ++y) {
        for (int x = 0; x < raster->width; ++x) {
            const std::uint32_t premultiplied = raster->pixel(x, y);
            const std::uint32_t a = premultiplied >> 24;
            std::uint32_t value = 0;
            if (a == 255) {
                value = premultiplied;
            } else if (a != 0) {
                const auto unpremultiply = [a](std::uint32_t channel) {
                    return std::min<std::uint32_t>(255, (channel * 255 + a / 2) / a);
                };
                value = (a << 24) | (unpremultiply((premultiplied >> 16) & 0xFF) << 16) |
                        (unpremultiply((premultiplied >> 8) & 0xFF) << 8) | unpremultiply(premultiplied & 0xFF);
            }
            image.pixels[out++] = value;
        }
    }
    return image;
}

}  // namespace tw::platform
