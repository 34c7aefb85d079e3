// The game's answers: every combination, sequence, code and arrangement a lock or puzzle tests,
// with the clue flags it reads and the solved flag it writes, read from content
// (tables/answers.json) at load. This table is the one place an answer is written: the locks read
// it, and the clue check (checkClues), run at every load, holds every clue picture of the content
// against it, so a clue that shows another answer stops the game at load.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/content.h"
#include "platform/engine/engine.h"
#include "game/my_var.h"
#include "game/save_keys.h"

namespace tw::game {

enum class AnswerKind {
    Dials,     ///< each dial's position (its frame)
    Counters,  ///< each counter's click count
    Switches,  ///< each switch on (1) or off (0)
    Sequence,  ///< the button number of each press, in order
    Code,      ///< the digits typed, in order
    Tower,     ///< the peg every disc must stand on
    Order,     ///< the piece each socket must hold, socket 1 first
};

struct Answer {
    std::string name;       ///< the lock's stem: "Cuboard", "Mobile", "Exit" ...
    AnswerKind kind;
    /// One entry per control (or press, digit, socket): the values accepted there; most accept one.
    std::vector<std::vector<int>> accepted;
    std::vector<Key> clues;  ///< all must be true for the lock to open
    Key solved;
    /// An Order answer: the piece each socket holds when the puzzle is shown, socket 1 first.
    std::vector<int> start = {};
    /// The motif the lock's face and every clue picture carry ("red-circle": the art
    /// motifs/red-circle.svg); every answer has one but a tower or an order, which may go
    /// without (their pictures can only mean their own puzzle).
    std::string motif = {};
};

/// The art piece of a motif: "motifs/<motif>.svg".
std::string motifArt(std::string_view motif);

/// Every lock and puzzle of the room.
const std::vector<Answer>& answers();
/// Reads content/tables/answers.json against the installed key table; throws platform::TableFault.
std::vector<Answer> readAnswers(const platform::ContentSet& content);
/// Makes `next` the table; returns the one it replaces.
std::vector<Answer> installAnswers(std::vector<Answer> next);
/// The answer of that name, or null.
const Answer* answer(std::string_view name);
/// The answers as content names them: a parameter declared with this table holds an answer's name.
extern const platform::NameTable kAnswerTable;
/// The controls' values, in control order, are the answer (the clue flags aside).
bool matches(const Answer& answer, std::span<const int> values);
/// A lock's controls d1..dN (counters c1..cN), one per entry of its answer (invalid handles where
/// a child is missing), in control order.
std::vector<platform::ClipId> controlsOf(platform::Engine& engine, platform::ClipId lock, const Answer& answer);
/// Checks a lock's controls d1..dN (counters c1..cN) in its symbol against its answer, at load:
/// one per value, none beyond, each a placed symbol with what every value needs (a dial a frame
/// for every position; a counter a frame for every count from 0; a switch its off and on labels
/// "a1" and "a3"), of the kind `control` when given.
std::optional<platform::ParamFault> checkControls(const platform::PlacementView& at, const Answer& answer,
                                                  std::string_view control = {});
/// The answer the placement's "answer" names, when it is of one of the kinds the lock tests;
/// otherwise the fault, in "answer".
std::variant<const Answer*, platform::ParamFault> answerForLock(const platform::PlacementView& at,
                                                             std::initializer_list<AnswerKind> kinds,
                                                             std::string_view lock);
/// Every clue flag the answer reads is true: the player has seen its clue.
bool cluesSeen(const MyVar& record, const Answer& answer);

/// A clue picture that shows something the answer does not accept, or a clue flag with no picture.
struct ClueMismatch {
    std::string where;    ///< "walls/main.json at /symbols/3/layers/0/1"; empty for a flag without a picture
    std::string message;  ///< what it shows, and what the answer needs
};

/// Holds every clue picture of the content against the answers, and the answers against the
/// pictures. A clue picture is a placement whose behaviour takes "clue" (the clue flag it shows),
/// "answer" and "shows" ([first, last]: the controls it shows, from 1; [] for all); an empty
/// answer is a clip of such a kind that holds no clue. What it shows is read from its symbol's
/// children named show1, show2, ... in order:
///   - a text field shows its text;
///   - an art piece "glyphs/<v>.svg" or "glyphs/<set>/<v>.svg" shows v (a value drawn as a
///     picture: the clock hand at hour v, flower piece v);
///   - a placed symbol shows the count of its art placements named mark1, mark2, ... (the dots
///     of a pattern: a filled dot has one mark, an empty ring none);
///   - for a Tower answer, show<k> is disc k and shows the peg it stands on: n of the child
///     place<n> whose origin is nearest its own along x (discs and pegs are placed by centre).
/// An answer with a motif needs the art of its motif (motifArt) among the placements of every
/// clue picture's symbol, seen with the digits (in show1's layer, on all of its frames, with no
/// art drawn between the motif and show1), and beside every lock of it (in the symbol placing the
/// lock, or in the lock's own symbol: a plate symbol placed there with the motif in it does not
/// count, and a plate there with another answer's motif is refused); a picture that shows another
/// answer's motif is refused too. Where an
/// answer reads several clue flags, a picture that shows all of its controls is refused: the code
/// seen there whole would be refused until the other pictures are seen.
/// A symbol that is not placed as a clue picture but draws the art of one's shows, in their order
/// (a copy of a picture drawn in art pieces, the painting small on its wall), is refused: it
/// shows the clue without writing its flag.
/// The check fails a picture that shows another value or that it cannot read, a picture whose
/// clue flag is not one its answer reads, a clue flag of an answer with no picture, and an
/// answer whose pictures together leave a control unshown (the exit code's four shape clues
/// each show part of the code).
std::vector<ClueMismatch> checkClues(const platform::ContentSet& content, const platform::BoundActions& bound,
                                     std::span<const Answer> table);
inline std::vector<ClueMismatch> checkClues(const platform::ContentSet& content, const platform::BoundActions& bound) {
    return checkClues(content, bound, answers());
}
/// The clue check as the load of the game runs it: nothing when the content holds, else the first
/// fault, naming its file and JSON path (or the answer table) and the fix, and how many follow.
std::optional<platform::ContentError> clueCheckAtLoad(const platform::ContentSet& content,
                                                      const platform::BoundActions& bound);

/// Two placements of locks (the kinds that test an answer and write its solved flag) that name
/// one answer: the second could never be solved apart from the first. The fault, or nothing.
std::optional<platform::ContentError> checkOneLockPerAnswer(const platform::ContentSet& content);

}  // namespace tw::game
