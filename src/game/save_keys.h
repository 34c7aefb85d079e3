// The save record's keys: every key the game reads or writes, with its value after a reset, read
// from content (tables/keys.json) at load. This table is the one list of keys; the reset, the code
// (through the constants and families below, each checked at load to be in it), content (a
// RecordKey parameter is checked against it at load, and so is every key the other tables name)
// and the tests all read it.
//
// A key is only ever made from this table: a constant of `keys`, a family function with its
// number, or keyNamed() for a name from content. Asking for a name the table lacks is a
// programming error: an assertion in debug builds (and so in every test), a trace line and a key
// that reads as absent and ignores writes in release builds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/content.h"
#include "platform/store/store.h"

namespace tw::game {

/// Where the key table is, for the fix of a fault that names a key it lacks.
inline constexpr std::string_view kKeyTable = "content/tables/keys.json";

/// A key of the save record. Its name points into the key table (or at a constant).
struct Key {
    std::string_view name;
    bool valid() const { return !name.empty(); }
    bool operator==(const Key&) const = default;
};

struct SaveKey {
    std::string name;
    /// The value a reset writes; nothing for the keys a reset removes (valueStoredArr, min, sec).
    std::optional<platform::StoreValue> reset;
    /// A choice of the player's rather than of the game (sound off): a reset leaves it as it is.
    bool kept = false;

    // The key's range, from the table; a value outside it is repaired at boot (repairValue()).
    /// A number: a whole number in [lo, hi]. With digits: the text's number.
    std::optional<std::pair<int, int>> range;
    /// A number outside the range is clamped into it (a fraction rounded down) rather than reset.
    bool clamp = false;
    /// A text of decimal digits, [least, most] of them.
    std::optional<std::pair<int, int>> digits;
    /// A list of item ids of the catalogue, none twice.
    bool items = false;
    /// Besides a number: a view's number as text, 1 to this many (the views of tables/views.json).
    int viewText = 0;
};

/// Reads tables/keys.json, a family made for each view making `views` keys; throws
/// platform::TableFault, also when a key the code names below is not in it.
std::vector<SaveKey> readKeys(const platform::ContentSet& content, int views);
/// Makes `next` the key table; returns the one it replaces.
std::vector<SaveKey> installKeys(std::vector<SaveKey> next);

/// Every key of the record, in a stable order: navigation, clock, inventory, taken flags, used
/// flags, clue and solved flags, container flags, once-only flags, view-done flags, the player's
/// settings.
const std::vector<SaveKey>& saveKeys();

/// The key of that name from the table; see the header comment for unknown names.
Key keyNamed(std::string_view name);
/// Whether the table has the name (content's record-key parameters are checked with it).
bool isRecordKey(std::string_view name);
/// A flag: a boolean key, or a taken flag (a number 0 or 1, its name ending in "Num").
bool isFlag(const SaveKey& key);
/// The table's row of a key; null for an invalid key.
const SaveKey* saveKey(Key key);

/// Whether the value is of the key's type and in its range; `isItem` tells the catalogue's ids.
bool inRange(const SaveKey& key, const platform::StoreValue& value, bool (*isItem)(int));
/// The value a stored one is repaired to: itself when in range; a list of items with the ids
/// that are no item and the repeats left out; a number clamped into its range for a key that
/// clamps; else the key's reset (nothing: the key is removed). A flag is repaired by its one
/// reading (MyVar::repairFlags), not here.
std::optional<platform::StoreValue> repairValue(const SaveKey& key, const platform::StoreValue& value,
                                                bool (*isItem)(int));

// The keys the code names, one constant each. The X list also lets the tests check that every
// constant is in the table.
#define TW_NAMED_KEYS(X)                                                                         \
    X(cframe) X(mClipPressed) X(mcClip)                                                          \
    X(gametimeStart) X(gametimePause) X(timerbool) X(timedeactive) X(timerunss) X(min) X(sec)    \
    X(score)                                                                                     \
    X(valueStoredArr) X(TabletCount) X(GlassCount) X(WheelCount)                                 \
    X(winebottleNum) X(cloth1Num) X(remote1Num) X(hammerNum) X(round1Num) X(mobile1Num)          \
    X(paper1Num) X(mirror1Num) X(key1Num) X(icon1Num) X(round2Num) X(round3Num) X(piece1Num)     \
    X(piece2Num) X(screwdriverNum) X(icon2Num) X(colorframeNum) X(round4Num) X(round5Num)        \
    X(rodNum) X(rod1Num) X(icon3Num)                                                             \
    X(cloth1_hitted) X(hammer_hitted) X(remote1_hitted) X(key1_hitted) X(screwdriver_hitted)     \
    X(colorframe_hitted) X(rod1_hitted) X(piece1_hitted) X(mirror1_hitted) X(mirror_1_hitted)    \
    X(Wheels_hitted) X(Rounds_hitted) X(Icons_hitted)                                            \
    X(SdovClue) X(SdovDone) X(TextClue) X(TextDone) X(DollClue1) X(DollClue2) X(DollDone)        \
    X(ShapeClue1) X(ShapeClue2) X(ShapeClue3) X(ShapeClue4) X(ShapeDone) X(NewsensClue)          \
    X(NewsensDone) X(MobileClue) X(MobileDone) X(NumberClue) X(NumberDone) X(BubbleClue)         \
    X(BubbleDone) X(ColorClue1) X(ColorClue2) X(ColorDone) X(ClockClue) X(ClockDone)             \
    X(ArrowClue) X(ArrowDone) X(CuboardClue) X(CuboardDone) X(FlowerClue) X(FlowerDone)          \
    X(DotClue) X(DotDone) X(PuzzClue) X(PuzzDone)                                                \
    X(mv21play) X(draw5play) X(soundOff)

namespace keys {
#define TW_KEY_CONSTANT(name) inline constexpr Key name{#name};
TW_NAMED_KEYS(TW_KEY_CONSTANT)
#undef TW_KEY_CONSTANT

// Numbered families; a number outside the family is a programming error, as an unknown name.
Key tabletNum(int n);     ///< tablet1Num .. tablet4Num
Key glassNum(int n);      ///< glass1Num .. glass4Num
Key wheelNum(int n);      ///< wheel1Num .. wheel4Num
Key glassHitted(int n);   ///< glass1_hitted .. glass4_hitted
Key tabletHitted(int n);  ///< tablet1_hitted .. tablet4_hitted
Key winebottleHitted(int n);  ///< winebottle1_hitted .. winebottle4_hitted
Key wheelHitted(int n);   ///< wheel1_hitted .. wheel4_hitted
Key roundHitted(int n);   ///< round1_hitted .. round5_hitted
Key iconHitted(int n);    ///< icon1_hitted .. icon3_hitted
Key open(int n);          ///< open1 .. open8
Key boxopen(int n);       ///< boxopen1, boxopen2
Key pillowopen(int n);    ///< pillowopen1, pillowopen2
Key drawopen(int n);      ///< drawopen1 ..
Key viewDone(int view);   ///< mv<view>Done, one per row of the completion table
}  // namespace keys

}  // namespace tw::game
