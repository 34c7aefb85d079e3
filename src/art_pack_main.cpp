// The art packer: draws every piece of a content set at the scales the content draws it at, for a
// build that cannot draw SVG, and copies the text font beside the packs.
//   tw_artpack CONTENT_DIR OUT_DIR
// writes OUT_DIR/art-1x.pack, OUT_DIR/art-2x.pack and OUT_DIR/fonts/DejaVuSans{,-Bold}.ttf.
#include <filesystem>
#include <iostream>

#include "platform/draw/art_pack.h"
#include "platform/engine/content_files.h"
#include "platform/draw/render.h"

int main(int argc, char** argv) {
    using namespace tw::platform;
    if (argc != 3) {
        std::cerr << "usage: tw_artpack CONTENT_DIR OUT_DIR\n";
        return 2;
    }
    auto files = readContentDir(argv[1]);
    if (auto* e = std::get_if<ContentError>(&files)) {
        std::cerr << e->describe() << "\n";
        return 2;
    }
    auto content = parseContent(std::get<ContentFiles>(files));
    if (auto* e = std::get_if<ContentError>(&content)) {
        std::cerr << e->describe() << "\n";
        return 2;
    }
    auto art = ArtLibrary::create(std::get<ContentFiles>(files));
    if (auto* e = std::get_if<ContentError>(&art)) {
        std::cerr << e->describe() << "\n";
        return 2;
    }
    const std::filesystem::path out(argv[2]);
    std::error_code ec;
    std::filesystem::create_directories(out / "fonts", ec);
    const DrawScales scales = drawScales(std::get<ContentSet>(content));
    for (const int tier : {1, 2}) {
        const std::string file = (out / ("art-" + std::to_string(tier) + "x.pack")).string();
        if (std::string error = writeArtPack(*std::get<std::unique_ptr<ArtLibrary>>(art), scales, tier, file); !error.empty()) {
            std::cerr << error << "\n";
            return 2;
        }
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
