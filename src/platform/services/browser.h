// Opening an address in the device's browser or store application, and composing one: every
// query value is percent-encoded, so no value can add a key or change the address's shape.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/conditions.h"

namespace tw::platform {

class Engine;

class Browser {
public:
    virtual ~Browser() = default;
    virtual bool supported() const = 0;
    /// Opens the address in the window of that name ("_blank": a new one).
    virtual void open(const std::string& address, const std::string& window) = 0;
};

/// The stand-in: keeps every address opened, in order. Without a network the browser still
/// opens (and says so itself); on a device without one nothing opens.
class LocalBrowser final : public Browser {
public:
    explicit LocalBrowser(const ServiceConditions& conditions);
    bool supported() const override;
    void open(const std::string& address, const std::string& window) override;
    const std::vector<std::string>& opened() const { return opened_; }

private:
    const ServiceConditions& conditions_;
    std::vector<std::string> opened_;
};

/// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~), for a query value.
std::string percentEncode(std::string_view value);

/// origin + path + "?" + key=value pairs joined by "&", keys and values percent-encoded.
std::string composeAddress(std::string_view origin, std::string_view path,
                           const std::vector<std::pair<std::string_view, std::string_view>>& query);

}  // namespace tw::platform
