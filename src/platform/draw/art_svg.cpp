// SVG pieces: parsed once with librsvg, drawn with cairo at any scale on demand.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/draw/art.h"
#include "platform/engine/log.h"

namespace tw::platform {

namespace {

constexpr std::string_view kArtDir = "art/";
constexpr std::string_view kSvgSuffix = ".svg";

/// Largest side of a piece in local units. A phone-sized game area is 960x540; anything past
/// this is almost surely a unit mistake, and its mask alone would cost 64 MB to rasterise.
constexpr double kMaxPieceSide = 4096;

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

class SvgSource final : public ArtSource {
public:
    SvgSource(std::string name, HandlePtr handle, Rect box) : name_(std::move(name)), handle_(std::move(handle)), box_(box) {}

    /// Renders the piece so that local (u, v) lands at pixel ((u - box.x) * scale,
    /// (v - box.y) * scale). Empty when cairo cannot make a surface that size.
    std::optional<ArtImage> draw(double scale) const override {
        const int width = pixelsFor(box_.w, scale);
        const int height = pixelsFor(box_.h, scale);
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            trace("ART", "[" + name_ + "] cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                             " surface: " + cairo_status_to_string(cairo_surface_status(surface.get())));
            return std::nullopt;
        }
        {
            ContextPtr cr(cairo_create(surface.get()));
            cairo_scale(cr.get(), scale, scale);
            cairo_translate(cr.get(), -box_.x, -box_.y);
            // The viewport is the viewBox itself, so the SVG's user space maps onto local units
            // one to one and cairo's transform alone does the scaling.
            const RsvgRectangle viewport{box_.x, box_.y, box_.w, box_.h};
            GError* error = nullptr;
            if (!rsvg_handle_render_document(handle_.get(), cr.get(), &viewport, &error)) {
                // A piece that parsed but fails to draw (e.g. past librsvg's nesting limits)
                // keeps whatever was drawn; the game goes on without it.
                trace("ART", "[" + name_ + "] render failed: " +
                                 (error != nullptr ? std::string(error->message) : std::string("unknown error")) +
                                 "; simplify the piece");
                if (error != nullptr) g_error_free(error);
            }
        }
        cairo_surface_flush(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());

        ArtImage image;
        image.width = width;
        image.height = height;
        image.scale = scale;
        image.originX = box_.x;
        image.originY = box_.y;
        image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::size_t out = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint32_t premultiplied = 0;
                std::memcpy(&premultiplied, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof premultiplied);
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

private:
    std::string name_;
    HandlePtr handle_;
    Rect box_;
};

}  // namespace

std::variant<std::unique_ptr<ArtLibrary>, ContentError> ArtLibrary::create(const ContentFiles& files) {
    std::map<std::string, PieceSource, std::less<>> pieces;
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
        std::string name = key.substr(kArtDir.size());
        auto source = std::make_unique<SvgSource>(name, std::move(handle), box);
        pieces.emplace(std::move(name), PieceSource{box, std::move(source)});
    }
    return assemble(std::move(pieces));
}

}  // namespace tw::platform
