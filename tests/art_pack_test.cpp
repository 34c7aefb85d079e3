// Art packs: the scales and first screens the content draws each piece at, and a pack read back
// giving the pixels the SVG library draws, the pictures nearest the scale asked for among the
// parts that are there, the same hit masks, and the pictures of a part once it arrives.
#include "platform/draw/art_pack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/draw/render.h"
#include "platform/engine/content_files.h"
#include "platform/runner/cli.h"
#include "support/temp_dir.h"

namespace tw::platform {
namespace {

using test::TempDir;

const char* kRing = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-10 -5 20 10\">"
                    "<circle cx=\"0\" cy=\"0\" r=\"4\" fill=\"none\" stroke=\"#c03\" stroke-width=\"2\" opacity=\"0.7\"/></svg>";
// Stripes of one pixel: the finest detail a picture holds.
const char* kStripes = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 8\">"
                       "<rect width=\"16\" height=\"8\" fill=\"#204080\"/>"
                       "<path d=\"M1 0h1v8h-1zM3 0h1v8h-1zM5 0h1v8h-1zM9 0h2v8h-2z\" fill=\"#f0e0a0\"/>"
                       "<circle cx=\"13\" cy=\"4\" r=\"2.5\" fill=\"#c03\" fill-opacity=\"0.5\"/></svg>";

ContentSet parsed(const std::string& symbols) {
    const ContentFiles files{{"game.json", R"({"root": "Root", "width": 960, "height": 540})"},
                             {"s.json", symbols},
                             {"art/ring.svg", kRing},
                             {"art/dot.svg", kRing},
                             {"art/far.svg", kRing}};
    auto content = parseContent(files);
    EXPECT_TRUE(std::holds_alternative<ContentSet>(content)) << std::get<ContentError>(content).describe();
    return std::get<ContentSet>(content);
}

std::unique_ptr<ArtLibrary> svgLibrary(const ContentFiles& files) {
    auto made = ArtLibrary::create(files);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(made));
    return std::move(std::get<std::unique_ptr<ArtLibrary>>(made));
}

std::unique_ptr<ArtLibrary> loaded(const std::string& file) {
    auto made = loadArtPack(file);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(made)) << std::get<ContentError>(made).message;
    return std::holds_alternative<std::unique_ptr<ArtLibrary>>(made) ? std::move(std::get<std::unique_ptr<ArtLibrary>>(made))
                                                                      : nullptr;
}

std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ArtPack, DrawScalesMultiplyAlongEveryPathAndKeyframe) {
    const ContentSet content = parsed(R"({"symbols": [
        {"name": "Root", "frames": 3, "layers": [[
            {"art": "ring.svg"},
            {"symbol": "Holder", "name": "h1", "scaleX": 1.5, "scaleY": 0.5},
            {"symbol": "Holder", "name": "h2", "keys": [{"frame": 3, "scaleX": 2, "scaleY": -3}]}]]},
        {"name": "Holder", "layers": [[{"art": "dot.svg", "scaleX": 2, "scaleY": 2}],
                                      {"x": -10, "y": 4, "scale": 1.25, "placements": [{"art": "ring.svg"}]}]},
        {"name": "ByCode", "frames": 2, "layers": [[{"art": "ring.svg", "scaleX": 0.25, "scaleY": 0.25},
                                       {"art": "ring.svg", "scaleX": 8, "scaleY": 8, "alpha": 0},
                                       {"art": "dot.svg", "scaleX": 9, "scaleY": 9, "alpha": 0,
                                        "keys": [{"frame": 2, "alpha": 0.5}]}]]}
    ]})");
    const DrawScales scales = drawScales(content);
    // Root's own at 1, the code-placed symbol's at 0.25, the holders' zoomed ones at 1.25 * 1.5,
    // 1.25 and 1.25 * 3; the dot at 2 * 1.5, 2 * 1 and 2 * 3, and at 9 where it fades in. The ring
    // placed unseen at 8 is never drawn there.
    EXPECT_EQ(scales.at("ring.svg"), (std::set<double>{0.25, 1.0, 1.25, 1.875, 3.75}));
    EXPECT_EQ(scales.at("dot.svg"), (std::set<double>{2.0, 3.0, 6.0, 9.0}));
}

TEST(ArtPack, EachPieceBelongsToTheFirstScreenThatShowsItAndCodePlacedOnesToAny) {
    const ContentSet content = parsed(R"({"symbols": [
        {"name": "Root", "frames": 5, "layers": [[
            {"symbol": "Late", "name": "late", "frames": [4, 5]},
            {"art": "dot.svg", "frames": 5},
            {"symbol": "Early", "name": "early", "frames": 2}]]},
        {"name": "Late", "layers": [[{"art": "dot.svg"}, {"symbol": "Early", "name": "again"}]]},
        {"name": "Early", "layers": [[{"art": "ring.svg"}]]},
        {"name": "ByCode", "layers": [[{"art": "far.svg"}]]}
    ]})");
    // The ring shows on screen 2 and again on 4; the dot first on 4 (inside Late), then on 5 by
    // itself; what only code places may show on any screen.
    EXPECT_EQ(firstScreens(content), (FirstScreens{{"ring.svg", 2}, {"dot.svg", 4}, {"far.svg", 0}}));
}

TEST(ArtPack, ReadBackGivesTheSvgPixelsTheNearestLargerPictureAndTheSameMask) {
    const auto svg = svgLibrary({{"art/ring.svg", kRing}});
    TempDir dir;
    const std::string file = dir.path("art.pack");
    ASSERT_EQ(writeArtPack(*svg, {{"ring.svg", {1.3}}}, {}, PackOptions{.tiers = {2}, .quality = -1}, file), "");
    const auto pack = loaded(file);
    ASSERT_TRUE(pack);

    EXPECT_EQ(pack->names(), std::vector<std::string>{"ring.svg"});
    EXPECT_EQ(pack->bounds("ring.svg").w, 20);
    EXPECT_EQ(pack->bounds("ring.svg").x, -10);
    // Drawn at 1 (for the mask) and at 2.6 rounded up to the renderer's eighths: 2.625.
    struct Case {
        double asked;
        double given;
    };
    for (const Case c : {Case{1.0, 1.0}, Case{0.5, 1.0}, Case{1.5, 2.625}, Case{2.625, 2.625}, Case{9.0, 2.625}}) {
        SCOPED_TRACE(c.asked);
        const auto image = pack->rasterise("ring.svg", c.asked);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale, c.given);
        const auto drawn = svg->rasterise("ring.svg", c.given);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(image->width, drawn->width);
        EXPECT_EQ(image->height, drawn->height);
        EXPECT_EQ(image->pixels, drawn->pixels);  // lossless keeps every bit, transparency too
    }
    EXPECT_EQ(pack->mask("ring.svg")->alpha, svg->mask("ring.svg")->alpha);
    EXPECT_FALSE(pack->has("dot.svg"));
}

TEST(ArtPack, LossyPicturesKeepEveryAlphaBitAndTheColoursNearTheArts) {
    const auto svg = svgLibrary({{"art/stripes.svg", kStripes}});
    TempDir dir;
    const std::string file = dir.path("art.pack");
    ASSERT_EQ(writeArtPack(*svg, {{"stripes.svg", {4.0}}}, {}, PackOptions{.tiers = {1}, .quality = 90}, file), "");
    const auto pack = loaded(file);
    ASSERT_TRUE(pack);
    // The one-pixel stripes at 1 are what lossy colour blurs most: that picture must keep more.
    for (const double scale : {1.0, 4.0}) {
        SCOPED_TRACE(scale);
        const auto image = pack->rasterise("stripes.svg", scale);
        const auto drawn = svg->rasterise("stripes.svg", scale);
        ASSERT_TRUE(image && drawn);
        ASSERT_EQ(image->pixels.size(), drawn->pixels.size());
        // Each premultiplied channel within the darkest and brightest of the art's own around it
        // (one pixel each way), give or take a little: edges may blur by a fraction of a pixel.
        const int w = image->width;
        const int h = image->height;
        const auto channel = [](const std::vector<std::uint32_t>& px, int i, int shift) {
            const std::uint32_t p = px[static_cast<std::size_t>(i)];
            return static_cast<int>(((p >> shift) & 0xFF) * (p >> 24) / 255);
        };
        int outside = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
                EXPECT_EQ(image->pixels[static_cast<std::size_t>(i)] >> 24, drawn->pixels[static_cast<std::size_t>(i)] >> 24) << "pixel " << i;
                for (const int shift : {16, 8, 0}) {
                    int low = 255;
                    int high = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h) continue;
                            low = std::min(low, channel(drawn->pixels, i + dy * w + dx, shift));
                            high = std::max(high, channel(drawn->pixels, i + dy * w + dx, shift));
                        }
                    }
                    const int v = channel(image->pixels, i, shift);
                    if (v < low - 24 || v > high + 24) ++outside;
                }
            }
        }
        EXPECT_LE(outside, w * h * 3 / 1000) << "of " << w * h * 3;
    }
    EXPECT_EQ(pack->mask("stripes.svg")->alpha, svg->mask("stripes.svg")->alpha);
}

/// A pack of two screens' parts in two tiers, and what shows as its parts come and go.
TEST(ArtPack, APartStillOnItsWayDrawsNothingUntilItArrivesAndTheDenserTierWinsOnceThere) {
    const auto svg = svgLibrary({{"art/ring.svg", kRing}, {"art/dot.svg", kRing}});
    TempDir dir;
    const std::string file = dir.path("art.pack");
    const FirstScreens screens{{"ring.svg", 2}, {"dot.svg", 5}};
    ASSERT_EQ(writeArtPack(*svg, {{"ring.svg", {1.0}}, {"dot.svg", {1.0}}}, screens,
                           PackOptions{.tiers = {1, 2}, .quality = -1, .firstPartScreen = 4}, file),
              "");
    // Part 0 the ring (screen 2 is before 4), part 1 the dot, in each tier.
    for (const char* part : {"art-1x-0.pics", "art-1x-1.pics", "art-2x-0.pics", "art-2x-1.pics"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.path(part))) << part;
    }
    const std::string later = slurp(dir.path("art-1x-1.pics"));
    std::filesystem::remove(dir.path("art-1x-1.pics"));
    std::filesystem::remove(dir.path("art-2x-1.pics"));
    std::filesystem::remove(dir.path("art-2x-0.pics"));
    const auto pack = loaded(file);
    ASSERT_TRUE(pack);
    EXPECT_TRUE(pack->has("dot.svg"));
    EXPECT_EQ(pack->rasterise("ring.svg", 2.0)->scale, 1.0);  // the 1x pictures alone are there
    EXPECT_FALSE(pack->rasterise("dot.svg", 1.0));
    EXPECT_EQ(pack->mask("dot.svg")->width, 0);

    // The dot's part arrives cut short: still nothing, and the trace says why.
    std::vector<std::string> traces;
    {
        const ScopedTraceSink sink([&](std::string_view line) { traces.emplace_back(line); });
        std::ofstream(dir.path("art-1x-1.pics"), std::ios::binary) << later.substr(0, later.size() / 2);
        pack->refresh();
        EXPECT_FALSE(pack->rasterise("dot.svg", 1.0));
    }
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("art-1x-1.pics] holds"), std::string::npos) << traces[0];

    // Whole, it draws; the library's masks were made again and its generation moved on.
    const std::uint64_t before = pack->generation();
    std::ofstream(dir.path("art-1x-1.pics"), std::ios::binary) << later;
    pack->refresh();
    EXPECT_GT(pack->generation(), before);
    EXPECT_EQ(pack->mask("dot.svg")->alpha, svg->mask("dot.svg")->alpha);
    // The denser tier's first part arrives: the ring at 2 comes from it.
    ASSERT_EQ(writeArtPack(*svg, {{"ring.svg", {1.0}}, {"dot.svg", {1.0}}}, screens,
                           PackOptions{.tiers = {1, 2}, .quality = -1, .firstPartScreen = 4}, dir.path("again.pack")),
              "");
    std::filesystem::rename(dir.path("again-2x-0.pics"), dir.path("art-2x-0.pics"));
    pack->refresh();
    EXPECT_EQ(pack->rasterise("ring.svg", 2.0)->scale, 2.0);
    EXPECT_EQ(pack->rasterise("dot.svg", 2.0)->scale, 1.0);
}

TEST(ArtPack, FilesThatAreNotWholePacksAreRefusedNamingTheFix) {
    TempDir dir;
    const std::string good = dir.path("art.pack");
    const auto svg = svgLibrary({{"art/ring.svg", kRing}});
    ASSERT_EQ(writeArtPack(*svg, {}, {}, PackOptions{.tiers = {1}}, good), "");
    const std::string bytes = slurp(good);
    const std::string index = bytes.substr(12);
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string json = index;
        const std::size_t at = json.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        json.replace(at, from.size(), to);
        const auto n = static_cast<std::uint32_t>(json.size());
        const char le[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), 0, 0};
        return bytes.substr(0, 8) + std::string(le, 4) + json;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"missing", ""},
        {"not a pack", "RIFF and nothing more"},
        {"an older pack", "TWARTPK1" + bytes.substr(8)},
        {"cut short in the index", bytes.substr(0, 30)},
        {"index not JSON", bytes.substr(0, 12) + std::string(index.size(), '{')},
        {"a part outside its folder", edited("\"art-1x-0.pics\"", "\"../art-1x-0.pics\"")},
        {"a picture past its part", edited("\"bytes\":", "\"bytes\":0,\"was\":")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.path("bad.pack");
        if (*c.what != 'm') std::ofstream(file, std::ios::binary) << c.bytes;
        auto made = loadArtPack(*c.what == 'm' ? dir.path("none.pack") : file);
        ASSERT_TRUE(std::holds_alternative<ContentError>(made));
        EXPECT_NE(std::get<ContentError>(made).message.find("build the art pack again"), std::string::npos);
    }
}

// The pack the window build starts from holds every piece of the content with its bounds, and
// at every scale the content draws it at (ordinary and dense) the pixels its SVG file gives,
// and the same hit masks.
TEST(ArtPack, TheWindowBuildsPackGivesTheContentsSvgPixelsAtEveryDrawScale) {
    auto files = readContentDir(TW_CONTENT_DIR);
    ASSERT_TRUE(std::holds_alternative<ContentFiles>(files));
    auto content = parseContent(std::get<ContentFiles>(files));
    ASSERT_TRUE(std::holds_alternative<ContentSet>(content)) << std::get<ContentError>(content).describe();
    auto made = ArtLibrary::create(std::get<ContentFiles>(files));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(made));
    const ArtLibrary& svg = *std::get<std::unique_ptr<ArtLibrary>>(made);
    const std::string dir = TW_WINDOW_ART_DIR;
    auto loaded = loadArtPack(dir + "/art.pack");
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

// The pack stands for the content while none of its files is newer than it is.
TEST(ArtPack, TheWindowBuildDrawsTheSvgFilesWhileTheyAreNewerThanThePackOrItIsMissing) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool packed;     ///< the pack's index is there
        int contentAge;  ///< seconds the content file is older than the pack (negative: newer)
        bool drawsPack;
    };
    for (const Case c : {Case{"the pack, the content older", true, 60, true}, Case{"the content newer", true, -60, false},
                         Case{"no pack", false, 60, false}}) {
        SCOPED_TRACE(c.what);
        TempDir art;
        TempDir content;
        const auto now = fs::file_time_type::clock::now();
        if (c.packed) {
            std::ofstream(art.str() + "/art.pack") << "pack";
            fs::last_write_time(art.str() + "/art.pack", now);
        }
        fs::create_directories(content.str() + "/art/walls");
        std::ofstream(content.str() + "/art/walls/w.svg") << "<svg/>";
        fs::last_write_time(content.str() + "/art/walls/w.svg", now - std::chrono::seconds(c.contentAge));
        EXPECT_EQ(freshArtPack(art.str(), content.str()), c.drawsPack ? art.str() + "/art.pack" : "");
    }
}

}  // namespace
}  // namespace tw::platform
