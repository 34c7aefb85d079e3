// Art packs: the draw scales of the content, writing a tier's pictures, reading them back.
#include "platform/draw/art_pack.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/engine/log.h"
#include "platform/draw/render.h"

namespace tw::platform {

namespace {

constexpr char kMagic[8] = {'T', 'W', 'A', 'R', 'T', 'P', 'K', '1'};
/// Largest picture side a pack holds; past it the piece is drawn magnified, as the renderer does
/// past its own largest texture.
constexpr double kMaxPictureSide = 4096;
/// Scales the walk keeps apart: the renderer's buckets are 1/8, so 1/64 tells every bucket apart.
constexpr double kScaleGrain = 64;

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
            // A zoomed layer enlarges what it holds.
            for (const Keyframe& k : p.keyframes) own.insert(grain(scale * larger(p.layer.apply(k.transform))));
            for (const double s : own) {
                if (!(s > 0)) continue;
                if (p.kind == PlacementKind::Art) out[p.ref].insert(s);
                if (p.kind == PlacementKind::Symbol) symbol(p.ref, s);
            }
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

/// A piece's pictures inside the pack's bytes, decoded on demand.
class PackSource final : public ArtSource {
public:
    struct Picture {
        double scale;
        std::size_t offset;
        std::size_t length;
        std::shared_ptr<const std::string> blob;  ///< the pictures' bytes of the pack it is in
    };
    PackSource(std::string name, Rect box, std::vector<Picture> pictures)
        : name_(std::move(name)), box_(box), pictures_(std::move(pictures)) {}
    /// Takes in another pack's pictures of the piece; at a scale both hold, the first stays.
    void add(const std::vector<Picture>& more) {
        for (const Picture& p : more) {
            if (std::none_of(pictures_.begin(), pictures_.end(), [&](const Picture& q) { return q.scale == p.scale; })) pictures_.push_back(p);
        }
        std::sort(pictures_.begin(), pictures_.end(), [](const Picture& a, const Picture& b) { return a.scale < b.scale; });
    }

    std::optional<ArtImage> draw(double scale) const override {
        if (pictures_.empty()) return std::nullopt;
        // Sorted by scale: the first at least as large as asked, else the largest.
        const auto found = std::find_if(pictures_.begin(), pictures_.end(),
                                        [scale](const Picture& p) { return p.scale >= scale - 1e-9; });
        const Picture& p = found != pictures_.end() ? *found : pictures_.back();
        SDL_RWops* rw = SDL_RWFromConstMem(p.blob->data() + p.offset, static_cast<int>(p.length));
        SDL_Surface* loaded = rw != nullptr ? IMG_LoadPNG_RW(rw) : nullptr;
        if (rw != nullptr) SDL_RWclose(rw);
        SDL_Surface* argb = loaded != nullptr ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (loaded != nullptr) SDL_FreeSurface(loaded);
        if (argb == nullptr) {
            trace("ART", "[" + name_ + "] its packed picture at scale " + std::to_string(p.scale) +
                             " cannot be read: " + IMG_GetError() + "; build the art pack again");
            return std::nullopt;
        }
        ArtImage image;
        image.width = argb->w;
        image.height = argb->h;
        image.scale = p.scale;
        image.originX = box_.x;
        image.originY = box_.y;
        image.pixels.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
        for (int y = 0; y < argb->h; ++y) {
            std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(argb->w),
                        static_cast<const char*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch,
                        static_cast<std::size_t>(argb->w) * 4);
        }
        SDL_FreeSurface(argb);
        return image;
    }

private:
    std::string name_;
    Rect box_;
    std::vector<Picture> pictures_;
};

}  // namespace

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

std::string writeArtPack(const ArtLibrary& art, const DrawScales& scales, int tier, const std::string& file) {
    nlohmann::json pieces = nlohmann::json::array();
    std::string blob;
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
        nlohmann::json pictures = nlohmann::json::array();
        for (const double s : wanted) {
            const std::optional<ArtImage> image = art.rasterise(name, s);
            if (!image) return "cannot draw \"" + name + "\" at scale " + std::to_string(s) + " for " + file;
            std::string error;
            const std::string png = encodePng(*image, error);
            if (!error.empty()) return "cannot encode \"" + name + "\" for " + file + ": " + error;
            pictures.push_back({image->scale, blob.size(), png.size()});
            blob += png;
        }
        pieces.push_back({{"name", name}, {"box", {box.x, box.y, box.w, box.h}}, {"pictures", pictures}});
    }
    const std::string index = nlohmann::json{{"tier", tier}, {"pieces", pieces}}.dump();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::uint32_t length = static_cast<std::uint32_t>(index.size());
    const unsigned char le[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                 static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    out.write(kMagic, sizeof kMagic);
    out.write(reinterpret_cast<const char*>(le), sizeof le);
    out << index << blob;
    out.close();
    if (!out) return "cannot write \"" + file + "\"; check that its folder exists and is writable";
    return {};
}

namespace {

/// The pieces read so far, with the source each keeps, to take in the next pack's pictures.
struct Read {
    std::map<std::string, ArtLibrary::PieceSource, std::less<>> pieces;
    std::map<std::string, PackSource*, std::less<>> sources;
};

/// Reads one pack into `into`; a piece already there takes in this pack's pictures too.
std::optional<ContentError> readPack(const std::string& file, Read& into) {
    const auto fail = [&file](const std::string& why) {
        return ContentError{file, "", why + "; build the art pack again (the tw_artpack target)"};
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot read the art pack");
    // Read whole, in one call: the pack is megabytes.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)), '\0');
    if (size < 0 || !in.read(bytes->data(), size)) return fail("cannot read the art pack");
    if (bytes->size() < sizeof kMagic + 4 || bytes->compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        return fail("not an art pack");
    }
    const auto* le = reinterpret_cast<const unsigned char*>(bytes->data() + sizeof kMagic);
    const std::size_t length = le[0] | (le[1] << 8) | (le[2] << 16) | (static_cast<std::size_t>(le[3]) << 24);
    const std::size_t start = sizeof kMagic + 4 + length;
    if (start > bytes->size()) return fail("the art pack is cut short");
    const nlohmann::json index = nlohmann::json::parse(bytes->begin() + sizeof kMagic + 4, bytes->begin() + static_cast<std::ptrdiff_t>(start), nullptr, false);
    if (!index.is_object() || !index.contains("pieces") || !index["pieces"].is_array()) return fail("the art pack's index is damaged");
    // The pictures keep the pack's bytes they are decoded from, offsets counted from `start`.
    const std::shared_ptr<const std::string> blob = std::move(bytes);
    const std::size_t pictureBytes = blob->size() - start;
    for (const auto& piece : index["pieces"]) {
        try {
            const std::string name = piece.at("name").get<std::string>();
            const auto& b = piece.at("box");
            const Rect box{b.at(0).get<double>(), b.at(1).get<double>(), b.at(2).get<double>(), b.at(3).get<double>()};
            std::vector<PackSource::Picture> pictures;
            for (const auto& p : piece.at("pictures")) {
                PackSource::Picture pic{p.at(0).get<double>(), p.at(1).get<std::size_t>(), p.at(2).get<std::size_t>(), blob};
                if (pic.offset > pictureBytes || pic.length > pictureBytes - pic.offset || pic.length > INT32_MAX) {
                    return fail("the picture of \"" + name + "\" lies outside the art pack");
                }
                pic.offset += start;
                pictures.push_back(pic);
            }
            if (const auto known = into.sources.find(name); known != into.sources.end()) {
                known->second->add(pictures);
                continue;
            }
            auto source = std::make_unique<PackSource>(name, box, std::vector<PackSource::Picture>{});
            source->add(pictures);
            into.sources.emplace(name, source.get());
            into.pieces.emplace(name, ArtLibrary::PieceSource{box, std::move(source)});
        } catch (const nlohmann::json::exception&) {
            return fail("the art pack's index is damaged");
        }
    }
    return std::nullopt;
}

}  // namespace

std::variant<std::unique_ptr<ArtLibrary>, ContentError> loadArtPack(const std::string& file) { return loadArtPacks({file}); }

std::variant<std::unique_ptr<ArtLibrary>, ContentError> loadArtPacks(const std::vector<std::string>& files) {
    Read read;
    for (const std::string& file : files) {
        if (std::optional<ContentError> error = readPack(file, read)) return *error;
    }
    return ArtLibrary::assemble(std::move(read.pieces));
}

}  // namespace tw::platform
