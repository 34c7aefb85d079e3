#include "views/completion.h"

#include <charconv>

#include "shell/ads.h"
#include "views/record.h"

namespace tw::views {
namespace {

// What each view needs to be done. A view that holds only the clue of a lock elsewhere is done
// with that lock's solve; where the lock's solved flag is written only later, by its reveal or
// its reward (the swap, the tower, the clock), the row needs nothing and the solve alone completes
// it. The exit code (ShapeDone) ends the game, so the views it completes stay open for the whole
// game.
constexpr std::array<CompletionRow, 34> kRows{{
    {1, {"SdovDone"}},                                         // door 1 with the Sdov clue
    {2, {"wheel4Num", "CuboardDone"}},                         // the box of the colour frame
    {3, {"tablet3Num"}},
    {4, {"PuzzDone"}, true},                                   // the icon3 reveal has shown
    {5, {"ShapeDone"}},
    {6, {"icon3Num", "hammerNum"}},
    {7, {"tablet1Num", "TextDone"}},
    {8, {"wheel3Num", "round3Num", "piece2Num"}},
    {9, {"round4Num", "tablet4Num"}},
    {10, {"glass3Num"}},
    {11, {"wheel1Num"}},
    {12, {}},                                                  // the flower clue: the swap's solve
    {13, {"round5Num", "ShapeDone"}},
    {14, {"BubbleDone"}},                                      // the screen's bubble show
    {15, {"glass2Num"}},
    {16, {"ShapeDone"}},
    {17, {"wheel2Num"}},
    {18, {"cloth1Num", "ColorDone"}},
    {19, {"icon1Num"}},
    {20, {"tablet2Num"}},
    {21, {"ClockDone"}},                                       // the clock's reward has played
    {22, {"rodNum"}},
    {23, {"mirror1Num"}},
    {24, {"round2Num", "ColorDone"}},
    {25, {"DollDone"}},
    {26, {}, true},                                            // the tower's clue: the tower's solve
    {27, {"DollDone"}},
    {28, {"remote1Num", "winebottleNum"}},
    {29, {"colorframeNum"}},
    {30, {"ShapeDone"}},
    {31, {"round1Num", "mobile1Num", "paper1Num", "glass1Num", "ShapeDone"}},
    {32, {"key1Num", "glass4Num", "NumberDone"}},
    {33, {}},                                                  // the clock clue: the clock's solve
    {34, {"ArrowDone"}},                                       // the arrow clue
}};

std::optional<int> viewNumber(std::string_view name) {
    if (!name.starts_with("mv")) return std::nullopt;
    name.remove_prefix(2);
    if (name.ends_with("Done")) name.remove_suffix(4);
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (ec != std::errc{} || end != name.data() + name.size() || name.starts_with('0')) return std::nullopt;
    return n;
}

bool isView(std::string_view entry) { return completionRow(entry) != nullptr; }

}  // namespace

const platform::NameTable kViewTable{"a view of the completion table (mv1 to mv34, or its done flag mv1Done to mv34Done)",
                                     "src/views/completion.cpp", isView};

std::span<const CompletionRow> completionTable() { return kRows; }

const CompletionRow* completionRow(std::string_view view) {
    const auto n = viewNumber(view);
    if (!n || *n < 1 || *n > static_cast<int>(kRows.size())) return nullptr;
    return &kRows[static_cast<std::size_t>(*n - 1)];
}

bool rowHolds(const shell::MyVar& v, const CompletionRow& row, std::string_view picking) {
    for (std::string_view need : row.needs) {
        if (need.empty() || need == picking) continue;
        if (!holds(v, need)) return false;
    }
    return true;
}

bool complete(platform::Engine& e, std::string_view view, CompleteHow how) {
    const CompletionRow* row = completionRow(view);
    if (row == nullptr) return false;
    shell::MyVar& v = shell::ads(e).myVar;
    const shell::Key done = shell::keys::viewDone(row->view);
    if (v.isTrue(done) || !rowHolds(v, *row, how.picking)) return false;
    v.setBool(done, true);
    if (!row->later && !how.noFlush) v.flush();
    return true;
}

void completeAll(platform::Engine& e, std::span<const std::string> views, CompleteHow how) {
    const shell::MyVar::Moment moment(shell::ads(e).myVar);
    for (const std::string& view : views) complete(e, view, how);
}

bool allDone(const shell::MyVar& v, std::span<const std::string> views) {
    if (views.empty()) return false;
    for (const std::string& view : views) {
        const CompletionRow* row = completionRow(view);
        if (row == nullptr || !v.isTrue(shell::keys::viewDone(row->view))) return false;
    }
    return true;
}

}  // namespace tw::views
