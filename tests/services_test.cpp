// The outside services where a scenario would be clumsy: composing store addresses, the
// conditions' words, the advertising stand-in under each condition, the order of the set-up,
// and the events of the outside world that only a test can raise (a tapped banner, a
// notification, an answer to the rating prompt).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "services/store_links.h"
#include "services/store_links_settings.h"
#include "shell/game_shell.h"
#include "support/game_fixture.h"
#include "support/world.h"

namespace tw::test {
namespace {

using namespace platform;

// Each value goes through percentEncode alone and then through composeAddress, so both must give
// the same encoding. The fixed second key shows the join: "a&hl=de" becomes
// "?id=a%26hl%3Dde&hl=en", with one real hl key, because the ampersand and equals sign inside the
// value no longer separate anything.
TEST(StoreAddress, EveryQueryValueIsPercentEncodedAndKeysJoinInOrder) {
    struct Case {
        std::string_view value;
        std::string_view encoded;
    };
    // The percent sign has to be encoded as well, or "100%" would read as the start of an escape.
    // An empty value keeps its key, giving "?id=&hl=en".
    const std::vector<Case> cases = {
        {"com.example.game_1~x-y", "com.example.game_1~x-y"},  // unreserved bytes stay
        {"Maker Name", "Maker%20Name"},
        {"a&hl=de", "a%26hl%3Dde"},        // cannot add a key
        {"x?y#z/w", "x%3Fy%23z%2Fw"},      // cannot change the address's shape
        {"100%", "100%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},      // UTF-8 byte by byte
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentEncode(c.value), c.encoded) << c.value;
        EXPECT_EQ(composeAddress("https://s.example", "/p", {{"id", c.value}, {"hl", "en"}}),
                  "https://s.example/p?id=" + std::string(c.encoded) + "&hl=en");
    }
    // With no keys there is no question mark. The path may also be empty when the first argument
    // already holds the whole address.
    EXPECT_EQ(composeAddress("https://s.example/p", "", {}), "https://s.example/p");
}

TEST(StoreAddress, TheFourGamesHaveTheirOwnPagesAndNoOtherNumberHasOne) {
    // Addresses of the games already checked, kept so that two games sharing one page are caught.
    std::vector<std::string> seen;
    for (int game = 1; game <= 4; ++game) {
        const std::string address = services::gamePageAddress(game);
        // The expected address is built from the same settings, with the game number as the direct
        // index into kLinkArr, so entries 1 to 4 must belong to games 1 to 4. Prefix and link are
        // joined before encoding, as one id value.
        EXPECT_EQ(address, std::string(services::settings::kAppPage) + "?id=" +
                               percentEncode(std::string(services::settings::kPackagePrefix) +
                                             std::string(services::settings::kLinkArr[static_cast<std::size_t>(game)])));
        EXPECT_EQ(std::find(seen.begin(), seen.end(), address), seen.end()) << address;
        seen.push_back(address);
    }
    // The numbers just outside the range, 0 and 5, and a negative one give an empty string. The
    // number must be checked before it is used as an index, since -1 would fall outside the array.
    for (int game : {0, 5, -1}) EXPECT_EQ(services::gamePageAddress(game), "") << game;
    // Unlike a game's page, the developer's page also carries a language key, and it comes after
    // the id.
    EXPECT_EQ(services::developerPageAddress(),
              std::string(services::settings::kDeveloperPage) + "?id=" + percentEncode(services::settings::kDeveloperId) +
                  "&hl=" + percentEncode(services::settings::kStoreLanguage));
}

TEST(ServiceConditions, WordsSetTheirConditionAndAnUnknownOneIsNamed) {
    struct Case {
        std::string_view list;
        ServiceConditions want;
    };
    // Words apply from left to right, starting from the default conditions. "normal" puts
    // everything back, so "player-offline,normal,no-video" keeps only NoVideo. The rewarded video
    // has a single behaviour field, so in "no-video,video-unsupported" the later word wins.
    const std::vector<Case> cases = {
        {"normal", {}},
        {"no-fill,no-network", {.network = false, .adFill = false}},
        {"unsupported", {.supported = false}},
        {"no-notifications,rating-prompt", {.notifications = false, .ratingPrompt = true}},
        {"no-fill,normal", {}},
        {"video-fails,player-offline", {.rewarded = RewardedBehaviour::Fails, .playerOffline = true}},
        {"no-video,video-unsupported", {.rewarded = RewardedBehaviour::Unsupported}},
        {"player-offline,normal,no-video", {.rewarded = RewardedBehaviour::NoVideo}},
    };
    for (const Case& c : cases) {
        auto got = parseServiceConditions(c.list);
        // The result holds either conditions or an error text. This has to stop the test on the
        // wrong one, because std::get on the next line would throw.
        ASSERT_TRUE(std::holds_alternative<ServiceConditions>(got)) << c.list;
        EXPECT_EQ(std::get<ServiceConditions>(got), c.want) << c.list;
    }
    // A misspelt word, an empty word after a trailing comma, an empty list and a space used as
    // separator are all errors. One bad word rejects the whole list, even when "no-fill" before it
    // was good, and the message lists the accepted words.
    for (std::string_view bad : {"no-fil", "no-fill,", "", "no-fill no-network"}) {
        auto got = parseServiceConditions(bad);
        ASSERT_TRUE(std::holds_alternative<std::string>(got)) << bad;
        EXPECT_NE(std::get<std::string>(got).find("one of: normal"), std::string::npos) << std::get<std::string>(got);
    }
}

// The table is rebuilt from serviceConditionWords and searched for in the README as exact text, so
// a changed word, description, row order or spacing fails here until the README is brought into
// line.
TEST(ServiceConditions, TheReadmesTableOfWordsIsTheCodesTableRowForRow) {
    std::ifstream in(TW_TESTS_DIR "/../README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string, so this separates a wrong path from a
    // table that differs.
    ASSERT_FALSE(readme.empty());
    std::string table = "| Word | Plays |\n|---|---|\n";
    for (const ServiceConditionWord& w : serviceConditionWords()) {
        table += "| `" + std::string(w.name) + "` | " + std::string(w.does) + " |\n";
    }
    // The blank line after it: no row of the README's table is missing from the code's.
    EXPECT_NE(readme.find(table + "\n"), std::string::npos) << "the table to put in the README:\n" << table;
}

// The advertising stand-in on an engine of its own, with the events it raised.
struct AdWorld {
    // The handlers capture this and write to events, so the object must stay where it was
    // constructed; a copy or move would leave them pointing at the old one.
    explicit AdWorld(ServiceConditions c) {
        w.symbol("Root");
        EngineOptions o;
        o.services = c;
        Engine& e = w.start(o);
        ads = &e.services().localAdvertising();
        // Banner and interstitial report through the same handlers, so events does not say which
        // ad an entry came from: two "received" entries mean that both arrived.
        ads->init("unit", {.failedToReceive = [this](Engine&, const std::string& why) { events.push_back("failed: " + why); },
                           .received = [this](Engine&) { events.push_back("received"); },
                           .presentScreen = [this](Engine&) { events.push_back("present"); },
                           .dismissScreen = [this](Engine&) { events.push_back("dismiss"); },
                           .leaveApplication = [this](Engine&) { events.push_back("leave"); }});
    }
    Engine& engine() { return w.engine(); }
    World w;
    // Points into the services of the engine that w started, so it is usable only while w lives
    // and is not deleted here.
    LocalAdvertising* ads = nullptr;
    std::vector<std::string> events;
};

TEST(LocalAdvertising, EachConditionGivesItsBannerAndInterstitialOnTheGameClock) {
    using B = LocalAdvertising::Banner;
    using I = LocalAdvertising::Interstitial;
    struct Case {
        std::string_view name;
        ServiceConditions conditions;
        B banner;
        I interstitial;
        std::vector<std::string> events;
    };
    // An unsupported network differs from a failing one: it raises no event, while no network and
    // no fill report one failure for each of the two requests.
    const std::vector<Case> cases = {
        {"normal", {}, B::Shown, I::Ready, {"received", "received"}},
        {"no network", {.network = false}, B::Hidden, I::None,
         {"failed: no network connection", "failed: no network connection"}},
        {"no fill", {.adFill = false}, B::Hidden, I::None,
         {"failed: no fill: the network has no ad to give", "failed: no fill: the network has no ad to give"}},
        {"unsupported", {.supported = false}, B::Hidden, I::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        AdWorld world(c.conditions);
        world.ads->showBannerBottomCenter();
        // True means only that the request was accepted. It is returned under all four conditions,
        // even where no ad will come, and the outcome arrives later as an event.
        EXPECT_TRUE(world.ads->loadInterstitial("unit", false));
        EXPECT_TRUE(world.events.empty()) << "nothing is raised inside the call";
        // The two steps bracket the load time: the first stops 50 ms short of it and the second
        // ends 50 ms past it, so an ad that comes at once fails as surely as one that never comes.
        world.engine().advance(LocalAdvertising::kLoadMs - 50);
        EXPECT_NE(world.ads->banner(), B::Shown) << "an ad takes its time to come";
        world.engine().advance(100);
        EXPECT_EQ(world.ads->banner(), c.banner);
        EXPECT_EQ(world.ads->interstitial(), c.interstitial);
        EXPECT_EQ(world.events, c.events);
    }
}

// Follows one interstitial from loading through ready and showing to closed. A new request is
// refused until the last of these, since only one may be in progress.
TEST(LocalAdvertising, AnInterstitialInProgressRefusesTheNextAndClosingItFreesTheNetwork) {
    AdWorld world({});
    world.ads->showInterstitial();  // none ready: nothing
    EXPECT_EQ(world.ads->interstitial(), LocalAdvertising::Interstitial::None);
    ASSERT_TRUE(world.ads->loadInterstitial("unit", false));
    EXPECT_FALSE(world.ads->loadInterstitial("unit", false)) << "still loading";
    world.engine().advance(LocalAdvertising::kLoadMs + 50);
    ASSERT_TRUE(world.ads->interstitialReady());
    world.ads->showInterstitial();
    // Ready ends as soon as the ad is shown, so the same one cannot be shown twice.
    EXPECT_FALSE(world.ads->interstitialReady());
    EXPECT_FALSE(world.ads->loadInterstitial("unit", false)) << "still showing";
    // Nothing closes the ad by hand: it dismisses itself once its showing time has passed on the
    // game clock.
    world.engine().advance(LocalAdvertising::kInterstitialMs + 50);
    // The early show and the two refused requests left no entry; only the accepted ad's three
    // events are here.
    EXPECT_EQ(world.events, (std::vector<std::string>{"received", "present", "dismiss"}));
    // With true as the second argument the ad goes straight to showing when it loads, with no call
    // to showInterstitial.
    EXPECT_TRUE(world.ads->loadInterstitial("unit", true));
    world.engine().advance(LocalAdvertising::kLoadMs + 50);
    EXPECT_EQ(world.ads->interstitial(), LocalAdvertising::Interstitial::Showing) << "shown when loaded, as asked";
}

TEST(LocalAdvertising, ABannerRemovedWhileItLoadsNeverShows) {
    AdWorld world({});
    world.ads->showBannerBottomCenter();
    world.ads->destroyBanner();
    // Twice the load time, so a banner whose load had survived the removal would certainly have
    // arrived by now.
    world.engine().advance(LocalAdvertising::kLoadMs * 2);
    EXPECT_EQ(world.ads->banner(), LocalAdvertising::Banner::Hidden);
    EXPECT_TRUE(world.events.empty());
    // Leaves no event behind: the list at the end has a single "leave", from the tap on the
    // visible banner.
    world.ads->tapBanner();  // nothing to tap
    world.ads->showBannerBottomCenter();
    world.engine().advance(LocalAdvertising::kLoadMs + 50);
    world.ads->tapBanner();
    world.engine().advance(50);
    EXPECT_EQ(world.events, (std::vector<std::string>{"received", "leave"}));
}

// The rewarded video under each condition: whether it runs, whether a video is there for the
// zone it was configured with, and how a shown one ends, on the game clock.
TEST(LocalRewardedVideo, EachConditionGivesItsVideoAndItsEnd) {
    struct Case {
        std::string_view list;
        bool supported;
        bool available;
        std::vector<std::string> events;
    };
    // Supported and available are separate answers: without a network or a video the service still
    // runs but has nothing to play. A failed video does start, and differs only in how it
    // finishes.
    const std::vector<Case> cases = {
        {"normal", true, true, {"started", "finished: success"}},
        {"video-fails", true, true, {"started", "finished: failure"}},
        {"no-video", true, false, {}},
        {"no-network", true, false, {}},
        {"video-unsupported", false, false, {}},
        {"unsupported", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list));
        World w;
        w.symbol("Root");
        EngineOptions o;
        o.services = std::get<ServiceConditions>(parseServiceConditions(c.list));
        Engine& e = w.start(o);
        RewardedVideo& video = e.services().rewardedVideo();
        std::vector<std::string> events;
        video.onStarted([&] { events.push_back("started"); });
        video.onFinished([&](bool ok) { events.push_back(ok ? "finished: success" : "finished: failure"); });
        // The zone given here is the only one asked about that may have a video; the check below
        // with another zone must be false under every condition.
        video.configure("1.0", "app", "zone");
        EXPECT_EQ(video.supported(), c.supported);
        EXPECT_EQ(video.videoAvailable("zone"), c.available);
        EXPECT_FALSE(video.videoAvailable("another zone"));
        // Called even where no video is available, to show that such a call raises neither a start
        // nor a finish.
        video.show("zone");
        EXPECT_TRUE(events.empty()) << "nothing is raised inside the call";
        // Stops 100 ms before the video's end, when only "started" may have come. The next step of
        // 200 ms passes the end by 100 ms and brings the finish.
        e.advance(LocalRewardedVideo::kVideoMs - 100);
        EXPECT_EQ(events.size(), c.events.empty() ? 0u : 1u) << "the video takes its time";
        e.advance(200);
        EXPECT_EQ(events, c.events);
    }
}

class ServicesGame : public GameFixture {
protected:
    // The game's trace lines that begin with one of the tags, in order.
    std::vector<std::string> traced(const std::vector<std::string>& prefixes) {
        std::vector<std::string> out;
        // The outer loop runs over the trace, so the result keeps the order in which lines were
        // written, whatever the order of the prefixes. The set-up order test depends on this.
        for (const std::string& line : runner_->traceLines()) {
            for (const std::string& p : prefixes) {
                // Searching backwards from position 0 can match only at the start of the line,
                // which makes this a begins-with test. A line that matched two prefixes would be
                // added twice.
                if (line.rfind(p, 0) == 0) out.push_back(line);
            }
        }
        return out;
    }
    OutsideServices& outside() { return engine().services(); }
};

TEST_F(ServicesGame, TheShellSetsUpAdvertisingPushAndRatingInThatOrderThenRewardedVideo) {
    run("boot\n");
    const std::vector<std::string> setUp = traced({"ADS: set up", "PUSH: set up", "RATE: set up", "REWARDED: set up"});
    // Exactly four also means that no service was set up twice, and it must stop the test, since
    // the lines below index the list.
    ASSERT_EQ(setUp.size(), 4u);
    EXPECT_EQ(setUp[0].rfind("ADS: set up advertising with banner unit", 0), 0u) << setUp[0];
    EXPECT_EQ(setUp[1].rfind("PUSH: set up push notifications for application", 0), 0u) << setUp[1];
    EXPECT_EQ(setUp[2].rfind("RATE: set up the rating prompt for application", 0), 0u) << setUp[2];
    EXPECT_EQ(setUp[3].rfind("REWARDED: set up", 0), 0u) << setUp[3];
    EXPECT_TRUE(shell::gameShell(engine()).services.ads.adIsVisible);
}

TEST_F(ServicesGame, PreloadingWhileTheIntrosInterstitialLoadsIsRefusedAndTraced) {
    run("boot\n");
    std::vector<std::string> lines;
    {
        // The sink collects lines only inside this block, so those of the script run afterwards
        // stay out. Each line arrives as a view and is copied into a string to outlast the call.
        ScopedTraceSink sink([&](std::string_view line) { lines.emplace_back(line); });
        shell::gameShell(engine()).services.preloadInterstitialAd();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ADS: preload an interstitial", "AD NETWORK: interstitial refused: one is still loading",
                         "ADS: Can't load right now- did you wait for the old interstitial to finish?"}));
    // The refusal must not disturb the ad already on its way: after the wait it has been shown,
    // and once only.
    run("expect service interstitial_loads 2\nwait 13000\nexpect service interstitial_shows 1\n");
}

TEST_F(ServicesGame, TheOutsideWorldsEventsAreTracedAndChangeNothing) {
    run("services rating-prompt\nboot\nwait 13000\nclick play_btn\nclick next_btns\nwait 1000\n");
    outside().localAdvertising().tapBanner();
    outside().localPush().notify("a new room is out");
    outside().localRating().choose(LocalRatingPrompt::Choice::Later);
    // Two frames pass before the trace is read, giving the three events time to be delivered.
    // Choosing Later must open no rating page, and the player stays on the main screen with input
    // working.
    run("frames 2\n"
        "expect trace \"ADS: leaving the application\"\n"
        "expect trace \"PUSH: notification received in the foreground: a new room is out\"\n"
        "expect trace \"RATE: later chosen\"\n"
        "expect service rating_pages 0\n"
        "expect screen main\nexpect input unlocked\n");
}

TEST_F(ServicesGame, AGameButtonOpensItsPageEachTimeAndPopsBackToItsSizeOvershootingOnTheWay) {
    run("boot\nset record cframe 9\nrestart\nwait 13000\nclick resumeBtn\nwait 600\nexpect screen finalpages\n");
    const ClipId button = engine().find(engine().root(), "more_games.b3");
    ASSERT_TRUE(engine().valid(button));
    // The resting size is read before the first press, so both presses are measured against the
    // same value.
    const double base = engine().transform(button).scaleX;
    // The second press proves that the shrink does not add up. With a base of 1 each press starts
    // at 0.7; a button left small by the first would start the second at 0.4.
    for (int press = 1; press <= 2; ++press) {
        run("click more_games.b3\n");
        EXPECT_NEAR(engine().transform(button).scaleX, base - 0.3, 1e-9);
        double largest = 0;
        // Ticks go one at a time because the overshoot lies between the small start and the
        // settled end; a single long advance would miss it. Twelve ticks must be enough for the
        // button to settle.
        for (int tick = 0; tick < 12; ++tick) {
            engine().tick();
            largest = std::max(largest, engine().transform(button).scaleX);
        }
        EXPECT_GT(largest, base + 0.005) << "the back-out easing overshoots before it settles";
        EXPECT_NEAR(engine().transform(button).scaleX, base, 1e-9);
        EXPECT_NEAR(engine().transform(button).scaleY, base, 1e-9);
    }
    // Two presses give two openings of game 3's page. The whole list is compared, so a press that
    // opened nothing, or any other page, fails.
    const std::vector<std::string> want(2, services::gamePageAddress(3));
    EXPECT_EQ(outside().localBrowser().opened(), want);
}

}  // namespace
}  // namespace tw::test
