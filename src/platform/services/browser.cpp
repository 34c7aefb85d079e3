/*
 * Records the addresses the game opens instead of starting a browser, and builds addresses with an
 * encoded query. composeAddress passes each key and value through percentEncode, which works byte
 * by byte.
 */
#include "platform/services/browser.h"

#include "platform/engine/log.h"

namespace tw::platform {
namespace {
constexpr std::string_view kTag = "BROWSER";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}
}  // namespace

LocalBrowser::LocalBrowser(const ServiceConditions& conditions) : conditions_(conditions) {}

bool LocalBrowser::supported() const { return conditions_.supported; }

void LocalBrowser::open(const std::string& address, const std::string& window) {
    if (!supported()) {
        trace(kTag, "no browser on this device: " + address + " not opened");
        return;
    }
    // Kept even without a network; only an unsupported device leaves the list unchanged.
    opened_.push_back(address);
    trace(kTag, "open " + address + " in window " + window + (conditions_.network ? "" : " (no network connection)"));
}

std::string percentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // Bytes from 0x80 up may be negative as char, and the shift below would then index outside
        // kHex. As unsigned, 0xC3 gives 12 and 3, so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string composeAddress(std::string_view origin, std::string_view path,
                           const std::vector<std::pair<std::string_view, std::string_view>>& query) {
    // Origin and path are copied unencoded, so the path must not hold a query already. Path "/p"
    // with a = "x y" and b = "1&2" ends in "/p?a=x%20y&b=1%262"; an empty query adds no "?".
    std::string out(origin);
    out += path;
    char sep = '?';
    for (const auto& [key, value] : query) {
        out += sep;
        out += percentEncode(key);
        out += '=';
        out += percentEncode(value);
        sep = '&';
    }
    return out;
}

}  // namespace tw::platform
