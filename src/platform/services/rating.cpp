/*
 * Plays the rating service locally: it counts launches, offers a prompt when the conditions ask
 * for one, and counts the rating pages it opens. A launch or a page request before a successful
 * create() is traced and dropped. A launch may show the prompt, choose() closes it, and the Rate
 * answer goes on to the rating page. Listener events go through raiseLater().
 */
#include "platform/services/rating.h"

#include "platform/engine/log.h"
#include "platform/services/events.h"

namespace tw::platform {
namespace {
constexpr std::string_view kTag = "RATING SERVICE";
}

LocalRatingPrompt::LocalRatingPrompt(Engine& engine, const ServiceConditions& conditions)
    : engine_(engine), conditions_(conditions) {}

bool LocalRatingPrompt::supported() const { return conditions_.supported; }

void LocalRatingPrompt::create(const std::string& appId, const Texts& texts, int first, int second,
                               int third, Listener listener) {
    if (!supported()) {
        trace(kTag, "not on this device: prompt not made");
        return;
    }
    created_ = true;
    appId_ = appId;
    texts_ = texts;
    listener_ = std::move(listener);
    // The three numbers are only written to the trace; nothing here compares them with launches_.
    trace(kTag, "prompt made for application " + appId + " (conditions " + std::to_string(first) + ", " +
                    std::to_string(second) + ", " + std::to_string(third) + ")");
}

void LocalRatingPrompt::applicationLaunched() {
    if (!created_) {
        trace(kTag, "not set up: launch ignored");
        return;
    }
    ++launches_;
    trace(kTag, "application launched (" + std::to_string(launches_) + " this run)");
    // The launch count plays no part in this choice. While a prompt is open, a further launch is
    // counted but does not raise promptDisplayed again.
    if (!conditions_.ratingPrompt || promptShown_) return;
    promptShown_ = true;
    trace(kTag, "prompt shown: \"" + texts_.title + "\" \"" + texts_.message + "\" [" + texts_.rateButton + "] [" +
                    texts_.laterButton + "] [" + texts_.neverButton + "]");
    raiseLater(engine_, listener_.promptDisplayed);
}

void LocalRatingPrompt::showRatingsPageNow() {
    if (!created_) {
        trace(kTag, "not set up: rating page not opened");
        return;
    }
    if (!conditions_.network) {
        trace(kTag, "rating page: no network connection");
        raiseLater(engine_, listener_.networkUnavailable);
        return;
    }
    ++ratingPages_;
    trace(kTag, "rating page of application " + appId_ + " opened");
}

void LocalRatingPrompt::choose(Choice choice) {
    if (!promptShown_) return;
    // Closed before the answer is handled, so a second answer is ignored until another launch
    // shows the prompt.
    promptShown_ = false;
    switch (choice) {
        case Choice::Rate:
            trace(kTag, "prompt answered: " + texts_.rateButton);
            // Requested before the page is tried, so without a network rateChosen is requested
            // ahead of networkUnavailable, and ratingPages_ stays as it was.
            raiseLater(engine_, listener_.rateChosen);
            showRatingsPageNow();
            break;
        case Choice::Later:
            trace(kTag, "prompt answered: " + texts_.laterButton);
            raiseLater(engine_, listener_.laterChosen);
            break;
        case Choice::Never:
            trace(kTag, "prompt answered: " + texts_.neverButton);
            raiseLater(engine_, listener_.neverChosen);
            break;
    }
}

}  // namespace tw::platform
