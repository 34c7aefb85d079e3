// The push-notification service, registered through the device's cloud-messaging sender
// number. The game only sets it up and traces what it hears; it reacts to no notification.
#pragma once

#include <functional>
#include <string>

#include "platform/services/conditions.h"

namespace tw::platform {

class Engine;

class Push {
public:
    /// The service's events, raised on the game clock; each carries the service's own text.
    struct Listener {
        std::function<void(Engine&, const std::string&)> alertDismissed;
        std::function<void(Engine&, const std::string&)> foregroundNotification;
        std::function<void(Engine&, const std::string&)> resumedFromNotification;
        std::function<void(Engine&, const std::string& token)> tokenRegistered;
        std::function<void(Engine&, const std::string& reason)> tokenFailed;
    };

    virtual ~Push() = default;
    virtual bool supported() const = 0;
    virtual bool notificationsAvailable() const = 0;
    /// Sets the service up; with autoRegister the device registers for a token at once.
    virtual void init(const std::string& appId, const std::string& senderId, bool autoRegister,
                      Listener listener) = 0;
};

/// The stand-in: a token is registered kRegisterMs after set-up when there is a network.
class LocalPush final : public Push {
public:
    static constexpr double kRegisterMs = 500;
    enum class State { Off, Registering, Registered, Failed };

    LocalPush(Engine& engine, const ServiceConditions& conditions);

    bool supported() const override;
    bool notificationsAvailable() const override;
    void init(const std::string& appId, const std::string& senderId, bool autoRegister,
              Listener listener) override;

    State state() const { return state_; }
    /// A notification arrives while the game is in front (tests).
    void notify(const std::string& message);

private:
    Engine& engine_;
    const ServiceConditions& conditions_;
    Listener listener_;
    State state_ = State::Off;
};

const char* toString(LocalPush::State state);

}  // namespace tw::platform
