// Rendering: draws the engine's display tree with SDL, into a window or an offscreen surface.
//
// Owns the SDL renderer, the GPU textures made from the art library's pixels (cached per piece
// and scale bucket, the pixels kept in the texture alone), the text textures made with SDL_ttf
// (cached per text, size, colour and weight), the glow textures, all within one budget of
// bytes, and the mapping that stretches the fixed game area over the whole
// output. The engine never draws and the renderer never changes the engine: it reads the tree
// through nodeView() once per frame, so any number of ticks may pass between two frames.
//
// A frame draws only what shows: the walk lists the frame's textured quads, a piece hidden whole
// by opaque art drawn above it (a close-up's backdrop over its wall, a page over the room) is
// left out, and consecutive quads of one texture go to the GPU in one call. Which pixels of a
// piece are opaque the art's own pixels tell (opaqueBox()), when its texture is made.
//
// The picture is kept: each frame is composed into a target texture the size of the output and
// copied from there (or into the window's surface, below), and the next frame repaints in it only
// the rectangles where its quads differ from the kept frame's (a quad moved, appeared, went, or
// changed its texture, colour or clip), every quad that touches them drawn again in order inside
// them. A still picture repaints
// nothing, the clock's second repaints its digits' rectangle, a drag the item's old and new
// place; past half the output the frame is composed whole, and so is any change when SDL's
// software renderer stretches the game area by a fraction (its clipped copies sample otherwise).
// The pixels are those of a whole redraw (Repaint::Whole), which a test holds equal over the
// game's states.
//
// A window shows the picture one of two ways. On a GPU the kept texture is copied whole to the
// back buffer at each present (accelerated with vsync). Where the GPU renderer is itself a
// rasteriser on the CPU (llvmpipe and its kin), or none opens, SDL's software renderer composes
// the picture in the window's own surface, whose pixels outlast a present, and a present sends
// only the rectangles repainted: the clock's second costs its box, not the window. The window's
// surface is then the kept picture, drawn by the same code as the offscreen surface, which needs
// no video driver and gives the same pixels run after run (screenshots, tests, benchmarks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/app.h"
#include "platform/draw/art.h"
#include "platform/engine/engine.h"

struct SDL_Window;

namespace tw::platform {

/// The two faces of the text font (TrueType files).
struct FontFiles {
    std::string regular;
    std::string bold;
};

/// DejaVu Sans and DejaVu Sans Bold as the system's font configuration locates them; fails with
/// a message naming the missing face and the package that provides it.
std::variant<FontFiles, std::string> findDefaultFonts();

/// How the game area (game-area pixels) is stretched over a window: exactly, to both edges,
/// aspect ratio not kept, top-left aligned.
struct StageMapping {
    int gameWidth = 960;    ///< game-area pixels
    int gameHeight = 540;
    int windowWidth = 960;  ///< window points (what mouse events report; not pixels on high-DPI)
    int windowHeight = 540;

    /// A window point (points from the window's top-left) in game-area pixels.
    Point fromWindow(double x, double y) const;
    /// A touch position (0..1 across the window) in game-area pixels.
    Point fromTouch(double x, double y) const;
};

/// Counters for tests and benchmarks; cumulative since the renderer was made, unless said.
struct RenderStats {
    std::uint64_t frames = 0;
    std::uint64_t artUploads = 0;   ///< art textures made (one per piece and scale bucket)
    std::uint64_t textUploads = 0;  ///< text textures made
    std::uint64_t glowUploads = 0;  ///< glow textures made
    std::size_t cachedTextures = 0; ///< textures held right now, of every kind
    std::size_t textureBytes = 0;   ///< what their pixels take right now, 4 bytes a pixel
    std::uint64_t evictions = 0;    ///< textures dropped to keep within the budget
    // The latest frame:
    std::uint64_t framePieces = 0;    ///< textured quads drawn (art, text, glow)
    std::uint64_t frameHidden = 0;    ///< quads left out: hidden whole by opaque art above them, or off the output
    std::uint64_t frameDrawCalls = 0; ///< calls into the renderer: consecutive quads of one texture share one
    std::uint64_t frameRepainted = 0; ///< output pixels composed anew (0: the kept picture was shown as it was)
    std::uint64_t partialFrames = 0;  ///< frames that repainted only rectangles of the kept picture
    std::uint64_t framePresented = 0; ///< output pixels the latest present sent to the window's surface
                                      ///< (only on that path; a GPU present copies the whole texture)
};

/// How a window's frames reach the screen (see the header's opening).
enum class WindowPresent {
    Auto,         ///< the GPU's, unless its renderer rasterises on the CPU: then the surface's
    Accelerated,  ///< the kept texture copied whole to the GPU's back buffer (software if none opens)
    Surface,      ///< composed in the window's surface, the repainted rectangles sent alone
};

/// How a frame is made: the kept picture repainted where it changed, or everything redrawn.
enum class Repaint { Kept, Whole };

class Renderer {
public:
    using Made = std::variant<std::unique_ptr<Renderer>, std::string>;

    /// An offscreen software renderer of width × height pixels; needs no video driver. The art
    /// library must outlive the renderer. Fails naming a font file that cannot be opened.
    static Made offscreen(const ArtLibrary& art, const FontFiles& fonts, int width, int height);
    /// A renderer drawing into a window, presenting as `how` asks (Auto: the cheaper way for the
    /// machine). The window and the art library must outlive the renderer.
    static Made forWindow(SDL_Window* window, const ArtLibrary& art, const FontFiles& fonts,
                          WindowPresent how = WindowPresent::Auto);

    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Clears to black and draws the engine's tree, the game area stretched over the output.
    /// Draws nothing but the black when the engine has no root.
    void draw(const Engine& engine);
    /// Shows the drawn frame (a window waits for vsync here); offscreen it completes the drawing.
    void present();

    /// The output's pixels after draw() (before present() for a window): 0xAARRGGBB, row-major,
    /// outputWidth() × outputHeight().
    std::vector<std::uint32_t> readPixels();
    /// Writes the output after draw() as a PNG; "" or what went wrong, naming the file.
    std::string savePng(const std::string& file);

    /// The output in real pixels (on high-DPI screens more than the window's points).
    int outputWidth() const;
    int outputHeight() const;
    /// Presenting waits for the display's refresh.
    bool vsync() const;
    /// The window's frames are composed in its own surface (WindowPresent::Surface, as chosen).
    bool presentsSurface() const;
    /// What the latest present sent from the window's surface, in output pixels (the whole
    /// output when it sent all, none when nothing changed); empty on the other paths.
    const std::vector<Rect>& presented() const;

    /// What the cached textures may take, in bytes of pixels: about 15 full pictures of the
    /// 960 × 540 game area at one pixel per unit.
    static constexpr std::size_t kDefaultTextureBudget = 32u << 20;
    /// Past the budget, after each frame, the textures that frame did not draw are dropped,
    /// least recently drawn first, and made again when a clip shows them; the frame's own are
    /// kept even when they alone pass it.
    void setTextureBudget(std::size_t bytes);
    RenderStats stats() const;

    /// Repaint::Kept (the default, where the renderer can draw into a texture) or Whole.
    void setRepaint(Repaint how);
    /// The kept picture's pixels are lost (the renderer's targets were reset, the window was
    /// resized, exposed or restored): the next frame is composed and presented whole.
    void invalidate();

    struct Impl;

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// The scale actually rasterised for a wanted scale (pixels per local unit): rounded up to the
/// next 1/8, between 1/8 and 16, so art is not magnified below 16x and small scale changes
/// share one texture.
double scaleBucket(double wanted);

/// Draws the app's current picture offscreen at the game area's size and writes it as a PNG;
/// "" or what went wrong. Makes its renderer on first use and keeps it for the next calls.
class Screenshotter {
public:
    explicit Screenshotter(FontFiles fonts) : fonts_(std::move(fonts)) {}
    /// Makes the renderer now, so a font that cannot be opened shows before anything runs;
    /// "" or the error.
    std::string prepare(const App& app);
    /// Draws the running game and writes the PNG file; "" or the error, naming the file.
    std::string operator()(App& app, const std::string& file);
    /// Draws the running game and gives its pixels (0xAARRGGBB, row-major, the game area's
    /// size); or the error.
    std::variant<std::vector<std::uint32_t>, std::string> pixels(App& app);

private:
    FontFiles fonts_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace tw::platform
