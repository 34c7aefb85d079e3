// Art library: loading pieces, their bounds, alpha masks for hit tests and colour images.
#include "platform/draw/art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace tw::platform {
namespace {

// Wraps the given root attributes and body in an SVG element. The attributes go in verbatim and
// nothing is added, so a case can leave out the viewBox, the size or both; an empty body gives a
// piece with no drawn pixels.
std::string svg(std::string_view attributes, std::string_view body = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + std::string(attributes) + ">" + std::string(body) +
           "</svg>";
}

// ADD_FAILURE records the error but does not stop the test, so a failed load comes back as null
// and each caller has to ASSERT the pointer before using it.
std::unique_ptr<ArtLibrary> load(const ContentFiles& files) {
    auto result = ArtLibrary::create(files);
    if (auto* error = std::get_if<ContentError>(&result)) {
        ADD_FAILURE() << error->file << ": " << error->message;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<ArtLibrary>>(result));
}

// Pixels are stored row by row from the top, each as 0xAARRGGBB: in a 200 pixel wide image (99,
// 100) is index 100 * 200 + 99 = 20099. There is no range check, so callers must stay within the
// image's width and height.
std::uint32_t pixelAt(const ArtImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(x)];
}

TEST(ArtLibrary, RejectsPiecesThatDoNotParseOrHaveNoSize) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* hint;  // a word the message must contain so the author knows what to fix
    };
    const Case cases[] = {
        {"not XML", "PNG\x89 not a drawing", "SVG"},
        {"empty file", "", "empty"},
        {"no size at all", svg(""), "viewBox"},
        {"viewBox with no area", svg("viewBox=\"0 0 0 100\""), "viewBox"},
        {"size only in percent", svg("width=\"50%\" height=\"20\""), "viewBox"},
        {"broken XML", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect", "SVG"},
        {"root is not svg", "<html/>", "<svg>"},
        {"absurdly large", svg("viewBox=\"0 0 1e9 10\""), "viewBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sound piece beside the bad one shows that a single bad piece fails the whole
        // library, and that the error names the file at fault rather than just the first one.
        const ContentFiles files{{"art/good.svg", svg("viewBox=\"0 0 10 10\"")},
                                 {"art/bad.svg", c.bytes},
                                 {"game.json", "{}"}};
        auto result = ArtLibrary::create(files);
        ASSERT_TRUE(std::holds_alternative<ContentError>(result));
        const auto& error = std::get<ContentError>(result);
        EXPECT_EQ(error.file, "art/bad.svg");
        EXPECT_EQ(error.path, "");
        EXPECT_NE(error.message.find(c.hint), std::string::npos) << error.message;
    }
}

TEST(ArtLibrary, NamesPiecesByPathUnderArtAndIgnoresOtherFiles) {
    const std::string piece = svg("viewBox=\"0 0 10 10\"");
    // The name is the path with the leading "art/" taken off, while subfolders and the ".svg"
    // ending stay. The files outside "art/" or without that ending hold text that would fail to
    // parse, so the load succeeds only if they are skipped unread.
    const auto art = load({{"art/door.svg", piece},
                           {"art/hall/lamp.svg", piece},
                           {"art/notes.txt", "not a drawing"},
                           {"other/door.svg", "not a drawing"},
                           {"door.svg", "not a drawing"},
                           {"game.json", "{}"}});
    ASSERT_TRUE(art);
    EXPECT_TRUE(art->has("door.svg"));
    EXPECT_TRUE(art->has("hall/lamp.svg"));
    EXPECT_FALSE(art->has("notes.txt"));
    EXPECT_FALSE(art->has("art/door.svg"));
    EXPECT_FALSE(art->has("door"));
    // Asking for an unknown name is not an error: it gives an empty rectangle or a null pointer,
    // which callers have to check for.
    EXPECT_TRUE(art->bounds("missing.svg").empty());
    EXPECT_EQ(art->mask("missing.svg"), nullptr);
    EXPECT_EQ(art->image("missing.svg", 1), nullptr);
}

TEST(ArtLibrary, BoundsComeFromTheViewBoxOrElseTheSizeInPixels) {
    // The centred piece's width and height disagree with its viewBox on purpose: 300 by 10 must
    // lose to 100 by 41. The other piece has no viewBox, so its bounds start at (0, 0).
    const auto art = load({{"art/centred.svg", svg("viewBox=\"-50 -20.5 100 41\" width=\"300\" height=\"10\"")},
                           {"art/sized.svg", svg("width=\"30\" height=\"0.25in\"")}});
    ASSERT_TRUE(art);
    const Rect centred = art->bounds("centred.svg");
    EXPECT_DOUBLE_EQ(centred.x, -50);
    EXPECT_DOUBLE_EQ(centred.y, -20.5);
    EXPECT_DOUBLE_EQ(centred.w, 100);
    EXPECT_DOUBLE_EQ(centred.h, 41);
    const Rect sized = art->bounds("sized.svg");
    EXPECT_DOUBLE_EQ(sized.x, 0);
    EXPECT_DOUBLE_EQ(sized.y, 0);
    EXPECT_DOUBLE_EQ(sized.w, 30);
    EXPECT_DOUBLE_EQ(sized.h, 24);  // a quarter inch at 96 px per inch
}

// A disc on a centred viewBox, and a piece filled only in its top-left quarter, which shows
// whether local units land on the right pixels.
const ContentFiles kShapes{
    {"art/disc.svg", svg("viewBox=\"-50 -50 100 100\"", "<circle r=\"48\" fill=\"#336699\"/>")},
    {"art/corner.svg", svg("viewBox=\"-50 -50 100 100\"",
                           "<rect x=\"-50\" y=\"-50\" width=\"50\" height=\"50\" fill=\"#00ff00\"/>")},
    {"art/ghost.svg", svg("viewBox=\"0 0 10 10\"",
                          "<rect width=\"10\" height=\"10\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>")},
};

TEST(ArtLibrary, MaskCoversTheArtAndNotItsTransparentCorners) {
    const auto art = load(kShapes);
    ASSERT_TRUE(art);
    const AlphaMask* disc = art->mask("disc.svg");
    ASSERT_NE(disc, nullptr);
    // The mask has one pixel per local unit, so the 100 by 100 viewBox gives 100 by 100 pixels,
    // and local (-50, -50) is the outer corner of pixel (0, 0).
    EXPECT_EQ(disc->width, 100);
    EXPECT_EQ(disc->height, 100);
    EXPECT_DOUBLE_EQ(disc->originX, -50);
    EXPECT_DOUBLE_EQ(disc->originY, -50);
    EXPECT_GE(disc->at(0, 0), 250);
    // This point is about 47.5 from the centre and the radius is 48, so its pixel is almost wholly
    // covered; the bound of 200 leaves room for a softened edge.
    EXPECT_GE(disc->at(-47.5, 0.5), 200);  // just inside the rim, on the left
    EXPECT_EQ(disc->at(-49, -49), 0);
    EXPECT_EQ(disc->at(49.9, 49.9), 0);
    EXPECT_EQ(art->mask("disc.svg"), disc);  // rasterised once

    const AlphaMask* corner = art->mask("corner.svg");
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->at(-50, -50), 255);  // the mask's first pixel
    // A pixel owns its left and top edges but not its right and bottom ones: -0.5 + 50 = 49.5
    // falls in pixel 49, the last filled one, while 0 + 50 starts pixel 50, which is clear.
    EXPECT_EQ(corner->at(-0.5, -0.5), 255);
    EXPECT_EQ(corner->at(0, -25), 0);      // the pixel right of the filled quarter
    EXPECT_EQ(corner->at(-25, 0), 0);      // the pixel below it
}

TEST(ArtLibrary, MaskIsZeroOutsideItsPixels) {
    const auto art = load(kShapes);
    ASSERT_TRUE(art);
    const AlphaMask* corner = art->mask("corner.svg");
    ASSERT_NE(corner, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The filled quarter touches the top and left edges, so a wrong lookup would read 255.
    // Truncating -50.01 + 50 = -0.01 towards zero would give pixel 0, and column 100 of row 25
    // would run on into the filled start of row 26. NaN and 1e300 must be turned away before any
    // conversion to an integer, which is undefined for them.
    const double points[][2] = {{-50.01, -25}, {-25, -50.01}, {50, -25}, {-25, 50}, {nan, -25}, {-25, nan},
                                {-1e300, -25}, {1e300, 1e300}};
    for (const auto& point : points) {
        EXPECT_EQ(corner->at(point[0], point[1]), 0) << point[0] << ", " << point[1];
    }
}

TEST(ArtLibrary, ImageIsUnpremultipliedAndSizedByScale) {
    const auto art = load(kShapes);
    ASSERT_TRUE(art);
    const ArtImage* ghost = art->image("ghost.svg", 1);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->width, 10);
    EXPECT_EQ(ghost->height, 10);
    const std::uint32_t pixel = pixelAt(*ghost, 5, 5);
    // Half opacity is 0.5 * 255 = 127.5, hence 128 give or take 1. Red stays near 255 because the
    // colour is not multiplied by alpha; premultiplied it would be about 128.
    EXPECT_NEAR(static_cast<int>(pixel >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 255, 1);
    EXPECT_EQ(pixel & 0xFFFF, 0u);

    const ArtImage* corner = art->image("corner.svg", 2);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->width, 200);
    EXPECT_EQ(corner->height, 200);
    EXPECT_DOUBLE_EQ(corner->scale, 2);
    // The origin stays in local units whatever the scale, so a local point maps to pixel (local -
    // origin) * scale.
    EXPECT_DOUBLE_EQ(corner->originX, -50);
    EXPECT_DOUBLE_EQ(corner->originY, -50);
    EXPECT_EQ(pixelAt(*corner, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(*corner, 99, 99), 0xFF00FF00u);    // local (-0.25, -0.25)
    EXPECT_EQ(pixelAt(*corner, 100, 99), 0u);             // local (0.25, -0.25): transparent is 0
    EXPECT_EQ(pixelAt(*corner, 99, 100), 0u);

    const ArtImage* fractional = art->image("corner.svg", 0.25);
    ASSERT_NE(fractional, nullptr);
    EXPECT_EQ(fractional->width, 25);
}

TEST(ArtLibrary, ImagesAreCachedPerScale) {
    const auto art = load(kShapes);
    ASSERT_TRUE(art);
    const ArtImage* once = art->image("disc.svg", 1.5);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(art->image("disc.svg", 1.5), once);
    // The cache has to match scales that differ only by rounding, or each tiny difference would
    // draw and keep another copy.
    EXPECT_EQ(art->image("disc.svg", 1.5000001), once);  // a rounding error away
    const ArtImage* other = art->image("disc.svg", 1.75);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, once);
    EXPECT_EQ(other->width, 175);
    // Reading through the older pointer also requires that adding an image to the cache leaves
    // earlier ones where they are.
    EXPECT_EQ(once->width, 150);  // the first image is untouched by the second
}

TEST(ArtLibrary, ImageRefusesScalesItCannotDraw) {
    const auto art = load(kShapes);
    ASSERT_TRUE(art);
    // At 0.0001 the 100 unit disc would be 0.01 pixels wide, and at 1000 it would be 100,000
    // pixels a side. NaN is false in every ordered comparison, so a plain "scale <= 0" test would
    // let it through.
    for (const double scale : {0.0, -1.0, 0.0001, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1000.0}) {
        EXPECT_EQ(art->image("disc.svg", scale), nullptr) << scale;
    }
}

TEST(ArtLibrary, OpaqueBoxIsTheLargestRectangleOfFullyOpaquePixels) {
    // '#' opaque, '+' nearly opaque (254), '.' transparent; rows top first.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // Left, top, right, bottom, with right and bottom one past the last pixel: {1, 1, 2, 2} is
        // the single pixel (1, 1). An image with no opaque pixel gives the default box.
        PixelBox expected;
    };
    // Area decides, and a tie goes to the upper box here: the frame's top and bottom bands both
    // hold 5 pixels and the top one is expected. In the tall case 2 by 4 = 8 beats the 4 by 1 row.
    const Case cases[] = {
        {"all opaque", {"###", "###"}, {0, 0, 3, 2}},
        {"none", {"...", "..."}, {}},
        {"nearly opaque is not opaque", {"+++", "+#+"}, {1, 1, 2, 2}},
        {"a frame with a hole: the widest band", {"#####", "#...#", "#####"}, {0, 0, 5, 1}},
        {"an L: the longer arm", {"#....", "#....", "#####"}, {0, 2, 5, 3}},
        {"tall beats wide by area", {".##..", ".##..", ".####", ".##.."}, {1, 0, 3, 4}},
        {"a block inside soft edges", {"+++++", "+###+", "+###+", "+++++"}, {1, 1, 4, 3}},
    };
    for (const Case& c : cases) {
        ArtImage image;
        image.height = static_cast<int>(c.rows.size());
        // The width is taken from the first row, so all rows of a case must be equally long.
        image.width = static_cast<int>(c.rows[0].size());
        for (const std::string& row : c.rows) {
            for (const char p : row) image.pixels.push_back(p == '#' ? 0xFF102030u : p == '+' ? 0xFE102030u : 0u);
        }
        EXPECT_EQ(opaqueBox(image), c.expected) << c.name;
    }
}

TEST(Rect, UnitedCoversBothAndIgnoresEmptyRects) {
    const Rect a{-10, 0, 20, 5};
    const Rect b{5, -3, 10, 4};
    const Rect both = a.united(b);
    // Across, -10..10 and 5..15 join to -10..15, which is 25 wide; down, 0..5 and -3..1 join to
    // -3..5, which is 8 high.
    EXPECT_DOUBLE_EQ(both.x, -10);
    EXPECT_DOUBLE_EQ(both.y, -3);
    EXPECT_DOUBLE_EQ(both.w, 25);
    EXPECT_DOUBLE_EQ(both.h, 8);

    // One zero side is enough to make a rectangle empty, even with a height of 7. Were it counted,
    // the union would stretch out to x = 100; both orders are tried because either operand may be
    // the empty one.
    const Rect nothing{100, 100, 0, 7};
    const Rect left = nothing.united(a);
    const Rect right = a.united(nothing);
    for (const Rect& r : {left, right}) {
        EXPECT_DOUBLE_EQ(r.x, a.x);
        EXPECT_DOUBLE_EQ(r.y, a.y);
        EXPECT_DOUBLE_EQ(r.w, a.w);
        EXPECT_DOUBLE_EQ(r.h, a.h);
    }
}

TEST(DemoArt, EveryPieceParsesWithItsIntendedBounds) {
    struct Expected {
        const char* name;
        Rect bounds;
    };
    const Expected pieces[] = {
        {"background.svg", {0, 0, 960, 540}}, {"button.svg", {-50, -50, 100, 100}},
        {"button_down.svg", {-50, -50, 100, 100}}, {"star.svg", {-40, -40, 80, 80}},
        {"panel.svg", {0, 0, 300, 80}}, {"square.svg", {0, 0, 100, 100}},
    };
    ContentFiles files;
    for (const Expected& piece : pieces) {
        std::ifstream in(std::string(TW_CONTENT_DIR "/demo/art/") + piece.name, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read demo art " << piece.name;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The "art/" prefix is needed for the library to take the file as a piece; it is then
        // looked up by its bare name.
        files.emplace(std::string("art/") + piece.name, bytes.str());
    }
    const auto art = load(files);
    ASSERT_TRUE(art);
    for (const Expected& piece : pieces) {
        SCOPED_TRACE(piece.name);
        const Rect bounds = art->bounds(piece.name);
        EXPECT_DOUBLE_EQ(bounds.x, piece.bounds.x);
        EXPECT_DOUBLE_EQ(bounds.y, piece.bounds.y);
        EXPECT_DOUBLE_EQ(bounds.w, piece.bounds.w);
        EXPECT_DOUBLE_EQ(bounds.h, piece.bounds.h);
    }

    // Hit tests on the buttons rely on the corners being clear and the face being solid.
    for (const char* button : {"button.svg", "button_down.svg"}) {
        SCOPED_TRACE(button);
        const AlphaMask* mask = art->mask(button);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->at(0, 0), 255);
        EXPECT_EQ(mask->at(-49, -49), 0);
        EXPECT_EQ(mask->at(48.5, 48.5), 0);
    }
    const ArtImage* square = art->image("square.svg", 1);
    ASSERT_NE(square, nullptr);
    // Every pixel must be exactly opaque red, so a softened edge or a shift of part of a pixel
    // would lower the count.
    EXPECT_EQ(std::count(square->pixels.begin(), square->pixels.end(), 0xFFFF0000u), 100 * 100);
    const AlphaMask* background = art->mask("background.svg");
    ASSERT_NE(background, nullptr);
    // At one mask pixel per unit this asks for full alpha over the whole 960 by 540 picture, so no
    // point on it reads as clear.
    EXPECT_EQ(std::count(background->alpha.begin(), background->alpha.end(), 255), 960 * 540);
}

}  // namespace
}  // namespace tw::platform
