// Art packs: the draw scales and first screens of the content, writing the tiers' pictures in
// parts, reading them back as they arrive.
#include "platform/draw/art_pack.h"

#include <SDL.h>
#include <SDL_image.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/engine/log.h"
#include "platform/draw/render.h"

namespace tw::platform {

namespace {

constexpr char kMagic[8] = {'T', 'W', 'A', 'R', 'T', 'P', 'K', '2'};
/// Largest picture side a pack holds; past it the piece is drawn magnified, as the renderer does
/// past its own largest texture.
constexpr double kMaxPictureSide = 4096;
/// Scales the walk keeps apart: the renderer's buckets are 1/8, so 1/64 tells every bucket apart.
constexpr double kScaleGrain = 64;
/// Pictures encoded at once, at most (one a thread).
constexpr std::size_t kEncoders = 4;

double larger(const Transform& t) { return std::max(std::abs(t.scaleX), std::abs(t.scaleY)); }
double grain(double s) { return std::round(s * kScaleGrain) / kScaleGrain; }

struct Walk {
    const ContentSet& content;
    DrawScales out;
    std::set<std::pair<std::string, double>, std::less<>> seen;  ///< symbols at a scale, walked

    void symbol(const std::string& name, double scale) {
        if (!seen.insert({name, grain(scale)}).second) return;
        const SymbolDef* def = content.symbol(name);
        if (def == nullptr) return;
        for (const Placement& p : def->placements) {
            std::set<double> own;
            // A zoomed layer enlarges what it holds. A piece at alpha 0 (a tap pad, a drop area) is
            // never drawn there, so it needs no picture at that size: its hit mask is enough.
            for (const Keyframe& k : p.keyframes) {
                if (p.kind == PlacementKind::Art && !(k.transform.alpha > 0)) continue;
                own.insert(grain(scale * larger(p.layer.apply(k.transform))));
            }
            for (const double s : own) {
                if (!(s > 0)) continue;
                if (p.kind == PlacementKind::Art) out[p.ref].insert(s);
                if (p.kind == PlacementKind::Symbol) symbol(p.ref, s);
            }
        }
    }
};

/// Every way the root reaches each piece, screen by screen: the first screen that shows it.
struct ScreenWalk {
    const ContentSet& content;
    FirstScreens out;
    std::set<std::string, std::less<>> seen;  ///< symbols walked, each at its earliest screen

    void art(const std::string& piece, int screen) {
        const auto [at, added] = out.emplace(piece, screen);
        if (!added) at->second = std::min(at->second, screen);
    }
    void symbol(const std::string& name, int screen) {
        if (!seen.insert(name).second) return;
        const SymbolDef* def = content.symbol(name);
        if (def == nullptr) return;
        for (const Placement& p : def->placements) {
            if (p.kind == PlacementKind::Art) art(p.ref, screen);
            if (p.kind == PlacementKind::Symbol) symbol(p.ref, screen);
        }
    }
};

/// An SDL stream that appends what is written to a string.
SDL_RWops* appendingStream(std::string& into) {
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return nullptr;
    rw->hidden.unknown.data1 = &into;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
        auto* s = static_cast<std::string*>(self->hidden.unknown.data1);
        return whence == RW_SEEK_END || whence == RW_SEEK_CUR ? static_cast<Sint64>(s->size()) : -1;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t n) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)->append(static_cast<const char*>(data), size * n);
        return n;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

static_assert(std::endian::native == std::endian::little,
              "pictures are 0xAARRGGBB words, handed to WebP as their bytes B, G, R, A");

std::string encodeWebp(const ArtImage& image, int quality, std::string& error) {
    WebPConfig config;
    WebPPicture picture;
    if (WebPConfigInit(&config) == 0 || WebPPictureInit(&picture) == 0) {
        error = "the WebP library is not the one this was built with";
        return {};
    }
    if (quality < 0) {
        WebPConfigLosslessPreset(&config, 2);
    } else {
        config.quality = static_cast<float>(std::min(quality, 100));
        config.method = 4;  // 6 saves 2 % of the bytes in ten times the time
        config.use_sharp_yuv = 1;   // colour edges stay where the art has them
        config.alpha_quality = 100; // the hit masks keep every bit
        config.alpha_filtering = 2;
    }
    config.exact = 1;  // transparent pixels keep their colour, which smooth scaling blends in at edges
    picture.use_argb = 1;
    picture.width = image.width;
    picture.height = image.height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    std::string bytes;
    if (WebPPictureImportBGRA(&picture, reinterpret_cast<const std::uint8_t*>(image.pixels.data()), image.width * 4) == 0 ||
        WebPEncode(&config, &picture) == 0) {
        error = "WebP error " + std::to_string(static_cast<int>(picture.error_code));
    } else {
        bytes.assign(reinterpret_cast<const char*>(writer.mem), writer.size);
    }
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
    return bytes;
}

/// The picture decoded is the art's but for a blur of edges by a fraction of a pixel: each
/// premultiplied channel lies within the darkest and the brightest of the art's around it (one
/// pixel each way), give or take kNearTolerance, but for a few in kNearOutside of them; the alpha
/// is the art's exactly (the hit masks).
constexpr int kNearTolerance = 24;
constexpr double kNearOutside = 0.001;

bool nearArt(const ArtImage& art, const std::string& webp) {
    const int w = art.width;
    const int h = art.height;
    std::vector<std::uint32_t> got(art.pixels.size());
    if (WebPDecodeBGRAInto(reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size(),
                           reinterpret_cast<std::uint8_t*>(got.data()), got.size() * 4, w * 4) == nullptr) {
        return false;
    }
    const auto premultiplied = [](std::uint32_t p, int shift) {
        return static_cast<int>(((p >> shift) & 0xFF) * (p >> 24) / 255);
    };
    std::size_t outside = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            if ((got[i] >> 24) != (art.pixels[i] >> 24)) return false;
            for (const int shift : {16, 8, 0}) {
                int low = 255;
                int high = 0;
                for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
                    for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                        const int v = premultiplied(art.pixels[static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx)], shift);
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                }
                const int v = premultiplied(got[i], shift);
                if (v < low - kNearTolerance || v > high + kNearTolerance) ++outside;
            }
        }
    }
    return static_cast<double>(outside) <= kNearOutside * 3.0 * static_cast<double>(art.pixels.size());
}

/// The smallest of the encodings that keeps the picture near the art: the quality asked for,
/// then higher ones, then every pixel kept.
std::string encodeNear(const ArtImage& image, int quality, std::string& error) {
    if (quality < 0) return encodeWebp(image, -1, error);
    for (const int q : {quality, (quality + 100) / 2, 100}) {
        std::string webp = encodeWebp(image, q, error);
        if (!error.empty() || nearArt(image, webp)) return webp;
        if (q == 100) break;
    }
    return encodeWebp(image, -1, error);
}

/// The parts of a pack: their bytes, read from beside the index when a picture in them is first
/// needed and the file is there. A part still on its way is looked for again at the next need.
class PackShelf {
public:
    struct Part {
        std::string path;
        std::size_t bytes = 0;
    };
    explicit PackShelf(std::vector<Part> parts) : parts_(std::move(parts)), loaded_(parts_.size()), seen_(parts_.size(), 0) {}

    /// The part's bytes; null while its file is not there, or not yet whole.
    const std::string* bytes(std::size_t part) const {
        if (loaded_[part]) return loaded_[part].get();
        const Part& p = parts_[part];
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(p.path, ec);
        if (ec || size == seen_[part]) return nullptr;
        seen_[part] = size;
        if (size != p.bytes) {
            trace("ART", "[" + p.path + "] holds " + std::to_string(size) + " bytes where the index says " +
                             std::to_string(p.bytes) + "; its pictures are not drawn until it is whole (else build the art pack again)");
            return nullptr;
        }
        std::ifstream in(p.path, std::ios::binary);
        auto data = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (data->size() != p.bytes) return nullptr;
        loaded_[part] = std::move(data);
        return loaded_[part].get();
    }

private:
    std::vector<Part> parts_;
    mutable std::vector<std::shared_ptr<const std::string>> loaded_;
    mutable std::vector<std::uintmax_t> seen_;  ///< the size last found, so a short file is read once it grows
};

/// A piece's pictures in the pack's parts, decoded on demand.
class PackSource final : public ArtSource {
public:
    struct Picture {
        double scale;
        std::size_t part;
        std::size_t offset;
        std::size_t length;
    };
    PackSource(std::shared_ptr<const PackShelf> shelf, std::string name, Rect box, std::vector<Picture> pictures)
        : shelf_(std::move(shelf)), name_(std::move(name)), box_(box), pictures_(std::move(pictures)) {}

    std::optional<ArtImage> draw(double scale) const override {
        // Sorted by scale: the first at least as large as asked among those there, else the largest there.
        const Picture* chosen = nullptr;
        const std::string* bytes = nullptr;
        for (const Picture& p : pictures_) {
            const std::string* part = shelf_->bytes(p.part);
            if (part == nullptr) continue;
            chosen = &p;
            bytes = part;
            if (p.scale >= scale - 1e-9) break;
        }
        if (chosen == nullptr) return std::nullopt;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data() + chosen->offset);
        ArtImage image;
        if (WebPGetInfo(data, chosen->length, &image.width, &image.height) == 0) return unreadable(*chosen);
        image.scale = chosen->scale;
        image.originX = box_.x;
        image.originY = box_.y;
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        const std::size_t size = image.pixels.size() * 4;
        if (WebPDecodeBGRAInto(data, chosen->length, reinterpret_cast<std::uint8_t*>(image.pixels.data()), size,
                               image.width * 4) == nullptr) {
            return unreadable(*chosen);
        }
        return image;
    }

private:
    std::optional<ArtImage> unreadable(const Picture& p) const {
        trace("ART", "[" + name_ + "] its packed picture at scale " + std::to_string(p.scale) +
                         " cannot be read; build the art pack again");
        return std::nullopt;
    }

    std::shared_ptr<const PackShelf> shelf_;
    std::string name_;
    Rect box_;
    std::vector<Picture> pictures_;
};

}  // namespace

std::string encodePng(const ArtImage& image, std::string& error) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.pixels.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) {
        error = SDL_GetError();
        return {};
    }
    std::string bytes;
    SDL_RWops* rw = appendingStream(bytes);
    const int rc = rw != nullptr ? IMG_SavePNG_RW(s, rw, 1) : -1;
    SDL_FreeSurface(s);
    if (rc != 0) error = IMG_GetError();
    return bytes;
}

DrawScales drawScales(const ContentSet& content) {
    Walk walk{content, {}, {}};
    walk.symbol(content.root, 1.0);
    // Symbols no placement names are placed by code; they are walked at scale 1.
    std::set<std::string, std::less<>> placed{content.root};
    for (const auto& [name, def] : content.symbols) {
        for (const Placement& p : def.placements) {
            if (p.kind == PlacementKind::Symbol) placed.insert(p.ref);
        }
    }
    for (const auto& [name, def] : content.symbols) {
        if (!placed.contains(name)) walk.symbol(name, 1.0);
    }
    return std::move(walk.out);
}

FirstScreens firstScreens(const ContentSet& content) {
    ScreenWalk walk{content, {}, {}};
    // What code places may show on any screen: walked first, so that it stays at 0.
    std::set<std::string, std::less<>> placed{content.root};
    for (const auto& [name, def] : content.symbols) {
        for (const Placement& p : def.placements) {
            if (p.kind == PlacementKind::Symbol) placed.insert(p.ref);
        }
    }
    for (const auto& [name, def] : content.symbols) {
        if (!placed.contains(name)) walk.symbol(name, 0);
    }
    const SymbolDef* root = content.symbol(content.root);
    if (root == nullptr) return std::move(walk.out);
    walk.seen.insert(content.root);
    // Screen by screen, so that each symbol is first walked at the earliest that shows it.
    for (int frame = 1; frame <= root->frameCount; ++frame) {
        for (const Placement& p : root->placements) {
            if (p.firstFrame > frame || p.lastFrame < frame) continue;
            if (p.kind == PlacementKind::Art) walk.art(p.ref, frame);
            if (p.kind == PlacementKind::Symbol) walk.symbol(p.ref, frame);
        }
    }
    return std::move(walk.out);
}

std::string writeArtPack(const ArtLibrary& art, const DrawScales& scales, const FirstScreens& screens,
                         const PackOptions& options, const std::string& file) {
    const std::filesystem::path index(file);
    const std::string stem = index.stem().string();
    // The screens past part 0 that bring pieces of their own, each a part, in order.
    std::map<int, std::size_t> partOf;
    for (const auto& [piece, screen] : screens) {
        if (screen > options.firstPartScreen) partOf.emplace(screen, 0);
    }
    std::size_t next = 1;
    for (auto& [screen, part] : partOf) part = next++;
    const auto part = [&](const std::string& piece) {
        const auto found = screens.find(piece);
        if (found == screens.end()) return std::size_t{0};
        const auto later = partOf.find(found->second);
        return later == partOf.end() ? std::size_t{0} : later->second;
    };
    const std::size_t perTier = next;

    nlohmann::json parts = nlohmann::json::array();
    std::vector<std::string> blobs(options.tiers.size() * perTier);
    std::map<std::string, nlohmann::json> pictures;
    // Drawing stays on this thread (one SVG library); encoding, most of the time, runs on a few
    // more, each picture landing in its part in the order drawn, so the files come out the same.
    struct Encoding {
        std::string name;
        double scale;
        std::size_t part;
        std::future<std::pair<std::string, std::string>> webp;  ///< the bytes, or the error
    };
    std::deque<Encoding> running;
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kEncoders);
    std::string failure;
    const auto land = [&]() {
        Encoding& e = running.front();
        auto [webp, error] = e.webp.get();
        if (!error.empty() && failure.empty()) failure = "cannot encode \"" + e.name + "\" for " + file + ": " + error;
        pictures[e.name].push_back({e.scale, e.part, blobs[e.part].size(), webp.size()});
        blobs[e.part] += webp;
        running.pop_front();
    };
    for (std::size_t t = 0; t < options.tiers.size() && failure.empty(); ++t) {
        const int tier = options.tiers[t];
        for (const std::string& name : art.names()) {
            const Rect box = art.bounds(name);
            std::set<double> wanted{1.0};
            const auto found = scales.find(name);
            for (const double s : found != scales.end() ? found->second : std::set<double>{1.0}) {
                double bucket = scaleBucket(s * tier);
                // Past the largest picture side the piece is magnified from the largest that fits.
                while (bucket > 0.125 && std::max(box.w, box.h) * bucket > kMaxPictureSide) bucket -= 0.125;
                wanted.insert(bucket);
            }
            const std::size_t k = t * perTier + part(name);
            for (const double s : wanted) {
                auto image = art.rasterise(name, s);
                if (!image) {
                    failure = "cannot draw \"" + name + "\" at scale " + std::to_string(s) + " for " + file;
                    break;
                }
                const double drawn = image->scale;
                const int quality = options.quality;
                running.push_back({name, drawn, k, std::async(std::launch::async, [quality, picture = std::move(*image)]() {
                                       std::string error;
                                       std::string webp = encodeNear(picture, quality, error);
                                       return std::pair{std::move(webp), std::move(error)};
                                   })});
                if (running.size() >= workers) land();
            }
            if (!failure.empty()) break;
        }
    }
    while (!running.empty()) land();
    if (!failure.empty()) return failure;
    for (std::size_t t = 0; t < options.tiers.size(); ++t) {
        const int tier = options.tiers[t];
        for (std::size_t p = 0; p < perTier; ++p) {
            int screen = options.firstPartScreen;
            for (const auto& [s, n] : partOf) {
                if (n == p) screen = s;
            }
            const std::string name = stem + "-" + std::to_string(tier) + "x-" + std::to_string(p) + ".pics";
            parts.push_back({{"file", name}, {"tier", tier}, {"screen", screen}, {"bytes", blobs[t * perTier + p].size()}});
        }
    }
    nlohmann::json pieces = nlohmann::json::array();
    for (const std::string& name : art.names()) {
        const Rect box = art.bounds(name);
        pieces.push_back({{"name", name}, {"box", {box.x, box.y, box.w, box.h}}, {"pictures", pictures[name]}});
    }
    const auto write = [](const std::filesystem::path& to, const std::string& head, const std::string& body) {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << head << body;
        out.close();
        return static_cast<bool>(out);
    };
    for (std::size_t k = 0; k < blobs.size(); ++k) {
        const std::filesystem::path to = index.parent_path() / parts[k]["file"].get<std::string>();
        if (!write(to, {}, blobs[k])) return "cannot write \"" + to.string() + "\"; check that its folder exists and is writable";
    }
    const std::string json = nlohmann::json{{"parts", parts}, {"pieces", pieces}}.dump();
    const auto length = static_cast<std::uint32_t>(json.size());
    const char le[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                        static_cast<char>((length >> 16) & 0xFF), static_cast<char>(length >> 24)};
    if (!write(index, std::string(kMagic, sizeof kMagic) + std::string(le, sizeof le), json)) {
        return "cannot write \"" + file + "\"; check that its folder exists and is writable";
    }
    return {};
}

std::variant<std::unique_ptr<ArtLibrary>, ContentError> loadArtPack(const std::string& file) {
    const auto fail = [&file](const std::string& why) {
        return ContentError{file, "", why + "; build the art pack again (the tw_artpack target)"};
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot read the art pack");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < sizeof kMagic + 4 || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        return fail("not an art pack of this build's kind");
    }
    const auto* le = reinterpret_cast<const unsigned char*>(bytes.data() + sizeof kMagic);
    const std::size_t length = le[0] | (le[1] << 8) | (le[2] << 16) | (static_cast<std::size_t>(le[3]) << 24);
    if (sizeof kMagic + 4 + length != bytes.size()) return fail("the art pack's index is cut short");
    const nlohmann::json index = nlohmann::json::parse(bytes.begin() + sizeof kMagic + 4, bytes.end(), nullptr, false);
    if (!index.is_object() || !index.contains("pieces") || !index["pieces"].is_array() || !index.contains("parts") ||
        !index["parts"].is_array()) {
        return fail("the art pack's index is damaged");
    }
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::map<std::string, ArtLibrary::PieceSource, std::less<>> pieces;
    try {
        std::vector<PackShelf::Part> parts;
        for (const auto& p : index["parts"]) {
            const std::string name = p.at("file").get<std::string>();
            // A part lies beside its index, named by the packer.
            if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.') {
                return fail("the art pack names a part \"" + name + "\" outside its folder");
            }
            parts.push_back({(folder / name).string(), p.at("bytes").get<std::size_t>()});
        }
        auto shelf = std::make_shared<const PackShelf>(parts);
        for (const auto& piece : index["pieces"]) {
            const std::string name = piece.at("name").get<std::string>();
            const auto& b = piece.at("box");
            const Rect box{b.at(0).get<double>(), b.at(1).get<double>(), b.at(2).get<double>(), b.at(3).get<double>()};
            std::vector<PackSource::Picture> pictures;
            for (const auto& p : piece.at("pictures")) {
                const PackSource::Picture pic{p.at(0).get<double>(), p.at(1).get<std::size_t>(), p.at(2).get<std::size_t>(),
                                              p.at(3).get<std::size_t>()};
                if (pic.part >= parts.size() || pic.offset > parts[pic.part].bytes ||
                    pic.length > parts[pic.part].bytes - pic.offset) {
                    return fail("the picture of \"" + name + "\" lies outside the art pack's parts");
                }
                pictures.push_back(pic);
            }
            std::stable_sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b2) { return a.scale < b2.scale; });
            pieces.emplace(name, ArtLibrary::PieceSource{box, std::make_unique<PackSource>(shelf, name, box, std::move(pictures))});
        }
    } catch (const nlohmann::json::exception&) {
        return fail("the art pack's index is damaged");
    }
    return ArtLibrary::assemble(std::move(pieces));
}

}  // namespace tw::platform
