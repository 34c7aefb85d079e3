// Rendering with SDL: the tree walk, the texture caches, text, glow and the two back ends.
#include "platform/draw/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <unordered_map>

#include "platform/draw/art_pack.h"
#include "platform/engine/log.h"

namespace tw::platform {

namespace {

constexpr double kBucketSteps = 8;     ///< scale buckets per unit of scale
constexpr double kMaxBucket = 16;      ///< past this, art is magnified instead of rasterised larger
constexpr int kMaxTextPixels = 512;    ///< largest glyph size rendered, in output pixels
constexpr double kTextGutter = 2;      ///< local units kept clear at the box's left and right
constexpr int kFontOpenSize = 16;      ///< any size will do: each text sets its own

// Where a local point lands on the output.
SDL_FPoint toOutput(const Affine& m, double x, double y) {
    const Point p = m.apply({x, y});
    return SDL_FPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
}

std::uint8_t toByte(double unit) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

/// One cached texture and where it sits in its node's local coordinates.
struct Tex {
    SDL_Texture* texture = nullptr;  ///< owned; null when there is nothing to draw
    int width = 0;                   ///< pixels
    int height = 0;
    double originX = 0;              ///< local units of the top-left pixel's corner
    double originY = 0;
    double unitsPerPixel = 1;        ///< local units covered by one texture pixel
    std::uint64_t lastUsed = 0;      ///< frame number
    std::size_t bytes = 0;           ///< what the texture's pixels take, counted against the budget
    PixelBox opaque;                 ///< texture pixels that hide what lies beneath; empty: none
};

/// One textured quad of a frame in output pixels, as the tree walk leaves it; drawn after the
/// walk unless something opaque drawn above it hides it whole.
struct Quad {
    SDL_Texture* texture = nullptr;
    std::array<SDL_Vertex, 4> v{};
    int clip = -1;      ///< index into the frame's clip rectangles; -1: none
    Rect box;           ///< the output pixels it may touch: its extent within its clip and the output
    Rect cover;         ///< the output pixels it hides whole; empty: none
    bool hidden = false;
};

/// One quad as it went into the kept picture: enough to tell whether the next frame draws it
/// again alike, and the whole output pixels it may touch.
struct Shown {
    SDL_Texture* texture = nullptr;
    std::array<SDL_Vertex, 4> v{};
    SDL_Rect clip{0, 0, -1, -1};  ///< w < 0: none
    SDL_Rect box{};
    /// Drawn by SDL's software renderer as a scaled copy, whose sampling a clip edge across it
    /// shifts: a rectangle repainted cuts it nowhere.
    bool scaledCopy = false;

    bool same(const Shown& o) const {
        return texture == o.texture && std::memcmp(v.data(), o.v.data(), sizeof(v)) == 0 && clip.x == o.clip.x &&
               clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h;
    }
};

/// A quad's two triangles, over its corners top-left, top-right, bottom-left, bottom-right: both
/// share the diagonal from the top-left to the bottom-right corner. SDL's software renderer draws
/// an upright quad split so as one stretched copy of its texture; split along the other diagonal it
/// falls back to its triangle rasteriser, whose texture coordinates overflow an int once a large
/// texture covers a large part of the output (a 1920×1080 picture drawn over 960×540 reads far
/// outside the texture and crashes).
constexpr int kIndices[6] = {0, 1, 3, 0, 3, 2};

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

std::uint64_t area(const SDL_Rect& r) { return static_cast<std::uint64_t>(std::max(r.w, 0)) * static_cast<std::uint64_t>(std::max(r.h, 0)); }

/// Whether SDL's software renderer draws the upright quad v (corners as kIndices take them) as
/// a scaled copy of its tex_w × tex_h texture rather than a plain one. It takes the texels from
/// the texture coordinates and the output pixels from the corners each cut to whole units, in
/// floats, as here: a quad of 64 texels from y 216.8 to 280.8 is 63.99998 pixels tall, so 63, and
/// is scaled. Its scaled copy, clipped, takes the clipped texels rounded to whole ones and scales
/// those to the clipped pixels: other sampling than drawn whole.
bool drawnScaled(const std::array<SDL_Vertex, 4>& v, int textureWidth, int textureHeight) {
    const SDL_Vertex& a = v[0];
    const SDL_Vertex& b = v[3];
    const auto texels = [](float t0, float t1, int size) {
        return std::abs(static_cast<int>(t1 * static_cast<float>(size)) - static_cast<int>(t0 * static_cast<float>(size)));
    };
    const auto pixels = [](float p0, float p1) { return std::abs(static_cast<int>(p1 - p0)); };
    return texels(a.tex_coord.x, b.tex_coord.x, textureWidth) != pixels(a.position.x, b.position.x) ||
           texels(a.tex_coord.y, b.tex_coord.y, textureHeight) != pixels(a.position.y, b.position.y);
}

/// a within b.
bool inside(const Rect& a, const Rect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

/// The name of the renderer's GL implementation when it is a rasteriser running on the CPU
/// (Mesa's llvmpipe and softpipe, SwiftShader), whose whole-frame presents cost what drawing the
/// frame does; "" for a GPU or a renderer that is not GL.
std::string cpuRasteriser(SDL_Renderer* renderer) {
#ifdef __EMSCRIPTEN__
    (void)renderer;
    return {};
#else
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0) return {};
    // The GL renderer leaves its context current once made.
    constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return {};
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (name == nullptr) return {};
    const std::string_view n(name);
    for (const std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
        if (n.find(cpu) != std::string_view::npos) return std::string(n);
    }
    return {};
#endif
}

std::size_t pixelBytes(int w, int h) { return static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)) * 4; }


struct ArtTex {
    int eighths = 0;  ///< the scale bucket in 1/8 steps
    Tex tex;
};

/// Two passes of a separable box blur of radius r over a w × h plane; outside counts as 0.
void boxBlur(std::vector<float>& plane, int w, int h, int r) {
    if (r <= 0) return;
    std::vector<float> tmp(plane.size(), 0.0f);
    const float norm = 1.0f / static_cast<float>(2 * r + 1);
    const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            for (int x = 0; x < std::min(r, w); ++x) sum += plane[at(x, y)];
            for (int x = 0; x < w; ++x) {
                if (x + r < w) sum += plane[at(x + r, y)];
                tmp[at(x, y)] = sum * norm;
                if (x - r >= 0) sum -= plane[at(x - r, y)];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = 0; y < std::min(r, h); ++y) sum += tmp[at(x, y)];
            for (int y = 0; y < h; ++y) {
                if (y + r < h) sum += tmp[at(x, y + r)];
                plane[at(x, y)] = sum * norm;
                if (y - r >= 0) sum -= tmp[at(x, y - r)];
            }
        }
    }
}

}  // namespace

// --- mapping -----------------------------------------------------------------------------------

Point StageMapping::fromWindow(double x, double y) const {
    const double w = windowWidth > 0 ? windowWidth : gameWidth;
    const double h = windowHeight > 0 ? windowHeight : gameHeight;
    return Point{x * gameWidth / w, y * gameHeight / h};
}

Point StageMapping::fromTouch(double x, double y) const { return Point{x * gameWidth, y * gameHeight}; }

double scaleBucket(double wanted) {
    if (!(wanted > 0)) return 1.0 / kBucketSteps;
    const double steps = std::ceil(wanted * kBucketSteps - 1e-6);
    return std::clamp(steps, 1.0, kMaxBucket * kBucketSteps) / kBucketSteps;
}

// --- the renderer --------------------------------------------------------------------------------

struct Renderer::Impl {
    const ArtLibrary& art;
    SDL_Window* window = nullptr;     ///< not owned; null offscreen
    SDL_Surface* surface = nullptr;   ///< owned; offscreen only
    SDL_Renderer* renderer = nullptr; ///< owned
    bool ttfStarted = false;
    TTF_Font* regular = nullptr;
    TTF_Font* bold = nullptr;
    bool vsync = false;
    int maxTextureWidth = 0;          ///< 0: no limit reported
    int maxTextureHeight = 0;

    std::uint64_t frame = 0;
    RenderStats stats;
    double glowStretch = 1;           ///< output pixels per game-area pixel, this frame
    std::map<std::string, std::vector<ArtTex>, std::less<>> artTextures;
    std::unordered_map<std::string, Tex> textTextures;
    std::unordered_map<std::string, Tex> glowTextures;
    std::string keyScratch;           ///< reused to build cache keys without allocating
    std::size_t budget = Renderer::kDefaultTextureBudget;
    std::uint64_t artGeneration = 0;  ///< the art library's generation the art textures were made at

    // The frame being drawn; kept from frame to frame so that drawing allocates nothing.
    std::vector<Quad> quads;
    std::vector<SDL_Rect> clips;      ///< the masks' clip rectangles of this frame
    int clip = -1;                    ///< the clip around the node being walked; -1: none
    Rect output;                      ///< the whole output, in pixels
    std::vector<Rect> covers;
    std::vector<SDL_Vertex> batchVertices;
    std::vector<int> batchIndices;

    // The kept picture (see the header): the target texture, the quads it shows and this
    // frame's, the rectangles to repaint and the diff's table, kept to allocate nothing.
    bool keep = false;
    /// A quad drawn inside a rectangle gives the pixels it gives drawn whole. Not so with SDL's
    /// software renderer when the game area is stretched by a fraction: its scaled copy, clipped,
    /// samples the texture at other points than unclipped (a seam round the clock's box at
    /// 1280 × 720). Then a change is composed whole, and in the window's surface still sent alone.
    bool exactCuts = true;
    bool software = false;            ///< the renderer is SDL's software renderer
    SDL_Texture* kept = nullptr;      ///< owned; output-sized
    int keptWidth = 0;
    int keptHeight = 0;
    bool keptValid = false;
    std::vector<Shown> shown;
    std::vector<Shown> showing;
    std::vector<SDL_Rect> damage;
    std::vector<std::uint16_t> lcs;

    // Composing in the window's own surface (WindowPresent::Surface): the surface is the kept
    // picture, keptWidth × keptHeight its size when last composed; what the next present sends.
    bool inSurface = false;
    bool sendWhole = false;
    std::vector<SDL_Rect> sending;
    std::vector<Rect> presented;      ///< what the latest present sent

    explicit Impl(const ArtLibrary& library) : art(library) {}

    ~Impl() {
        for (auto& [piece, list] : artTextures) {
            for (ArtTex& t : list) release(t.tex);
        }
        for (auto& [key, t] : textTextures) release(t);
        for (auto& [key, t] : glowTextures) release(t);
        if (regular != nullptr) TTF_CloseFont(regular);
        if (bold != nullptr) TTF_CloseFont(bold);
        if (ttfStarted) TTF_Quit();
        if (kept != nullptr) SDL_DestroyTexture(kept);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (surface != nullptr) SDL_FreeSurface(surface);
    }

    std::string openFonts(const FontFiles& files) {
        if (TTF_Init() != 0) return std::string("the text engine did not start: ") + TTF_GetError();
        ttfStarted = true;
        for (auto [file, into] : {std::pair{&files.regular, &regular}, std::pair{&files.bold, &bold}}) {
            *into = TTF_OpenFont(file->c_str(), kFontOpenSize);
            if (*into == nullptr) {
                return "cannot open the font file \"" + *file + "\" (" + TTF_GetError() +
                       "); install fonts-dejavu-core or give a readable TrueType file";
            }
        }
        return {};
    }

    void readInfo() {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0) {
            vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            keep = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
            maxTextureWidth = info.max_texture_width;
            maxTextureHeight = info.max_texture_height;
        }
    }

    /// Counts a texture just made against the budget.
    void hold(Tex& t) {
        t.bytes = t.texture != nullptr ? pixelBytes(t.width, t.height) : 0;
        stats.textureBytes += t.bytes;
    }

    void release(Tex& t) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
        t.texture = nullptr;
        stats.textureBytes -= t.bytes;
        t.bytes = 0;
    }

    SDL_Texture* upload(const std::uint32_t* pixels, int w, int h) {
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (t == nullptr) {
            trace("RENDER", "cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " texture: " + SDL_GetError());
            return nullptr;
        }
        SDL_UpdateTexture(t, nullptr, pixels, w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    /// The largest bucket whose texture of the piece still fits the renderer's limits.
    double fitBucket(std::string_view piece, double bucket) const {
        const Rect box = art.bounds(piece);
        const auto limit = [](int maxPixels, double units, double b) {
            if (maxPixels <= 0 || units <= 0) return b;
            return std::min(b, std::floor(maxPixels / units * kBucketSteps) / kBucketSteps);
        };
        return std::max(1.0 / kBucketSteps, limit(maxTextureHeight, box.h, limit(maxTextureWidth, box.w, bucket)));
    }

    const Tex* artTexture(std::string_view piece, double bucket) {
        const int eighths = static_cast<int>(std::lround(bucket * kBucketSteps));
        auto found = artTextures.find(piece);
        if (found == artTextures.end()) found = artTextures.emplace(std::string(piece), std::vector<ArtTex>{}).first;
        for (ArtTex& t : found->second) {
            if (t.eighths == eighths) {
                t.tex.lastUsed = frame;
                return &t.tex;
            }
        }
        ArtTex made;
        made.eighths = eighths;
        made.tex.lastUsed = frame;
        // The pixels live on in the texture only: the art library keeps no copy of them.
        if (const std::optional<ArtImage> image = art.rasterise(piece, eighths / kBucketSteps)) {
            made.tex.texture = upload(image->pixels.data(), image->width, image->height);
            made.tex.width = image->width;
            made.tex.height = image->height;
            made.tex.originX = image->originX;
            made.tex.originY = image->originY;
            made.tex.unitsPerPixel = 1.0 / image->scale;
            made.tex.opaque = opaqueBox(*image);
            hold(made.tex);
            ++stats.artUploads;
        } else {
            trace("RENDER", "[" + std::string(piece) + "] has no pixels at scale " + std::to_string(eighths / kBucketSteps) +
                                "; it is not drawn");
        }
        found->second.push_back(made);
        return &found->second.back().tex;
    }

    const Tex* glowTexture(std::string_view piece, double bucket, const Glow& glow) {
        const int eighths = static_cast<int>(std::lround(bucket * kBucketSteps));
        const int radius = std::max(0, static_cast<int>(std::lround(glow.blur * glowStretch / 2)));
        const long strength = std::lround(std::max(0.0, glow.strength) * 100);
        keyScratch.assign(piece);
        keyScratch += '|';
        keyScratch += std::to_string(eighths) + '|' + std::to_string(radius) + '|' + std::to_string(strength);
        if (auto found = glowTextures.find(keyScratch); found != glowTextures.end()) {
            found->second.lastUsed = frame;
            return &found->second;
        }
        Tex made;
        made.lastUsed = frame;
        if (const std::optional<ArtImage> image = art.rasterise(piece, eighths / kBucketSteps)) {
            // White coverage: the glow's colour comes from the vertices, so one texture serves
            // every colour and alpha.
            const int pad = 2 * radius + 1;
            const int w = image->width + 2 * pad;
            const int h = image->height + 2 * pad;
            std::vector<float> plane(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
            for (int y = 0; y < image->height; ++y) {
                for (int x = 0; x < image->width; ++x) {
                    const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(x);
                    const std::size_t to = static_cast<std::size_t>(y + pad) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x + pad);
                    plane[to] = static_cast<float>(image->pixels[from] >> 24);
                }
            }
            boxBlur(plane, w, h, radius);
            std::vector<std::uint32_t> pixels(plane.size(), 0);
            const float gain = static_cast<float>(strength) / 100.0f;
            for (std::size_t i = 0; i < plane.size(); ++i) {
                const auto a = static_cast<std::uint32_t>(std::lround(std::clamp(plane[i] * gain, 0.0f, 255.0f)));
                pixels[i] = (a << 24) | 0xFFFFFFu;
            }
            made.texture = upload(pixels.data(), w, h);
            made.width = w;
            made.height = h;
            made.unitsPerPixel = 1.0 / image->scale;
            made.originX = image->originX - pad * made.unitsPerPixel;
            made.originY = image->originY - pad * made.unitsPerPixel;
            hold(made);
            ++stats.glowUploads;
        }
        return &glowTextures.emplace(keyScratch, made).first->second;
    }

    const Tex* textTexture(std::string_view text, int pixels, bool boldFace, TextAlign align) {
        keyScratch.assign(text);
        keyScratch += '|';
        keyScratch += std::to_string(pixels) + (boldFace ? "|b|" : "|r|") + std::to_string(static_cast<int>(align));
        if (auto found = textTextures.find(keyScratch); found != textTextures.end()) {
            found->second.lastUsed = frame;
            return &found->second;
        }
        Tex made;
        made.lastUsed = frame;
        TTF_Font* font = boldFace ? bold : regular;
        if (TTF_SetFontSize(font, pixels) == 0) {
            TTF_SetFontWrappedAlign(font, align == TextAlign::Left     ? TTF_WRAPPED_ALIGN_LEFT
                                          : align == TextAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
                                                                       : TTF_WRAPPED_ALIGN_RIGHT);
            // White glyphs: the field's colour comes from the vertices.
            const std::string owned(text);
            if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, owned.c_str(), SDL_Color{255, 255, 255, 255}, 0)) {
                made.texture = SDL_CreateTextureFromSurface(renderer, s);
                if (made.texture != nullptr) {
                    SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(made.texture, SDL_ScaleModeLinear);
                }
                made.width = s->w;
                made.height = s->h;
                SDL_FreeSurface(s);
                hold(made);
                ++stats.textUploads;
            }
            // An empty text renders nothing and is remembered as such.
        }
        return &textTextures.emplace(keyScratch, made).first->second;
    }

    /// Queues a texture covering width × height local units from (x, y), through the map.
    void quad(const Tex& t, const Affine& m, double x, double y, double w, double h, SDL_Color color) {
        if (t.texture == nullptr) return;
        Quad& q = quads.emplace_back();
        q.texture = t.texture;
        q.clip = clip;
        q.v = {SDL_Vertex{toOutput(m, x, y), color, {0, 0}}, SDL_Vertex{toOutput(m, x + w, y), color, {1, 0}},
               SDL_Vertex{toOutput(m, x, y + h), color, {0, 1}}, SDL_Vertex{toOutput(m, x + w, y + h), color, {1, 1}}};
        const Rect extent = m.applyToRect(Rect{x, y, w, h});
        Rect area = output;
        if (clip >= 0) {
            const SDL_Rect& c = clips[static_cast<std::size_t>(clip)];
            const Rect cut{static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.w), static_cast<double>(c.h)};
            area = area.intersected(cut);
            // A quad wholly inside its clip is drawn without it: a clip rectangle costs a
            // renderer that draws in software dearly, and here it would cut nothing.
            if (inside(extent, cut)) q.clip = -1;
        }
        q.box = extent.intersected(area);
        // What it hides: its opaque pixels, when it is drawn upright and without transparency.
        // A texel in from each edge inside the texture, which smooth scaling blends with its
        // transparent neighbours.
        if (!t.opaque.empty() && color.a == 255 && m.b == 0 && m.c == 0) {
            const auto inset = [](int edge, int border, int step) { return edge == border ? edge : edge + step; };
            const int x0 = inset(t.opaque.x0, 0, 1);
            const int y0 = inset(t.opaque.y0, 0, 1);
            const int x1 = inset(t.opaque.x1, t.width, -1);
            const int y1 = inset(t.opaque.y1, t.height, -1);
            if (x1 > x0 && y1 > y0) {
                const double u = t.unitsPerPixel;
                const Rect local{t.originX + x0 * u, t.originY + y0 * u, (x1 - x0) * u, (y1 - y0) * u};
                q.cover = m.applyToRect(local).intersected(area);
            }
        }
    }

    /// Leaves out each quad that an opaque one above it hides whole, or that shows nowhere.
    void cull() {
        covers.clear();
        const double right = output.x + output.w;
        const double bottom = output.y + output.h;
        constexpr double kFar = 1e9;
        for (auto q = quads.rbegin(); q != quads.rend(); ++q) {
            q->hidden = q->box.empty() || std::any_of(covers.begin(), covers.end(), [&](const Rect& c) { return inside(q->box, c); });
            if (q->hidden || q->cover.empty()) continue;
            // An edge inside the output gives up a pixel, for the rounding of a renderer that
            // snaps quads to whole pixels; an edge at the output's reaches as far as anything.
            Rect c = q->cover;
            const double x0 = c.x <= output.x + 0.5 ? -kFar : c.x + 1;
            const double y0 = c.y <= output.y + 0.5 ? -kFar : c.y + 1;
            const double x1 = c.x + c.w >= right - 0.5 ? kFar : c.x + c.w - 1;
            const double y1 = c.y + c.h >= bottom - 0.5 ? kFar : c.y + c.h - 1;
            if (x1 > x0 && y1 > y0) covers.push_back(Rect{x0, y0, x1 - x0, y1 - y0});
        }
    }

    /// Draws the quads that show, bottom first: consecutive ones of one texture and clip in one
    /// call.
    void submit() {
        SDL_Texture* texture = nullptr;
        int batchClip = -1;
        for (const Quad& q : quads) {
            if (q.hidden) continue;
            if (q.texture != texture || q.clip != batchClip) {
                flushBatch(texture);
                if (q.clip != batchClip) SDL_RenderSetClipRect(renderer, q.clip >= 0 ? &clips[static_cast<std::size_t>(q.clip)] : nullptr);
                texture = q.texture;
                batchClip = q.clip;
            }
            const int first = static_cast<int>(batchVertices.size());
            batchVertices.insert(batchVertices.end(), q.v.begin(), q.v.end());
            for (const int i : kIndices) batchIndices.push_back(first + i);
            ++stats.framePieces;
        }
        flushBatch(texture);
        if (batchClip >= 0) SDL_RenderSetClipRect(renderer, nullptr);
    }

    void flushBatch(SDL_Texture* texture) {
        if (batchIndices.empty()) return;
        SDL_RenderGeometry(renderer, texture, batchVertices.data(), static_cast<int>(batchVertices.size()),
                           batchIndices.data(), static_cast<int>(batchIndices.size()));
        ++stats.frameDrawCalls;
        batchVertices.clear();
        batchIndices.clear();
    }

    /// Draws again, inside `within` alone, every quad of this frame that touches it, bottom
    /// first, over black.
    void submitWithin(const SDL_Rect& within) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer, &within);
        SDL_Texture* texture = nullptr;
        SDL_Rect batchClip{0, 0, -1, -1};
        for (const Shown& q : showing) {
            if (!SDL_HasIntersection(&q.box, &within)) continue;
            SDL_Rect cut = within;
            if (q.clip.w >= 0 && !SDL_IntersectRect(&q.clip, &within, &cut)) continue;
            if (q.texture != texture || !SDL_RectEquals(&cut, &batchClip)) {
                flushBatch(texture);
                if (!SDL_RectEquals(&cut, &batchClip)) SDL_RenderSetClipRect(renderer, &cut);
                texture = q.texture;
                batchClip = cut;
            }
            const int first = static_cast<int>(batchVertices.size());
            batchVertices.insert(batchVertices.end(), q.v.begin(), q.v.end());
            for (const int i : kIndices) batchIndices.push_back(first + i);
            ++stats.framePieces;
        }
        flushBatch(texture);
        SDL_RenderSetClipRect(renderer, nullptr);
    }

    /// The output pixels to repaint, merged while they overlap; past a few, one box around all.
    void addDamage(const SDL_Rect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        SDL_Rect grown = r;
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t i = 0; i < damage.size(); ++i) {
                if (SDL_HasIntersection(&damage[i], &grown)) {
                    grown = unite(grown, damage[i]);
                    damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
                    merged = true;
                    break;
                }
            }
        }
        damage.push_back(grown);
        constexpr std::size_t kMostRectangles = 8;
        if (damage.size() > kMostRectangles) {
            SDL_Rect all = damage.front();
            for (const SDL_Rect& d : damage) all = unite(all, d);
            damage.assign(1, all);
        }
    }

    /// Where this frame's quads (showing) differ from the kept picture's (shown): the boxes of
    /// the quads of either that the other does not draw alike in the same order (a longest
    /// common subsequence of the two lists). A pixel outside them is covered by the same quads
    /// in the same order in both, so it is already right.
    void diffKept() {
        damage.clear();
        const std::size_t n = shown.size();
        const std::size_t m = showing.size();
        std::size_t head = 0;
        while (head < n && head < m && shown[head].same(showing[head])) ++head;
        std::size_t tail = 0;
        while (tail < n - head && tail < m - head && shown[n - 1 - tail].same(showing[m - 1 - tail])) ++tail;
        const std::size_t a = n - head - tail;
        const std::size_t b = m - head - tail;
        constexpr std::size_t kLargestTable = 1u << 16;
        if ((a + 1) * (b + 1) > kLargestTable) {
            for (std::size_t i = head; i < n - tail; ++i) addDamage(shown[i].box);
            for (std::size_t j = head; j < m - tail; ++j) addDamage(showing[j].box);
            return;
        }
        // lcs[i][j]: the longest common run of shown[head+i..] and showing[head+j..].
        const std::size_t stride = b + 1;
        lcs.assign((a + 1) * stride, 0);
        for (std::size_t i = a; i-- > 0;) {
            for (std::size_t j = b; j-- > 0;) {
                lcs[i * stride + j] = shown[head + i].same(showing[head + j])
                                          ? static_cast<std::uint16_t>(lcs[(i + 1) * stride + j + 1] + 1)
                                          : std::max(lcs[(i + 1) * stride + j], lcs[i * stride + j + 1]);
            }
        }
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < a || j < b) {
            if (i < a && j < b && shown[head + i].same(showing[head + j])) {
                ++i;
                ++j;
            } else if (j == b || (i < a && lcs[(i + 1) * stride + j] >= lcs[i * stride + j + 1])) {
                addDamage(shown[head + i++].box);
            } else {
                addDamage(showing[head + j++].box);
            }
        }
    }

    /// The frame's visible quads as the kept picture records them.
    void listShowing() {
        showing.clear();
        for (const Quad& q : quads) {
            if (q.hidden) continue;
            Shown& s = showing.emplace_back();
            s.texture = q.texture;
            s.v = q.v;
            if (q.clip >= 0) s.clip = clips[static_cast<std::size_t>(q.clip)];
            // Out to whole pixels and one more for the rasteriser's rounding.
            const int x0 = static_cast<int>(std::floor(q.box.x)) - 1;
            const int y0 = static_cast<int>(std::floor(q.box.y)) - 1;
            const int x1 = static_cast<int>(std::ceil(q.box.x + q.box.w)) + 1;
            const int y1 = static_cast<int>(std::ceil(q.box.y + q.box.h)) + 1;
            const SDL_Rect whole{0, 0, static_cast<int>(output.w), static_cast<int>(output.h)};
            const SDL_Rect box{x0, y0, x1 - x0, y1 - y0};
            if (!SDL_IntersectRect(&box, &whole, &s.box)) s.box = SDL_Rect{0, 0, 0, 0};
            if (software && s.box.w > 0) {
                int tw = 0;
                int th = 0;
                SDL_QueryTexture(q.texture, nullptr, nullptr, &tw, &th);
                s.scaledCopy = drawnScaled(s.v, tw, th);
            }
        }
    }

    /// Grows the damage until no rectangle of it cuts a quad that SDL's software renderer draws
    /// as a scaled copy: each such quad it touches is repainted whole (as far as its own clip
    /// lets it show), so it samples its texture as a whole redraw does.
    void widenOverScaledCopies() {
        for (bool grown = true; grown;) {
            grown = false;
            for (const Shown& q : showing) {
                if (!q.scaledCopy) continue;
                SDL_Rect drawn = q.box;
                if (q.clip.w >= 0 && !SDL_IntersectRect(&q.clip, &q.box, &drawn)) continue;
                for (const SDL_Rect& d : damage) {
                    SDL_Rect cut;
                    if (!SDL_IntersectRect(&drawn, &d, &cut) || SDL_RectEquals(&cut, &drawn)) continue;
                    addDamage(drawn);
                    grown = true;
                    break;
                }
            }
        }
    }

    /// The kept picture of w × h pixels, made when missing or of another size; false when the
    /// renderer cannot give one (then frames are drawn whole).
    bool keptTarget(int w, int h) {
        if (!keep) return false;
        if (kept != nullptr && keptWidth == w && keptHeight == h) return true;
        if (kept != nullptr) SDL_DestroyTexture(kept);
        keptValid = false;
        kept = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (kept == nullptr) {
            trace("RENDER", std::string("cannot keep the picture in a texture (") + SDL_GetError() + "); drawing every frame whole");
            keep = false;
            return false;
        }
        SDL_SetTextureBlendMode(kept, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(kept, SDL_ScaleModeNearest);
        keptWidth = w;
        keptHeight = h;
        return true;
    }

    /// Lists this frame's quads and finds where they differ from the kept picture's (damage);
    /// true when the frame is to be composed whole: nothing is kept, or the change passes half
    /// of the w × h output.
    bool planKept(int w, int h) {
        listShowing();
        if (!keptValid) return true;
        diffKept();
        if (exactCuts) widenOverScaledCopies();
        std::uint64_t changed = 0;
        for (const SDL_Rect& d : damage) changed += area(d);
        return changed * 2 > static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    }

    /// The frame composed whole, planned so or because a rectangle cannot be cut exactly.
    bool composedWhole(bool planned) const { return planned || (!exactCuts && !damage.empty()); }

    /// Composes the frame in the renderer's current target: whole, or inside the damage alone;
    /// the target then keeps this frame's picture.
    void repaintKept(bool whole, int w, int h) {
        if (whole) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            submit();
            stats.frameRepainted = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
        } else if (!damage.empty()) {
            for (const SDL_Rect& d : damage) {
                submitWithin(d);
                stats.frameRepainted += area(d);
            }
            ++stats.partialFrames;
        }
        shown.swap(showing);
        keptValid = true;
    }

    /// Brings the kept picture up to this frame's quads and copies it to the output.
    void composeKept(int w, int h) {
        const bool whole = composedWhole(planKept(w, h));
        SDL_SetRenderTarget(renderer, kept);
        repaintKept(whole, w, h);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, kept, nullptr, nullptr);
    }

    /// Brings the window's surface up to this frame's quads, noting what the present is to send.
    /// A surface of another size is a new one, its pixels undefined: composed whole.
    void composeInSurface(int w, int h) {
        if (w != keptWidth || h != keptHeight) keptValid = false;
        keptWidth = w;
        keptHeight = h;
        if (!keep) {
            keptValid = false;
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            submit();
            stats.frameRepainted = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
            sendWhole = true;
            return;
        }
        // Composed whole for want of an exact cut, the picture outside the damage is still as it
        // was: the damage alone is sent.
        const bool planned = planKept(w, h);
        repaintKept(composedWhole(planned), w, h);
        if (planned) {
            sendWhole = true;
        } else {
            sending.insert(sending.end(), damage.begin(), damage.end());
        }
    }

    /// Sends what the frames since the last present repainted from the window's surface to the
    /// window: the surface keeps every other pixel as the window already shows it.
    void presentSurface() {
        SDL_RenderFlush(renderer);
        stats.framePresented = 0;
        presented.clear();
        const auto [w, h] = outputSize();
        int failed = 0;
        if (sendWhole) {
            failed = SDL_UpdateWindowSurface(window);
            presented.push_back(Rect{0, 0, static_cast<double>(w), static_cast<double>(h)});
            stats.framePresented = static_cast<std::uint64_t>(std::max(w, 0)) * static_cast<std::uint64_t>(std::max(h, 0));
        } else if (!sending.empty()) {
            failed = SDL_UpdateWindowSurfaceRects(window, sending.data(), static_cast<int>(sending.size()));
            for (const SDL_Rect& r : sending) {
                presented.push_back(Rect{static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.w), static_cast<double>(r.h)});
                stats.framePresented += area(r);
            }
        }
        if (failed != 0) {
            // The surface went with a resize between the draw and the present: the next frame
            // is composed and sent whole on the new one.
            trace("RENDER", std::string("cannot show the window's surface: ") + SDL_GetError());
            keptValid = false;
        }
        sendWhole = false;
        sending.clear();
    }

    void drawArt(std::string_view piece, const Affine& m, double alpha, const Glow* glow) {
        const double scale = m.maxScale();
        if (!(scale > 0)) return;
        const double bucket = fitBucket(piece, scaleBucket(scale));
        if (glow != nullptr && glow->alpha > 0) {
            const Tex& g = *glowTexture(piece, bucket, *glow);
            const SDL_Color tint{static_cast<std::uint8_t>(glow->color >> 16), static_cast<std::uint8_t>(glow->color >> 8),
                                 static_cast<std::uint8_t>(glow->color), toByte(alpha * glow->alpha)};
            quad(g, m, g.originX, g.originY, g.width * g.unitsPerPixel, g.height * g.unitsPerPixel, tint);
        }
        const Tex& t = *artTexture(piece, bucket);
        quad(t, m, t.originX, t.originY, t.width * t.unitsPerPixel, t.height * t.unitsPerPixel,
             SDL_Color{255, 255, 255, toByte(alpha)});
    }

    void drawText(std::string_view text, const TextStyle& style, const Affine& m, double alpha) {
        if (text.empty() || !(style.size > 0)) return;
        const double scale = m.maxScale();
        const int pixels = std::clamp(static_cast<int>(std::lround(style.size * scale)), 1, kMaxTextPixels);
        const Tex& t = *textTexture(text, pixels, style.bold, style.align);
        if (t.texture == nullptr) return;
        const double unit = style.size / pixels;
        const double w = t.width * unit;
        const double h = t.height * unit;
        const double x = style.align == TextAlign::Left     ? kTextGutter
                         : style.align == TextAlign::Center ? (style.width - w) / 2
                                                            : style.width - kTextGutter - w;
        const double y = (style.height - h) / 2;
        const SDL_Color color{static_cast<std::uint8_t>(style.color >> 16), static_cast<std::uint8_t>(style.color >> 8),
                              static_cast<std::uint8_t>(style.color),
                              toByte(alpha * static_cast<double>(style.color >> 24) / 255.0)};
        quad(t, m, x, y, w, h, color);
    }

    void drawNode(const Engine& e, ClipId id, const Affine& parent, double parentAlpha, const Glow* glow) {
        const NodeView v = e.nodeView(id);
        if (!v.visible) return;
        if (v.mask != nullptr) {
            drawMasked(e, id, parent, parentAlpha, glow, parent.applyToRect(*v.mask));
            return;
        }
        drawVisible(e, id, v, parent, parentAlpha, glow);
    }

    // A masked node draws inside the output box of its mask, within any mask around it.
    void drawMasked(const Engine& e, ClipId id, const Affine& parent, double parentAlpha, const Glow* glow,
                    const Rect& box) {
        // Within the output (or the clip around it) first: a mask's edges may lie far outside
        // the range of the int pixels a clip rectangle takes.
        const int outer = clip;
        Rect area = box.intersected(output);
        if (outer >= 0) {
            const SDL_Rect& o = clips[static_cast<std::size_t>(outer)];
            area = area.intersected(Rect{static_cast<double>(o.x), static_cast<double>(o.y), static_cast<double>(o.w), static_cast<double>(o.h)});
        }
        if (!(area.w > 0 && area.h > 0)) return;
        const int left = static_cast<int>(std::floor(area.x));
        const int top = static_cast<int>(std::floor(area.y));
        clips.push_back(SDL_Rect{left, top, static_cast<int>(std::ceil(area.x + area.w)) - left,
                                 static_cast<int>(std::ceil(area.y + area.h)) - top});
        clip = static_cast<int>(clips.size()) - 1;
        drawVisible(e, id, e.nodeView(id), parent, parentAlpha, glow);
        clip = outer;
    }

    /// Another engine's game area fitted into area (the clip's units), aspect kept, centred,
    /// clipped to area.
    void drawInset(const Engine& other, const Rect& area, const Affine& world, double alpha) {
        const ClipId top = other.root();
        if (!top || !(area.w > 0 && area.h > 0)) return;
        const double gw = other.content().width;
        const double gh = other.content().height;
        if (!(gw > 0 && gh > 0)) return;
        const double s = std::min(area.w / gw, area.h / gh);
        const Affine into = Affine::of(area.x + (area.w - gw * s) / 2, area.y + (area.h - gh * s) / 2, s, s, 0).then(world);
        const int outer = clip;
        Rect box = world.applyToRect(area).intersected(output);
        if (outer >= 0) {
            const SDL_Rect& o = clips[static_cast<std::size_t>(outer)];
            box = box.intersected(Rect{static_cast<double>(o.x), static_cast<double>(o.y), static_cast<double>(o.w), static_cast<double>(o.h)});
        }
        if (!(box.w > 0 && box.h > 0)) return;
        const int left = static_cast<int>(std::floor(box.x));
        const int topPx = static_cast<int>(std::floor(box.y));
        clips.push_back(SDL_Rect{left, topPx, static_cast<int>(std::ceil(box.x + box.w)) - left,
                                 static_cast<int>(std::ceil(box.y + box.h)) - topPx});
        clip = static_cast<int>(clips.size()) - 1;
        drawNode(other, top, into, alpha, nullptr);
        clip = outer;
    }

    void drawVisible(const Engine& e, ClipId id, const NodeView& v, const Affine& parent, double parentAlpha,
                     const Glow* glow) {
        const double alpha = parentAlpha * std::clamp(v.transform.alpha, 0.0, 1.0);
        if (alpha <= 0) return;
        const Affine world = Affine::of(v.transform.x, v.transform.y, v.transform.scaleX, v.transform.scaleY, v.transform.rotation).then(parent);
        switch (v.kind) {
        case NodeKind::Art:
            drawArt(v.art, world, alpha, glow);
            break;
        case NodeKind::Text:
            if (v.style != nullptr) drawText(v.text, *v.style, world, alpha);
            break;
        case NodeKind::Clip: {
            // The nearest glowing clip lends its glow to every piece beneath it.
            const Glow* inherited = v.glow != nullptr ? v.glow : glow;
            // Another engine's picture first, so that the clip's children can mark things on it.
            if (v.inset != nullptr) drawInset(*v.inset, *v.insetArea, world, alpha);
            for (const ClipId child : e.childrenView(id)) drawNode(e, child, world, alpha, inherited);
            break;
        }
        }
    }

    /// While the textures held pass the budget, drops the least recently drawn of those that
    /// this frame did not draw: what no clip shows goes first, and what the frame shows stays
    /// even past the budget.
    void evictPastBudget() {
        if (stats.textureBytes <= budget) return;
        struct Candidate {
            std::uint64_t lastUsed;
            Tex* tex;
        };
        std::vector<Candidate> unshown;
        const auto consider = [&](Tex& t) {
            if (t.lastUsed < frame) unshown.push_back({t.lastUsed, &t});
        };
        for (auto& [piece, list] : artTextures) {
            for (ArtTex& t : list) consider(t.tex);
        }
        for (auto& [key, t] : textTextures) consider(t);
        for (auto& [key, t] : glowTextures) consider(t);
        std::stable_sort(unshown.begin(), unshown.end(), [](const Candidate& a, const Candidate& b) { return a.lastUsed < b.lastUsed; });
        std::size_t evicted = 0;
        for (const Candidate& c : unshown) {
            if (stats.textureBytes <= budget) break;
            release(*c.tex);
            c.tex->lastUsed = 0;  // marks it for removal below
            ++evicted;
        }
        if (evicted == 0) return;
        stats.evictions += evicted;
        // A texture made later may take a dropped one's address: the kept quads must not be
        // taken for the same.
        keptValid = false;
        const auto gone = [](const Tex& t) { return t.lastUsed == 0; };
        for (auto it = artTextures.begin(); it != artTextures.end();) {
            std::erase_if(it->second, [&](const ArtTex& t) { return gone(t.tex); });
            it = it->second.empty() ? artTextures.erase(it) : std::next(it);
        }
        for (auto* cache : {&textTextures, &glowTextures}) std::erase_if(*cache, [&](const auto& kv) { return gone(kv.second); });
    }

    /// Drops every texture made from the art's pixels (the art and the glows), to be made again.
    void dropArt() {
        for (auto& [piece, list] : artTextures) {
            for (ArtTex& t : list) release(t.tex);
        }
        artTextures.clear();
        for (auto& [key, t] : glowTextures) release(t);
        glowTextures.clear();
        // The new textures may take the old ones' addresses: the kept picture is drawn anew.
        keptValid = false;
    }

    std::size_t cached() const {
        std::size_t n = textTextures.size() + glowTextures.size();
        for (const auto& [piece, list] : artTextures) n += list.size();
        return n;
    }

    std::pair<int, int> outputSize() const {
        int w = 0;
        int h = 0;
        if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return {0, 0};
        return {w, h};
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

Renderer::Made Renderer::offscreen(const ArtLibrary& art, const FontFiles& fonts, int width, int height) {
    if (width <= 0 || height <= 0) {
        return "an offscreen picture needs a positive size (asked for " + std::to_string(width) + "x" +
               std::to_string(height) + ")";
    }
    auto impl = std::make_unique<Impl>(art);
    if (std::string error = impl->openFonts(fonts); !error.empty()) return error;
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl->surface == nullptr) return std::string("cannot make the offscreen picture: ") + SDL_GetError();
    impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (impl->renderer == nullptr) return std::string("cannot make the offscreen renderer: ") + SDL_GetError();
    impl->readInfo();
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Renderer::Made Renderer::forWindow(SDL_Window* window, const ArtLibrary& art, const FontFiles& fonts, WindowPresent how) {
    auto impl = std::make_unique<Impl>(art);
    if (std::string error = impl->openFonts(fonts); !error.empty()) return error;
    impl->window = window;
    const auto accelerated = [window] { return SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC); };
    bool onCpu = false;
    if (how != WindowPresent::Surface) {
        impl->renderer = accelerated();
        if (impl->renderer == nullptr) {
            trace("RENDER", std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in the window's surface");
        } else if (how == WindowPresent::Auto) {
            if (const std::string cpu = cpuRasteriser(impl->renderer); !cpu.empty()) {
                trace("RENDER", "the GPU renderer is " + cpu + ", which draws on the CPU; drawing in the window's surface");
                SDL_DestroyRenderer(impl->renderer);
                impl->renderer = nullptr;
                onCpu = true;
            }
        }
    }
    if (impl->renderer == nullptr) {
        // The window's surface shown as it is: through a texture of a GPU renderer instead (SDL's
        // choice on some systems), every present would send the whole picture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        impl->inSurface = impl->renderer != nullptr;
        if (impl->renderer == nullptr && onCpu) {
            trace("RENDER", std::string("the window has no surface to draw in (") + SDL_GetError() + "); drawing with the GPU renderer");
            impl->renderer = accelerated();
        }
    }
    if (impl->renderer == nullptr) return std::string("cannot make a renderer for the window: ") + SDL_GetError();
    impl->readInfo();
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::draw(const Engine& engine) {
    Impl& m = *impl_;
    ++m.frame;
    ++m.stats.frames;
    // Pixels that arrived since the textures were made (art_pack.h) replace them.
    if (m.artGeneration != m.art.generation()) {
        m.dropArt();
        m.artGeneration = m.art.generation();
    }
    const auto [w, h] = m.outputSize();
    const ContentSet& content = engine.content();
    m.stats.frameDrawCalls = 0;
    m.stats.framePieces = 0;
    m.stats.frameHidden = 0;
    m.stats.frameRepainted = 0;
    m.quads.clear();
    m.clips.clear();
    m.clip = -1;
    m.output = Rect{0, 0, static_cast<double>(w), static_cast<double>(h)};
    m.exactCuts = !m.software || (content.width > 0 && content.height > 0 && w % content.width == 0 && h % content.height == 0);
    if (w > 0 && h > 0 && content.width > 0 && content.height > 0 && engine.valid(engine.root())) {
        const double sx = static_cast<double>(w) / content.width;
        const double sy = static_cast<double>(h) / content.height;
        m.glowStretch = std::max(sx, sy);
        m.drawNode(engine, engine.root(), Affine{sx, 0, 0, sy, 0, 0}, 1.0, nullptr);
        m.cull();
        m.stats.frameHidden = static_cast<std::uint64_t>(std::count_if(m.quads.begin(), m.quads.end(), [](const Quad& q) { return q.hidden; }));
    }
    if (w > 0 && h > 0 && m.inSurface) {
        m.composeInSurface(w, h);
    } else if (w > 0 && h > 0 && m.keptTarget(w, h)) {
        m.composeKept(w, h);
    } else {
        SDL_SetRenderDrawColor(m.renderer, 0, 0, 0, 255);
        SDL_RenderClear(m.renderer);
        m.submit();
        m.stats.frameRepainted = static_cast<std::uint64_t>(std::max(w, 0)) * static_cast<std::uint64_t>(std::max(h, 0));
    }
    m.evictPastBudget();
}

void Renderer::present() {
    if (impl_->inSurface) {
        impl_->presentSurface();
    } else if (impl_->window != nullptr) {
        SDL_RenderPresent(impl_->renderer);
    } else {
        SDL_RenderFlush(impl_->renderer);
    }
}

std::vector<std::uint32_t> Renderer::readPixels() {
    const auto [w, h] = impl_->outputSize();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), 0);
    if (pixels.empty()) return pixels;
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0) {
        trace("RENDER", std::string("cannot read the picture back: ") + SDL_GetError());
        std::fill(pixels.begin(), pixels.end(), 0u);
    }
    return pixels;
}

std::string Renderer::savePng(const std::string& file) {
    const auto [w, h] = impl_->outputSize();
    std::vector<std::uint32_t> pixels = readPixels();
    if (pixels.empty()) return "cannot write \"" + file + "\": the picture is empty";
    // Encoded in memory and written whole, so a write that fails (a full disk, /dev/full), at any
    // byte up to the last one's reaching the file, fails the picture.
    std::string error;
    const std::string png = encodePng(ArtImage{.width = w, .height = h, .pixels = std::move(pixels)}, error);
    if (png.empty()) return "cannot write \"" + file + "\": " + error;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        return "cannot write \"" + file + "\" (" + std::strerror(errno) + "); check that its folder exists, is writable and has room";
    }
    return {};
}

int Renderer::outputWidth() const { return impl_->outputSize().first; }
int Renderer::outputHeight() const { return impl_->outputSize().second; }
bool Renderer::vsync() const { return impl_->vsync; }
bool Renderer::presentsSurface() const { return impl_->inSurface; }
const std::vector<Rect>& Renderer::presented() const { return impl_->presented; }
void Renderer::setTextureBudget(std::size_t bytes) { impl_->budget = bytes; }

void Renderer::setRepaint(Repaint how) {
    Impl& m = *impl_;
    if (how == Repaint::Whole) {
        m.keep = false;
        if (m.kept != nullptr) SDL_DestroyTexture(m.kept);
        m.kept = nullptr;
        m.keptValid = false;
        return;
    }
    SDL_RendererInfo info{};
    m.keep = SDL_GetRendererInfo(m.renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
}

void Renderer::invalidate() { impl_->keptValid = false; }

RenderStats Renderer::stats() const {
    RenderStats s = impl_->stats;
    s.cachedTextures = impl_->cached();
    return s;
}

// --- screenshots -----------------------------------------------------------------------------------

std::string Screenshotter::prepare(const App& app) {
    if (renderer_) return {};
    auto made = Renderer::offscreen(app.art(), fonts_, app.content().width, app.content().height);
    if (auto* error = std::get_if<std::string>(&made)) return *error;
    renderer_ = std::move(std::get<std::unique_ptr<Renderer>>(made));
    return {};
}

std::string Screenshotter::operator()(App& app, const std::string& file) {
    if (app.engine() == nullptr) return "nothing to take a screenshot of: the game is not running (boot first)";
    if (std::string error = prepare(app); !error.empty()) return error;
    renderer_->draw(*app.engine());
    renderer_->present();
    return renderer_->savePng(file);
}

std::variant<std::vector<std::uint32_t>, std::string> Screenshotter::pixels(App& app) {
    if (app.engine() == nullptr) return std::string("nothing to draw: the game is not running (boot first)");
    if (std::string error = prepare(app); !error.empty()) return error;
    renderer_->draw(*app.engine());
    renderer_->present();
    return renderer_->readPixels();
}

}  // namespace tw::platform
