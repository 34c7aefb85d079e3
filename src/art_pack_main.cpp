// The art packer: draws every piece of a content set at the scales the content draws it at, for a
// build that cannot draw SVG, and copies the text font beside the pack; or draws the page's icons
// from a piece of the art.
//   tw_artpack CONTENT_DIR OUT_DIR [--first LABEL] [--quality Q]
// writes OUT_DIR/art.pack with its parts (art_pack.h) and OUT_DIR/fonts/DejaVuSans{,-Bold}.ttf;
// part 0 holds the screens up to the root's frame LABEL (all of them without --first); Q is the
// pictures' WebP quality, 0..100, or "lossless" (90 unless given).
//   tw_artpack --icon CONTENT_DIR PIECE X,Y,SIDE COLOUR OUT_DIR SIZE...
// writes OUT_DIR/icon-SIZE.png for each SIZE: the square of SIDE local units of the piece from
// (X, Y), drawn SIZE pixels wide over an opaque ground of COLOUR ("#rrggbb").
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/art_pack.h"
#include "platform/draw/render.h"
#include "platform/engine/content_files.h"

namespace {

using namespace tw::platform;

int usage() {
    std::cerr << "usage: tw_artpack CONTENT_DIR OUT_DIR [--first LABEL] [--quality Q|lossless]\n"
                 "       tw_artpack --icon CONTENT_DIR PIECE X,Y,SIDE #RRGGBB OUT_DIR SIZE...\n";
    return 2;
}

template <typename T>
T* fails(std::variant<T, ContentError>& made) {
    if (auto* e = std::get_if<ContentError>(&made)) {
        std::cerr << e->describe() << "\n";
        return nullptr;
    }
    return &std::get<T>(made);
}

/// Each icon: the square of the piece, scaled to the size, over the ground colour, as a PNG.
int icons(const std::vector<std::string>& args) {
    if (args.size() < 6) return usage();
    auto files = readContentDir(args[0]);
    auto* read = fails(files);
    if (read == nullptr) return 2;
    auto art = ArtLibrary::create(*read);
    auto* library = fails(art);
    if (library == nullptr) return 2;
    const std::string& piece = args[1];
    double x = 0;
    double y = 0;
    double side = 0;
    char c1 = 0;
    char c2 = 0;
    std::istringstream square(args[2]);
    unsigned colour = 0;
    if (!(square >> x >> c1 >> y >> c2 >> side) || c1 != ',' || c2 != ',' || side <= 0 || args[3].size() != 7 ||
        args[3][0] != '#' || std::sscanf(args[3].c_str() + 1, "%6x", &colour) != 1) {
        std::cerr << "the icon's square is X,Y,SIDE in the piece's units and its ground #rrggbb; got \"" << args[2]
                  << "\" and \"" << args[3] << "\"\n";
        return 2;
    }
    if (!(*library)->has(piece)) {
        std::cerr << "no piece \"" << piece << "\" in " << args[0] << "/art; name one as the content does (shell/intro_logo.svg)\n";
        return 2;
    }
    for (std::size_t i = 5; i < args.size(); ++i) {
        const int size = std::atoi(args[i].c_str());
        if (size <= 0 || size > 4096) {
            std::cerr << "an icon's size is 1..4096 pixels; got \"" << args[i] << "\"\n";
            return 2;
        }
        const double scale = size / side;
        const auto image = (*library)->rasterise(piece, scale);
        if (!image) {
            std::cerr << "cannot draw \"" << piece << "\" at scale " << scale << "\n";
            return 2;
        }
        // The square's corner in the image's pixels; what lies outside the piece is ground.
        const double left = (x - image->originX) * image->scale;
        const double top = (y - image->originY) * image->scale;
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
        if (out == nullptr) return 2;
        auto* pixels = static_cast<std::uint32_t*>(out->pixels);
        for (int py = 0; py < size; ++py) {
            for (int px = 0; px < size; ++px) {
                const int ix = static_cast<int>(std::lround(left)) + px;
                const int iy = static_cast<int>(std::lround(top)) + py;
                std::uint32_t p = 0;
                if (ix >= 0 && iy >= 0 && ix < image->width && iy < image->height) {
                    p = image->pixels[static_cast<std::size_t>(iy) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(ix)];
                }
                const unsigned a = p >> 24;
                std::uint32_t mixed = 0xFF000000u;
                for (const int shift : {16, 8, 0}) {
                    const unsigned over = (p >> shift) & 0xFF;
                    const unsigned under = (colour >> shift) & 0xFF;
                    mixed |= ((over * a + under * (255 - a) + 127) / 255) << shift;
                }
                pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(out->pitch / 4) + static_cast<std::size_t>(px)] = mixed;
            }
        }
        const std::string file = (std::filesystem::path(args[4]) / ("icon-" + std::to_string(size) + ".png")).string();
        const int rc = IMG_SavePNG(out, file.c_str());
        SDL_FreeSurface(out);
        if (rc != 0) {
            std::cerr << "cannot write " << file << ": " << IMG_GetError() << "\n";
            return 2;
        }
    }
    return 0;
}

int pack(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    PackOptions options;
    std::string first;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--first" && i + 1 < args.size()) {
            first = args[++i];
        } else if (args[i] == "--quality" && i + 1 < args.size()) {
            const std::string& q = args[++i];
            options.quality = q == "lossless" ? -1 : std::atoi(q.c_str());
            if (q != "lossless" && (q.empty() || q.find_first_not_of("0123456789") != std::string::npos || options.quality > 100)) {
                std::cerr << "--quality takes 0..100 or \"lossless\"; got \"" << q << "\"\n";
                return 2;
            }
        } else {
            return usage();
        }
    }
    auto files = readContentDir(args[0]);
    auto* read = fails(files);
    if (read == nullptr) return 2;
    auto content = parseContent(*read);
    auto* parsed = fails(content);
    if (parsed == nullptr) return 2;
    if (!first.empty()) {
        const SymbolDef* root = parsed->symbol(parsed->root);
        options.firstPartScreen = root != nullptr ? root->frameOf(first) : 0;
        if (options.firstPartScreen == 0) {
            std::cerr << "--first " << first << ": the root symbol " << parsed->root << " has no frame labelled so\n";
            return 2;
        }
    }
    auto art = ArtLibrary::create(*read);
    auto* library = fails(art);
    if (library == nullptr) return 2;
    const std::filesystem::path out(args[1]);
    std::error_code ec;
    std::filesystem::create_directories(out / "fonts", ec);
    const std::string file = (out / "art.pack").string();
    if (std::string error = writeArtPack(**library, drawScales(*parsed), firstScreens(*parsed), options, file); !error.empty()) {
        std::cerr << error << "\n";
        return 2;
    }
    auto fonts = findDefaultFonts();
    if (auto* e = std::get_if<std::string>(&fonts)) {
        std::cerr << *e << "\n";
        return 2;
    }
    const FontFiles& f = std::get<FontFiles>(fonts);
    for (const auto& [from, to] : {std::pair{f.regular, "DejaVuSans.ttf"}, std::pair{f.bold, "DejaVuSans-Bold.ttf"}}) {
        std::filesystem::copy_file(from, out / "fonts" / to, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            std::cerr << "cannot copy the font " << from << " into " << out.string() << ": " << ec.message() << "\n";
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--icon") return icons({args.begin() + 1, args.end()});
    return pack(args);
}
