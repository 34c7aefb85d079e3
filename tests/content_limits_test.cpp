// Content the parser reads but the engine could not build or draw is refused at load, naming the
// file and the JSON path: symbols nested too deep for the build's recursion, symbols that expand
// to more clips than memory should hold, and numbers too large to become pixels.
#include "platform/engine/content.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::platform {
namespace {

ContentFiles withSymbols(const std::string& symbols) {
    return {{"game.json", R"({"root": "S0"})"}, {"main.json", R"({"symbols": [)" + symbols + "]}"},
            {"art/dot.svg", "<svg/>"}};
}

/// S0 places S1 `copies` times, S1 places S2 so, ..., and the last holds one art piece.
ContentFiles chain(int length, int copies = 1) {
    std::string symbols;
    for (int i = 0; i < length; ++i) {
        std::string layer;
        for (int c = 0; c < copies; ++c) {
            if (c != 0) layer += ", ";
            layer += i + 1 < length ? R"({"symbol": "S)" + std::to_string(i + 1) + R"(", "name": "c)" + std::to_string(c) + "\"}"
                                    : std::string(R"({"art": "dot.svg"})");
        }
        if (i != 0) symbols += ",\n";
        symbols += R"({"name": "S)" + std::to_string(i) + R"(", "layers": [[)" + layer + "]]}";
    }
    return withSymbols(symbols);
}

std::string describe(const std::variant<ContentSet, ContentError>& result) {
    const auto* error = std::get_if<ContentError>(&result);
    return error != nullptr ? error->describe() : std::string("accepted");
}

TEST(ContentLimits, SymbolsNestAtMostSixtyFourDeep) {
    EXPECT_TRUE(std::holds_alternative<ContentSet>(parseContent(chain(64)))) << describe(parseContent(chain(64)));

    // The chain that overflowed the stack when built; the check itself must not recurse.
    const auto result = parseContent(chain(23000));
    const auto* error = std::get_if<ContentError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->file, "main.json");
    // S22935 is the first symbol with 65 levels beneath and in it: its placement is named.
    EXPECT_EQ(error->path, "/symbols/22935/layers/0/0/symbol");
    EXPECT_NE(error->message.find("symbols nest 65 deep from \"S22935\" through here (S22935 \xE2\x86\x92 S22936"),
              std::string::npos)
        << error->message;
    EXPECT_NE(error->message.find("at most 64 levels"), std::string::npos) << error->message;
}

TEST(ContentLimits, ASymbolExpandsToAtMostAHundredThousandNodes) {
    // Fan-outs of two, 15 levels: 2^16 - 1 clips and pieces, under the limit.
    EXPECT_TRUE(std::holds_alternative<ContentSet>(parseContent(chain(15, 2)))) << describe(parseContent(chain(15, 2)));

    // 22 levels of two copies each: a 2 KB file that would build 2^22 pieces.
    const auto result = parseContent(chain(22, 2));
    const auto* error = std::get_if<ContentError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->file, "main.json");
    // S6 expands to 2^17 - 1, over the limit; S7, half of that, is not.
    EXPECT_EQ(error->path, "/symbols/6");
    EXPECT_NE(error->message.find("the symbol \"S6\" expands to more than 100000 clips"), std::string::npos)
        << error->message;
}

TEST(ContentLimits, NumbersThatBecomePixelsAreBounded) {
    struct Case {
        const char* what;
        std::string placement;
        std::string path;     // below /symbols/0/layers/0/0
        std::string message;  // a fragment of it
    };
    const std::string art = R"("art": "dot.svg")";
    const std::vector<Case> cases = {
        {"x", "{" + art + R"(, "x": 3e9})", "/x", "a position must lie from -1000000 to 1000000, found 3000000000.0"},
        {"y", "{" + art + R"(, "y": -1000001})", "/y", "found -1000001"},
        {"a later keyframe", "{" + art + R"(, "frames": [1, 5], "keys": [{"frame": 2, "x": 1}, {"frame": 3, "y": 2e7}]})",
         "/keys/1/y", "a position must lie"},
        {"scale", "{" + art + R"(, "scaleX": -5000})", "/scaleX", "a scale must lie from -1000 to 1000"},
        {"scale in a keyframe", "{" + art + R"(, "frames": [1, 5], "keys": [{"frame": 4, "scaleY": 1e300}]})",
         "/keys/0/scaleY", "a scale must lie"},
        {"mask corner", "{" + art + R"(, "mask": [-3e9, 0, 6e9, 10]})", "/mask/0", "a mask's corner must lie"},
        {"mask far edge", "{" + art + R"(, "mask": [10, 10, 10, 999999.5]})", "/mask/3",
         "a mask's far edge (corner plus size) must lie"},
        {"text width", R"({"text": "t", "name": "t", "width": 1e9})", "/width", "a text box's width must lie from 0 to 100000"},
        {"text height", R"({"text": "t", "name": "t", "height": 100001})", "/height", "a text box's height"},
        {"font size", R"({"text": "t", "name": "t", "size": 20000})", "/size", "a font size must lie from 0 to 10000"},
    };
    for (const Case& c : cases) {
        const auto result =
            parseContent(withSymbols(R"({"name": "S0", "frames": 5, "layers": [[)" + c.placement + "]]}"));
        const auto* error = std::get_if<ContentError>(&result);
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->file, "main.json") << c.what;
        EXPECT_EQ(error->path, "/symbols/0/layers/0/0" + c.path) << c.what;
        EXPECT_NE(error->message.find(c.message), std::string::npos) << c.what << ": " << error->message;
    }

    // The limits themselves are allowed.
    const std::string edge = R"({"name": "S0", "frames": 5, "layers": [[{"art": "dot.svg", "x": -1000000, "y": 1000000,
        "scaleX": 1000, "scaleY": -1000, "mask": [-1000000, -1000000, 2000000, 2000000]},
        {"text": "t", "name": "t", "width": 100000, "height": 100000, "size": 10000}]]})";
    EXPECT_TRUE(std::holds_alternative<ContentSet>(parseContent(withSymbols(edge))))
        << describe(parseContent(withSymbols(edge)));
}

}  // namespace
}  // namespace tw::platform
