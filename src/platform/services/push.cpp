/*
 * Plays a push service that registers the device on the game clock and then passes messages to the
 * listener. init stores the listener and, if asked to register, schedules an answer that ends in
 * Registered or Failed. notify delivers only in the Registered state, so it depends on that answer
 * having come.
 */
#include "platform/services/push.h"

#include "platform/engine/log.h"
#include "platform/services/events.h"

namespace tw::platform {
namespace {
constexpr std::string_view kTag = "PUSH SERVICE";
}

const char* toString(LocalPush::State state) {
    switch (state) {
        case LocalPush::State::Off: return "off";
        case LocalPush::State::Registering: return "registering";
        case LocalPush::State::Registered: return "registered";
        case LocalPush::State::Failed: return "failed";
    }
    return "";
}

LocalPush::LocalPush(Engine& engine, const ServiceConditions& conditions)
    : engine_(engine), conditions_(conditions) {}

bool LocalPush::supported() const { return conditions_.supported; }

bool LocalPush::notificationsAvailable() const { return conditions_.supported && conditions_.notifications; }

void LocalPush::init(const std::string& appId, const std::string& senderId, bool autoRegister,
                     Listener listener) {
    if (!notificationsAvailable()) {
        trace(kTag, "not available on this device: set-up ignored");
        return;
    }
    listener_ = std::move(listener);
    trace(kTag, "set up for application " + appId + " with sender " + senderId);
    // Without automatic registration the listener is kept but the state is left as it was; after a
    // first init that is Off, and notify drops every message.
    if (!autoRegister) return;
    state_ = State::Registering;
    engine_.after(kRegisterMs, [this](Engine&) {
        // The network is read when the answer is due, not when init is called, so the conditions
        // at that moment decide the result.
        if (!conditions_.network) {
            state_ = State::Failed;
            trace(kTag, "token registration failed: no network connection");
            raiseLater(engine_, listener_.tokenFailed, "no network connection");
            return;
        }
        state_ = State::Registered;
        trace(kTag, "device token registered");
        raiseLater(engine_, listener_.tokenRegistered, "local-device-token");
    });
}

void LocalPush::notify(const std::string& message) {
    // Messages that come before registration is complete, or after it failed, are dropped without
    // a trace line and are not kept for later.
    if (state_ != State::Registered) return;
    trace(kTag, "notification received: " + message);
    raiseLater(engine_, listener_.foregroundNotification, message);
}

}  // namespace tw::platform
