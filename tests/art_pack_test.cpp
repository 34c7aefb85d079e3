// Art packs: the scales the content draws each piece at, and a pack read back giving the pixels
// the SVG library draws, the pictures nearest the scale asked for and the same hit masks.
#include "platform/draw/art_pack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/draw/render.h"
#include "platform/engine/content_files.h"
#include "platform/runner/cli.h"
#include "support/temp_dir.h"

namespace tw::platform {
namespace {

using test::TempDir;

const char* kRing = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-10 -5 20 10\">"
                    "<circle cx=\"0\" cy=\"0\" r=\"4\" fill=\"none\" stroke=\"#c03\" stroke-width=\"2\" opacity=\"0.7\"/></svg>";

ContentSet parsed(const std::string& symbols) {
    const ContentFiles files{{"game.json", R"({"root": "Root", "width": 960, "height": 540})"},
                             {"s.json", symbols},
                             {"art/ring.svg", kRing},
                             {"art/dot.svg", kRing}};
    auto content = parseContent(files);
    EXPECT_TRUE(std::holds_alternative<ContentSet>(content)) << std::get<ContentError>(content).describe();
    return std::get<ContentSet>(content);
}

TEST(ArtPack, DrawScalesMultiplyAlongEveryPathAndKeyframe) {
    const ContentSet content = parsed(R"({"symbols": [
        {"name": "Root", "frames": 3, "layers": [[
            {"art": "ring.svg"},
            {"symbol": "Holder", "name": "h1", "scaleX": 1.5, "scaleY": 0.5},
            {"symbol": "Holder", "name": "h2", "keys": [{"frame": 3, "scaleX": 2, "scaleY": -3}]}]]},
        {"name": "Holder", "layers": [[{"art": "dot.svg", "scaleX": 2, "scaleY": 2}],
                                      {"x": -10, "y": 4, "scale": 1.25, "placements": [{"art": "ring.svg"}]}]},
        {"name": "ByCode", "layers": [[{"art": "ring.svg", "scaleX": 0.25, "scaleY": 0.25}]]}
    ]})");
    const DrawScales scales = drawScales(content);
    // Root's own at 1, the code-placed symbol's at 0.25, the holders' zoomed ones at 1.25 * 1.5,
    // 1.25 and 1.25 * 3; the dot at 2 * 1.5, 2 * 1 and 2 * 3.
    EXPECT_EQ(scales.at("ring.svg"), (std::set<double>{0.25, 1.0, 1.25, 1.875, 3.75}));
    EXPECT_EQ(scales.at("dot.svg"), (std::set<double>{2.0, 3.0, 6.0}));
}

TEST(ArtPack, ReadBackGivesTheSvgPixelsTheNearestLargerPictureAndTheSameMask) {
    auto made = ArtLibrary::create({{"art/ring.svg", kRing}});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(made));
    const ArtLibrary& svg = *std::get<std::unique_ptr<ArtLibrary>>(made);
    TempDir dir;
    const std::string file = dir.str() + "/art-2x.pack";
    ASSERT_EQ(writeArtPack(svg, {{"ring.svg", {1.3}}}, 2, file), "");
    auto loaded = loadArtPack(file);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(loaded)) << std::get<ContentError>(loaded).message;
    const ArtLibrary& pack = *std::get<std::unique_ptr<ArtLibrary>>(loaded);

    EXPECT_EQ(pack.names(), std::vector<std::string>{"ring.svg"});
    EXPECT_EQ(pack.bounds("ring.svg").w, 20);
    EXPECT_EQ(pack.bounds("ring.svg").x, -10);
    // Drawn at 1 (for the mask) and at 2.6 rounded up to the renderer's eighths: 2.625.
    struct Case {
        double asked;
        double given;
    };
    for (const Case c : {Case{1.0, 1.0}, Case{0.5, 1.0}, Case{1.5, 2.625}, Case{2.625, 2.625}, Case{9.0, 2.625}}) {
        SCOPED_TRACE(c.asked);
        const auto image = pack.rasterise("ring.svg", c.asked);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale, c.given);
        const auto drawn = svg.rasterise("ring.svg", c.given);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(image->width, drawn->width);
        EXPECT_EQ(image->height, drawn->height);
        EXPECT_EQ(image->pixels, drawn->pixels);  // PNG keeps every bit, transparency too
    }
    EXPECT_EQ(pack.mask("ring.svg")->alpha, svg.mask("ring.svg")->alpha);
    EXPECT_FALSE(pack.has("dot.svg"));
}

TEST(ArtPack, FilesThatAreNotWholePacksAreRefusedNamingTheFix) {
    TempDir dir;
    const std::string good = dir.str() + "/good.pack";
    auto made = ArtLibrary::create({{"art/ring.svg", kRing}});
    ASSERT_EQ(writeArtPack(*std::get<std::unique_ptr<ArtLibrary>>(made), {}, 1, good), "");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string pictures = bytes.substr(bytes.find("\x89PNG"));
    const std::string index = bytes.substr(12, bytes.find("\x89PNG") - 12);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"missing", ""},
        {"not a pack", "PNG and nothing more"},
        {"cut short in the index", bytes.substr(0, 30)},
        {"pictures cut off", bytes.substr(0, bytes.size() - pictures.size() / 2)},
        {"index not JSON", bytes.substr(0, 12) + std::string(index.size(), '{') + pictures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.str() + "/bad.pack";
        if (*c.what != 'm') std::ofstream(file, std::ios::binary) << c.bytes;
        auto loaded = loadArtPack(*c.what == 'm' ? dir.str() + "/none.pack" : file);
        ASSERT_TRUE(std::holds_alternative<ContentError>(loaded));
        EXPECT_NE(std::get<ContentError>(loaded).message.find("build the art pack again"), std::string::npos);
    }
}

// The packs the window build starts from hold every piece of the content with its bounds, and
// at every scale the content draws it at (ordinary and dense) the pixels its SVG file gives,
// and the same hit masks.
TEST(ArtPack, TheWindowBuildsPacksGiveTheContentsSvgPixelsAtEveryDrawScale) {
    auto files = readContentDir(TW_CONTENT_DIR);
    ASSERT_TRUE(std::holds_alternative<ContentFiles>(files));
    auto content = parseContent(std::get<ContentFiles>(files));
    ASSERT_TRUE(std::holds_alternative<ContentSet>(content)) << std::get<ContentError>(content).describe();
    auto made = ArtLibrary::create(std::get<ContentFiles>(files));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(made));
    const ArtLibrary& svg = *std::get<std::unique_ptr<ArtLibrary>>(made);
    const std::string dir = TW_WINDOW_ART_DIR;
    auto loaded = loadArtPacks({dir + "/art-1x.pack", dir + "/art-2x.pack"});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(loaded)) << std::get<ContentError>(loaded).describe();
    const ArtLibrary& pack = *std::get<std::unique_ptr<ArtLibrary>>(loaded);

    ASSERT_EQ(pack.names(), svg.names());
    const DrawScales scales = drawScales(std::get<ContentSet>(content));
    for (const std::string& name : svg.names()) {
        SCOPED_TRACE(name);
        const Rect a = pack.bounds(name);
        const Rect b = svg.bounds(name);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h);
        EXPECT_EQ(pack.mask(name)->alpha, svg.mask(name)->alpha);
        const auto found = scales.find(name);
        if (found == scales.end()) continue;
        for (const double s : found->second) {
            for (const int tier : {1, 2}) {
                const double bucket = scaleBucket(s * tier);
                if (std::max(b.w, b.h) * bucket > 4096) continue;  // magnified from the largest
                const auto packed = pack.rasterise(name, bucket);
                const auto drawn = svg.rasterise(name, bucket);
                ASSERT_TRUE(packed && drawn);
                EXPECT_EQ(packed->scale, bucket);
                EXPECT_TRUE(packed->width == drawn->width && packed->height == drawn->height && packed->pixels == drawn->pixels)
                    << "at scale " << bucket;
            }
        }
    }
}

// The packs stand for the content while none of its files is newer than they are.
TEST(ArtPack, TheWindowBuildDrawsTheSvgFilesWhileTheyAreNewerThanThePacksOrAPackIsMissing) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool dense;       ///< the dense tier's pack is there
        int contentAge;   ///< seconds the content file is older than the packs (negative: newer)
        bool packed;
    };
    for (const Case c : {Case{"both packs, the content older", true, 60, true}, Case{"the content newer", true, -60, false},
                         Case{"no dense pack", false, 60, false}}) {
        SCOPED_TRACE(c.what);
        TempDir art;
        TempDir content;
        const auto now = fs::file_time_type::clock::now();
        for (const char* tier : {"art-1x.pack", "art-2x.pack"}) {
            if (!c.dense && std::string(tier) == "art-2x.pack") continue;
            std::ofstream(art.str() + "/" + tier) << "pack";
            fs::last_write_time(art.str() + "/" + tier, now);
        }
        fs::create_directories(content.str() + "/art/walls");
        std::ofstream(content.str() + "/art/walls/w.svg") << "<svg/>";
        fs::last_write_time(content.str() + "/art/walls/w.svg", now - std::chrono::seconds(c.contentAge));
        EXPECT_EQ(freshArtPacks(art.str(), content.str()).size(), c.packed ? 2u : 0u);
    }
}

}  // namespace
}  // namespace tw::platform
