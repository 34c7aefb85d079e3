// Fuzzes the content loader: any bytes, read as a content folder, give definitions or one error,
// never a crash, a hang or memory beyond what the input holds.
//
// The input is a folder packed as text: each file starts with a line "//@ NAME" ("game.json",
// "doors.json", "art/dot.svg") and runs to the next such line. Input without such a line is one
// symbol file beside the manifest { "root": "Main" }.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/content.h"

namespace {

tw::platform::ContentFiles unpack(std::string_view input) {
    constexpr std::string_view kMarker = "//@ ";
    tw::platform::ContentFiles files;
    if (input.substr(0, kMarker.size()) != kMarker) {
        files["game.json"] = R"({"root": "Main"})";
        files["main.json"] = std::string(input);
        return files;
    }
    while (!input.empty()) {
        input.remove_prefix(kMarker.size());
        const std::size_t nameEnd = input.find('\n');
        const std::string name(input.substr(0, nameEnd));
        input.remove_prefix(nameEnd == std::string_view::npos ? input.size() : nameEnd + 1);
        const std::size_t next = input.find(std::string("\n") + std::string(kMarker));
        files[name] = std::string(input.substr(0, next));
        input.remove_prefix(next == std::string_view::npos ? input.size() : next + 1);
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto files = unpack(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto result = tw::platform::parseContent(files);
    if (const auto* error = std::get_if<tw::platform::ContentError>(&result)) {
        // Every error names its file; describing it must work for any input.
        if (error->file.empty()) __builtin_trap();
        (void)error->describe();
    }
    return 0;
}
