/*
 * Turns the content's answer table into Answer records, keeps one installed table for the game,
 * and checks the content's locks and clue pictures against such a table. readAnswers validates row
 * by row and only returns the result; installAnswers makes it the table that answer, isAnswerName
 * and answerForLock look in, so lookups by name need it installed first. answerForLock and
 * checkControls test a single lock placement, and matches compares the values a player has set
 * with the accepted ones. checkClues and checkOneLockPerAnswer walk the whole content set, looking
 * for pictures, motifs and locks that disagree with the answers.
 */
#include "game/answers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/engine/table.h"

namespace tw::game {
namespace {

// Holds the only mutable state here. A function's static is built at the first call, so the table
// exists whenever another static's set-up asks for it.
std::vector<Answer>& installed() {
    static std::vector<Answer> table;
    return table;
}

constexpr std::string_view kColumns[] = {"name", "kind", "values", "clues", "solved", "start", "motif"};

// The words the "kind" column takes. The message for an unknown kind in readAnswer spells the same
// words by hand, and kindName has a phrase for each kind, so a new kind touches all three.
constexpr std::pair<std::string_view, AnswerKind> kKinds[] = {
    {"dials", AnswerKind::Dials},       {"counters", AnswerKind::Counters}, {"switches", AnswerKind::Switches},
    {"sequence", AnswerKind::Sequence}, {"code", AnswerKind::Code},         {"tower", AnswerKind::Tower},
    {"order", AnswerKind::Order},
};

// Turns a flag's name into its Key, refusing a name the key table lacks. With `list` set the
// column holds several names and the fault points at number `entry`, counted from 0; otherwise it
// points at the whole column and `entry` is unused.
Key flagOf(const platform::TableRow& row, std::string_view column, const std::string& name, std::size_t entry,
                  bool list) {
    if (!isRecordKey(name)) {
        const std::string message = "names the record key \"" + name + "\", which the key table (" +
                                    std::string(kKeyTable) + ") does not have; add it there or fix the name";
        if (list) row.failAt(column, entry, message);
        row.fail(column, message);
    }
    return keyNamed(name);
}

// Reads and checks one row. `before` holds the rows already read, so a clash between two rows is
// reported on the later one. The checks count on row.fail not returning: the code after each of
// them uses the value as if it had passed.
Answer readAnswer(const platform::TableRow& row, const std::vector<Answer>& before) {
    Answer a{row.text("name"), AnswerKind::Dials, {}, {}, {}};
    if (a.name.empty()) row.fail("name", "needs a name: the one a lock's \"answer\" gives");
    const std::string kind = row.text("kind");
    const auto k = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& p) { return p.first == kind; });
    if (k == std::end(kKinds)) {
        row.fail("kind", "has the kind \"" + kind +
                             "\"; an answer is \"dials\", \"counters\", \"switches\", \"sequence\", \"code\", \"tower\" or \"order\"");
    }
    // Replaces the Dials that the record started with. `k` may be dereferenced here only because
    // the unknown kind above has left the function.
    a.kind = k->second;
    // One list of accepted numbers per control, in control order: {3}, {2, 5} means that control 1
    // must be at 3 and control 2 at 2 or 5. The size of this list is the number of controls
    // throughout.
    a.accepted = row.choices("values");
    if (a.accepted.empty()) row.fail("values", "needs at least one value");
    const std::vector<std::string> clues = row.texts("clues");
    if (clues.empty()) row.fail("", "has no \"clues\": the clue flags the player must have seen; name at least one");
    // Passes each flag's index along, so that a misspelt third clue is reported at the third entry
    // and not at the column.
    for (std::size_t c = 0; c < clues.size(); ++c) a.clues.push_back(flagOf(row, "clues", clues[c], c, true));
    a.solved = flagOf(row, "solved", row.text("solved"), 0, false);
    a.start = row.integers("start");
    // The start order must be a permutation of 1..N, N being the number of values. It is sorted
    // and compared with 1, 2, ..., N: for three values 2, 3, 1 passes, while 1, 1, 3 fails, and so
    // does a list of two or four because the lengths differ.
    if (a.kind == AnswerKind::Order) {
        std::vector<int> sorted = a.start;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> each(a.accepted.size());
        for (std::size_t i = 0; i < each.size(); ++i) each[i] = static_cast<int>(i) + 1;
        if (sorted != each) {
            row.fail("start", "needs the pieces 1 to " + std::to_string(each.size()) +
                                  ", each once: the piece each socket holds when the puzzle is first shown");
        }
    } else if (row.has("start")) {
        row.fail("start", "gives a start order, which only an \"order\" answer has; remove it");
    }
    a.motif = row.has("motif") ? row.text("motif") : std::string();
    // Every lock whose clue shows values a player could take to another lock carries a motif;
    // the tower's and the swap puzzle's pictures can only mean their own puzzle.
    if (!row.has("motif") && a.kind != AnswerKind::Tower && a.kind != AnswerKind::Order) {
        row.fail("motif", "needs a motif (\"<colour>-<shape>\", its art art/" + motifArt("<colour>-<shape>") +
                              ", a shape no other answer has): its clue shows values a player could take to "
                              "another lock, and the motif drawn on both pairs the clue with this lock");
    }
    // The shape is what follows the first hyphen: "red-star" gives "star", and "red-long-star"
    // gives "long-star". A motif without a hyphen is refused just below, before the shapes are
    // compared.
    const auto shape = [](const std::string& motif) { return motif.substr(motif.find('-') + 1); };
    if (row.has("motif") && a.motif.find('-') == std::string::npos) {
        row.fail("motif", "names the motif \"" + a.motif + "\"; a motif is named \"<colour>-<shape>\" (its art is art/" +
                              motifArt("<colour>-<shape>") + ")");
    }
    // Compares with the earlier rows only, which still covers each pair once, since every row is
    // read with all those above it in `before`. Names must be unique because answer() returns the
    // first match.
    for (const Answer& other : before) {
        if (!a.motif.empty() && !other.motif.empty() && shape(other.motif) == shape(a.motif)) {
            row.fail("motif", "gives the motif \"" + a.motif + "\" the shape of \"" + other.motif + "\" (the answer \"" +
                                  other.name + "\"); two locks told apart by colour alone are not told apart: give it another shape");
        }
        if (other.name == a.name) row.fail("name", "names the answer \"" + a.name + "\" a second time; each answer is named once");
        if (other.solved == a.solved) {
            row.fail("solved", "writes the solved flag \"" + std::string(a.solved.name) + "\" of the answer \"" + other.name +
                                   "\"; each lock needs its own");
        }
    }
    return a;
}

/// The value an art piece "glyphs/<v>.svg" or "glyphs/<set>/<v>.svg" draws; empty for other art.
std::string glyphValue(std::string_view ref) {
    constexpr std::string_view prefix = "glyphs/";
    constexpr std::string_view suffix = ".svg";
    // The length test asks for at least one character between prefix and suffix, so "glyphs/.svg"
    // yields no value.
    if (ref.size() <= prefix.size() + suffix.size() || !ref.starts_with(prefix) || !ref.ends_with(suffix)) return {};
    ref.remove_suffix(suffix.size());
    // Keeps what follows the last slash, which drops the prefix and a set's folder together:
    // "glyphs/4.svg" and "glyphs/roman/4.svg" both give "4".
    if (const auto slash = ref.rfind('/'); slash != std::string_view::npos) ref.remove_prefix(slash + 1);
    return std::string(ref);
}

/// What one show<k> child of a clue shows, as text; empty when it shows nothing readable.
std::string shown(const platform::ContentSet& content, const platform::Placement& p) {
    using platform::PlacementKind;
    // The text is returned as it stands, with no trimming or parsing, and is later compared with a
    // number written out in digits.
    if (p.kind == PlacementKind::Text) return p.text;
    if (p.kind == PlacementKind::Art) return glyphValue(p.ref);
    const platform::SymbolDef* s = content.symbol(p.ref);
    if (s == nullptr) return {};
    // A placed symbol is read by counting its art children whose names start with "mark": mark1,
    // mark2 and mark3 give "3". A symbol without such children gives "0", not an empty text, so it
    // can stand for the value 0.
    const auto marks = std::count_if(s->placements.begin(), s->placements.end(), [](const platform::Placement& c) {
        return c.kind == PlacementKind::Art && c.name.starts_with("mark");
    });
    return std::to_string(marks);
}

/// The peg a disc of a tower picture stands on: n of the place<n> nearest it along x; empty
/// when the picture has no places.
std::string standsOn(const platform::SymbolDef& clue, const platform::Placement& disc) {
    // Takes the position from the first keyframe alone, here and for the places below, so both
    // need at least one keyframe, and later movement plays no part.
    const double x = disc.keyframes.front().transform.x;
    std::string best;
    double distance = 0;
    // Tries place1, place2 and so on up to the first number not placed; a place after a gap is not
    // looked at. A disc at x 120 with places at 100, 200 and 300 is 20, 80 and 180 away and stands
    // on "1". At equal distances the lower number stays, because only a smaller distance replaces
    // it.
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

/// The kinds of lock that show an answer's motif beside their controls: the wheels and counters,
/// the typed code, the pads pressed in sequence and the switches.
constexpr std::string_view kMotifLocks[] = {"dial_lock", "exit_view", "sequence_pad", "dot_lock"};

/// Why a symbol does not carry the answer's motif (it lacks the art, or carries another answer's);
/// empty when it carries it, or the answer has none. `what` names the symbol in the message.
std::string motifFault(std::span<const Answer> table, const Answer& a, const platform::SymbolDef* s, const std::string& what) {
    // Another answer's motif is a fault even when the right one is there too, so the search goes
    // on after a hit. `a` must be an element of `table` itself: the rows are told apart by
    // address, and a copy of `a` would find its own motif under another address and report it as
    // foreign.
    if (a.motif.empty()) return {};
    bool has = false;
    // A null symbol is treated as one without placements, so it ends in the "shows no motif"
    // message.
    for (const platform::Placement& c : s ? s->placements : std::vector<platform::Placement>{}) {
        if (c.kind != platform::PlacementKind::Art) continue;
        if (c.ref == motifArt(a.motif)) has = true;
        for (const Answer& other : table) {
            if (&other != &a && !other.motif.empty() && c.ref == motifArt(other.motif)) {
                return what + " shows the motif \"" + other.motif + "\" of " + other.name + ", not " + a.name +
                       "'s \"" + a.motif + "\"; place art " + motifArt(a.motif) + " instead";
            }
        }
    }
    if (has) return {};
    return what + " shows no motif of " + a.name + ": place the art " + motifArt(a.motif) +
           " in it, as beside the lock (the motif is in " + std::string(kAnswerTable.where) + ")";
}

/// Why a clue picture's motif is not seen with its digits: it must stand in the layer of its
/// first digit (show1), on every frame that shows it, and no art or symbol may be drawn between
/// the motif and the digit on those frames (a plate or backdrop drawn after the motif hides it).
/// Empty when one such motif is placed, or the answer has none; motifFault has said it is there.
std::string motifHidden(const Answer& a, const platform::SymbolDef& clue) {
    // Run this after motifFault: when the picture has no such motif at all, the loop below finds
    // no candidate and the result is empty, just as for a picture that passes.
    if (a.motif.empty()) return {};
    const int digit = clue.placementIndex("show1");
    if (digit < 0) return {};  // the digits' own check says it
    const platform::Placement& d = clue.placements[static_cast<std::size_t>(digit)];
    const auto sameLayer = [](const platform::LayerMap& l, const platform::LayerMap& r) {
        return l.x == r.x && l.y == r.y && l.scale == r.scale;
    };
    // Both ends of a frame range count: 1 to 5 and 5 to 9 overlap on frame 5.
    const auto overlaps = [&](const platform::Placement& p) { return p.firstFrame <= d.lastFrame && p.lastFrame >= d.firstFrame; };
    std::string why;
    // The motif may be placed more than once, and one good copy is enough. `why` is overwritten by
    // each copy that fails, so the reason returned is that of the last one tried.
    for (std::size_t i = 0; i < clue.placements.size(); ++i) {
        const platform::Placement& m = clue.placements[i];
        if (m.kind != platform::PlacementKind::Art || m.ref != motifArt(a.motif)) continue;
        const std::string art = "its motif (art " + m.ref + ", " + clue.file + " at " + m.source + ")";
        if (!sameLayer(m.layer, d.layer)) {
            why = art + " stands in another layer than its first digit show1 (" + d.source +
                  "), so it is drawn elsewhere or hidden; place it in show1's layer";
            continue;
        }
        // The motif's frames must contain the digit's: for a digit on 3 to 8, a motif on 1 to 10
        // passes and one on 4 to 10 does not.
        if (m.firstFrame > d.firstFrame || m.lastFrame < d.lastFrame) {
            why = art + " is placed on frames " + std::to_string(m.firstFrame) + " to " + std::to_string(m.lastFrame) +
                  ", but its digits show on " + std::to_string(d.firstFrame) + " to " + std::to_string(d.lastFrame) +
                  "; place it on every frame of show1";
            continue;
        }
        // Placements are in drawing order: anything but text between the motif and its digit,
        // in any layer (an inner close-up's backdrop), is drawn over the motif.
        std::string cover;
        // Looks only at what is drawn after the motif and before the digit, on frames where the
        // digit shows. A motif placed later than show1 has nothing in this range and passes.
        for (std::size_t j = i + 1; j < static_cast<std::size_t>(digit) && cover.empty(); ++j) {
            const platform::Placement& c = clue.placements[j];
            if (c.kind != platform::PlacementKind::Text && overlaps(c)) cover = c.name.empty() ? c.ref : c.name;
        }
        if (cover.empty()) return {};
        why = art + " is drawn under \"" + cover + "\", which is drawn before its digits; place the motif after it";
    }
    return why;
}

// Writes the accepted values of one control for a message: {2, 5} becomes "2 or 5", and an empty
// list becomes an empty text.
std::string describe(const std::vector<int>& accepted) {
    std::string out;
    for (int v : accepted) out += (out.empty() ? "" : " or ") + std::to_string(v);
    return out;
}

}  // namespace

const std::vector<Answer>& answers() { return installed(); }

// Gives the path in the form a placement's `ref` has, so it can be compared directly: "red-star"
// becomes "motifs/red-star.svg". It has no leading "art/"; messages that name the file on disk add
// that themselves.
std::string motifArt(std::string_view motif) { return "motifs/" + std::string(motif) + ".svg"; }

// Builds a table without installing it, so the one in use stays untouched while the new rows are
// checked. `out` is handed to readAnswer as the rows so far, and the new row joins it only once
// that call has returned.
std::vector<Answer> readAnswers(const platform::ContentSet& content) {
    const platform::Table table = platform::readTable(content, "answers", kColumns);
    std::vector<Answer> out;
    for (const platform::TableRow& row : table.rows) out.push_back(readAnswer(row, out));
    return out;
}

// Swaps the tables and hands back the former one, so a caller can restore it by installing it
// again. Pointers got earlier from answer() go with the former table: they stay valid just as long
// as the caller keeps the returned vector, and no longer point into the installed one.
std::vector<Answer> installAnswers(std::vector<Answer> next) {
    std::swap(installed(), next);
    return next;
}

// Looks for the exact name in the installed table; null when no row has it. The pointer leads into
// that table, so it should not be kept across installAnswers without regard to who holds the old
// rows.
const Answer* answer(std::string_view name) {
    for (const Answer& a : answers()) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

// Position counts: value i is tested against the list of control i + 1. With accepted {3}, {2, 5},
// the values 3, 5 match, while 5, 3 and the single value 3 do not. A control whose list is empty
// can be matched by nothing.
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

// Finds the lock's controls by instance name, in number order, so element i belongs to accepted[i]
// and values read off in this order can go straight to matches. checkControls is what verifies
// that the symbol places them all.
std::vector<platform::ClipId> controlsOf(platform::Engine& e, platform::ClipId lock, const Answer& a) {
    std::vector<platform::ClipId> out;
    const std::string stem(controlStem(a));
    for (std::size_t k = 1; k <= a.accepted.size(); ++k) out.push_back(e.child(lock, stem + std::to_string(k)));
    return out;
}

namespace {

// Asks the table installed at the moment of the call, so the name table that holds this function
// follows each installAnswers.
bool isAnswerName(std::string_view name) { return answer(name) != nullptr; }

// The phrases complete the sentence "the answer ... is ..." in answerForLock, and are joined with
// "or" to list what a lock can test. The return after the switch serves a value outside the
// enumerators.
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

// Pairs the test for an answer's name with the words and the file that messages use. Checks here
// take the file from `where`, so their messages agree on where the answers are kept.
const platform::NameTable kAnswerTable{"an answer of the table", "content/tables/answers.json", isAnswerName};

// Resolves the "answer" parameter of a placed lock to its row, or says why it cannot serve: no row
// has that name, or its kind is not among `kinds`. `lock` is only wording for the message. The
// pointer returned leads into the installed table and is subject to the same lifetime as one from
// answer().
std::variant<const Answer*, platform::ParamFault> answerForLock(const platform::PlacementView& at,
                                                             std::initializer_list<AnswerKind> kinds,
                                                             std::string_view lock) {
    const Answer* a = answer(at.params.text("answer"));
    if (a == nullptr) return platform::ParamFault{"answer", "it names no answer; name one of content/tables/answers.json"};
    if (std::find(kinds.begin(), kinds.end(), a->kind) == kinds.end()) {
        std::string want;
        for (AnswerKind k : kinds) want += (want.empty() ? "" : " or ") + std::string(kindName(k));
        return platform::ParamFault{"answer", "the answer " + quoted(a->name) + " is " + std::string(kindName(a->kind)) +
                                                  ", which " + std::string(lock) + " cannot test; name an answer of " +
                                                  want};
    }
    return a;
}

// Checks that the lock's symbol places exactly the controls the answer counts, each able to show
// its accepted values. It stops at the first fault. `control` is the behaviour each control must
// have; an empty one leaves the behaviour unchecked.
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
        // Controls are numbered from 1 and the lists from 0, hence k - 1.
        const std::vector<int>& ok = a.accepted[k - 1];
        if (a.kind == AnswerKind::Switches) {
            // A switch is checked by its labels, not its number of frames. frameOf gives 0 for a
            // label the symbol lacks.
            for (const char* label : {"a1", "a3"}) {
                if (c->frameOf(label) == 0) {
                    return fault(which + " has no label " + quoted(label) + " (off is \"a1\", on \"a3\"), which " +
                                 of + " needs; add it to its \"labels\"");
                }
            }
        } else {
            // A dial shows position n on frame n; a counter shows the count n on frame n + 1.
            const int most = ok.empty() ? 0 : *std::max_element(ok.begin(), ok.end());
            // The highest accepted value decides, since the lower ones then fit as well. A counter
            // that accepts 4 or 6 needs 7 frames, a dial with the same list needs 6. Every kind
            // but the switches comes through here, and those that are not counters follow the
            // dial's rule.
            const int frames = a.kind == AnswerKind::Counters ? most + 1 : most;
            const std::string what = a.kind == AnswerKind::Counters ? "the count " : "position ";
            if (c->frameCount < frames) {
                return fault(which + " has " + std::to_string(c->frameCount) + " frames, but " + of +
                             " needs " + what + std::to_string(most) + " there; give " + quoted(c->name) +
                             " at least " + std::to_string(frames) + " frames");
            }
        }
    }
    // One control too many would be shown to the player but left out of the test: an answer of
    // four values reads d1 to d4, so a d5 is refused. Only the next number is tried.
    const std::string beyond = stem + std::to_string(count + 1);
    if (at.symbol.placementIndex(beyond) >= 0) {
        return fault("the symbol places " + beyond + ", which " + of +
                     " never reads; remove it, or name an answer with a value for it");
    }
    return std::nullopt;
}

// True when each clue flag of the answer is set; one unset flag is enough for false. An empty list
// would count as seen, which is why readAnswer insists on at least one clue.
bool cluesSeen(const MyVar& v, const Answer& a) {
    return std::all_of(a.clues.begin(), a.clues.end(), [&](const Key& k) { return v.isTrue(k); });
}

// Collects all the faults instead of stopping at the first, in four passes: the clue pictures,
// then copies of them elsewhere, then the motifs beside locks, and last the flags and controls
// left without a picture. The last pass depends on what the first one recorded. Faults about a
// place carry "file at path" in `where`; those of the last pass belong to no place and leave it
// empty.
std::vector<ClueMismatch> checkClues(const platform::ContentSet& content, const platform::BoundActions& bound,
                                     std::span<const Answer> table) {
    std::vector<ClueMismatch> out;
    // Searches the table passed in, which need not be the installed one. The pointers it gives are
    // elements of `table`, as the address comparisons in motifFault and in the plate check
    // require.
    const auto find = [&](std::string_view name) -> const Answer* {
        for (const Answer& a : table) {
            if (a.name == name) return &a;
        }
        return nullptr;
    };
    // Per answer: the clue flags that have a picture, and the controls some picture shows.
    std::map<std::string_view, std::set<std::string>> pictured;
    // The keys of both maps are views of the answers' names, so `table` must stay unchanged while
    // they are in use.
    std::map<std::string_view, std::set<int>> covered;
    // The symbols placed as clue pictures, and of those drawn wholly in art pieces, the art of
    // their shows in order: a copy of that picture elsewhere shows the clue too.
    struct ArtPicture {
        const platform::SymbolDef* symbol;
        const Answer* answer;
        std::string flag;
        std::vector<std::string> art;
    };
    std::set<std::string_view> pictureSymbols;
    std::vector<ArtPicture> artPictures;
    for (const auto& [parent, symbol] : content.symbols) {
        for (const platform::Placement& p : symbol.placements) {
            // The bound parameters are found by the placement's address. `bound` must therefore
            // come from this very content set; with a copy of it no placement would be found and
            // the pictures would all be passed over.
            const auto it = bound.byPlacement.find(&p);
            if (it == bound.byPlacement.end()) continue;
            const platform::Params& params = it->second;
            // What makes a placement a clue picture is that its bound parameters have all three of
            // these, not the name of its behaviour.
            if (!params.has("answer") || !params.has("shows") || !params.has("clue")) continue;
            if (params.text("answer").empty()) continue;  // a kind that may hold a clue, holding none
            const std::string where = symbol.file + " at " + p.source;
            const Answer* a = find(params.text("answer"));
            if (a == nullptr) {
                out.push_back({where, "names the answer \"" + params.text("answer") + "\", which the table lacks"});
                continue;
            }
            const std::string flag = params.text("clue");
            // A picture that writes a flag its answer does not read would teach the player the
            // code and still leave the lock refusing it.
            if (std::none_of(a->clues.begin(), a->clues.end(), [&](const Key& k) { return k.name == flag; })) {
                std::string reads;
                for (const Key& k : a->clues) reads += (reads.empty() ? "" : ", ") + std::string(k.name);
                out.push_back({where, "shows " + std::string(a->name) + " for the clue flag \"" + flag +
                                          "\", which that answer does not read (it reads " + reads + ")"});
                continue;
            }
            // Two numbers are the first and last control shown, both included; any other count
            // means the whole answer. For an answer of four values, [3, 4] shows the last two, and
            // an empty list shows 1 to 4.
            const auto shows = params.ints("shows");
            const int first = shows.size() == 2 ? shows[0] : 1;
            const int last = shows.size() == 2 ? shows[1] : static_cast<int>(a->accepted.size());
            // This also guards the indexing below, where accepted[k - 1] is read for each k from
            // first to last.
            if (first < 1 || last > static_cast<int>(a->accepted.size()) || first > last) {
                out.push_back({where, "shows controls " + std::to_string(first) + " to " + std::to_string(last) +
                                          " of " + std::string(a->name) + ", which has " +
                                          std::to_string(a->accepted.size())});
                continue;
            }
            // Where a lock reads several clue flags, a player who has seen one picture whole would
            // be refused until the others are seen: each picture shows only its part.
            if (a->clues.size() > 1 && first == 1 && last == static_cast<int>(a->accepted.size())) {
                out.push_back({where, "shows the whole of " + std::string(a->name) + ", whose lock reads " +
                                          std::to_string(a->clues.size()) +
                                          " clue flags, so a player who has read it whole is refused until the other "
                                          "pictures are seen; give it only its part (\"shows\": [first, last]), blank "
                                          "where the others give the digits"});
                continue;
            }
            const platform::SymbolDef* clue = content.symbol(p.ref);
            // Must come before motifHidden, which takes it as given that the motif is placed. A
            // picture whose symbol is not in the content and whose answer has a motif is reported
            // here too.
            if (const std::string fault = motifFault(table, *a, clue, "its symbol"); !fault.empty()) {
                out.push_back({where, "pairs with no lock: " + fault});
                continue;
            }
            if (clue != nullptr) {
                if (const std::string fault = motifHidden(*a, *clue); !fault.empty()) {
                    out.push_back({where, "pairs with no lock, its motif unseen: " + fault});
                    continue;
                }
            }
            bool right = true;
            // The children are numbered from 1 in each picture, whichever controls it shows: with
            // "shows" [3, 4], show1 is compared with control 3 and show2 with control 4.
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
                // In a tower picture the child is a disc, and its value is the peg it stands on;
                // elsewhere the value is what the child itself shows.
                const std::string value = a->kind == AnswerKind::Tower ? standsOn(*clue, child) : shown(content, child);
                // Compares as text, so "07" does not pass for 7, and a child that shows nothing
                // readable matches no value.
                const bool accepted = std::any_of(ok.begin(), ok.end(), [&](int v) { return std::to_string(v) == value; });
                if (!accepted) {
                    out.push_back({where, name + " shows \"" + value + "\" for control " + std::to_string(k) + " of " +
                                              std::string(a->name) + ", which needs " + need});
                    right = false;
                }
            }
            // A picture with a wrong or absent child counts for nothing below, so its flag and
            // controls may be reported again at the end as having no picture.
            if (!right) continue;
            pictured[a->name].insert(flag);
            for (int k = first; k <= last; ++k) covered[a->name].insert(k);
            if (clue == nullptr) continue;
            pictureSymbols.insert(clue->name);
            // Records the art of show1, show2, ... in order, for the search for copies below. One
            // child that is text or a symbol empties the list, since such a picture cannot be
            // recognised by its art references alone.
            ArtPicture art{clue, a, flag, {}};
            for (int k = 1; k <= last - first + 1; ++k) {
                const platform::Placement& child =
                    clue->placements[static_cast<std::size_t>(clue->placementIndex("show" + std::to_string(k)))];
                if (child.kind != platform::PlacementKind::Art) {
                    art.art.clear();
                    break;
                }
                art.art.push_back(child.ref);
            }
            // A list of one piece is dropped: the search below would take any symbol that places
            // that single piece for a copy of the picture.
            if (art.art.size() > 1) artPictures.push_back(std::move(art));
        }
    }
    // A copy of a clue picture drawn in art (the painting small on its wall) shows the clue as
    // the picture does, so it must write the flag too: be placed as a clue picture itself.
    for (const auto& [name, s] : content.symbols) {
        // Symbols that passed as clue pictures already write a flag, so they are not searched for
        // copies.
        if (pictureSymbols.count(s.name) != 0) continue;
        for (const ArtPicture& picture : artPictures) {
            std::size_t next = 0;
            for (const platform::Placement& p : s.placements) {
                // Matches the pieces in order, letting other placements stand between them. For a
                // picture of A then B, a symbol placing A, X, B is a copy and one placing B, A is
                // not. Positions and frames are not compared.
                if (next < picture.art.size() && p.kind == platform::PlacementKind::Art && p.ref == picture.art[next]) ++next;
            }
            if (next < picture.art.size()) continue;
            out.push_back({s.file + " at " + s.source,
                           "draws the clue of " + std::string(picture.answer->name) + " as the clue picture \"" +
                               picture.symbol->name + "\" does (the art of its show1 to show" +
                               std::to_string(picture.art.size()) + "), but writes no clue flag, so a player who "
                               "reads it here is refused; place it as a clue picture too (behaviour clue_picture, "
                               "its pieces named show1, show2, ..., \"clue\": \"" + picture.flag +
                               "\" and \"answer\": \"" + std::string(picture.answer->name) + "\")"});
            // One fault per symbol is enough, even if it resembles several pictures.
            break;
        }
    }
    // Every lock of an answer with a motif carries it, beside its face or on it.
    for (const auto& [name, s] : content.symbols) {
        for (const platform::Placement& p : s.placements) {
            const platform::SymbolDef* placed = p.kind == platform::PlacementKind::Symbol ? content.symbol(p.ref) : nullptr;
            if (placed == nullptr || std::find(std::begin(kMotifLocks), std::end(kMotifLocks), placed->behaviour) == std::end(kMotifLocks)) {
                continue;
            }
            // A value on the placement takes precedence over the one on the placed symbol, which
            // is read only when the placement has none. checkOneLockPerAnswer resolves the answer
            // in the same way; keep the two alike, or they will disagree about which lock tests
            // what.
            const platform::ParamValue* value = nullptr;
            if (const auto it = p.params.find("answer"); it != p.params.end()) value = &it->second;
            if (const auto it = placed->params.find("answer"); value == nullptr && it != placed->params.end()) value = &it->second;
            const std::string* answerName = value ? std::get_if<std::string>(value) : nullptr;
            const Answer* a = answerName ? find(*answerName) : nullptr;
            if (a == nullptr || a->motif.empty()) continue;
            // A plate on what holds the lock (a drawer's front) tells which drawer the code opens:
            // it may show no motif but the lock's. Its motif is its own symbol's, never counted as
            // the one beside the lock.
            for (const platform::Placement& q : s.placements) {
                const platform::SymbolDef* plate = q.kind == platform::PlacementKind::Symbol ? content.symbol(q.ref) : nullptr;
                // Only a symbol without a behaviour is taken for a plate, so a second lock in the
                // same symbol is not mistaken for one, and neither is the lock itself.
                if (plate == nullptr || &q == &p || !plate->behaviour.empty()) continue;
                for (const platform::Placement& art : plate->placements) {
                    const Answer* shown = nullptr;
                    for (const Answer& other : table) {
                        if (!other.motif.empty() && art.kind == platform::PlacementKind::Art && art.ref == motifArt(other.motif)) shown = &other;
                    }
                    if (shown != nullptr && shown != a) {
                        out.push_back({s.file + " at " + q.source,
                                       "the plate \"" + q.name + "\" beside the lock \"" + p.name + "\" of " + a->name +
                                           " shows the motif \"" + shown->motif + "\" of " + shown->name +
                                           ", so a player takes this lock for that code's; place the plate of \"" +
                                           a->motif + "\" instead"});
                    }
                }
            }
            // The motif may be in the symbol that places the lock or in the lock's own symbol; one
            // of the two without a fault will do. Where one symbol places two locks and both
            // motifs beside them, the first test fails for each, as it meets the other's motif, so
            // each lock must then carry its own. Only whether the text is empty matters here,
            // hence the empty name.
            if (motifFault(table, *a, &s, "").empty() || motifFault(table, *a, placed, "").empty()) continue;
            out.push_back({s.file + " at " + p.source,
                           "the lock \"" + p.name + "\" of " + a->name + " pairs with no clue: " +
                               motifFault(table, *a, &s, "the symbol \"" + s.name + "\" that places it")});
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
        // The pictures of an answer must cover its controls between them, and may overlap. With
        // four controls and pictures showing 1 to 2 and 4 to 4, control 3 is reported.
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

// Finds the first two locks that name the same answer. It walks the symbols as defined, not their
// instances, so a lock inside a symbol that is placed many times is met once. Locks that name no
// answer are passed over.
std::optional<platform::ContentError> checkOneLockPerAnswer(const platform::ContentSet& content) {
    // The kinds that test an answer and write its solved flag; the others that name an answer
    // (clue pictures, the clock's view and reward, the exit's view) only read it.
    constexpr std::string_view kLocks[] = {"dial_lock", "dot_lock", "sequence_pad", "tower", "swap_puzzle"};
    struct First {
        const platform::SymbolDef* in;
        const platform::Placement* at;
    };
    std::map<std::string, First, std::less<>> byAnswer;
    for (const auto& [name, s] : content.symbols) {
        for (const platform::Placement& p : s.placements) {
            if (p.kind != platform::PlacementKind::Symbol) continue;
            const platform::SymbolDef* placed = content.symbol(p.ref);
            if (placed == nullptr || std::find(std::begin(kLocks), std::end(kLocks), placed->behaviour) == std::end(kLocks)) continue;
            const platform::ParamValue* value = nullptr;
            if (const auto it = p.params.find("answer"); it != p.params.end()) value = &it->second;
            if (const auto it = placed->params.find("answer"); value == nullptr && it != placed->params.end()) value = &it->second;
            const std::string* answerName = value ? std::get_if<std::string>(value) : nullptr;
            if (answerName == nullptr || answerName->empty()) continue;
            // Keeps the first lock met for each answer: when the name is already there,
            // try_emplace leaves the entry alone and `fresh` is false.
            const auto [first, fresh] = byAnswer.try_emplace(*answerName, First{&s, &p});
            // Placements with the same name in the same symbol count as one lock, so a lock placed
            // again there under its own name is accepted.
            if (fresh || (first->second.in == &s && first->second.at->name == p.name)) continue;
            return platform::ContentError{
                s.file, p.source + "/params/answer",
                "the lock \"" + p.name + "\" in \"" + s.name + "\" names the answer \"" + *answerName +
                    "\" of the lock \"" + first->second.at->name + "\" in \"" + first->second.in->name + "\" (" +
                    first->second.in->file + " at " + first->second.at->source +
                    "), so one of them could never write its solved flag; give it an answer of its own (a row of " +
                    std::string(kAnswerTable.where) + ")"};
        }
    }
    return std::nullopt;
}

// Folds the list from checkClues into the single error that loading can report: the first fault in
// full and the number of the others. Which one comes first follows from the order of the passes
// there.
std::optional<platform::ContentError> clueCheckAtLoad(const platform::ContentSet& content,
                                                      const platform::BoundActions& bound) {
    const std::vector<ClueMismatch> faults = checkClues(content, bound);
    if (faults.empty()) return std::nullopt;
    const ClueMismatch& first = faults.front();
    // "walls/main.json at /symbols/3/layers/0/1": the file, then the JSON path.
    const std::size_t at = first.where.find(" at ");
    // A fault that belongs to no place is charged to the answers' table, with an empty path.
    // Otherwise the text before " at " is the file and the text after those four characters is the
    // path.
    platform::ContentError error{.file = first.where.empty() ? std::string(kAnswerTable.where) : first.where.substr(0, at),
                                 .path = at == std::string::npos ? std::string() : first.where.substr(at + 4),
                                 .message = first.message};
    // With three faults the message ends in "(and 2 more clue faults)".
    if (faults.size() > 1) error.message += " (and " + std::to_string(faults.size() - 1) + " more clue faults)";
    return error;
}

}  // namespace tw::game
