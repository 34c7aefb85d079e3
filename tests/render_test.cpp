// Drawing, the stretch to the window, pointer devices and pacing, checked on offscreen pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "demo/demo.h"
#include "support/temp_dir.h"
#include "platform/runner/cli.h"
#include "platform/draw/art_pack.h"
#include "platform/draw/render.h"
#include "platform/draw/window.h"
#include "support/world.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using platform::ArtLibrary;
using platform::ContentFiles;
using platform::FontFiles;
using platform::Glow;
using platform::NodeKind;
using platform::Point;
using platform::PointerEvent;
using platform::PointerEventType;
using platform::Renderer;
using platform::StageMapping;
using platform::TextAlign;
using platform::Transform;
using ::testing::HasSubstr;

// A whole transform in one expression for the placements below; with x and y alone it is a plain
// shift, unscaled, unturned and opaque.
Transform place(double x, double y, double sx = 1, double sy = 1, double rotation = 0, double alpha = 1) {
    Transform t;
    t.x = x;
    t.y = y;
    t.scaleX = sx;
    t.scaleY = sy;
    t.rotation = rotation;
    t.alpha = alpha;
    return t;
}

// The fonts are looked up once and shared by the tests. A failed lookup throws out of the
// initialiser, which leaves the static unset, so the next call tries again and fails with the same
// kind of message instead of using empty paths.
const FontFiles& fonts() {
    static const FontFiles found = [] {
        auto f = platform::findDefaultFonts();
        if (auto* e = std::get_if<std::string>(&f)) throw std::runtime_error(*e);
        return std::get<FontFiles>(f);
    }();
    return found;
}

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// The limits leave room for the rounding of blending and scaling. Black is what an output pixel
// has where nothing was drawn, so isBlack() stands for "no art here" in these tests.
bool isRed(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool isBlack(Rgb c) { return c.r < 8 && c.g < 8 && c.b < 8; }

/// A World drawn offscreen: the renderer reads the same art as the engine's hit testing.
class Scene {
public:
    World w;

    // Keeps the art twice: in the World, for hit testing, and under its "art/" path for the
    // renderer's library. Pieces must be added before start(), which builds the library from what
    // files_ holds at that moment.
    void piece(const std::string& name, const std::string& svg) {
        w.art(name, svg);
        files_["art/" + name] = svg;
    }

    // Starts the engine, then makes the library, then the renderer that draws from it. The default
    // output has the size of the game area, so a game unit is a pixel and the tests can probe at
    // game positions directly.
    Engine& start(int width = 960, int height = 540) {
        Engine& e = w.start();
        auto lib = ArtLibrary::create(files_);
        library_ = std::move(std::get<std::unique_ptr<ArtLibrary>>(lib));
        auto made = Renderer::offscreen(*library_, fonts(), width, height);
        if (auto* err = std::get_if<std::string>(&made)) throw std::runtime_error(*err);
        renderer_ = std::move(std::get<std::unique_ptr<Renderer>>(made));
        return e;
    }

    /// Draws the engine's present state and keeps its pixels.
    void draw() {
        // at(), count() and pixels() read the copy made here, so a change to the engine shows in
        // them after the next draw() and not before.
        renderer_->draw(w.engine());
        renderer_->present();
        pixels_ = renderer_->readPixels();
    }
    Rgb at(int x, int y) const {
        // Pixels lie row by row: (120, 80) on a 960 wide output is number 80 × 960 + 120 = 76920.
        // The bounds check covers the whole buffer and not the row, so x has to stay below the
        // width. Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
        const std::uint32_t p = pixels_.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(renderer_->outputWidth()) +
                                           static_cast<std::size_t>(x));
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // Rounds down to the pixel that holds the point; a plain cast would take -0.5 to pixel 0,
    // inside the picture.
    Rgb at(Point p) const { return at(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))); }
    /// Pixels in [x0, x1) × [y0, y1) for which the test holds.
    template <class Test> int count(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
        }
        return n;
    }
    Renderer& renderer() { return *renderer_; }
    /// The engine's present state drawn whole by a second renderer of the same size, every frame
    /// composed anew.
    std::vector<std::uint32_t> drawnWhole() {
        // Made at the first call and kept for the later ones, with the library and size of the
        // first renderer, so that the way of repainting is the one difference between the two. The
        // result is returned and not stored, which leaves pixels_ holding the picture to compare
        // it with.
        if (!whole_) {
            auto made = Renderer::offscreen(*library_, fonts(), renderer_->outputWidth(), renderer_->outputHeight());
            if (auto* err = std::get_if<std::string>(&made)) throw std::runtime_error(*err);
            whole_ = std::move(std::get<std::unique_ptr<Renderer>>(made));
            whole_->setRepaint(platform::Repaint::Whole);
        }
        whole_->draw(w.engine());
        whole_->present();
        return whole_->readPixels();
    }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }

private:
    ContentFiles files_;
    // Declared before the renderers that draw from it, so it is destroyed after them.
    std::unique_ptr<ArtLibrary> library_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Renderer> whole_;
    std::vector<std::uint32_t> pixels_;
};

// --- drawing ----------------------------------------------------------------------------------------

TEST(Drawing, ArtLandsAtItsPlaceAndHidingItsClipRemovesIt) {
    Scene s;
    s.piece("sq.svg", rectSvg(40, 40));
    s.w.symbol("Root");
    s.w.symbol("Box");
    s.w.placeSymbol("Root", "Box", "box", 1, -1, place(100, 60));
    s.w.placeArt("Box", "sq.svg");
    Engine& e = s.start();
    s.draw();
    // The square covers 100 to 140 across and 60 to 100 down. The probes sit a pixel or two to
    // each side of its edges, so that a shift of a few pixels fails while the softness of an edge
    // does not.
    EXPECT_TRUE(isRed(s.at(120, 80)));
    EXPECT_TRUE(isRed(s.at(101, 61)));
    EXPECT_TRUE(isBlack(s.at(98, 80)));
    EXPECT_TRUE(isBlack(s.at(142, 80)));

    e.setVisible(s.w.at("box"), false);
    s.draw();
    EXPECT_TRUE(isBlack(s.at(120, 80)));
}

// The mask is x, y, width and height in the parent's units: 110 to 310 across and 0 to 70 down. Of
// the square at 100 to 140 by 60 to 100, that leaves 110 to 140 by 60 to 70. Being the parent's,
// it does not travel when the box is moved.
TEST(Drawing, AMaskedChildShowsOnlyInsideItsMask) {
    Scene s;
    s.piece("sq.svg", rectSvg(40, 40));
    s.w.symbol("Root");
    s.w.symbol("Box");
    auto& box = s.w.placeSymbol("Root", "Box", "box", 1, -1, place(100, 60));
    box.mask = platform::Rect{110, 0, 200, 70};  // cuts the square's left strip and lower part
    s.w.placeArt("Box", "sq.svg");
    Engine& e = s.start();
    s.draw();
    EXPECT_TRUE(isRed(s.at(120, 65)));
    EXPECT_TRUE(isBlack(s.at(105, 65)));  // left of the mask
    EXPECT_TRUE(isBlack(s.at(120, 80)));  // below it
    e.setPosition(s.w.at("box"), 200, 30);  // the mask stays where it is
    s.draw();
    EXPECT_TRUE(isRed(s.at(220, 50)));
    EXPECT_TRUE(isBlack(s.at(220, 69 + 2)));
}

TEST(Drawing, AMaskFarBeyondThePixelRangeCutsNothingInsideIt) {
    // Edges of ±3e9 pixels: a clip rectangle made from them directly would overflow int.
    Scene s;
    s.piece("sq.svg", rectSvg(40, 40));
    s.w.symbol("Root");
    s.w.symbol("Box");
    auto& box = s.w.placeSymbol("Root", "Box", "box", 1, -1, place(100, 60));
    box.mask = platform::Rect{-3e9, -3e9, 6e9, 6e9};
    s.w.placeArt("Box", "sq.svg");
    s.start();
    s.draw();
    // The two red probes are near opposite corners, so a cut from either side would show.
    EXPECT_TRUE(isRed(s.at(101, 61)));
    EXPECT_TRUE(isRed(s.at(138, 98)));
    EXPECT_TRUE(isBlack(s.at(142, 80)));
}

// The alphas of a clip and its parents multiply: 0.5 × 0.5 = 0.25 leaves 255 × 0.75 = 191 of the
// white's green and blue. The first and third cases have the same product, 0.5, and so must look
// the same whichever level carries it.
TEST(Drawing, AlphaComposesDownTheTreeAndBlendsWithWhatIsBeneath) {
    struct Case {
        double parentAlpha;
        double childAlpha;
        int expectedGreen;  // red over white: green and blue fall to 255 × (1 - alpha)
    };
    for (const Case& c : {Case{1.0, 0.5, 128}, Case{0.5, 0.5, 191}, Case{0.5, 1.0, 128}}) {
        Scene s;
        s.piece("white.svg", rectSvg(960, 540, "#ffffff"));
        s.piece("sq.svg", rectSvg(40, 40));
        s.w.symbol("Root");
        s.w.symbol("Holder");
        s.w.symbol("Box");
        // Placed first and therefore beneath. It is a sibling of the holder, so the holder's alpha
        // must not touch it, which the probe outside the square checks.
        s.w.placeArt("Root", "white.svg");
        s.w.placeSymbol("Root", "Holder", "holder", 1, -1, place(0, 0, 1, 1, 0, c.parentAlpha));
        s.w.placeSymbol("Holder", "Box", "box", 1, -1, place(200, 200, 1, 1, 0, c.childAlpha));
        s.w.placeArt("Box", "sq.svg");
        s.start();
        s.draw();
        const Rgb mid = s.at(220, 220);
        // Red and white both have full red, so this channel stays at 255 whatever the alpha; a
        // drop would mean blending with black.
        EXPECT_NEAR(mid.r, 255, 2) << c.parentAlpha << " x " << c.childAlpha;
        EXPECT_NEAR(mid.g, c.expectedGreen, 3) << c.parentAlpha << " x " << c.childAlpha;
        EXPECT_NEAR(mid.b, c.expectedGreen, 3) << c.parentAlpha << " x " << c.childAlpha;
        const Rgb outside = s.at(300, 300);
        EXPECT_EQ(outside.g, 255);
    }
}

// The arm's uneven stretch acts on a hand that is already turned, which shears the bar. A renderer
// that kept just one angle and two scales for a clip could not draw this shape.
TEST(Drawing, RotatedAndNonUniformlyScaledChildLandsWhereItsTransformSays) {
    Scene s;
    s.piece("bar.svg", rectSvg(60, 40));
    s.w.symbol("Root");
    s.w.symbol("Arm");
    s.w.symbol("Hand");
    s.w.placeSymbol("Root", "Arm", "arm", 1, -1, place(420, 260, 1.5, 1, 30));
    s.w.placeSymbol("Arm", "Hand", "hand", 1, -1, place(60, 20, 2, 0.5, -110));
    s.w.placeArt("Hand", "bar.svg");
    Engine& e = s.start();
    s.draw();
    const ClipId hand = s.w.at("arm.hand");
    // Probes in the bar's own units, mapped to the screen by the engine's geometry.
    for (const Point inside : {Point{30, 20}, Point{12, 10}, Point{48, 30}, Point{12, 30}, Point{48, 10}}) {
        // The place comes from the engine's own geometry, so the test holds drawing and hit
        // testing to the same shape. The probes keep at least 10 units from the bar's edges inside
        // and 12 outside, because the hand's scale of 0.5 shrinks distances down the bar.
        EXPECT_TRUE(isRed(s.at(e.localToGlobal(hand, inside)))) << inside.x << "," << inside.y;
    }
    for (const Point outside : {Point{-15, 20}, Point{75, 20}, Point{30, -12}, Point{30, 52}}) {
        EXPECT_TRUE(isBlack(s.at(e.localToGlobal(hand, outside)))) << outside.x << "," << outside.y;
    }
}

TEST(Drawing, GameAreaIsStretchedOverAnOutputOfAnotherShape) {
    Scene s;
    s.piece("sq.svg", rectSvg(40, 40));
    s.w.symbol("Root");
    s.w.placeArt("Root", "sq.svg", "", 1, -1, place(100, 100));
    // Each axis is stretched by itself: x by 1920 / 960 = 2 and y by 270 / 540 = 0.5. The square
    // at 100 to 140 both ways becomes 200 to 280 across and 50 to 70 down, and the probes stand
    // just inside and outside those edges.
    s.start(1920, 1080 / 4);  // twice as wide, half as tall
    s.draw();
    EXPECT_TRUE(isRed(s.at(240, 60)));
    EXPECT_TRUE(isRed(s.at(202, 51)));
    EXPECT_TRUE(isRed(s.at(277, 69)));
    EXPECT_TRUE(isBlack(s.at(196, 60)));
    EXPECT_TRUE(isBlack(s.at(284, 60)));
    EXPECT_TRUE(isBlack(s.at(240, 47)));
    EXPECT_TRUE(isBlack(s.at(240, 72)));
}

TEST(Drawing, TextShowsInItsColourAlignedInsideItsBox) {
    for (const TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        Scene s;
        s.w.symbol("Root");
        auto& field = s.w.placeText("Root", "label", "IIII");
        field.keyframes[0].transform = place(300, 100);
        // The box runs from 300 to 660, three thirds of 120 pixels. The short text fits in one of
        // them, so the third that holds the ink tells the alignment.
        field.style.width = 360;
        field.style.height = 40;
        field.style.size = 20;
        field.style.color = 0xFF00FF00u;
        field.style.align = align;
        s.start();
        s.draw();
        // Faint edge pixels of the letters fail this test and are left out of all the counts
        // alike, so the sums can be compared exactly.
        const auto green = [](Rgb c) { return c.g > 128 && c.r < 64 && c.b < 64; };
        const int left = s.count(300, 100, 420, 140, green);
        const int middle = s.count(420, 100, 540, 140, green);
        const int right = s.count(540, 100, 660, 140, green);
        const int total = s.count(0, 0, 960, 540, green);
        const int expected[3] = {align == TextAlign::Left, align == TextAlign::Center, align == TextAlign::Right};
        const int got[3] = {left > 20, middle > 20, right > 20};
        EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(expected, expected + 3)) << static_cast<int>(align);
        // The three thirds together are the box. An equal count over the whole output means that
        // no ink lies outside it.
        EXPECT_EQ(total, left + middle + right) << "text outside its box";
        // Vertically centred: as much ink above the box's middle as below it, give or take.
        const int top = s.count(300, 100, 660, 120, green);
        const int bottom = s.count(300, 120, 660, 140, green);
        EXPECT_NEAR(top, bottom, (top + bottom) / 5);
    }
}

TEST(Drawing, GlowPutsItsColourJustOutsideTheArtAndOnlyThere) {
    Scene s;
    s.piece("sq.svg", rectSvg(40, 40));
    s.w.symbol("Root");
    s.w.symbol("Box");
    s.w.placeSymbol("Root", "Box", "box", 1, -1, place(200, 200));
    s.w.placeArt("Box", "sq.svg");
    Engine& e = s.start();
    s.draw();
    // The same pixel is probed without the glow first, so that the green found there afterwards
    // can come from nothing else.
    EXPECT_TRUE(isBlack(s.at(196, 220)));

    e.setGlow(s.w.at("box"), Glow{0x00FF00, 1.0, 8, 2});
    s.draw();
    // (196, 220) is 4 pixels left of the square, within the glow's 8; (170, 220) is 30 pixels
    // away, beyond it. Red must stay near zero here, since the glow takes its own colour and not
    // the art's.
    const Rgb justOutside = s.at(196, 220);
    EXPECT_GT(justOutside.g, 60);
    EXPECT_LT(justOutside.r, 8);
    EXPECT_TRUE(isRed(s.at(220, 220))) << "the glow goes beneath the art";
    EXPECT_TRUE(isBlack(s.at(170, 220))) << "the glow reaches no further than its blur";
}

TEST(Drawing, EachPieceAndTextIsRasterisedOncePerScaleBucket) {
    Scene s;
    s.piece("sq.svg", rectSvg(40, 40));
    s.w.symbol("Root");
    s.w.symbol("Box");
    s.w.placeSymbol("Root", "Box", "box", 1, -1, place(100, 100));
    s.w.placeSymbol("Root", "Box", "box2", 1, -1, place(300, 100));
    s.w.placeArt("Box", "sq.svg");
    s.w.placeText("Root", "label", "hello");
    Engine& e = s.start();
    s.draw();
    // A second draw of an unchanged scene must upload nothing, so the counts below are still those
    // of the first.
    s.draw();
    EXPECT_EQ(s.renderer().stats().artUploads, 1u);  // two clips, one piece, one scale
    EXPECT_EQ(s.renderer().stats().textUploads, 1u);

    // Scales round up to eighths: 1.05 is 8.4 eighths and 1.1 is 8.8, and both become 9/8 = 1.125.
    // The two clips therefore share one new picture.
    e.setScale(s.w.at("box"), 1.05, 1.05);  // same 1/8 bucket as 1.1
    e.setScale(s.w.at("box2"), 1.1, 1.1);
    s.draw();
    EXPECT_EQ(s.renderer().stats().artUploads, 2u);
    // Going back to scale 1 finds the first picture still kept, so there is no third upload, while
    // the changed text does need a new picture.
    e.setScale(s.w.at("box"), 1, 1);
    e.setText(s.w.at("label"), "world");
    s.draw();
    EXPECT_EQ(s.renderer().stats().artUploads, 2u);
    EXPECT_EQ(s.renderer().stats().textUploads, 2u);

    // An exact eighth keeps its own bucket and anything above it takes the next. The picture is
    // thus at least as large as it is shown in these cases, and is shrunk rather than blown up.
    EXPECT_DOUBLE_EQ(platform::scaleBucket(1.0), 1.0);
    EXPECT_DOUBLE_EQ(platform::scaleBucket(1.01), 1.125);
    EXPECT_DOUBLE_EQ(platform::scaleBucket(0.01), 0.125);
}

bool isBlue(Rgb c) { return c.b > 200 && c.r < 60 && c.g < 60; }

TEST(Drawing, APieceHiddenWholeByOpaqueArtAboveItIsLeftOutAndNothingElseIs) {
    // A red 40 × 40 square at (130, 130) under a blue 200 × 200 square at (100, 100), and a
    // hidden blue frame of the same size with a 100 × 100 hole in its middle.
    struct Case {
        // Each case starts from the same scene, makes one change and says how many of the two
        // visible pieces the renderer may leave out.
        const char* name;
        std::function<void(Scene&, Engine&)> change;
        std::uint64_t hidden;
        Point probe;     ///< a pixel to look at afterwards
        bool probeRed;   ///< red there, else blue
    };
    // Takes x and y by value, because the returned function runs later, in the loop over the
    // cases.
    const auto move = [](double x, double y) { return [x, y](Scene& s, Engine& e) { e.setPosition(s.w.at("under"), x, y); }; };
    const auto toFrame = [](Scene& s, Engine& e) {
        e.setVisible(s.w.at("cover"), false);
        e.setVisible(s.w.at("frame"), true);
    };
    // On screen the cover spans 100 to 300 and the frame's hole 150 to 250. At (280, 150) the
    // square reaches x 320, past the cover; at (150, 150) it lies in the hole, and at (105, 105)
    // it ends at 145, within the 50 wide band. A turned cover does not count as hiding although it
    // still covers the square, so nothing is left out and the probe is blue. A place off the
    // output counts as hidden.
    const Case cases[] = {
        {"under the cover", [](Scene&, Engine&) {}, 1, {150, 150}, false},
        {"partly beyond its edge", move(280, 150), 0, {310, 160}, true},
        {"off the output", move(2000, 150), 1, {150, 150}, false},
        {"the cover half transparent", [](Scene& s, Engine& e) { e.setAlpha(s.w.at("cover"), 0.5); }, 0, {150, 150}, true},
        {"the cover turned", [](Scene& s, Engine& e) { e.setRotation(s.w.at("cover"), 10); }, 0, {150, 150}, false},
        {"above the cover", [](Scene& s, Engine& e) { e.raiseToTop(s.w.at("under")); }, 0, {150, 150}, true},
        {"in the frame's hole", [&](Scene& s, Engine& e) { toFrame(s, e); move(150, 150)(s, e); }, 0, {170, 170}, true},
        {"under the frame's band", [&](Scene& s, Engine& e) { toFrame(s, e); move(105, 105)(s, e); }, 1, {125, 125}, false},
        {"the cover masked short of it",
         [](Scene& s, Engine& e) {
             // The masked cover ends at x = 160 while the square reaches 170. The strip between
             // them has to be drawn, and the probe at 165 looks there.
             e.setVisible(s.w.at("cover"), false);
             e.setVisible(s.w.at("masked"), true);
         },
         0, {165, 150}, true},
    };
    for (const Case& c : cases) {
        Scene s;
        s.piece("sq.svg", rectSvg(40, 40));
        s.piece("cover.svg", rectSvg(200, 200, "#0000ff"));
        s.piece("frame.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 200 200'><path fill-rule='evenodd' "
                             "fill='#0000ff' d='M0 0H200V200H0Z M50 50V150H150V50Z'/></svg>");
        s.w.symbol("Root");
        for (const char* sym : {"Under", "Cover", "Frame"}) s.w.symbol(sym);
        s.w.placeArt("Under", "sq.svg");
        s.w.placeArt("Cover", "cover.svg");
        s.w.placeArt("Frame", "frame.svg");
        s.w.placeSymbol("Root", "Under", "under", 1, -1, place(130, 130));
        s.w.placeSymbol("Root", "Cover", "cover", 1, -1, place(100, 100));
        s.w.placeSymbol("Root", "Frame", "frame", 1, -1, place(100, 100));
        auto& masked = s.w.placeSymbol("Root", "Cover", "masked", 1, -1, place(100, 100));
        masked.mask = platform::Rect{0, 0, 160, 540};
        Engine& e = s.start();
        // Both extra blue pieces start hidden, and a case that shows one hides the cover, so there
        // are two visible pieces throughout. That makes drawn and left-out pieces add up to 2 in
        // the checks below.
        e.setVisible(s.w.at("frame"), false);
        e.setVisible(s.w.at("masked"), false);
        // The change comes before the first draw, so the counters describe a frame composed from
        // nothing and not a partial repaint.
        c.change(s, e);
        s.draw();
        EXPECT_EQ(s.renderer().stats().frameHidden, c.hidden) << c.name;
        EXPECT_EQ(s.renderer().stats().framePieces, 2u - c.hidden) << c.name;
        if (c.probeRed) {
            // Lower than isRed() asks, because under the half transparent cover the red falls to
            // about 128.
            EXPECT_GT(s.at(c.probe).r, 100) << c.name;
        } else {
            EXPECT_TRUE(isBlue(s.at(c.probe))) << c.name;
        }
    }
}

TEST(Drawing, AKeptPictureRepaintedAroundAMovingPieceIsTheWholeRedrawAtEveryPosition) {
    // A shaded square at a fraction of a pixel (its 64 texels span 63.99998 pixels in floats, so
    // SDL's software renderer scales them), and a small square moving past its edges in steps of
    // a fraction of a pixel: the rectangles repainted round the mover cut the shaded one.
    struct Case {
        const char* name;
        Point shaded;
        Point from;
        Point step;
    };
    // Each path takes the mover across an edge within its 40 steps. In the first its bottom starts
    // at 200.1 and gains 0.7 a step, so it passes the shaded square's top at 216.8 on step 24 and
    // ends at 228.1.
    const Case cases[] = {
        {"down past its top edge", {100.8, 216.8}, {120, 180.1}, {0.3, 0.7}},
        {"across its bottom edge", {100, 216.8}, {60.2, 262.3}, {1.35, 0.15}},
        {"across its left edge", {100.8, 216.8}, {70.45, 230.2}, {0.55, 0.05}},
        {"up into it from below", {100.8, 216.8}, {140.25, 300.6}, {-0.1, -0.9}},
    };
    // The gradient and the crossing lines make neighbouring texels differ, so a part that is
    // sampled with a slight shift shows as a wrong pixel. A flat colour would hide it.
    const std::string shade =
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'><defs>"
        "<linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='#10e020'/>"
        "<stop offset='1' stop-color='#f03a90'/></linearGradient></defs>"
        "<rect width='64' height='64' fill='url(#g)'/><path d='M0 0L64 64M64 0L0 64' stroke='#202080' stroke-width='3'/></svg>";
    for (const Case& c : cases) {
        Scene s;
        s.piece("shade.svg", shade);
        s.piece("sq.svg", rectSvg(20, 20, "#ffffff"));
        s.w.symbol("Root");
        s.w.symbol("Shade");
        s.w.symbol("Mover");
        s.w.placeArt("Shade", "shade.svg");
        s.w.placeArt("Mover", "sq.svg");
        s.w.placeSymbol("Root", "Shade", "shade", 1, -1, place(c.shaded.x, c.shaded.y));
        s.w.placeSymbol("Root", "Mover", "mover", 1, -1, place(c.from.x, c.from.y));
        Engine& e = s.start();
        // The first frame is composed whole and gives the kept picture that the moves then repaint
        // in parts.
        s.draw();
        for (int i = 1; i <= 40; ++i) {
            const double x = c.from.x + c.step.x * i;
            const double y = c.from.y + c.step.y * i;
            e.setPosition(s.w.at("mover"), x, y);
            s.draw();
            // The count adds up over the frames, so it must equal the step number. Without this
            // check a renderer that redrew everything would pass the comparison and prove nothing
            // about partial repaints.
            ASSERT_EQ(s.renderer().stats().partialFrames, static_cast<std::uint64_t>(i)) << c.name << ": a small move repaints a part";
            const std::vector<std::uint32_t> whole = s.drawnWhole();
            // std::mismatch reads the second range for the length of the first, so the sizes have
            // to agree before it runs.
            ASSERT_EQ(whole.size(), s.pixels().size());
            const auto differs = std::mismatch(whole.begin(), whole.end(), s.pixels().begin());
            // Reports the first differing pixel and goes on with the next case. A wrong pixel can
            // stay in the kept picture, so the later steps of this case would mostly repeat it.
            // The index turns back into a place by the width: 76920 gives x = 120, y = 80.
            if (differs.first != whole.end()) {
                const auto at = static_cast<int>(differs.first - whole.begin());
                ADD_FAILURE() << c.name << ": the mover at " << x << "," << y << " leaves " << std::hex << *differs.second
                              << " where the whole redraw has " << *differs.first << std::dec << " at " << at % 960 << ","
                              << at / 960;
                break;
            }
        }
    }
}

TEST(Drawing, ConsecutivePiecesOfOneTextureAreDrawnInOneCall) {
    Scene s;
    s.piece("sq.svg", rectSvg(40, 40));
    s.piece("other.svg", rectSvg(40, 40, "#0000ff"));
    s.w.symbol("Root");
    s.w.symbol("Dot");
    s.w.symbol("Other");
    s.w.placeArt("Dot", "sq.svg");
    s.w.placeArt("Other", "other.svg");
    // Three squares, the other piece, two squares more: three runs of one texture.
    for (int i = 0; i < 3; ++i) s.w.placeSymbol("Root", "Dot", "a" + std::to_string(i), 1, -1, place(50 + 60 * i, 50));
    s.w.placeSymbol("Root", "Other", "other", 1, -1, place(50, 150));
    for (int i = 0; i < 2; ++i) s.w.placeSymbol("Root", "Dot", "b" + std::to_string(i), 1, -1, place(50 + 60 * i, 250));
    // Pieces are drawn in the order they were placed, so where the other piece stands among the
    // squares decides how many runs there are.
    Engine& e = s.start();
    s.renderer().setRepaint(platform::Repaint::Whole);  // every frame counts all its pieces
    s.draw();
    EXPECT_EQ(s.renderer().stats().framePieces, 6u);
    EXPECT_EQ(s.renderer().stats().frameDrawCalls, 3u);
    for (const Point p : {Point{70, 70}, Point{130, 70}, Point{190, 70}, Point{70, 270}, Point{130, 270}}) {
        EXPECT_TRUE(isRed(s.at(p))) << p.x << "," << p.y;
    }
    EXPECT_TRUE(isBlue(s.at(70, 170)));

    // With the other piece at the bottom the five squares form one run, so two calls are enough.
    // The probe after it checks that a square from the former last run still lands in its place.
    e.setChildIndex(s.w.at("other"), 0);  // the squares now follow each other
    s.draw();
    EXPECT_EQ(s.renderer().stats().frameDrawCalls, 2u);
    EXPECT_TRUE(isRed(s.at(70, 270)));
}

TEST(Drawing, TexturesPastTheBudgetThatNoClipShowsAreDroppedLeastRecentlyDrawnFirst) {
    // Three 50 × 50 squares of 10,000 bytes each, shown by root frames 1 (a and b), 2 (c), 3 (a)
    // and 4 (all three), within a budget of 25,000 bytes.
    Scene s;
    for (const char* name : {"a", "b", "c"}) s.piece(std::string(name) + ".svg", rectSvg(50, 50));
    s.w.symbol("Root", 4);
    s.w.symbol("A");
    s.w.symbol("B");
    s.w.symbol("C");
    s.w.placeArt("A", "a.svg");
    s.w.placeArt("B", "b.svg");
    s.w.placeArt("C", "c.svg");
    s.w.placeSymbol("Root", "A", "a", 1, 1, place(0, 0));
    s.w.placeSymbol("Root", "B", "b", 1, 1, place(100, 0));
    s.w.placeSymbol("Root", "C", "c", 2, 2, place(200, 0));
    s.w.placeSymbol("Root", "A", "a", 3, 4, place(0, 0));
    s.w.placeSymbol("Root", "B", "b", 4, 4, place(100, 0));
    s.w.placeSymbol("Root", "C", "c", 4, 4, place(200, 0));
    Engine& e = s.start();
    // Set before anything is drawn, so the limit holds from the first frame. A 50 × 50 picture
    // takes 50 × 50 × 4 = 10,000 bytes, and two fit.
    s.renderer().setTextureBudget(25000);
    // Returns a copy of the counters as they stand after the frame. Uploads and evictions add up
    // over the whole test, while textureBytes is what is held now.
    const auto show = [&](int frame) {
        e.gotoAndStop(e.root(), frame);
        s.draw();
        return s.renderer().stats();
    };

    platform::RenderStats st = show(1);
    EXPECT_EQ(st.textureBytes, 20000u);
    EXPECT_EQ(st.evictions, 0u);
    st = show(2);  // c passes the budget: a goes (drawn as long ago as b, and before it in order)
    EXPECT_EQ(st.textureBytes, 20000u);
    // One eviction and no more: dropping a takes 30,000 bytes down to 20,000, which is within the
    // limit, so b stays for now.
    EXPECT_EQ(st.evictions, 1u);
    EXPECT_EQ(st.artUploads, 3u);
    st = show(3);  // a is made again; b, the least recently drawn, goes
    EXPECT_EQ(st.artUploads, 4u);
    EXPECT_EQ(st.textureBytes, 20000u);
    EXPECT_EQ(st.evictions, 2u);
    e.gotoAndStop(e.root(), 2);
    s.draw();  // c was kept
    // The upload count is unchanged since frame 3, which shows that c was drawn from the texture
    // it already had.
    EXPECT_EQ(s.renderer().stats().artUploads, 4u);
    EXPECT_TRUE(isRed(s.at(225, 25)));

    st = show(4);  // what one frame shows stays, past the budget too, and is drawn
    // All three textures are needed by this one frame, so none may be dropped although they pass
    // the limit by 5,000 bytes.
    EXPECT_EQ(st.textureBytes, 30000u);
    EXPECT_TRUE(isRed(s.at(25, 25)) && isRed(s.at(125, 25)) && isRed(s.at(225, 25)));
}

TEST(Drawing, APiecesPicturesArrivingLaterShowOnceTheArtIsRefreshed) {
    // A pack whose second part (the piece's) is still on its way, as on a page's first visit.
    World w;
    const std::string svg = rectSvg(40, 40);
    w.art("sq.svg", svg);
    w.symbol("Root");
    w.placeArt("Root", "sq.svg", "", 1, -1, place(100, 60));
    Engine& e = w.start();
    auto made = ArtLibrary::create({{"art/sq.svg", svg}});
    // A reference into made, which therefore has to stay alive while the pack is written.
    const auto& from = *std::get<std::unique_ptr<ArtLibrary>>(made);
    TempDir dir;
    const std::string pack = dir.path("art.pack");
    // The piece's number, 5, is past firstPartScreen, 4, so its picture goes into the second part,
    // in a file of its own beside the pack. That file can then be taken away separately.
    ASSERT_EQ(platform::writeArtPack(from, {{"sq.svg", {1.0}}}, {{"sq.svg", 5}},
                                     platform::PackOptions{.tiers = {1}, .quality = -1, .firstPartScreen = 4}, pack),
              "");
    const std::string part = dir.path("art-1x-1.pics");
    // The part's bytes are kept in memory before the file is removed. The stream closes when the
    // lambda returns, ahead of the removal.
    const std::string later = [&] {
        std::ifstream in(part, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    fs::remove(part);
    // The pack loads without the part. The missing picture shows as nothing drawn and not as a
    // failed load.
    auto loaded = platform::loadArtPack(pack);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(loaded));
    const ArtLibrary& art = *std::get<std::unique_ptr<ArtLibrary>>(loaded);
    auto r = Renderer::offscreen(art, fonts(), 960, 540);
    Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(r);
    const auto red = [&] {
        renderer.draw(e);
        renderer.present();
        // The pixel (120, 80), the middle of the square at 100 to 140 by 60 to 100.
        const std::uint32_t p = renderer.readPixels().at(80 * 960 + 120);
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60;
    };
    EXPECT_FALSE(red());
    EXPECT_FALSE(red());  // the same picture, kept
    // The stream is a temporary, closed at the end of this statement, so the whole part is on disk
    // before the next draw.
    std::ofstream(part, std::ios::binary) << later;
    EXPECT_FALSE(red());  // nobody has said it came
    // The library looks for the part again when told to. The engine's state has not changed, so
    // the renderer must notice the new art itself and give up the picture it kept.
    art.refresh();
    EXPECT_TRUE(red());
}

TEST(Drawing, APackedPictureTwiceTheSizeOfTheOutputFillsItWhole) {
    // A close-up's backdrop drawn at 9/8 over the whole game area: the pack serves its 2x
    // picture, 1922 x 1080 pixels, drawn over 960 x 540.
    World w;
    const std::string svg = rectSvg(854, 480, "#00ff00");
    w.art("bg.svg", svg);
    w.symbol("Root");
    w.placeArt("Root", "bg.svg", "", 1, -1, place(0, 0, 1.125, 1.125));
    Engine& e = w.start();
    auto made = ArtLibrary::create({{"art/bg.svg", svg}});
    const auto& from = *std::get<std::unique_ptr<ArtLibrary>>(made);
    TempDir dir;
    const std::string pack = dir.path("art.pack");
    ASSERT_EQ(platform::writeArtPack(from, {{"bg.svg", {1.125}}}, {}, platform::PackOptions{.tiers = {2}, .quality = -1}, pack), "");
    auto loaded = platform::loadArtPack(pack);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArtLibrary>>(loaded));
    const ArtLibrary& art = *std::get<std::unique_ptr<ArtLibrary>>(loaded);
    // Makes sure that the pack serves the double-size picture, 480 × 1.125 × 2 = 1080 pixels high;
    // with a smaller one the check below would not test the shrinking.
    ASSERT_EQ(art.rasterise("bg.svg", 1.125)->height, 1080);
    auto r = Renderer::offscreen(art, fonts(), 960, 540);
    Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(r);
    renderer.draw(e);
    renderer.present();
    const std::vector<std::uint32_t> pixels = renderer.readPixels();
    // Alpha is masked off and the colour has to match exactly. The art is 854 × 1.125 = 960.75
    // wide, a little more than the output, so even the last column must be full green and not
    // mixed with the background.
    const auto notGreen = std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0x00FF00u; });
    EXPECT_EQ(notGreen, 0);
}

TEST(Drawing, FontThatCannotBeOpenedIsAnErrorNamingTheFile) {
    TempDir dir;
    auto lib = ArtLibrary::create(ContentFiles{});
    const auto& library = *std::get<std::unique_ptr<ArtLibrary>>(lib);
    // The bold face is a real one, so the missing first face is the cause of the error.
    auto made = Renderer::offscreen(library, FontFiles{dir.path("missing-face.ttf"), fonts().bold}, 64, 64);
    ASSERT_TRUE(std::holds_alternative<std::string>(made));
    EXPECT_THAT(std::get<std::string>(made), HasSubstr("missing-face.ttf"));
}

// --- the command line's pictures and window ------------------------------------------------------------

int runCli(std::vector<std::string> args, std::string* errText = nullptr) {
    // Runs a command line as the program would, but in this process and with its output caught.
    // The arguments have to parse, since std::get throws on the message of a refused line;
    // errText, when given, is overwritten and not added to.
    static const std::vector<platform::GameModule> modules{demo::module()};
    auto cmd = platform::parseCommandLine(args);
    std::ostringstream out, err;
    const int code = platform::runCommandLine(std::get<platform::CommandLine>(cmd), modules, TW_CONTENT_DIR "/demo", out, err);
    if (errText) *errText = err.str();
    return code;
}

// A file that is missing or cannot be read gives an empty string and no error, so callers check
// the size or the first bytes as well.
std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Screenshots, DemoPictureIsByteIdenticalRunToRunAndScriptsTakeTheirOwn) {
    TempDir dir;
    std::string err;
    // Each run has its own save folder, so nothing saved by one can change the picture of the
    // next.
    ASSERT_EQ(runCli({"--headless", "--save-dir", dir.path("s1"), "--screenshot", dir.path("a.png")}, &err), 0) << err;
    ASSERT_EQ(runCli({"--headless", "--save-dir", dir.path("s2"), "--screenshot", dir.path("b.png")}, &err), 0) << err;
    const std::string a = readBytes(dir.path("a.png"));
    // Two missing files would also compare equal, so the picture must first be shown to have
    // content and the PNG signature, whose letters follow its first byte.
    ASSERT_GT(a.size(), 1000u);
    EXPECT_EQ(a.substr(1, 3), "PNG");
    // Compared inside EXPECT_TRUE, so that a failure does not print two binary files.
    EXPECT_TRUE(a == readBytes(dir.path("b.png")));

    // A click changes the counter's text, so the script's picture differs from the first one.
    std::ofstream(dir.path("click.scn")) << "boot\nclick button\nscreenshot " << dir.path("c.png") << "\n";
    ASSERT_EQ(runCli({"--headless", "--save-dir", dir.path("s3"), "--script", dir.path("click.scn")}, &err), 0) << err;
    const std::string c = readBytes(dir.path("c.png"));
    EXPECT_EQ(c.substr(1, 3), "PNG");
    EXPECT_FALSE(c == a);

    // The folder "none" does not exist, so the picture cannot be opened for writing.
    EXPECT_EQ(runCli({"--headless", "--save-dir", dir.path("s4"), "--screenshot", dir.path("none/x.png")}, &err), 2);
    EXPECT_THAT(err, HasSubstr("x.png"));
}

// A picture that cannot be written fails where it was asked for, never leaving an empty file
// behind a success: a script's step exits 1, the command line's picture 2.
TEST(Screenshots, APictureThatCannotBeWrittenFailsItsStep) {
    TempDir dir;
    std::string err;
    // On Linux /dev/full opens normally and fails each write as a full disk does. This tests a
    // failure that comes after the opening, which a check of the opening alone would miss. The
    // screenshot stands on the script's second line, hence "full.scn:2".
    std::ofstream(dir.path("full.scn")) << "boot\nscreenshot /dev/full\n";
    EXPECT_EQ(runCli({"--headless", "--save-dir", dir.path("s1"), "--script", dir.path("full.scn")}, &err), 1);
    EXPECT_THAT(err, HasSubstr("full.scn:2"));
    EXPECT_THAT(err, HasSubstr("cannot write \"/dev/full\""));
    EXPECT_EQ(runCli({"--headless", "--save-dir", dir.path("s2"), "--screenshot", "/dev/full"}, &err), 2);
    EXPECT_THAT(err, HasSubstr("/dev/full"));
}

TEST(Screenshots, WindowWithoutADisplayTellsToRunHeadlessAndExitsTwo) {
    TempDir dir;
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "no-such-display", 1);
    std::string err;
    const int code = runCli({"--save-dir", dir.path("s")}, &err);
    // Puts the environment back for the tests that follow in the same process. A variable that was
    // unset is removed and not left empty, since the two can mean different things.
    if (before) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    EXPECT_EQ(code, 2);
    EXPECT_THAT(err, HasSubstr("--headless"));
}

TEST(Screenshots, AnInvisibleVideoDriverCountsAsNoDisplayUnlessAskedFor) {
    struct Case {
        const char* chosen;
        const char* asked;
        bool invisible;
    };
    // The first name is the driver in use, the second the one asked for, null when none was.
    // Offscreen and dummy count as invisible unless the same name was asked for: offscreen in
    // answer to x11 still does.
    const Case cases[] = {
        {"x11", nullptr, false},     {"wayland", "wayland", false}, {"KMSDRM", nullptr, false},
        {"offscreen", nullptr, true}, {"dummy", nullptr, true},     {"offscreen", "x11", true},
        {"offscreen", "offscreen", false}, {"dummy", "dummy", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::invisibleVideoDriver(c.chosen, c.asked), c.invisible)
            << c.chosen << " asked " << (c.asked ? c.asked : "(nothing)");
    }
}

// --- the stretch mapping -----------------------------------------------------------------------------

TEST(StageMapping, WindowAndTouchPositionsLandOnTheGameArea) {
    struct Case {
        int windowW, windowH;
        Point window;
        Point game;
    };
    // Each axis has its own factor, with no bars at the sides: in a 1280 × 1024 window, 320 × 960
    // / 1280 = 240 and 768 × 540 / 1024 = 405. The 480 × 800 window, taller than wide, follows the
    // same rule.
    const Case cases[] = {
        {960, 540, {123, 45}, {123, 45}},
        {1280, 1024, {640, 512}, {480, 270}},
        {1280, 1024, {1280, 1024}, {960, 540}},
        {1280, 1024, {320, 768}, {240, 405}},
        {480, 800, {240, 400}, {480, 270}},
        {480, 800, {120, 200}, {240, 135}},
    };
    for (const Case& c : cases) {
        const StageMapping m{960, 540, c.windowW, c.windowH};
        const Point p = m.fromWindow(c.window.x, c.window.y);
        EXPECT_DOUBLE_EQ(p.x, c.game.x) << c.windowW << "x" << c.windowH;
        EXPECT_DOUBLE_EQ(p.y, c.game.y) << c.windowW << "x" << c.windowH;
        // Touch is reported across the window from 0 to 1, whatever its size.
        const Point t = m.fromTouch(c.window.x / c.windowW, c.window.y / c.windowH);
        // A small tolerance, because the position was divided by the window's size first and that
        // quotient may be rounded.
        EXPECT_NEAR(t.x, c.game.x, 1e-9);
        EXPECT_NEAR(t.y, c.game.y, 1e-9);
    }
}

// --- pointer devices --------------------------------------------------------------------------------

int clicks = 0;
// The counter is shared by the whole file, so SetUp clears it. Within one test it keeps adding up,
// and the later checks expect the total so far.
void countClick(Engine&, const PointerEvent&) { ++clicks; }

// SDL_Event is a union, so a motion and a button event must each be written through its own
// member. A which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        ev.motion.which = which;
        ev.motion.x = x;
        ev.motion.y = y;
    } else {
        ev.button.which = which;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = x;
        ev.button.y = y;
    }
    return ev;
}

// Touch positions run from 0 to 1 across the window, not in pixels. The device number is
// arbitrary, but the check of touchDevice() below expects this same 7.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.touchId = device;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    return ev;
}

/// A 100 × 100 button at (400, 200) of a 960 × 540 game shown in a 1280 × 1024 window.
class Pointers : public ::testing::Test {
protected:
    void SetUp() override {
        clicks = 0;
        w.art("sq.svg", rectSvg(100, 100));
        w.symbol("Root");
        w.symbol("Button");
        w.placeSymbol("Root", "Button", "button", 1, -1, place(400, 200));
        w.placeArt("Button", "sq.svg");
        Engine& e = w.start();
        e.listen(w.at("button"), PointerEventType::Click, countClick);
    }
    void send(const SDL_Event& ev) { router.handle(w.engine(), ev, mapping); }

    World w;
    platform::PointerRouter router;
    // Must match the window that bx and by were worked out for: 450 × 1280 / 960 = 600 and 250 ×
    // 1024 / 540 = 474.07, cut to 474. That cut is why the pointer's place is checked to within 1.
    const StageMapping mapping{960, 540, 1280, 1024};
    // The button's centre (450, 250) as a window point and as a touch position.
    const int bx = 600, by = 474;
    const float tx = 450.0f / 960, ty = 250.0f / 540;
};

TEST_F(Pointers, MouseClicksThroughTheWindowMapping) {
    send(mouse(SDL_MOUSEMOTION, bx, by));
    EXPECT_NEAR(w.engine().pointer().x, 450, 1);
    EXPECT_NEAR(w.engine().pointer().y, 250, 1);
    // Being over a clip with a click listener is not enough for the hand; it appears once the clip
    // is marked, and not away from it.
    EXPECT_FALSE(w.engine().wantsHandCursor(w.engine().pointer()));
    w.engine().setHandCursor(w.at("button"), true);
    EXPECT_TRUE(w.engine().wantsHandCursor(w.engine().pointer()));
    EXPECT_FALSE(w.engine().wantsHandCursor(Point{10, 10}));

    send(mouse(SDL_MOUSEBUTTONDOWN, bx, by));
    send(mouse(SDL_MOUSEBUTTONUP, bx, by));
    EXPECT_EQ(clicks, 1);
    // The window point (450, 250) is the game point (337.5, 131.8): off the button.
    send(mouse(SDL_MOUSEBUTTONDOWN, 450, 250));
    send(mouse(SDL_MOUSEBUTTONUP, 450, 250));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pointers, TouchIsDeliveredOnceAndOnlyTheFirstFingerCounts) {
    // SDL follows each touch with a made-up mouse event: one tap is one click.
    send(finger(SDL_FINGERDOWN, 1, tx, ty));
    send(mouse(SDL_MOUSEBUTTONDOWN, bx, by, SDL_TOUCH_MOUSEID));
    send(finger(SDL_FINGERUP, 1, tx, ty));
    send(mouse(SDL_MOUSEBUTTONUP, bx, by, SDL_TOUCH_MOUSEID));
    // The made-up press and release were passed by, else the tap would have counted twice.
    EXPECT_EQ(clicks, 1);

    // A second finger neither moves the pointer nor releases the first one's press.
    send(finger(SDL_FINGERDOWN, 1, tx, ty));
    // This finger is at about (48, 27) in the game, far from the button. Had it counted, the
    // pointer would have moved there and the lift would have ended the first finger's press.
    send(finger(SDL_FINGERDOWN, 2, 0.05f, 0.05f));
    send(finger(SDL_FINGERMOTION, 2, 0.06f, 0.06f));
    send(finger(SDL_FINGERUP, 2, 0.06f, 0.06f));
    EXPECT_NEAR(w.engine().pointer().x, 450, 1);
    EXPECT_TRUE(router.pressed());
    send(finger(SDL_FINGERUP, 1, tx, ty));
    EXPECT_EQ(clicks, 2);

    // Touches SDL makes up from the mouse are not a second pointer.
    send(finger(SDL_FINGERDOWN, 1, tx, ty, SDL_MOUSE_TOUCHID));
    EXPECT_FALSE(router.pressed());
}

TEST_F(Pointers, PressWhoseReleaseIsLostDoesNotStayStuck) {
    // Focus lost mid-press: the late release clicks nothing.
    send(mouse(SDL_MOUSEBUTTONDOWN, bx, by));
    router.cancel(w.engine());
    send(mouse(SDL_MOUSEBUTTONUP, bx, by));
    EXPECT_EQ(clicks, 0);

    // A finger whose lift never comes: the next finger is the pointer again.
    send(finger(SDL_FINGERDOWN, 1, tx, ty));
    router.cancel(w.engine());
    // The cancel also forgot finger 1, which never lifted; otherwise finger 2 would be passed by
    // as a second finger. The one click is from finger 2 alone.
    send(finger(SDL_FINGERDOWN, 2, tx, ty));
    send(finger(SDL_FINGERUP, 2, tx, ty));
    EXPECT_EQ(clicks, 1);

    // The system cancelled the finger: once SDL sees no finger down, the press is forgotten.
    send(finger(SDL_FINGERDOWN, 3, tx, ty));
    ASSERT_EQ(router.touchDevice(), std::optional<std::int64_t>(7));
    // The router is told how many fingers are down. One keeps the press; none ends it without a
    // click, which the total of 2 after the mouse click confirms.
    router.fingersDown(w.engine(), 1);
    EXPECT_TRUE(router.pressed());
    router.fingersDown(w.engine(), 0);
    EXPECT_FALSE(router.pressed());
    send(mouse(SDL_MOUSEBUTTONDOWN, bx, by));
    send(mouse(SDL_MOUSEBUTTONUP, bx, by));
    EXPECT_EQ(clicks, 2);
}

// --- pacing -----------------------------------------------------------------------------------------

TEST(TickPacer, CatchesUpAfterAShortDelayButNotAfterAStall) {
    // A tick is 33.3 ms and at most five late ones are caught up at once. Ticks fall at multiples
    // of 33.3 from the reset at 0, so the calls have to come in order of time.
    platform::TickPacer pacer(1000.0 / 30, 5);
    pacer.reset(0);
    struct Step {
        double now;
        int ticks;
    };
    const Step steps[] = {
        {10, 0}, {34, 1}, {40, 0}, {101, 2},  // on time, then one late tick caught up
        {5010, 5},                            // a stall: five ticks, the rest dropped
        {5011, 0}, {5034, 1},                 // and the rhythm goes on from the stall's end
    };
    for (const Step& s : steps) EXPECT_EQ(pacer.due(s.now), s.ticks) << "at " << s.now;
    // By 5010 ms 150 ticks have fallen due and 3 have run. Of the other 147, five run and 142 are
    // dropped.
    EXPECT_EQ(pacer.dropped(), 142u);
    // The tick due at 5033.3 has run, so the next is at 5066.7. The stall moved the count on
    // without shifting the rhythm off its multiples of 33.3.
    EXPECT_NEAR(pacer.nextMs(), 5000 + 2 * 1000.0 / 30, 1e-6);
}

TEST(TickPacer, TicksKnownToBeIdleAreAllRunAndOnlyTheRestAreCappedAfterAStall) {
    platform::TickPacer pacer(1000.0 / 30, 5);
    pacer.reset(0);
    // Ten seconds asleep before the first tick with work: all of them run, none is dropped.
    EXPECT_EQ(pacer.due(10000, 299), 300);
    EXPECT_EQ(pacer.dropped(), 0u);
    // Asleep ten seconds more, but the work was due after 100 ticks: a stall past it.
    EXPECT_EQ(pacer.due(20000, 100), 105);
    EXPECT_EQ(pacer.dropped(), 195u);
    // The dropped ticks still count as passed, so the next one is a single tick after 20000 ms and
    // no backlog is left.
    EXPECT_NEAR(pacer.atMs(1), 20000 + 1000.0 / 30, 1e-6);
}

}  // namespace
}  // namespace tw::test
