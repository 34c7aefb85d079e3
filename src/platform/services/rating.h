// The rating prompt: a service that may ask the player to rate the game, and that sends the
// player to the store's rating page on demand.
#pragma once

#include <functional>
#include <string>

#include "platform/services/conditions.h"

namespace tw::platform {

class Engine;

class RatingPrompt {
public:
    /// What the prompt shows the player.
    struct Texts {
        std::string title;
        std::string message;
        std::string rateButton;
        std::string laterButton;
        std::string neverButton;
    };
    /// The service's events, raised on the game clock.
    struct Listener {
        std::function<void(Engine&)> rateChosen;
        std::function<void(Engine&)> laterChosen;
        std::function<void(Engine&)> neverChosen;
        std::function<void(Engine&)> networkUnavailable;
        std::function<void(Engine&)> promptDisplayed;
    };

    virtual ~RatingPrompt() = default;
    virtual bool supported() const = 0;
    /// Makes the prompt. The three numbers are the service's conditions for offering it, in its
    /// own order; the game gives them without reading them.
    virtual void create(const std::string& appId, const Texts& texts, int first, int second,
                        int third, Listener listener) = 0;
    /// The application was launched (the service counts launches towards its conditions).
    virtual void applicationLaunched() = 0;
    /// Sends the player to the store's rating page at once. Before create() it does nothing.
    virtual void showRatingsPageNow() = 0;
};

/// The stand-in: offers the prompt at launch only when the conditions ask it to (ratingPrompt);
/// opens the rating page when there is a network.
class LocalRatingPrompt final : public RatingPrompt {
public:
    enum class Choice { Rate, Later, Never };

    LocalRatingPrompt(Engine& engine, const ServiceConditions& conditions);

    bool supported() const override;
    void create(const std::string& appId, const Texts& texts, int first, int second, int third,
                Listener listener) override;
    void applicationLaunched() override;
    void showRatingsPageNow() override;

    bool promptShown() const { return promptShown_; }
    /// Rating pages opened so far.
    int ratingPages() const { return ratingPages_; }
    int launches() const { return launches_; }
    /// The player answers the prompt (tests); Rate also opens the rating page.
    void choose(Choice choice);

private:
    Engine& engine_;
    const ServiceConditions& conditions_;
    bool created_ = false;
    std::string appId_;
    Texts texts_;
    Listener listener_;
    bool promptShown_ = false;
    int ratingPages_ = 0;
    int launches_ = 0;
};

}  // namespace tw::platform
