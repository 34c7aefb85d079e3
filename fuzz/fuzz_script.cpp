// Fuzzes the scenario script parser: any text gives a script or an error naming a line of it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runner/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = tw::platform::parseScript(text, "fuzz.scn");
    if (const auto* error = std::get_if<tw::platform::ScriptError>(&result)) {
        if (error->line < 1 || error->message.empty()) __builtin_trap();
    } else {
        for (const auto& step : std::get<tw::platform::Script>(result).steps) {
            if (step.words.empty() || step.line < 1) __builtin_trap();
        }
    }
    return 0;
}
