// The tour of the room that the benchmarks play: a new game with the gates of views mv33 and
// mv34 open, then every view of every wall opened into its close-up and closed again, wall by
// wall from the first, the right arrow leading on. Script lines, one command each.
#pragma once

#include <string>
#include <vector>

namespace tw::bench {

/// From start-up to the first wall, ready for the tour: a game saved by the run before is
/// forgotten first, so that Play starts at once without asking.
inline std::vector<std::string> tourSetup() {
    return {"boot",
            "set record cframe absent",
            "wait 13000",
            "click play_btn",
            "click next_btns",
            "set record open4 true",
            "set record open6 true",
            "set record open7 true",
            "set record mirror1_hitted true"};
}

/// Every wall's views, opened for openMs each and closed; ends on the last wall.
inline std::vector<std::string> tourLines(int openMs = 100) {
    struct Wall {
        int first, last;
    };
    static constexpr Wall kWalls[] = {{1, 9}, {10, 16}, {17, 22}, {23, 29}, {30, 34}};
    std::vector<std::string> lines;
    for (int w = 0; w < 5; ++w) {
        for (int v = kWalls[w].first; v <= kWalls[w].last; ++v) {
            lines.push_back("click Clip" + std::to_string(w + 1) + ".mv" + std::to_string(v));
            lines.push_back("wait " + std::to_string(openMs));
            lines.push_back("click Down_btn");
            lines.push_back("wait 100");
        }
        if (w < 4) {
            lines.push_back("click Right_btn");
            lines.push_back("wait 100");
        }
    }
    return lines;
}

}  // namespace tw::bench
