// The kept picture against a whole redraw: the game played through states that change the
// picture a little (the clock's second, a drag, a flight, a door's tween, a wall sliding in) and
// a lot (a page over the room, a close-up), each frame drawn by both and compared pixel for pixel.
// The picture is kept either way a renderer keeps it: in a target texture offscreen, and in a
// window's own surface (under SDL's dummy video driver), where what the window shows is only what
// the presents sent, so the test keeps its own copy of the screen, updated from the surface inside
// the rectangles each present names and nowhere else.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/render.h"
#include "support/game_fixture.h"

namespace tw::test {
namespace {

using platform::Renderer;
using platform::Repaint;

/// Where the kept picture is kept.
enum class Keeper { Texture, WindowSurface };

class KeptPicture : public GameFixture, public ::testing::WithParamInterface<Keeper> {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto found = platform::findDefaultFonts();
        ASSERT_TRUE(std::holds_alternative<platform::FontFiles>(found)) << std::get<std::string>(found);
        fonts_ = std::get<platform::FontFiles>(found);
        const int w = app_->content().width;
        const int h = app_->content().height;
        if (GetParam() == Keeper::WindowSurface) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            video_ = true;
            window_ = SDL_CreateWindow("kept", 0, 0, w, h, SDL_WINDOW_RESIZABLE);
            ASSERT_NE(window_, nullptr) << SDL_GetError();
            kept_ = made(Renderer::forWindow(window_, app_->art(), fonts_, platform::WindowPresent::Surface));
            ASSERT_TRUE(kept_ && kept_->presentsSurface());
        } else {
            kept_ = made(Renderer::offscreen(app_->art(), fonts_, w, h));
        }
        whole_ = made(Renderer::offscreen(app_->art(), fonts_, w, h));
        ASSERT_TRUE(kept_ && whole_);
        whole_->setRepaint(Repaint::Whole);
    }

    void TearDown() override {
        kept_.reset();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GameFixture::TearDown();
    }

    static std::unique_ptr<Renderer> made(Renderer::Made m) {
        if (auto* error = std::get_if<std::string>(&m)) {
            ADD_FAILURE() << *error;
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<Renderer>>(m));
    }

    /// What the player sees of the kept renderer: its picture, or in a window what the presents
    /// sent of it, each present's rectangles copied from the surface onto the screen kept here.
    std::vector<std::uint32_t> seen() {
        std::vector<std::uint32_t> now = kept_->readPixels();
        if (GetParam() != Keeper::WindowSurface) return now;
        const int w = kept_->outputWidth();
        const int h = kept_->outputHeight();
        // A window of a new size shows nothing the presents did not send to it since.
        if (screen_.size() != now.size()) screen_.assign(now.size(), 0xDEADBEEFu);
        sent_ = 0;
        for (const platform::Rect& r : kept_->presented()) {
            const int x0 = std::max(0, static_cast<int>(r.x));
            const int y0 = std::max(0, static_cast<int>(r.y));
            const int x1 = std::min(w, static_cast<int>(r.x + r.w));
            const int y1 = std::min(h, static_cast<int>(r.y + r.h));
            for (int y = y0; y < y1; ++y) {
                const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                std::copy(now.begin() + static_cast<std::ptrdiff_t>(row + x0), now.begin() + static_cast<std::ptrdiff_t>(row + x1),
                          screen_.begin() + static_cast<std::ptrdiff_t>(row + x0));
            }
            sent_ += static_cast<std::uint64_t>(std::max(x1 - x0, 0)) * static_cast<std::uint64_t>(std::max(y1 - y0, 0));
        }
        return screen_;
    }

    /// Draws the game's picture both ways (the whole redraw by `whole`); a difference fails the
    /// test naming the step and the first pixel that differs.
    void compare(const std::string& step, Renderer* whole = nullptr) {
        if (whole == nullptr) whole = whole_.get();
        ++compared_;
        for (Renderer* r : {kept_.get(), whole}) {
            r->draw(engine());
            r->present();
        }
        repaintedMost_ = std::max(repaintedMost_, kept_->stats().frameRepainted);
        const std::vector<std::uint32_t> a = seen();
        const std::vector<std::uint32_t> b = whole->readPixels();
        ASSERT_EQ(a.size(), b.size());
        // A window shows no alpha (its surface has none): its colours are compared.
        const std::uint32_t shown = GetParam() == Keeper::WindowSurface ? 0x00FFFFFFu : 0xFFFFFFFFu;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int w = kept_->outputWidth();
            ASSERT_EQ(a[i] & shown, b[i] & shown) << "after \"" << step << "\" (frame " << compared_ << ") at "
                                  << static_cast<int>(i) % w << "," << static_cast<int>(i) / w;
        }
    }

    /// Plays the lines one by one, a wait in steps of `frameMs`, comparing the picture after
    /// each.
    void play(const std::string& lines, int frameMs = 50) {
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            if (line.starts_with("wait ")) {
                for (int left = std::stoi(line.substr(5)); left > 0; left -= frameMs) {
                    run("wait " + std::to_string(std::min(left, frameMs)) + "\n");
                    compare(line);
                    if (HasFatalFailure()) return;
                }
                continue;
            }
            run(line + "\n");
            compare(line);
            if (HasFatalFailure()) return;
        }
    }

    platform::FontFiles fonts_;
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Renderer> kept_;
    std::unique_ptr<Renderer> whole_;
    std::vector<std::uint32_t> screen_;  ///< what the window shows, in a window
    std::uint64_t sent_ = 0;             ///< pixels the latest present sent to it
    int compared_ = 0;
    std::uint64_t repaintedMost_ = 0;  ///< the most pixels one frame repainted in the kept picture
};

TEST_P(KeptPicture, EveryFrameIsTheWholeRedrawsPixelForPixelAndSmallChangesRepaintOnlyTheirPlace) {
    const bool window = GetParam() == Keeper::WindowSurface;
    // The intro and the title page, then a resumed game with items in the bar.
    play("boot\nwait 13000\nclick play_btn\nclick next_btns\n", 250);
    run("set record valueStoredArr [2,9,1,3,4,5,6]\nset record cloth1Num 1\nset record GlassCount 2\n"
        "restart\nwait 13000\nclick resumeBtn\n");
    play("wait 600\n");
    ASSERT_FALSE(HasFatalFailure());

    // A still picture repaints nothing; the clock's second repaints its digits alone.
    compare("still");
    EXPECT_EQ(kept_->stats().frameRepainted, 0u);
    if (window) {
        EXPECT_EQ(sent_, 0u) << "a still picture sends nothing to the window";
    }
    run("wait 1000\n");
    compare("a second");
    EXPECT_GT(kept_->stats().frameRepainted, 0u);
    EXPECT_LE(kept_->stats().frameRepainted, 114u * 40u) << "the clock's box and a pixel's margin round it";
    if (window) {
        EXPECT_EQ(sent_, kept_->stats().frameRepainted) << "a second sends the window its clock's box alone";
        EXPECT_EQ(kept_->stats().framePresented, sent_);
    }

    // A drag over the room and its flight home repaint the item's old and new place alone.
    repaintedMost_ = 0;
    play("press pannals.content.md2\nmove 500,300\nmove 510,305\nmove 700,200\nmove 200,450\nrelease 200,450\nwait 800\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(repaintedMost_, 0u);
    EXPECT_LT(repaintedMost_, 960u * 540u / 20u);

    // A close-up's door, the arrows between walls, another close-up: whole frames and small.
    play("click Clip1.mv1\nwait 600\nclick Down_btn\nwait 600\nclick Right_btn\nwait 800\nclick Left_btn\nwait 800\n"
         "click Clip1.mv2\nwait 600\nclick Down_btn\nwait 600\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(kept_->stats().partialFrames, 0u);
    EXPECT_EQ(whole_->stats().partialFrames, 0u);
    if (!window) return;

    // A resized window has a new surface whose pixels are undefined: the next frame is composed
    // and sent whole at the new size. At a fraction of a stretch (4/3 here) a clipped copy is
    // not exact in software, so the clock's second recomposes the picture, yet sends its box.
    SDL_SetWindowSize(window_, 1280, 720);
    SDL_PumpEvents();
    ASSERT_EQ(kept_->outputWidth(), 1280);
    std::unique_ptr<Renderer> larger = made(Renderer::offscreen(app_->art(), fonts_, 1280, 720));
    ASSERT_TRUE(larger);
    larger->setRepaint(Repaint::Whole);
    compare("resized", larger.get());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sent_, 1280u * 720u);
    run("wait 1000\n");
    compare("a second at the new size", larger.get());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(sent_, 0u);
    EXPECT_LE(sent_, 1280u * 720u / 50u);

    // Exposed or restored, the loop invalidates the picture: all of it is sent again.
    kept_->invalidate();
    compare("exposed", larger.get());
    EXPECT_EQ(sent_, 1280u * 720u);
}

INSTANTIATE_TEST_SUITE_P(Keepers, KeptPicture, ::testing::Values(Keeper::Texture, Keeper::WindowSurface),
                         [](const ::testing::TestParamInfo<Keeper>& p) {
                             return p.param == Keeper::Texture ? std::string("Texture") : std::string("WindowSurface");
                         });

}  // namespace
}  // namespace tw::test
