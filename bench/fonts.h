// The system's default fonts, found once for every benchmark of a run.
#pragma once

#include <stdexcept>
#include <string>
#include <variant>

#include "platform/draw/render.h"

namespace tw::bench {

inline const platform::FontFiles& fonts() {
    static const platform::FontFiles found = [] {
        auto f = platform::findDefaultFonts();
        if (auto* e = std::get_if<std::string>(&f)) throw std::runtime_error(*e);
        return std::get<platform::FontFiles>(f);
    }();
    return found;
}

}  // namespace tw::bench
