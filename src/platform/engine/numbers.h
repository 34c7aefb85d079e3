// Numbers as text, the same on every build: the shortest text that reads back as the same double,
// and reading a whole text as a double. The standard library's to_chars and from_chars for
// floating point do this; the web build's C++ library lacks them, so there the C library's
// printf and strtod stand in, giving the same results for the values the game writes.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace tw::platform {

/// The shortest text that reads back as the same number: 0.5, 1500, 33.333333333333336.
inline std::string shortestText(double v) {
#if defined(__cpp_lib_to_chars)
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
#else
    char buf[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
#endif
}

/// Reads the whole text as a number (no sign '+', no spaces, decimal only); false when it is not one.
inline bool readNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
#if defined(__cpp_lib_to_chars)
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
#else
    if (s.front() == '+' || s.front() == ' ' || s.find_first_of("xX\t\n\r\v\f") != std::string_view::npos) return false;
    const std::string text(s);
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
#endif
}

}  // namespace tw::platform
