#include "game/answers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace tw::game {
namespace {

using namespace keys;

/// One accepted value per control.
std::vector<std::vector<int>> exactly(std::initializer_list<int> values) {
    std::vector<std::vector<int>> out;
    for (int v : values) out.push_back({v});
    return out;
}

std::vector<Answer> makeAnswers() {
    return {
        {"Cuboard", AnswerKind::Dials, exactly({4, 9, 2, 6}), {CuboardClue}, CuboardDone},
        {"Number", AnswerKind::Dials, exactly({2, 5, 8, 6}), {NumberClue}, NumberDone},
        {"Doll", AnswerKind::Dials, exactly({2, 4, 6, 5}), {DollClue1, DollClue2}, DollDone},
        {"Sdov", AnswerKind::Dials, exactly({11, 3, 9, 14}), {SdovClue}, SdovDone},
        {"Text", AnswerKind::Dials, exactly({7, 21, 12, 16}), {TextClue}, TextDone},
        {"Color", AnswerKind::Dials, exactly({8, 17, 3, 12}), {ColorClue1, ColorClue2}, ColorDone},
        {"Bubble", AnswerKind::Counters, exactly({2, 4, 6, 1}), {BubbleClue}, BubbleDone},
        // The mobile lock accepts either of two positions on eight of its twelve dials.
        {"Mobile", AnswerKind::Dials,
         {{2}, {9}, {3, 12}, {2, 5}, {6, 9}, {5, 8}, {9, 12}, {6, 9}, {2, 11}, {3, 12}, {4}, {10}},
         {MobileClue},
         MobileDone},
        {"Click", AnswerKind::Switches, exactly({1, 1, 0, 0, 1, 1}), {DotClue}, DotDone},
        {"Clock", AnswerKind::Sequence, exactly({3, 11, 5, 1, 10, 6, 2, 8, 4}), {ClockClue}, ClockDone},
        {"Newsens", AnswerKind::Sequence, exactly({3, 1, 1, 4, 2, 4, 2}), {NewsensClue}, NewsensDone},
        {"Arrow", AnswerKind::Sequence, exactly({1, 3, 3, 2, 4}), {ArrowClue}, ArrowDone},
        {"Exit", AnswerKind::Code, exactly({3, 8, 1, 4}), {ShapeClue1, ShapeClue2, ShapeClue3, ShapeClue4}, ShapeDone},
        // Five discs, all on the third peg.
        {"Puzz", AnswerKind::Tower, exactly({3, 3, 3, 3, 3}), {PuzzClue}, PuzzDone},
        // Piece k on socket k; shown first with pieces 2 4 1 5 3 on sockets 1 to 5.
        {"Flower", AnswerKind::Order, exactly({1, 2, 3, 4, 5}), {FlowerClue}, FlowerDone, {2, 4, 1, 5, 3}},
    };
}

/// The value an art piece "glyphs/<v>.svg" or "glyphs/<set>/<v>.svg" draws; empty for other art.
std::string glyphValue(std::string_view ref) {
    constexpr std::string_view prefix = "glyphs/";
    constexpr std::string_view suffix = ".svg";
    if (ref.size() <= prefix.size() + suffix.size() || !ref.starts_with(prefix) || !ref.ends_with(suffix)) return {};
    ref.remove_suffix(suffix.size());
    if (const auto slash = ref.rfind('/'); slash != std::string_view::npos) ref.remove_prefix(slash + 1);
    return std::string(ref);
}

/// What one show<k> child of a clue shows, as text; empty when it shows nothing readable.
std::string shown(const platform::ContentSet& content, const platform::Placement& p) {
    using platform::PlacementKind;
    if (p.kind == PlacementKind::Text) return p.text;
    if (p.kind == PlacementKind::Art) return glyphValue(p.ref);
    const platform::SymbolDef* s = content.symbol(p.ref);
    if (s == nullptr) return {};
    const auto marks = std::count_if(s->placements.begin(), s->placements.end(), [](const platform::Placement& c) {
        return c.kind == PlacementKind::Art && c.name.starts_with("mark");
    });
    return std::to_string(marks);
}

/// The peg a disc of a tower picture stands on: n of the place<n> nearest it along x; empty
/// when the picture has no places.
std::string standsOn(const platform::SymbolDef& clue, const platform::Placement& disc) {
    const double x = disc.keyframes.front().transform.x;
    std::string best;
    double distance = 0;
    for (int n = 1;; ++n) {
        const int index = clue.placementIndex("place" + std::to_string(n));
        if (index < 0) break;
        const double d = std::abs(clue.placements[static_cast<std::size_t>(index)].keyframes.front().transform.x - x);
        if (best.empty() || d < distance) {
            best = std::to_string(n);
            distance = d;
        }
    }
    return best;
}

std::string describe(const std::vector<int>& accepted) {
    std::string out;
    for (int v : accepted) out += (out.empty() ? "" : " or ") + std::to_string(v);
    return out;
}

}  // namespace

const std::vector<Answer>& answers() {
    static const std::vector<Answer> table = makeAnswers();
    return table;
}

const Answer* answer(std::string_view name) {
    for (const Answer& a : answers()) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

bool matches(const Answer& a, std::span<const int> values) {
    if (values.size() != a.accepted.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::vector<int>& ok = a.accepted[i];
        if (std::find(ok.begin(), ok.end(), values[i]) == ok.end()) return false;
    }
    return true;
}

namespace {
/// The controls' instance names: counters c1..cN, every other control d1..dN.
std::string_view controlStem(const Answer& a) { return a.kind == AnswerKind::Counters ? "c" : "d"; }
}  // namespace

std::vector<platform::ClipId> controlsOf(platform::Engine& e, platform::ClipId lock, const Answer& a) {
    std::vector<platform::ClipId> out;
    const std::string stem(controlStem(a));
    for (std::size_t k = 1; k <= a.accepted.size(); ++k) out.push_back(e.child(lock, stem + std::to_string(k)));
    return out;
}

namespace {

bool isAnswerName(std::string_view name) { return answer(name) != nullptr; }

std::string_view kindName(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Dials: return "dial positions";
        case AnswerKind::Counters: return "click counts";
        case AnswerKind::Switches: return "switch states";
        case AnswerKind::Sequence: return "a sequence of presses";
        case AnswerKind::Code: return "a typed code";
        case AnswerKind::Tower: return "a tower arrangement";
        case AnswerKind::Order: return "an order of pieces";
    }
    return "an answer";
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

const platform::NameTable kAnswerTable{"an answer of the table", "src/game/answers.cpp", isAnswerName};

std::variant<const Answer*, platform::ParamFault> answerForLock(const platform::PlacementView& at,
                                                             std::initializer_list<AnswerKind> kinds,
                                                             std::string_view lock) {
    const Answer* a = answer(at.params.text("answer"));
    if (a == nullptr) return platform::ParamFault{"answer", "it names no answer; name one of src/game/answers.cpp"};
    if (std::find(kinds.begin(), kinds.end(), a->kind) == kinds.end()) {
        std::string want;
        for (AnswerKind k : kinds) want += (want.empty() ? "" : " or ") + std::string(kindName(k));
        return platform::ParamFault{"answer", "the answer " + quoted(a->name) + " is " + std::string(kindName(a->kind)) +
                                                  ", which " + std::string(lock) + " cannot test; name an answer of " +
                                                  want};
    }
    return a;
}

std::optional<platform::ParamFault> checkControls(const platform::PlacementView& at, const Answer& a,
                                                  std::string_view control) {
    const std::size_t count = a.accepted.size();
    const std::string of = "the answer " + quoted(a.name) + " (" + std::to_string(count) + " values)";
    const auto fault = [](std::string message) { return platform::ParamFault{"answer", std::move(message)}; };
    const std::string stem(controlStem(a));
    for (std::size_t k = 1; k <= count; ++k) {
        const std::string name = stem + std::to_string(k);
        const int index = at.symbol.placementIndex(name);
        if (index < 0) {
            return fault(of + " needs the controls " + stem + "1 to " + stem + std::to_string(count) +
                         ", but the symbol places no " + name + "; place it, or name another answer");
        }
        const platform::Placement& p = at.symbol.placements[static_cast<std::size_t>(index)];
        const platform::SymbolDef* c = p.kind == platform::PlacementKind::Symbol ? at.content.symbol(p.ref) : nullptr;
        if (c == nullptr) return fault("its control " + name + " is art or text, not a placed symbol; place a symbol there");
        const std::string which = "its control " + name + " (symbol " + quoted(c->name) + ")";
        if (!control.empty() && c->behaviour != control) {
            return fault(which + (c->behaviour.empty() ? " has no behaviour" : " names the behaviour " + quoted(c->behaviour)) +
                         ", not " + quoted(control) + ", so it never reports to the lock; give it that behaviour");
        }
        const std::vector<int>& ok = a.accepted[k - 1];
        if (a.kind == AnswerKind::Switches) {
            for (const char* label : {"a1", "a3"}) {
                if (c->frameOf(label) == 0) {
                    return fault(which + " has no label " + quoted(label) + " (off is \"a1\", on \"a3\"), which " +
                                 of + " needs; add it to its \"labels\"");
                }
            }
        } else {
            // A dial shows position n on frame n; a counter shows the count n on frame n + 1.
            const int most = ok.empty() ? 0 : *std::max_element(ok.begin(), ok.end());
            const int frames = a.kind == AnswerKind::Counters ? most + 1 : most;
            const std::string what = a.kind == AnswerKind::Counters ? "the count " : "position ";
            if (c->frameCount < frames) {
                return fault(which + " has " + std::to_string(c->frameCount) + " frames, but " + of +
                             " needs " + what + std::to_string(most) + " there; give " + quoted(c->name) +
                             " at least " + std::to_string(frames) + " frames");
            }
        }
    }
    const std::string beyond = stem + std::to_string(count + 1);
    if (at.symbol.placementIndex(beyond) >= 0) {
        return fault("the symbol places " + beyond + ", which " + of +
                     " never reads; remove it, or name an answer with a value for it");
    }
    return std::nullopt;
}

bool cluesSeen(const MyVar& v, const Answer& a) {
    return std::all_of(a.clues.begin(), a.clues.end(), [&](const Key& k) { return v.isTrue(k); });
}

std::vector<ClueMismatch> checkClues(const platform::ContentSet& content, const platform::BoundActions& bound,
                                     std::span<const Answer> table) {
    std::vector<ClueMismatch> out;
    const auto find = [&](std::string_view name) -> const Answer* {
        for (const Answer& a : table) {
            if (a.name == name) return &a;
        }
        return nullptr;
    };
    // Per answer: the clue flags that have a picture, and the controls some picture shows.
    std::map<std::string_view, std::set<std::string>> pictured;
    std::map<std::string_view, std::set<int>> covered;
    for (const auto& [parent, symbol] : content.symbols) {
        for (const platform::Placement& p : symbol.placements) {
            const auto it = bound.byPlacement.find(&p);
            if (it == bound.byPlacement.end()) continue;
            const platform::Params& params = it->second;
            if (!params.has("answer") || !params.has("shows") || !params.has("clue")) continue;
            if (params.text("answer").empty()) continue;  // a kind that may hold a clue, holding none
            const std::string where = symbol.file + " at " + p.source;
            const Answer* a = find(params.text("answer"));
            if (a == nullptr) {
                out.push_back({where, "names the answer \"" + params.text("answer") + "\", which the table lacks"});
                continue;
            }
            const std::string flag = params.text("clue");
            if (std::none_of(a->clues.begin(), a->clues.end(), [&](const Key& k) { return k.name == flag; })) {
                std::string reads;
                for (const Key& k : a->clues) reads += (reads.empty() ? "" : ", ") + std::string(k.name);
                out.push_back({where, "shows " + std::string(a->name) + " for the clue flag \"" + flag +
                                          "\", which that answer does not read (it reads " + reads + ")"});
                continue;
            }
            const auto shows = params.ints("shows");
            const int first = shows.size() == 2 ? shows[0] : 1;
            const int last = shows.size() == 2 ? shows[1] : static_cast<int>(a->accepted.size());
            if (first < 1 || last > static_cast<int>(a->accepted.size()) || first > last) {
                out.push_back({where, "shows controls " + std::to_string(first) + " to " + std::to_string(last) +
                                          " of " + std::string(a->name) + ", which has " +
                                          std::to_string(a->accepted.size())});
                continue;
            }
            const platform::SymbolDef* clue = content.symbol(p.ref);
            bool right = true;
            for (int k = first; k <= last; ++k) {
                const std::string name = "show" + std::to_string(k - first + 1);
                const int index = clue != nullptr ? clue->placementIndex(name) : -1;
                const std::vector<int>& ok = a->accepted[static_cast<std::size_t>(k - 1)];
                const std::string need = describe(ok);
                if (index < 0) {
                    out.push_back({where, "has no child " + name + " to show control " + std::to_string(k) + " of " +
                                              std::string(a->name) + " (" + need + ")"});
                    right = false;
                    continue;
                }
                const platform::Placement& child = clue->placements[static_cast<std::size_t>(index)];
                const std::string value = a->kind == AnswerKind::Tower ? standsOn(*clue, child) : shown(content, child);
                const bool accepted = std::any_of(ok.begin(), ok.end(), [&](int v) { return std::to_string(v) == value; });
                if (!accepted) {
                    out.push_back({where, name + " shows \"" + value + "\" for control " + std::to_string(k) + " of " +
                                              std::string(a->name) + ", which needs " + need});
                    right = false;
                }
            }
            if (!right) continue;
            pictured[a->name].insert(flag);
            for (int k = first; k <= last; ++k) covered[a->name].insert(k);
        }
    }
    for (const Answer& a : table) {
        for (const Key& k : a.clues) {
            if (pictured[a.name].count(std::string(k.name)) == 0) {
                out.push_back({"", "the clue flag " + std::string(k.name) + " of " +
                                                              std::string(a.name) +
                                                              " has no clue picture in the content: place one "
                                                              "with \"clue\": \"" + std::string(k.name) +
                                                              "\" and \"answer\": \"" + std::string(a.name) + "\" (the answers are in " +
                                           std::string(kAnswerTable.where) + ")"});
            }
        }
        if (pictured[a.name].empty()) continue;  // already said, flag by flag
        for (int k = 1; k <= static_cast<int>(a.accepted.size()); ++k) {
            if (covered[a.name].count(k) == 0) {
                out.push_back({"", "no clue picture shows control " + std::to_string(k) + " of " +
                                                              std::string(a.name) + " (" +
                                                              describe(a.accepted[static_cast<std::size_t>(k - 1)]) +
                                                              "): widen a picture's \"shows\" or add one"});
            }
        }
    }
    return out;
}

std::optional<platform::ContentError> clueCheckAtLoad(const platform::ContentSet& content,
                                                      const platform::BoundActions& bound) {
    const std::vector<ClueMismatch> faults = checkClues(content, bound);
    if (faults.empty()) return std::nullopt;
    const ClueMismatch& first = faults.front();
    // "walls/main.json at /symbols/3/layers/0/1": the file, then the JSON path.
    const std::size_t at = first.where.find(" at ");
    platform::ContentError error{.file = first.where.empty() ? std::string(kAnswerTable.where) : first.where.substr(0, at),
                                 .path = at == std::string::npos ? std::string() : first.where.substr(at + 4),
                                 .message = first.message};
    if (faults.size() > 1) error.message += " (and " + std::to_string(faults.size() - 1) + " more clue faults)";
    return error;
}

}  // namespace tw::game
