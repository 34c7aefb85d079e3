// The kept picture against a whole redraw: the game played through states that change the
// picture a little (the clock's second, a drag, a flight, a door's tween, a wall sliding in) and
// a lot (a page over the room, a close-up), each frame drawn by both and compared pixel for pixel.
#include <gtest/gtest.h>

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

class KeptPicture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto found = platform::findDefaultFonts();
        ASSERT_TRUE(std::holds_alternative<platform::FontFiles>(found)) << std::get<std::string>(found);
        const auto& fonts = std::get<platform::FontFiles>(found);
        for (auto* into : {&kept_, &whole_}) {
            auto made = Renderer::offscreen(app_->art(), fonts, app_->content().width, app_->content().height);
            ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Renderer>>(made)) << std::get<std::string>(made);
            *into = std::move(std::get<std::unique_ptr<Renderer>>(made));
        }
        whole_->setRepaint(Repaint::Whole);
    }

    /// Draws the game's picture both ways; a difference fails the test naming the step and the
    /// first pixel that differs.
    void compare(const std::string& step) {
        ++compared_;
        for (Renderer* r : {kept_.get(), whole_.get()}) {
            r->draw(engine());
            r->present();
        }
        repaintedMost_ = std::max(repaintedMost_, kept_->stats().frameRepainted);
        const std::vector<std::uint32_t> a = kept_->readPixels();
        const std::vector<std::uint32_t> b = whole_->readPixels();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int w = kept_->outputWidth();
            ASSERT_EQ(a[i], b[i]) << "after \"" << step << "\" (frame " << compared_ << ") at "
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

    std::unique_ptr<Renderer> kept_;
    std::unique_ptr<Renderer> whole_;
    int compared_ = 0;
    std::uint64_t repaintedMost_ = 0;  ///< the most pixels one frame repainted in the kept picture
};

TEST_F(KeptPicture, EveryFrameIsTheWholeRedrawsPixelForPixelAndSmallChangesRepaintOnlyTheirPlace) {
    // The intro and the title page, then a resumed game with items in the bar.
    play("boot\nwait 13000\nclick play_btn\nclick next_btns\n", 250);
    run("set record valueStoredArr [2,9,1,3,4,5,6]\nset record cloth1Num 1\nset record GlassCount 2\n"
        "restart\nwait 13000\nclick resumeBtn\n");
    play("wait 600\n");
    ASSERT_FALSE(HasFatalFailure());

    // A still picture repaints nothing; the clock's second repaints its digits alone.
    compare("still");
    EXPECT_EQ(kept_->stats().frameRepainted, 0u);
    run("wait 1000\n");
    compare("a second");
    EXPECT_GT(kept_->stats().frameRepainted, 0u);
    EXPECT_LE(kept_->stats().frameRepainted, 114u * 40u) << "the clock's box and a pixel's margin round it";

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
}

}  // namespace
}  // namespace tw::test
