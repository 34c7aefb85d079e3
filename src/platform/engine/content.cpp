// Content loading: turns the manifest and the symbol files into definitions, checking every
// field and every reference on the way so that a content author gets one precise error (file,
// JSON path, what was expected and what was found) instead of a game that misbehaves later.
//
// The input is untrusted bytes. Nothing here may crash, recurse on input depth or allocate
// beyond what the input itself holds: frame counts are capped, keyframes must fit the span,
// and the reference checks walk the symbol graph with an explicit stack.
#include "platform/engine/content.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace tw::platform {

namespace {

using json = nlohmann::json;

// These names are compared with the keys of ContentFiles. The directory names are used as prefixes
// and keep their trailing slash, so a file called "artist.json" at the top level is read as a
// symbol file and not taken for art.
constexpr std::string_view kManifest = "game.json";
constexpr std::string_view kArtDir = "art/";
constexpr std::string_view kSoundDir = "sounds/";
constexpr std::string_view kTablesDir = "tables/";
constexpr int kMaxFrames = 100000;   // ~55 minutes at 30 fps; far beyond any real timeline
constexpr int kMaxAreaSide = 16384;  // game-area pixels
// Both this limit and the one on the area's sides are checked by readManifest() through
// intInRange(), so a value of 0 or below is refused there as well.
constexpr int kMaxFps = 240;
constexpr std::size_t kQuoteLimit = 60;  // bytes of author text echoed back in a message

/// Unwinds the parse to parseContent(), which returns the error it carries.
struct Failure {
    // The path inside is a JSON pointer into the file, or empty when the fault concerns the file
    // as a whole.
    ContentError error;
};

// Callers depend on this not returning: after a line such as `if (name == nullptr) fail(...)` they
// dereference the pointer with no else branch. If it could return, those lines would read through
// null.
[[noreturn]] void fail(std::string_view file, std::string path, std::string message) {
    throw Failure{ContentError{std::string(file), std::move(path), std::move(message)}};
}

/// One JSON pointer token: "~" and "/" escaped as the pointer syntax requires.
std::string pointerToken(std::string_view key) {
    // One pass over the characters keeps an escape from being escaped again: "a/b~c" becomes
    // "a~1b~0c". Replacing "/" first and "~" afterwards over the whole string would turn the "~1"
    // just written into "~01".
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// Paths grow one token at a time on the way down, so each reader is handed the path of its own
// value: child("/symbols/3", "name") gives "/symbols/3/name". The overload for indices skips the
// escaping, since digits need none.
std::string child(const std::string& path, std::string_view key) { return path + "/" + pointerToken(key); }
std::string child(const std::string& path, std::size_t index) { return path + "/" + std::to_string(index); }

/// Author text in quotes, cut (on a UTF-8 boundary) when it is long.
std::string quote(std::string_view text) {
    std::string cut(text);
    if (cut.size() > kQuoteLimit) {
        // cut[end] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
        // lies inside a character, so it moves back to that character's first byte. A three-byte
        // character at bytes 58 to 60 gives end = 58, and the whole character goes.
        std::size_t end = kQuoteLimit;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0u) == 0x80u) --end;
        cut = cut.substr(0, end) + "...";
    }
    // Dumping as JSON adds the quotes and escapes control characters. The replace handler matters:
    // with the default strict one, dump() throws on invalid UTF-8, and author text that is being
    // reported for a fault may well hold some.
    return json(cut).dump(-1, ' ', false, json::error_handler_t::replace);
}

/// What a value is, in an author's words: "12", "\"abc\"", "a list", "an object".
std::string describeValue(const json& v) {
    // Numbers are echoed as they are and strings go through quote(), but lists and objects are
    // only named, so a message stays short however large the value is.
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case json::value_t::string: return quote(v.get_ref<const json::string_t&>());
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return v.dump();
        // Binary and discarded values are what is left for this branch; neither is written as
        // plain JSON text.
        default: return "an unreadable value";
    }
}

// The usual way to report a value of the wrong type or range: the caller gives the noun phrase
// that follows "expected", and the found value is described from the JSON itself.
[[noreturn]] void expected(std::string_view file, std::string path, std::string_view what, const json& v) {
    fail(file, std::move(path), "expected " + std::string(what) + ", found " + describeValue(v));
}

std::string joinNames(std::initializer_list<std::string_view> names) {
    std::string out;
    for (std::string_view n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

/// Edit distance, for suggesting the key an author probably meant.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // A single row of the usual table is kept. After round i, row[j] is the distance from the
    // first i characters of a to the first j of b; before the first round that is j insertions. A
    // swap of two letters costs two, so "nmae" is 2 away from "name".
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's value one column to the left, which the row itself has
        // already overwritten by the time it is needed for the "same letter or substitute" case.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

/// Rejects keys outside `allowed`: a misspelt key must not be silently ignored.
void checkKeys(const json& object, std::string_view file, const std::string& path,
               std::initializer_list<std::string_view> allowed, std::string_view what) {
    // Stops at the first unknown key, so one error is told even when several keys are wrong. The
    // object must really be a JSON object; callers test that before they come here, for a better
    // message.
    for (const auto& [key, value] : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
        std::string message = "unknown key " + quote(key) + " in " + std::string(what);
        // Suggest the closest allowed key when it is a plausible slip (at most two edits, and
        // few for the key's length so that "id" is not taken for "x").
        std::string_view suggestion;
        // A longer key gets no suggestion, which bounds the work of editDistance() on a key of
        // unlimited length.
        if (key.size() <= 32) {
            // Starting at 3 with a strict comparison admits at most two edits, and the first
            // listed key wins a tie. The second condition asks for three letters per edit:
            // "hieght" (6 letters, distance 2) is offered "height", while "nmae" (4 letters,
            // distance 2) gets the list of allowed keys instead.
            std::size_t best = 3;
            for (std::string_view a : allowed) {
                const std::size_t d = editDistance(key, a);
                if (d < best && d * 3 <= key.size()) {
                    best = d;
                    suggestion = a;
                }
            }
        }
        if (!suggestion.empty()) {
            message += " (did you mean " + quote(suggestion) + "?)";
        } else {
            message += "; expected one of: " + joinNames(allowed);
        }
        // The path points at the unknown key itself rather than at the object that holds it.
        fail(file, child(path, key), std::move(message));
    }
}

/// A JSON number with no fractional part (10 and 10.0 alike), clamped to the long long range.
std::optional<long long> wholeNumber(const json& v) {
    // Unsigned has to be tested first, because is_number_integer() is true for unsigned values too
    // and reading a huge one as int64 would make it negative. Clamped to LLONG_MAX, it fails the
    // caller's range check as "too large" and is shown in full.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    }
    if (v.is_number_integer()) return static_cast<long long>(v.get<std::int64_t>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound of 1e15 keeps the conversion to long long defined and stays in the range where
        // a double still holds every whole number exactly. 1e20 is therefore reported as not
        // whole, which the callers treat like any other value out of range.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return static_cast<long long>(d);
    }
    return std::nullopt;
}

/// A whole number from lo to hi; `noun` names it in the message ("a frame number").
int intInRange(const json& v, std::string_view file, const std::string& path, long long lo, long long hi,
               std::string_view noun) {
    // Missing and out-of-range numbers share one message that tells the range. The cast at the end
    // relies on the caller: lo and hi must themselves fit in an int.
    const std::optional<long long> n = wholeNumber(v);
    if (!n || *n < lo || *n > hi) {
        expected(file, path, std::string(noun) + " from " + std::to_string(lo) + " to " + std::to_string(hi), v);
    }
    return static_cast<int>(*n);
}

// Takes whole and fractional numbers alike. The finite check lets callers compare the result with
// < and > without a NaN slipping past both comparisons. The same noun serves both failures, so a
// range such as "an alpha from 0 to 1" is told even for a wrong type.
double finiteNumber(const json& v, std::string_view file, const std::string& path, std::string_view noun) {
    if (!v.is_number()) expected(file, path, noun, v);
    const double d = v.get<double>();
    if (!std::isfinite(d)) expected(file, path, noun, v);
    return d;
}

// The reference points into the JSON value, so it is good only as long as the document is. Callers
// that keep the text copy it into a definition.
const std::string& nonEmptyString(const json& v, std::string_view file, const std::string& path,
                                  std::string_view noun) {
    if (!v.is_string() || v.get_ref<const json::string_t&>().empty()) expected(file, path, noun, v);
    return v.get_ref<const json::string_t&>();
}

// Null means the key is absent. A key written with the value null is present and gives a pointer
// to a JSON null, so "name": null is reported as a wrong type and not as a missing name. The
// pointer is into the object and ends with it.
const json* member(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------------------------
// Syntax pass. The DOM parser silently keeps the last of two equal keys, which would let a
// repeated label or a doubled "x" slip through, so a SAX pass first checks the syntax and the
// keys of every object, tracking the JSON path it is at.

class KeyChecker {
public:
    // Set by key() or parse_error(), each of which then returns false to stop the parser. It holds
    // the first fault met, and parseJson() looks at it before anything else.
    std::optional<ContentError> error;

    KeyChecker(std::string_view file, std::string_view text) : file_(file), text_(text) {}

    // Scalar values matter here only as array elements to be counted, so each handler passes on to
    // element() and ignores the value.
    bool null() { return element(); }
    bool boolean(bool) { return element(); }
    bool number_integer(json::number_integer_t) { return element(); }
    bool number_unsigned(json::number_unsigned_t) { return element(); }
    bool number_float(json::number_float_t, const json::string_t&) { return element(); }
    bool string(json::string_t&) { return element(); }
    bool binary(json::binary_t&) { return element(); }
    bool start_object(std::size_t) {
        // The object is itself a value of whatever encloses it, so it is counted there before its
        // own level is pushed. In the other order the count would go to the new level and later
        // paths would carry a wrong index.
        element();
        levels_.push_back(Level{false, 0, {}, {}});
        return true;
    }
    // The parser reports a key only inside an object, so there is a level to look at: the one
    // start_object() pushed.
    bool key(json::string_t& key) {
        Level& level = levels_.back();
        if (!level.keys.insert(key).second) {
            // The object just above must be an object too, and be reading its "labels" key; then
            // the repeated key is a label and the message says so in an author's terms.
            const bool label = levels_.size() >= 2 && !levels_[levels_.size() - 2].array &&
                               levels_[levels_.size() - 2].key == "labels";
            std::string message = label ? "the label " + quote(key) +
                                              " is given twice; each label of a symbol needs its own name "
                                              "(names are case-sensitive)"
                                        : "the key " + quote(key) + " is given twice in this object";
            error = ContentError{std::string(file_), pathOfCurrentObject() + "/" + pointerToken(key), message};
            return false;
        }
        // Kept so that a fault deeper inside this key's value can name it in its path. It is
        // replaced when the next key of the same object arrives.
        level.key = key;
        return true;
    }
    bool end_object() {
        levels_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        // Same order as for an object: counted in the enclosing level first, then opened as a
        // level whose elements start at index 0.
        element();
        levels_.push_back(Level{true, 0, {}, {}});
        return true;
    }
    bool end_array() {
        levels_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const json::exception& ex) {
        // Only the library's text is used, since it already says what was expected. The line and
        // column are added below for messages that lack them.
        std::string what = ex.what();
        // Drop the library's "[json.exception.parse_error.101] " tag; syntax errors then say
        // where they are, but a number overflow does not, so add the place from the offset.
        if (const std::size_t tag = what.find("] "); !what.empty() && what[0] == '[' && tag != std::string::npos) {
            what.erase(0, tag + 2);
        }
        // The offset is clamped to the text before the part ahead of it is counted. With position
        // 9 and the only newline before it at offset 1, the line is 1 + 1 = 2 and the column 9 - 1
        // - 1 = 7. Columns count bytes, so a character of several bytes counts more than once.
        if (what.find(" at line ") == std::string::npos) {
            const std::string_view before = text_.substr(0, std::min(position, text_.size()));
            const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
            const std::size_t lineStart = before.rfind('\n');
            const std::size_t column = lineStart == std::string_view::npos ? before.size() : before.size() - lineStart - 1;
            what = "at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        }
        error = ContentError{std::string(file_), "", "the file is not valid JSON: " + what};
        return false;
    }

private:
    struct Level {
        bool array = false;
        std::size_t next = 0;      // index the next array element gets
        std::string key;           // the key whose value is being read
        // The keys seen so far in this object, for finding a repeat; it stays empty for an array.
        std::set<std::string> keys;
    };

    bool element() {
        // For an array the current index becomes the "key" and the counter moves on: after the
        // third element, key is "2" and next is 3. An object's level is left alone, since key()
        // has named the value already, and at the root there is no level at all.
        if (!levels_.empty() && levels_.back().array) levels_.back().key = std::to_string(levels_.back().next++);
        return true;
    }

    std::string pathOfCurrentObject() const {
        std::string path;
        // Each level's key names the level below it, so the last level is left out: its key
        // belongs to something inside the current object. With levels for the root (key
        // "symbols"), the list (key "3") and the symbol itself, the result is "/symbols/3".
        // Indices are plain digits and go in unescaped.
        for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
            path += "/" + (levels_[i].array ? levels_[i].key : pointerToken(levels_[i].key));
        }
        return path;
    }

    // Both views borrow from the caller, so the file name and the text must outlive the checker.
    // The text is needed only to turn an offset into a line and column.
    std::string_view file_;
    std::string_view text_;
    // The containers open at this moment, outermost first. It is empty before the first container
    // opens and again after the last one closes.
    std::vector<Level> levels_;
};

json parseJson(std::string_view file, const std::string& text) {
    // The text is parsed twice: once for syntax and repeated keys, once to build the document.
    // Both passes must be given the same settings, comments ignored in each, or the second could
    // refuse what the first had accepted.
    KeyChecker checker(file, text);
    const bool ok = json::sax_parse(text, &checker, json::input_format_t::json, /*strict=*/true,
                                    /*ignore_comments=*/true);
    // The checker's own error comes first because it knows the place. The test two lines further
    // on is the fallback for a failure that left no error behind.
    if (checker.error) throw Failure{*checker.error};
    json doc = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (!ok || doc.is_discarded()) fail(file, "", "the file is not valid JSON");
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Definitions.

/// Where each symbol and placement came from, for errors found after parsing.
struct SymbolSource {
    std::string path;                         // "/symbols/3"
    std::vector<std::string> placementPaths;  // parallel to SymbolDef::placements
};

// Found on a symbol or art placement, these keys get a message of their own in placementKind().
// The same six are read by readTextStyle() and listed among the keys of a text placement, so a new
// style key has to be added in all three places.
constexpr std::string_view kTextKeys[] = {"width", "height", "size", "color", "align", "bold"};

/// Reads the transform fields present in `object` over `t`; absent fields keep their value.
void readTransform(const json& object, std::string_view file, const std::string& path, Transform& t) {
    // Each key is paired with the field it fills, so adding a plain number field means adding one
    // pair. Absent keys leave t untouched, and readKeyframes() relies on that to carry values from
    // one keyframe to the next.
    const std::pair<std::string_view, double*> fields[] = {{"x", &t.x},           {"y", &t.y},
                                                           {"scaleX", &t.scaleX}, {"scaleY", &t.scaleY},
                                                           {"rotation", &t.rotation}};
    for (const auto& [key, target] : fields) {
        if (const json* v = member(object, key)) *target = finiteNumber(*v, file, child(path, key), "a number");
    }
    // Read apart from the others because it has a range. Both ends are allowed: 0 and 1 pass.
    if (const json* v = member(object, "alpha")) {
        const double a = finiteNumber(*v, file, child(path, "alpha"), "an alpha from 0 to 1");
        if (a < 0 || a > 1) expected(file, child(path, "alpha"), "an alpha from 0 to 1", *v);
        t.alpha = a;
    }
}

std::uint32_t readColor(const json& v, std::string_view file, const std::string& path) {
    constexpr std::string_view what = "a colour as \"#rrggbb\" or \"#aarrggbb\"";
    if (!v.is_string()) expected(file, path, what, v);
    const std::string& s = v.get_ref<const json::string_t&>();
    // The length is tested before any digit is read, so at most eight hex digits follow the "#"
    // and the value fits 32 bits.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') expected(file, path, what, v);
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            expected(file, path, what, v);
        }
        value = value * 16 + digit;
    }
    // Six digits carry no alpha, so the colour is made opaque: "#ff8000" becomes 0xFFFF8000. Eight
    // digits give alpha first and are taken as written: "#80ff0000" becomes 0x80FF0000.
    return s.size() == 7 ? (0xFF000000u | value) : value;
}

void readTextStyle(const json& p, std::string_view file, const std::string& path, TextStyle& style) {
    // A size that is absent keeps the style's default. Zero is refused here along with negatives;
    // the upper limits are checked much later, by checkNumbers().
    const std::pair<std::string_view, double*> sizes[] = {
        {"width", &style.width}, {"height", &style.height}, {"size", &style.size}};
    for (const auto& [key, target] : sizes) {
        if (const json* v = member(p, key)) {
            const double d = finiteNumber(*v, file, child(path, key), "a positive number");
            if (d <= 0) expected(file, child(path, key), "a positive number", *v);
            *target = d;
        }
    }
    if (const json* v = member(p, "color")) style.color = readColor(*v, file, child(path, "color"));
    if (const json* v = member(p, "align")) {
        const std::string where = child(path, "align");
        constexpr std::string_view what = "\"left\", \"center\" or \"right\"";
        if (!v->is_string()) expected(file, where, what, *v);
        const std::string& a = v->get_ref<const json::string_t&>();
        // The words are matched exactly, so "Left" is refused rather than read as "left".
        if (a == "left") {
            style.align = TextAlign::Left;
        } else if (a == "center") {
            style.align = TextAlign::Center;
        } else if (a == "right") {
            style.align = TextAlign::Right;
        } else {
            expected(file, where, what, *v);
        }
    }
    if (const json* v = member(p, "bold")) {
        if (!v->is_boolean()) expected(file, child(path, "bold"), "true or false", *v);
        style.bold = v->get<bool>();
    }
}

/// The inclusive span of a placement's "frames": one frame or [first, last].
std::pair<int, int> readSpan(const json* v, std::string_view file, const std::string& path, int frameCount) {
    // Without "frames" the placement stays for the whole timeline of the symbol that holds it.
    if (v == nullptr) return {1, frameCount};
    const std::string noun = "a frame number";
    if (v->is_array()) {
        if (v->size() != 2) expected(file, path, "a frame number or [first, last]", *v);
        const int first = intInRange((*v)[0], file, child(path, std::size_t{0}), 1, frameCount, noun);
        const int last = intInRange((*v)[1], file, child(path, std::size_t{1}), 1, frameCount, noun);
        // Equal ends are fine and mean one frame: [4, 4] is the same as 4. In a symbol of 10
        // frames [3, 7] gives {3, 7}, [7, 3] fails here, and 12 fails the range check.
        if (last < first) {
            fail(file, child(path, std::size_t{1}),
                 "expected the last frame to be at or after the first (" + std::to_string(first) + "), found " +
                     std::to_string(last));
        }
        return {first, last};
    }
    // Tested ahead of the range so that a string or an object is told both accepted forms, while a
    // number out of range is told the range.
    if (!wholeNumber(*v)) expected(file, path, "a frame number or [first, last]", *v);
    const int frame = intInRange(*v, file, path, 1, frameCount, noun);
    return {frame, frame};
}

/// "params": an object of name: value, each a boolean, a number, a string or a list of numbers
/// or of strings.
ParamMap readParams(const json& v, std::string_view file, const std::string& path) {
    constexpr std::string_view what = "an object of parameter: value";
    if (!v.is_object()) expected(file, path, what, v);
    ParamMap out;
    for (const auto& [name, value] : v.items()) {
        const std::string where = child(path, name);
        // JSON allows the empty string as a key, but a parameter is looked up by name.
        if (name.empty()) fail(file, where, "a parameter needs a name");
        constexpr std::string_view kinds = "true, false, a number, a string, or a list of numbers or of strings";
        if (value.is_boolean()) {
            out.emplace(name, value.get<bool>());
        } else if (value.is_number()) {
            // Numbers are kept as doubles whether or not they are whole. Whether a behaviour wants
            // an integer is not known at this point; it is decided when content is bound to code.
            out.emplace(name, finiteNumber(value, file, where, "a finite number"));
        } else if (value.is_string()) {
            out.emplace(name, value.get<std::string>());
        } else if (value.is_array()) {
            // The first element decides the type of the whole list, and a later one of another
            // type is reported at its own index. An empty list has no first element and is stored
            // as an empty list of numbers.
            if (!value.empty() && value[0].is_string()) {
                std::vector<std::string> list;
                for (std::size_t i = 0; i < value.size(); ++i) {
                    if (!value[i].is_string()) expected(file, child(where, i), "a string like the first", value[i]);
                    list.push_back(value[i].get<std::string>());
                }
                out.emplace(name, std::move(list));
            } else {
                std::vector<double> list;
                for (std::size_t i = 0; i < value.size(); ++i) {
                    list.push_back(finiteNumber(value[i], file, child(where, i), "a number like the first"));
                }
                out.emplace(name, std::move(list));
            }
        } else {
            expected(file, where, kinds, value);
        }
    }
    return out;
}

constexpr int kMaxRepeat = 1000;  // copies one "repeat" may make

/// Replaces "{n}", "{n+K}" and "{n-K}" in a string by the number n (+/- K).
std::string substitute(const std::string& text, long long n) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // A placeholder must begin with exactly "{n". Whatever does not turn out to be one is
        // copied a character at a time, so "{name}" passes through unchanged.
        if (text.compare(i, 2, "{n") == 0) {
            const std::size_t close = text.find('}', i);
            if (close != std::string::npos) {
                // The part between "{n" and "}": empty for "{n}", "+10" for "{n+10}". With n = 3,
                // "door{n}" gives "door3", "{n+10}" gives "13" and "{n-1}" gives "2". Numbers are
                // written without padding.
                const std::string inner = text.substr(i + 2, close - i - 2);
                long long offset = 0;
                bool ok = inner.empty();
                // A sign must be followed by one to five digits and nothing else. The limit on the
                // length keeps std::stoll within its range, so a long run of digits is left as
                // text instead of throwing.
                if (!ok && (inner[0] == '+' || inner[0] == '-') && inner.size() > 1 && inner.size() <= 6 &&
                    std::all_of(inner.begin() + 1, inner.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    offset = std::stoll(inner.substr(1)) * (inner[0] == '-' ? -1 : 1);
                    ok = true;
                }
                if (ok) {
                    out += std::to_string(n + offset);
                    // Goes on after the closing brace, so the inserted number is not scanned
                    // again.
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

json substituteAll(const json& v, long long n) {
    if (v.is_string()) {
        // A string that is nothing but the number becomes the number: "frames": "{n}".
        const std::string& text = v.get_ref<const json::string_t&>();
        const std::string out = substitute(text, n);
        const bool whole = text.size() > 2 && text.front() == '{' && text.back() == '}' &&
                           text.find('}') == text.size() - 1 && out != text;
        if (whole) return std::stoll(out);
        return out;
    }
    if (v.is_array()) {
        json out = json::array();
        for (const json& e : v) out.push_back(substituteAll(e, n));
        return out;
    }
    // Only values are substituted. The keys are carried over as they are, so "{n}" in the name of
    // a parameter stays as written.
    if (v.is_object()) {
        json out = json::object();
        for (const auto& [key, e] : v.items()) out[key] = substituteAll(e, n);
        return out;
    }
    return v;
}

/// One placement per n of its "repeat", or the placement itself when it has none.
std::vector<json> expandRepeat(const json& p, std::string_view file, const std::string& path) {
    const json* repeat = p.is_object() ? member(p, "repeat") : nullptr;
    // Something that is not an object also comes back as it is: readPlacement() then reports it
    // with the right message, and this function need not know what a placement looks like.
    if (repeat == nullptr) return {p};
    const std::string where = child(path, "repeat");
    if (!repeat->is_object()) expected(file, where, "an object such as { \"n\": [1, 25], \"dy\": 70 }", *repeat);
    checkKeys(*repeat, file, where, {"n", "dx", "dy"}, "a repeat");
    const json* range = member(*repeat, "n");
    if (range == nullptr || !range->is_array() || range->size() != 2) {
        fail(file, child(where, "n"), "a repeat needs \"n\": [first, last], the numbers it counts through");
    }
    const int first = intInRange((*range)[0], file, child(child(where, "n"), std::size_t{0}), -kMaxFrames, kMaxFrames,
                                 "a whole number");
    // The lower bound is first and the upper one first + 999, so a range that counts down is
    // refused, equal ends give one copy, and the number of copies is capped before any of them is
    // made.
    const int last = intInRange((*range)[1], file, child(child(where, "n"), std::size_t{1}), first,
                                first + kMaxRepeat - 1, "a whole number");
    double d[2] = {0, 0};
    const char* keys[2] = {"dx", "dy"};
    for (int k = 0; k < 2; ++k) {
        if (const json* step = member(*repeat, keys[k])) d[k] = finiteNumber(*step, file, child(where, keys[k]), "a number");
    }
    std::vector<json> out;
    for (int n = first; n <= last; ++n) {
        json copy = p;
        // With "repeat" gone, each copy reads like a placement written out by hand.
        copy.erase("repeat");
        for (auto it = copy.begin(); it != copy.end(); ++it) {
            // Names, references and texts stay strings ("{n}" as a text shows the number);
            // frames and parameters take the number itself.
            if (it.key() == "params" || it.key() == "frames") {
                *it = substituteAll(*it, n);
            } else if (it->is_string()) {
                *it = substitute(it->get<std::string>(), n);
            }
        }
        // The shift counts from the first number, not from zero, so the first copy stays where the
        // placement was written. With "n": [1, 25] and "dy": 70, the copy for n = 3 moves down by
        // 70 * (3 - 1) = 140.
        const double shift[2] = {d[0] * (n - first), d[1] * (n - first)};
        for (int k = 0; k < 2; ++k) {
            if (shift[k] == 0) continue;
            const char* axis = k == 0 ? "x" : "y";
            const json* at = member(copy, axis);
            // A placement that gives no "x" or "y" counts as being at 0, and the shifted value is
            // then written into the copy.
            const double base = at != nullptr && at->is_number() ? at->get<double>() : 0;
            if (at != nullptr && !at->is_number()) continue;  // reported by readPlacement
            copy[axis] = base + shift[k];
            // A keyframe's own "x" or "y" is a full position, so it has to move by the same amount
            // or the copy would glide back towards the original. A keyframe without that axis is
            // left alone: it inherits the shifted value from the keyframe before it.
            if (json* frames = copy.contains("keys") && copy["keys"].is_array() ? &copy["keys"] : nullptr) {
                for (json& key : *frames) {
                    if (key.is_object() && key.contains(axis) && key[axis].is_number()) {
                        key[axis] = key[axis].get<double>() + shift[k];
                    }
                }
            }
        }
        out.push_back(std::move(copy));
    }
    return out;
}

/// The map of a zoomed layer: "x" and "y" (default 0) and a positive "scale"; "placements" must
/// be there, checked by the caller as a list.
void readLayerMap(const json& layer, std::string_view file, const std::string& path, LayerMap& out) {
    // Checked before the keys, so that a placement written where a layer belongs is told what a
    // layer looks like and not that its "symbol" key is unknown.
    if (member(layer, "placements") == nullptr) {
        expected(file, path, "a layer (a list of placements, or a zoomed layer with \"placements\")", layer);
    }
    checkKeys(layer, file, path, {"x", "y", "scale", "placements"}, "a zoomed layer");
    if (const json* x = member(layer, "x")) out.x = finiteNumber(*x, file, child(path, "x"), "a number");
    if (const json* y = member(layer, "y")) out.y = finiteNumber(*y, file, child(path, "y"), "a number");
    const json* scale = member(layer, "scale");
    // There is no default: an object is used for a layer in order to zoom it, so one without a
    // scale is taken as a mistake.
    if (scale == nullptr) fail(file, path, "a zoomed layer needs a \"scale\" (1 for none)");
    out.scale = finiteNumber(*scale, file, child(path, "scale"), "a number");
    if (!(out.scale > 0)) {
        fail(file, child(path, "scale"), "a layer's scale must be above 0, found " + scale->dump());
    }
}

/// What a placement places: exactly one of "symbol", "art" and "text"; the keys it may have
/// depend on it (the text style only for text).
std::string_view placementKind(const json& p, std::string_view file, const std::string& path) {
    if (!p.is_object()) expected(file, path, "a placement (an object with \"symbol\", \"art\" or \"text\")", p);
    // Filled in the order symbol, art, text whatever the order in the file. When two are present,
    // the error points at the second in that order.
    std::vector<std::string_view> kinds;
    for (std::string_view k : {"symbol", "art", "text"}) {
        if (p.contains(k)) kinds.push_back(k);
    }
    if (kinds.empty()) {
        fail(file, path, "a placement needs one of \"symbol\", \"art\" or \"text\" to say what it places");
    }
    if (kinds.size() > 1) {
        fail(file, child(path, kinds[1]),
             "a placement places exactly one thing; found both " + quote(kinds[0]) + " and " + quote(kinds[1]));
    }
    const std::string_view kind = kinds[0];
    const bool text = kind == "text";

    // Runs ahead of the general key check so that "bold" on a symbol is told that it belongs to
    // texts, rather than being called an unknown key.
    for (const auto& [key, value] : p.items()) {
        if (!text && std::find(std::begin(kTextKeys), std::end(kTextKeys), key) != std::end(kTextKeys)) {
            fail(file, child(path, key), quote(key) + " applies to text placements only; this one places " +
                                             std::string(kind == "art" ? "art" : "a symbol"));
        }
    }
    if (text) {
        checkKeys(p, file, path,
                  {"text", "name", "frames", "keys", "x", "y", "scaleX", "scaleY", "rotation", "alpha", "mask",
                   "width", "height", "size", "color", "align", "bold", "repeat"},
                  "a text placement");
    } else {
        // "params" on an art piece gets past this list, and readPlacement() then refuses it with a
        // message that says who may have parameters.
        checkKeys(p, file, path,
                  {"symbol", "art", "name", "frames", "keys", "x", "y", "scaleX", "scaleY", "rotation", "alpha",
                   "mask", "params", "repeat"},
                  "a placement");
    }
    return kind;
}

/// The placed thing itself: a symbol's name, an art piece that the content holds, or a text with
/// its style.
void readPlaced(const json& p, std::string_view kind, std::string_view file, const std::string& path,
                const ContentFiles& files, Placement& out) {
    // The dereference holds because placementKind() has found this key in the object; kind must be
    // what it returned for the same placement.
    const json& what = *member(p, kind);
    const std::string wherePath = child(path, kind);
    if (kind == "symbol") {
        out.kind = PlacementKind::Symbol;
        // Only the form is checked here. The symbol may be defined further down or in a file not
        // read yet, so whether it exists is left to checkSymbolGraph().
        out.ref = nonEmptyString(what, file, wherePath, "the name of a symbol");
    } else if (kind == "art") {
        out.kind = PlacementKind::Art;
        out.ref = nonEmptyString(what, file, wherePath, "the name of an art piece in art/");
        // Art can be looked up at once, because the set of files is complete before reading
        // starts. The name is the rest of the path after "art/", extension included.
        if (files.find(std::string(kArtDir) + out.ref) == files.end()) {
            fail(file, wherePath,
                 "there is no art piece " + quote(std::string(kArtDir) + out.ref) +
                     " in the content; add the file or fix the name");
        }
    } else {
        out.kind = PlacementKind::Text;
        // An empty string is accepted: it is a text field with nothing in it yet.
        if (!what.is_string()) expected(file, wherePath, "the initial text as a string", what);
        out.text = what.get<std::string>();
        readTextStyle(p, file, path, out.style);
    }
}

/// The instance name code finds the placement by: required for symbols and texts, without '.'.
void readInstanceName(const json& p, std::string_view file, const std::string& path, Placement& out) {
    // Needs out.kind, so it runs after readPlaced(). Art may go without a name; if it has one, the
    // same rules hold for it. The dot is refused because ContentSet::walk() splits paths at dots
    // and could not reach such a name.
    if (const json* name = member(p, "name")) {
        out.name = nonEmptyString(*name, file, child(path, "name"), "an instance name");
        if (out.name.find('.') != std::string::npos) {
            fail(file, child(path, "name"),
                 "the instance name \"" + out.name + "\" has a '.', which separates names in a clip's path; "
                 "use a name without it");
        }
    } else if (out.kind != PlacementKind::Art) {
        fail(file, path,
             std::string(out.kind == PlacementKind::Text ? "a text placement" : "a symbol placement") +
                 " needs a \"name\" so that code can find it");
    }
}

/// "mask": [x, y, width, height] in the placement's parent units, width and height above 0.
std::optional<Rect> readMask(const json& p, std::string_view file, const std::string& path) {
    const json* mask = member(p, "mask");
    if (mask == nullptr) return std::nullopt;
    const std::string maskPath = child(path, "mask");
    if (!mask->is_array() || mask->size() != 4) expected(file, maskPath, "[x, y, width, height]", *mask);
    double v[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        v[i] = finiteNumber((*mask)[i], file, child(maskPath, i), "a number");
    }
    // Written as a negated "greater than" so that the test passes only for a size that is truly
    // positive. Corner coordinates may be negative.
    if (!(v[2] > 0) || !(v[3] > 0)) {
        fail(file, maskPath, "a mask needs a positive width and height, found " + mask->dump());
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

/// The keyframes: the placement's own transform on its first frame, then each of "keys" on a
/// later frame within the placement's, starting from the transform before it.
void readKeyframes(const json& p, std::string_view file, const std::string& path, int first, int last,
                   std::vector<Keyframe>& out) {
    // The list gets at least this one entry. It lies on the placement's first frame and takes its
    // values from the placement's own fields.
    Keyframe start;
    start.frame = first;
    readTransform(p, file, path, start.transform);
    out.push_back(start);

    const json* keys = member(p, "keys");
    if (keys == nullptr) return;
    const std::string keysPath = child(path, "keys");
    if (!keys->is_array()) expected(file, keysPath, "a list of keyframes", *keys);
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const json& k = (*keys)[i];
        const std::string keyPath = child(keysPath, i);
        if (!k.is_object()) expected(file, keyPath, "a keyframe (an object with \"frame\")", k);
        checkKeys(k, file, keyPath, {"frame", "x", "y", "scaleX", "scaleY", "rotation", "alpha"}, "a keyframe");
        const json* frame = member(k, "frame");
        if (frame == nullptr) fail(file, keyPath, "a keyframe needs a \"frame\"");
        // Frames must rise strictly from one keyframe to the next. Placement::transformAt()
        // depends on it: it searches the list by frame and divides by the distance between two
        // neighbours, which would be zero for equal frames.
        const int previous = out.back().frame;
        // Handled apart because the general message would ask for an empty range here, such as "a
        // frame from 21 to 20".
        if (previous >= last) {
            fail(file, child(keyPath, "frame"),
                 "no frame is left for this keyframe: the previous one is on frame " + std::to_string(previous) +
                     ", the placement's last frame; remove it or widen \"frames\"");
        }
        // For a placement on frames 5-20, the first key must lie on 6 to 20. If it is on 10, the
        // next must lie on 11 to 20.
        const std::optional<long long> at = wholeNumber(*frame);
        if (!at || *at <= previous || *at > last) {
            expected(file, child(keyPath, "frame"),
                     "a frame from " + std::to_string(previous + 1) + " to " + std::to_string(last) +
                         " (after the previous keyframe on frame " + std::to_string(previous) +
                         " and within the placement's frames " + std::to_string(first) + "-" +
                         std::to_string(last) + ")",
                     *frame);
        }
        Keyframe next;
        next.frame = static_cast<int>(*at);
        // Starts from the previous keyframe and not from defaults, so { "frame": 10, "alpha": 0 }
        // fades the placement where it stands instead of sending it to the origin.
        next.transform = out.back().transform;
        readTransform(k, file, keyPath, next.transform);
        out.push_back(next);
    }
}

/// One placement of a symbol's layer; its errors name `path`. The checks run in this order, so
/// the first fault of a placement is the one told.
Placement readPlacement(const json& p, std::string_view file, const std::string& path, int frameCount,
                        const ContentFiles& files) {
    const std::string_view kind = placementKind(p, file, path);
    Placement out;
    out.source = path;
    if (const json* params = member(p, "params")) {
        // Text placements have had "params" refused by their key list, so it is art that is turned
        // away here.
        if (kind != "symbol") fail(file, child(path, "params"), "only a placed symbol takes \"params\" (for its behaviour)");
        out.params = readParams(*params, file, child(path, "params"));
    }
    readPlaced(p, kind, file, path, files, out);
    readInstanceName(p, file, path, out);
    // The span is read before the keyframes because both of its ends limit the frames they may
    // use.
    const auto [first, last] = readSpan(member(p, "frames"), file, child(path, "frames"), frameCount);
    out.firstFrame = first;
    out.lastFrame = last;
    out.mask = readMask(p, file, path);
    readKeyframes(p, file, path, first, last, out.keyframes);
    return out;
}

/// Two placements of one symbol with the same name may not be on stage at once.
void checkInstanceNames(const SymbolDef& s, const SymbolSource& src) {
    // The keys are views of the names inside s, so the placements must not change while this map
    // is in use. Unnamed art is skipped; any number of those may be on stage together.
    std::map<std::string_view, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < s.placements.size(); ++i) {
        if (!s.placements[i].name.empty()) byName[s.placements[i].name].push_back(i);
    }
    for (auto& [name, indices] : byName) {
        // Sorted by first frame, an overlap shows by looking back once from each placement instead
        // of comparing all pairs.
        std::sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
            return s.placements[a].firstFrame < s.placements[b].firstFrame;
        });
        std::size_t reach = indices[0];  // the placement reaching furthest so far
        for (std::size_t j = 1; j < indices.size(); ++j) {
            const Placement& cur = s.placements[indices[j]];
            // Both ends are inclusive, so starting on the frame where another ends already
            // overlaps. Frames 1-10, 11-20 and 15-30: 11 is past 10 and passes, 15 is not past 20
            // and fails.
            if (cur.firstFrame <= s.placements[reach].lastFrame) {
                // The sort was by frame, but the author reads the file from top to bottom, so the
                // placement listed later is blamed and the earlier one is named as the holder.
                const std::size_t later = std::max(reach, indices[j]);
                const std::size_t earlier = std::min(reach, indices[j]);
                const Placement& a = s.placements[earlier];
                const Placement& b = s.placements[later];
                fail(s.file, child(src.placementPaths[later], "name"),
                     "the instance name " + quote(name) + " is already used by the placement at " +
                         src.placementPaths[earlier] + " (frames " + std::to_string(a.firstFrame) + "-" +
                         std::to_string(a.lastFrame) + ") and this one's frames " + std::to_string(b.firstFrame) +
                         "-" + std::to_string(b.lastFrame) + " overlap it; rename one or make their frames disjoint");
            }
            if (cur.lastFrame > s.placements[reach].lastFrame) reach = indices[j];
        }
    }
}

/// The sounds a symbol's frames play on entry: { "a2": "Door", "finalpages": ["", "Final"] },
/// by label or frame number; whether each is in the sound table is checked once every file is read.
void readFrameSounds(const json& v, std::string_view file, const std::string& path, SymbolDef& s) {
    if (!v.is_object()) expected(file, path, "an object of frame: sound, such as { \"a2\": \"Door\" }", v);
    for (const auto& [at, names] : v.items()) {
        const std::string where = child(path, at);
        // Labels come first: if a symbol has a label "12", that key means the label's frame and
        // not frame 12. The symbol's labels must have been read by now, or each of them would look
        // unknown.
        int frame = s.frameOf(at);
        if (frame == 0) {
            const bool number = !at.empty() && at.size() < 7 && std::all_of(at.begin(), at.end(), ::isdigit);
            frame = number ? std::stoi(at) : 0;
            if (frame < 1 || frame > s.frameCount) {
                fail(file, where, "the frame " + quote(at) +
                                      " is neither a label of the symbol nor one of its frame numbers; add it to "
                                      "\"labels\" or fix it");
            }
        }
        const auto add = [&](const json& name, const std::string& namePath) {
            if (!name.is_string()) expected(file, namePath, "the name of a sound, or \"\" for no music", name);
            // The name's own path is stored with it because the sound table may not be complete
            // yet; checkFrameSounds() reports from it later. Names in a list keep their order.
            s.sounds.push_back(FrameSound{frame, name.get<std::string>(), namePath});
        };
        if (names.is_array()) {
            for (std::size_t i = 0; i < names.size(); ++i) add(names[i], child(where, i));
        } else {
            add(names, where);
        }
    }
}

/// Every sound a frame plays is in the sound table.
void checkFrameSounds(const ContentSet& set) {
    for (const auto& [name, s] : set.symbols) {
        for (const FrameSound& f : s.sounds) {
            // The empty name is a valid entry and has nothing to look up.
            if (f.sound.empty() || set.sound(f.sound) != nullptr) continue;
            std::string have;
            for (const auto& [known, sound] : set.sounds) have += (have.empty() ? "" : ", ") + known;
            fail(s.file, f.source,
                 "the sound " + quote(f.sound) + " is not in the sound table (content/sounds/: " +
                     (have.empty() ? std::string("it has none") : have) +
                     "); name one of them, or add it there with its recipe");
        }
    }
}

/// "labels": { label: frame }, each frame within the symbol's; kept in frame order.
void readLabels(const json& labels, std::string_view file, const std::string& labelsPath, SymbolDef& s) {
    if (!labels.is_object()) expected(file, labelsPath, "an object of label: frame", labels);
    for (const auto& [label, frame] : labels.items()) {
        // An empty key is legal JSON, but frameOf() and the messages need a name to work with.
        if (label.empty()) fail(file, child(labelsPath, label), "a label needs a name");
        s.labels.push_back(FrameLabel{
            label, intInRange(frame, file, child(labelsPath, label), 1, s.frameCount, "a frame number")});
    }
    // SymbolDef::labelAt() stops at the first label past its frame, which is right only in this
    // order. Stable sorting leaves labels of one frame in the order the JSON object gave them, and
    // labelAt() then answers with the last of those.
    std::stable_sort(s.labels.begin(), s.labels.end(),
                     [](const FrameLabel& a, const FrameLabel& b) { return a.frame < b.frame; });
}

/// "rest": the frames the symbol's timeline stops on, by label (read before) or number, each once.
void readRestFrames(const json& rest, std::string_view file, const std::string& restPath, SymbolDef& s) {
    if (!rest.is_array()) expected(file, restPath, "a list of resting frames (labels or frame numbers)", rest);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const json& r = rest[i];
        const std::string where = child(restPath, i);
        int frame = 0;
        // A string is looked up as a label only, so "12" does not mean frame 12 here; the number
        // has to be written without quotes.
        if (r.is_string()) {
            frame = s.frameOf(r.get<std::string>());
            if (frame == 0) {
                fail(file, where, "the resting frame " + quote(r.get<std::string>()) +
                                      " is not a label of the symbol; add it to \"labels\" or give a frame number");
            }
        } else {
            frame = intInRange(r, file, where, 1, s.frameCount, "a label or a frame number");
        }
        // Compares frames, not spellings, so a frame listed once by its label and once by its
        // number counts as listed twice.
        if (std::find(s.restFrames.begin(), s.restFrames.end(), frame) != s.restFrames.end()) {
            fail(file, where, "frame " + std::to_string(frame) + " is listed as resting twice");
        }
        s.restFrames.push_back(frame);
    }
    // The binary searches in resting(), spanStarts() and spanEnds() need the list in rising order.
    std::sort(s.restFrames.begin(), s.restFrames.end());
}

/// "layers", bottom first: each a list of placements or a zoomed layer around one; a repeated
/// placement becomes its copies, each with its own path for errors (kept in src).
void readLayers(const json& layers, std::string_view file, const std::string& layersPath, const ContentFiles& files,
                SymbolDef& s, SymbolSource& src) {
    if (!layers.is_array()) expected(file, layersPath, "a list of layers, bottom first", layers);
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const json* layer = &layers[l];
        std::string layerPath = child(layersPath, l);
        // A plain list of placements keeps this default map, which is the identity and changes
        // nothing.
        LayerMap map;
        if (layer->is_object()) {
            readLayerMap(*layer, file, layerPath, map);
            // From here on both forms of a layer look the same: a list, with the path leading to
            // that list.
            layer = member(*layer, "placements");
            layerPath = child(layerPath, "placements");
        }
        if (!layer->is_array()) {
            expected(file, layerPath,
                     "a layer (a list of placements, or a zoomed layer { \"x\", \"y\", \"scale\", "
                     "\"placements\" })",
                     *layer);
        }
        for (std::size_t i = 0; i < layer->size(); ++i) {
            const std::string placementPath = child(layerPath, i);
            const std::vector<json> copies = expandRepeat((*layer)[i], file, placementPath);
            // Asked of the original, because the copies have lost their "repeat" and a repeat that
            // yields one copy should still be named as a copy in errors.
            const bool repeated = (*layer)[i].is_object() && (*layer)[i].contains("repeat");
            for (std::size_t c = 0; c < copies.size(); ++c) {
                // A copy's errors name the placement and which copy: ".../3 (copy 5 of its repeat)".
                const std::string copyPath =
                    repeated ? placementPath + " (copy " + std::to_string(c + 1) + " of its repeat)" : placementPath;
                Placement placed = readPlacement(copies[c], file, copyPath, s.frameCount, files);
                // The map travels with the placement and its keyframes keep the layer's own
                // numbers. The mask is different: it is converted here, once. A later reader must
                // not apply the map to the mask again.
                if (!map.identity()) {
                    placed.layer = map;
                    if (placed.mask) placed.mask = map.affine().applyToRect(*placed.mask);
                }
                // Both lists grow together. Later checks use an index into the placements to find
                // the path, so a placement added without a path would shift every message after
                // it.
                s.placements.push_back(std::move(placed));
                src.placementPaths.push_back(copyPath);
            }
        }
    }
}

/// One symbol of a content file. The frame count is read first, the labels before the resting
/// frames that may name them, the layers last; the instance names are checked once all are read.
SymbolDef readSymbol(const json& v, std::string_view file, const std::string& path, const ContentFiles& files,
                     SymbolSource& src) {
    if (!v.is_object()) expected(file, path, "a symbol (an object with \"name\")", v);
    checkKeys(v, file, path,
              {"name", "frames", "behaviour", "labels", "layers", "params", "rest", "lockSpans", "sounds"}, "a symbol");
    SymbolDef s;
    s.file = std::string(file);
    s.source = path;
    const json* name = member(v, "name");
    if (name == nullptr) fail(file, path, "a symbol needs a \"name\"");
    s.name = nonEmptyString(*name, file, child(path, "name"), "a symbol name");
    if (const json* frames = member(v, "frames")) {
        // Without "frames" the default count of SymbolDef stands. Whatever it is, the labels,
        // sounds, resting frames and placements below are all checked against it.
        s.frameCount = intInRange(*frames, file, child(path, "frames"), 1, kMaxFrames, "a frame count");
    }
    if (const json* behaviour = member(v, "behaviour")) {
        s.behaviour = nonEmptyString(*behaviour, file, child(path, "behaviour"), "the name of a behaviour");
    }
    // Labels go ahead of sounds and resting frames because both of those look names up with
    // frameOf().
    if (const json* labels = member(v, "labels")) readLabels(*labels, file, child(path, "labels"), s);
    if (const json* params = member(v, "params")) s.params = readParams(*params, file, child(path, "params"));
    if (const json* sounds = member(v, "sounds")) readFrameSounds(*sounds, file, child(path, "sounds"), s);
    if (const json* rest = member(v, "rest")) readRestFrames(*rest, file, child(path, "rest"), s);
    if (const json* lock = member(v, "lockSpans")) {
        if (!lock->is_boolean()) expected(file, child(path, "lockSpans"), "true or false", *lock);
        s.lockSpans = lock->get<bool>();
    }
    if (const json* layers = member(v, "layers")) readLayers(*layers, file, child(path, "layers"), files, s, src);
    src.path = path;
    checkInstanceNames(s, src);
    return s;
}

void readManifest(const json& doc, ContentSet& out) {
    // The paths in this function are written out by hand, since the manifest is flat.
    const std::string_view file = kManifest;
    if (!doc.is_object()) expected(file, "", "an object such as { \"root\": \"Main\" }", doc);
    checkKeys(doc, file, "", {"root", "width", "height", "fps"}, "the manifest");
    const json* root = member(doc, "root");
    if (root == nullptr) fail(file, "", "the manifest needs a \"root\": the name of the symbol the game starts with");
    // Only the name is taken now. Whether such a symbol exists can be told once the symbol files
    // are read, which parseAll() does after this.
    out.root = nonEmptyString(*root, file, "/root", "the name of the root symbol");
    if (const json* v = member(doc, "width")) out.width = intInRange(*v, file, "/width", 1, kMaxAreaSide, "a width");
    if (const json* v = member(doc, "height")) {
        out.height = intInRange(*v, file, "/height", 1, kMaxAreaSide, "a height");
    }
    if (const json* v = member(doc, "fps")) out.fps = intInRange(*v, file, "/fps", 1, kMaxFps, "a frame rate");
}

/// Every placed symbol exists, and no symbol contains itself, directly or through others.
void checkSymbolGraph(const ContentSet& set, const std::map<std::string, SymbolSource, std::less<>>& sources) {
    // All references are checked before the walk starts, because the walk dereferences the result
    // of set.symbol() without testing it.
    for (const auto& [name, s] : set.symbols) {
        for (std::size_t i = 0; i < s.placements.size(); ++i) {
            const Placement& p = s.placements[i];
            if (p.kind == PlacementKind::Symbol && set.symbol(p.ref) == nullptr) {
                fail(s.file, child(sources.at(name).placementPaths[i], "symbol"),
                     "there is no symbol named " + quote(p.ref) + " in any content file");
            }
        }
    }

    // New is the first enumerator, so a name looked up for the first time in the map below starts
    // as New. Open means the symbol is on the stack, being walked; Done means everything under it
    // is known to be free of cycles and need not be walked again.
    enum class Mark { New, Open, Done };
    std::map<std::string_view, Mark> marks;
    struct Step {
        const SymbolDef* symbol;
        std::size_t next;  // the placement to look at next
    };
    std::vector<Step> stack;
    for (const auto& [name, start] : set.symbols) {
        if (marks[name] != Mark::New) continue;
        marks[name] = Mark::Open;
        stack.push_back(Step{&start, 0});
        while (!stack.empty()) {
            Step& top = stack.back();
            if (top.next == top.symbol->placements.size()) {
                marks[top.symbol->name] = Mark::Done;
                stack.pop_back();
                continue;
            }
            // The position moves on before the child is pushed, so that the walk resumes with the
            // next placement when it returns to this symbol.
            const std::size_t index = top.next++;
            const Placement& p = top.symbol->placements[index];
            if (p.kind != PlacementKind::Symbol) continue;
            const SymbolDef* childSymbol = set.symbol(p.ref);
            Mark& mark = marks[childSymbol->name];
            // An open symbol is an ancestor of the current one, so placing it closes a loop. With
            // A placing B, B placing C and C placing B, the stack is A, B, C and the child is B.
            if (mark == Mark::Open) {
                std::string cycle;
                // The names are collected from the repeated symbol on, so the ancestors that
                // merely lead to the loop are left out: in that example the message reads "B → C →
                // B" and A is not named.
                bool inCycle = false;
                for (const Step& step : stack) {
                    inCycle = inCycle || step.symbol == childSymbol;
                    if (inCycle) cycle += step.symbol->name + " \xE2\x86\x92 ";  // U+2192 arrow
                }
                cycle += childSymbol->name;
                fail(top.symbol->file, child(sources.at(top.symbol->name).placementPaths[index], "symbol"),
                     "the symbol " + quote(childSymbol->name) + " contains itself: " + cycle);
            }
            if (mark == Mark::New) {
                mark = Mark::Open;
                // The push may move the stack's storage, after which `top` no longer points at
                // anything. Nothing uses it between here and the next round, which fetches it
                // anew.
                stack.push_back(Step{childSymbol, 0});
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Limits. Content the parser accepts must still be content the engine can build and draw: the
// clip tree is built by recursion, one level per nested symbol; every clip a symbol expands to
// is made when it is shown; and positions, sizes and masks become integer pixels in the
// renderer. This pass runs over the parsed definitions, once the symbol graph is known to be
// free of cycles, and rejects what goes past the limits below.

constexpr int kMaxSymbolDepth = 64;            // symbols placed inside each other, the root counted
constexpr long long kMaxClipsPerSymbol = 100000;  // clips, art and text of every frame, nested ones included
constexpr double kMaxCoordinate = 1e6;         // game-area pixels, for positions and mask edges
constexpr double kMaxScale = 1000;             // magnitude of a scale factor
constexpr double kMaxTextBox = 1e5;            // width and height of a text box, in its own units
constexpr double kMaxTextSize = 1e4;           // font size, in game-area pixels

// The limits are whole numbers; std::to_string on the double would print "1000000.000000".
std::string formatLimit(double limit) { return std::to_string(static_cast<long long>(limit)); }

/// A number of the content within [-limit, limit] (or [0, limit] for sizes).
void checkBound(double value, double limit, bool size, std::string_view file, const std::string& path,
                std::string_view what) {
    // For a size the lower limit is zero instead of -limit. Values exactly on a limit pass.
    if (std::fabs(value) <= limit && (!size || value >= 0)) return;
    json shown = value;
    fail(file, path,
         std::string(what) + " must lie " +
             (size ? "from 0 to " + formatLimit(limit) : "from -" + formatLimit(limit) + " to " + formatLimit(limit)) +
             ", found " + shown.dump() + "; numbers this large cannot become pixels");
}

void checkNumbers(const SymbolDef& s, const SymbolSource& src) {
    for (std::size_t i = 0; i < s.placements.size(); ++i) {
        const Placement& p = s.placements[i];
        const std::string& path = src.placementPaths[i];
        if (!p.layer.identity()) {
            // Only a layer written as an object can have a map that is not the identity, so the
            // path has a "placements" step to cut at: "/symbols/0/layers/2/placements/5" gives
            // "/symbols/0/layers/2", where x, y and scale are written.
            const std::string layer = path.substr(0, path.rfind("/placements/"));
            checkBound(p.layer.x, kMaxCoordinate, false, s.file, child(layer, "x"), "a layer's shift");
            checkBound(p.layer.y, kMaxCoordinate, false, s.file, child(layer, "y"), "a layer's shift");
            checkBound(p.layer.scale, kMaxScale, true, s.file, child(layer, "scale"), "a layer's scale");
        }
        for (std::size_t k = 0; k < p.keyframes.size(); ++k) {
            // The first keyframe is the placement's own fields; each later one an entry of "keys".
            const std::string at = k == 0 ? path : child(child(path, "keys"), k - 1);
            const Transform& t = p.keyframes[k].transform;
            checkBound(t.x, kMaxCoordinate, false, s.file, child(at, "x"), "a position");
            checkBound(t.y, kMaxCoordinate, false, s.file, child(at, "y"), "a position");
            checkBound(t.scaleX, kMaxScale, false, s.file, child(at, "scaleX"), "a scale");
            checkBound(t.scaleY, kMaxScale, false, s.file, child(at, "scaleY"), "a scale");
        }
        if (p.mask) {
            const std::string at = child(path, "mask");
            // The far edges are tested as sums, since a corner and a size can each be within the
            // limit and still end past it: 900000 plus 200000 is 1100000. The mask has been
            // through its layer's map by now, so these are the mapped numbers.
            const double edges[4] = {p.mask->x, p.mask->y, p.mask->x + p.mask->w, p.mask->y + p.mask->h};
            for (std::size_t e = 0; e < 4; ++e) {
                checkBound(edges[e], kMaxCoordinate, false, s.file, child(at, e),
                           e < 2 ? "a mask's corner" : "a mask's far edge (corner plus size)");
            }
        }
        if (p.kind == PlacementKind::Text) {
            checkBound(p.style.width, kMaxTextBox, true, s.file, child(path, "width"), "a text box's width");
            checkBound(p.style.height, kMaxTextBox, true, s.file, child(path, "height"), "a text box's height");
            checkBound(p.style.size, kMaxTextSize, true, s.file, child(path, "size"), "a font size");
        }
    }
}

/// How deep each symbol nests and how many nodes it expands to, bottom up over the acyclic graph
/// (an explicit stack: a chain of symbols may be far longer than the call stack is deep).
void checkLimits(const ContentSet& set, const std::map<std::string, SymbolSource, std::less<>>& sources) {
    // Every symbol's own numbers come first; only then are nesting and totals measured.
    for (const auto& [name, s] : set.symbols) checkNumbers(s, sources.at(name));

    struct Size {
        int depth = 0;
        long long nodes = 0;  // saturates just past the limit
        std::size_t deepest = 0;  // the placement of the deepest child symbol
    };
    // A name is entered once its symbol is completely sized, so being in this map also means
    // "done". The names are views into the set.
    std::map<std::string_view, Size> sizes;
    struct Step {
        const SymbolDef* symbol;
        std::size_t next;  // the placement to look at next
    };
    std::vector<Step> stack;
    for (const auto& [name, start] : set.symbols) {
        if (sizes.contains(name)) continue;
        stack.push_back(Step{&start, 0});
        while (!stack.empty()) {
            Step& top = stack.back();
            if (top.next < top.symbol->placements.size()) {
                const Placement& p = top.symbol->placements[top.next++];
                // A child that is not sized yet goes on top of the stack and is finished first.
                // The graph must be free of cycles, or two symbols would wait for each other
                // without end.
                if (p.kind == PlacementKind::Symbol && !sizes.contains(p.ref)) stack.push_back(Step{set.symbol(p.ref), 0});
                continue;
            }
            // Every child symbol is sized now.
            const SymbolDef* s = top.symbol;
            stack.pop_back();
            // The symbol itself counts as one level and one node, so an empty symbol has depth 1
            // and size 1.
            Size size{1, 1, 0};
            for (std::size_t i = 0; i < s->placements.size(); ++i) {
                const Placement& p = s->placements[i];
                if (p.kind != PlacementKind::Symbol) {
                    ++size.nodes;
                    continue;
                }
                const Size& k = sizes.at(p.ref);
                // A symbol placed several times counts each time: one art piece and three copies
                // of a 10-node symbol make 1 + 1 + 30 = 32. Since a long chain of symbols that
                // each place the next one twice doubles at every step, the sum is held at 100001
                // before it can overflow.
                size.nodes = std::min(size.nodes + k.nodes, kMaxClipsPerSymbol + 1);
                // A strict comparison keeps the first of several equally deep children, so the
                // placement named in an error does not depend on later ones.
                if (k.depth + 1 > size.depth) {
                    size.depth = k.depth + 1;
                    size.deepest = i;
                }
            }
            // Art and text were added one by one without a cap, so the total is capped once more
            // before other symbols build on it.
            size.nodes = std::min(size.nodes, kMaxClipsPerSymbol + 1);
            sizes.emplace(s->name, size);
        }
    }

    // Report where the limit is first crossed: the shallowest symbol too deep, and the smallest
    // symbol too large, so that the author sees the placement that tips it over.
    const SymbolDef* tooDeep = nullptr;
    const SymbolDef* tooLarge = nullptr;
    for (const auto& [name, s] : set.symbols) {
        const Size& size = sizes.at(name);
        // Testing for exactly 65 is enough: a deeper symbol has a child one level shallower on its
        // deepest path, so somewhere below it there is one of exactly this depth, and that one is
        // where the limit is crossed.
        if (size.depth == kMaxSymbolDepth + 1 && tooDeep == nullptr) tooDeep = &s;
        if (size.nodes > kMaxClipsPerSymbol && (tooLarge == nullptr || size.nodes < sizes.at(tooLarge->name).nodes)) {
            // A symbol that places one already too large is passed over, because the fault lies in
            // the child. As no symbol contains itself, following such children down ends at one
            // whose own children all fit.
            bool childTooLarge = false;
            for (const Placement& p : s.placements) {
                childTooLarge = childTooLarge || (p.kind == PlacementKind::Symbol && sizes.at(p.ref).nodes > kMaxClipsPerSymbol);
            }
            if (!childTooLarge) tooLarge = &s;
        }
    }
    if (tooDeep != nullptr) {
        std::string chain;
        const SymbolDef* at = tooDeep;
        // Follows the deepest child from each symbol and writes at most four names; a longer chain
        // ends in "...", so the message does not list all 65 levels.
        for (int shown = 0; at != nullptr; ++shown) {
            if (shown == 4) {
                chain += " \xE2\x86\x92 ...";  // U+2192 arrow
                break;
            }
            chain += (shown == 0 ? "" : " \xE2\x86\x92 ") + at->name;
            const Size& size = sizes.at(at->name);
            // Depth 1 means the symbol places no other symbol. Its `deepest` is then just the
            // initial 0 and must not be used as an index.
            at = size.depth > 1 ? set.symbol(at->placements[size.deepest].ref) : nullptr;
        }
        const Size& size = sizes.at(tooDeep->name);
        fail(tooDeep->file, child(sources.at(tooDeep->name).placementPaths[size.deepest], "symbol"),
             "symbols nest " + std::to_string(size.depth) + " deep from " + quote(tooDeep->name) + " through here (" +
                 chain + "); at most " + std::to_string(kMaxSymbolDepth) +
                 " levels of symbols inside each other can be built");
    }
    if (tooLarge != nullptr) {
        // No single placement is to blame for a total, so the error points at the symbol as a
        // whole.
        fail(tooLarge->file, sources.at(tooLarge->name).path,
             "the symbol " + quote(tooLarge->name) + " expands to more than " + std::to_string(kMaxClipsPerSymbol) +
                 " clips, art pieces and text fields, counting every frame and every nested symbol; place fewer "
                 "copies of its children or split it");
    }
}

/// A sound file's table: names unique across files, each with its recipe.
void readSounds(const json& doc, const std::string& file, ContentSet& out) {
    if (!doc.is_object()) expected(file, "", "an object such as { \"sounds\": [ ... ] }", doc);
    checkKeys(doc, file, "", {"sounds"}, "a sound file");
    const json* sounds = member(doc, "sounds");
    // A missing list and a value of the wrong type get the same message, under the path where the
    // list belongs.
    if (sounds == nullptr || !sounds->is_array()) fail(file, "/sounds", "a sound file needs a \"sounds\" list");
    for (std::size_t i = 0; i < sounds->size(); ++i) {
        const std::string path = child(std::string("/sounds"), i);
        const json& entry = (*sounds)[i];
        if (!entry.is_object()) expected(file, path, "a sound such as { \"name\": \"Door\", \"voices\": [...] }", entry);
        checkKeys(entry, file, path, {"name", "music", "voices", "effects"}, "a sound");
        const json* name = member(entry, "name");
        if (name == nullptr) fail(file, path, "a sound needs a \"name\"");
        // Holds the name, the music flag (false unless given), the file and the path. The last two
        // let a later duplicate say where the first definition is.
        SoundDef s{nonEmptyString(*name, file, child(path, "name"), "a sound name"), false, file, path};
        if (const json* music = member(entry, "music")) {
            if (!music->is_boolean()) expected(file, child(path, "music"), "true or false", *music);
            s.music = music->get<bool>();
        }
        const json* voices = member(entry, "voices");
        // The recipe is only checked here, and the definition built above keeps none of it. An
        // empty list is refused because it would describe no sound.
        if (voices == nullptr || !voices->is_array() || voices->empty()) {
            fail(file, child(path, "voices"),
                 "a sound needs its recipe: \"voices\", a list of sox effect chains such as \"synth 0.1 sine 440\"");
        }
        for (std::size_t v = 0; v < voices->size(); ++v) {
            // Called for its check; the returned text is not needed.
            nonEmptyString((*voices)[v], file, child(child(path, "voices"), v), "a sox effect chain");
        }
        if (const SoundDef* other = out.sound(s.name)) {
            fail(file, child(path, "name"),
                 "the sound " + quote(s.name) + " is already defined in " + other->file + " at " + other->source +
                     "; sound names must be unique");
        }
        // The key is copied before the definition is moved into the table, because the move may
        // leave s.name empty.
        std::string key = s.name;
        out.sounds.emplace(std::move(key), std::move(s));
    }
}

ContentSet parseAll(const ContentFiles& files) {
    ContentSet out;
    // Looked for first, so that content without a manifest gets this message and not a complaint
    // about some other file.
    const auto manifest = files.find(kManifest);
    if (manifest == files.end()) {
        fail(kManifest, "",
             "the content has no game.json; add one naming the symbol the game starts with, "
             "e.g. { \"root\": \"Main\" }");
    }
    readManifest(parseJson(kManifest, manifest->second), out);

    // Paths by symbol name, kept beside the definitions because the checks after the loop find
    // their faults by symbol and placement index, long after the JSON is gone.
    std::map<std::string, SymbolSource, std::less<>> sources;
    for (const auto& [file, bytes] : files) {
        // Files ending in ".json" count, except those under "art/"; other files are passed over.
        // Asking for more than five characters also keeps the offset of the ending from going
        // below zero on a short name.
        const bool symbolFile = file.compare(0, kArtDir.size(), kArtDir) != 0 && file.size() > 5 &&
                                file.compare(file.size() - 5, 5, ".json") == 0;
        if (!symbolFile || file == kManifest) continue;
        if (file.compare(0, kTablesDir.size(), kTablesDir) == 0) {
            // Tables are kept as raw bytes under their full path and are not parsed here, so a
            // syntax error in one is not reported by this function.
            out.tables.emplace(file, bytes);
            continue;
        }
        const json doc = parseJson(file, bytes);
        // Comes after the parse because sound files are JSON too, and before the symbol checks
        // because their top level has a different key.
        if (file.compare(0, kSoundDir.size(), kSoundDir) == 0) {
            readSounds(doc, file, out);
            continue;
        }
        if (!doc.is_object()) expected(file, "", "an object such as { \"symbols\": [ ... ] }", doc);
        checkKeys(doc, file, "", {"symbols"}, "a symbol file");
        const json* symbols = member(doc, "symbols");
        if (symbols == nullptr) fail(file, "", "a symbol file needs a \"symbols\" list");
        if (!symbols->is_array()) expected(file, "/symbols", "a list of symbols", *symbols);
        for (std::size_t i = 0; i < symbols->size(); ++i) {
            const std::string path = child(std::string("/symbols"), i);
            SymbolSource src;
            SymbolDef s = readSymbol((*symbols)[i], file, path, files, src);
            // Tested before anything is stored, so the earlier definition is intact and its path
            // can be quoted. Both tables are filled together right below, so each defined symbol
            // has a source.
            if (const SymbolDef* other = out.symbol(s.name)) {
                fail(file, child(path, "name"),
                     "the symbol " + quote(s.name) + " is already defined in " + other->file + " at " +
                         sources.at(s.name).path + "; symbol names must be unique across all files");
            }
            sources.emplace(s.name, std::move(src));
            std::string name = s.name;
            out.symbols.emplace(std::move(name), std::move(s));
        }
    }

    if (out.symbol(out.root) == nullptr) {
        std::string known;
        std::size_t listed = 0;
        for (const auto& [name, s] : out.symbols) {
            // Eight names at most, so that a mistake in the root's name does not print the whole
            // content.
            if (listed == 8) {
                known += ", ...";
                break;
            }
            known += (listed++ == 0 ? "" : ", ") + name;
        }
        fail(kManifest, "/root",
             "the root symbol " + quote(out.root) + " is not defined in any symbol file" +
                 (known.empty() ? std::string(" (there are no symbols)") : " (defined: " + known + ")"));
    }
    // The order matters: checkLimits() walks the graph without testing for missing symbols or
    // cycles, and this call is what rules both out. All three need every file read, since
    // references may cross files.
    checkSymbolGraph(out, sources);
    checkFrameSounds(out);
    checkLimits(out, sources);
    return out;
}

}  // namespace

Transform LayerMap::apply(const Transform& t) const {
    Transform out = t;
    // The shift is added after scaling: with a layer at x = 100 and scale 2, a placement at 30
    // lands at 160, and its own scale of 1.5 becomes 3. Rotation and alpha stay as they are, since
    // one scale for both axes turns nothing.
    out.x = x + scale * t.x;
    out.y = y + scale * t.y;
    out.scaleX = scale * t.scaleX;
    out.scaleY = scale * t.scaleY;
    return out;
}

Transform Placement::transformAt(int frame) const {
    if (keyframes.empty()) return Transform{};
    // Before the first keyframe and after the last, the nearest one holds; nothing is
    // extrapolated. These two returns also guarantee a keyframe on each side of the search below.
    if (frame <= keyframes.front().frame) return keyframes.front().transform;
    if (frame >= keyframes.back().frame) return keyframes.back().transform;
    // The first keyframe after `frame`; the one before it starts the segment.
    const auto after = std::upper_bound(keyframes.begin(), keyframes.end(), frame,
                                        [](int f, const Keyframe& k) { return f < k.frame; });
    const Keyframe& a = *(after - 1);
    const Keyframe& b = *after;
    // From 0 on the earlier keyframe towards 1 at the later. With keyframes on 10 (x = 0) and 20
    // (x = 100), frame 15 gives 0.5 and x = 50. Frames rise strictly, so the divisor is at least
    // 1.
    const double t = static_cast<double>(frame - a.frame) / static_cast<double>(b.frame - a.frame);
    const auto mix = [t](double from, double to) { return from + (to - from) * t; };
    Transform out;
    out.x = mix(a.transform.x, b.transform.x);
    out.y = mix(a.transform.y, b.transform.y);
    out.scaleX = mix(a.transform.scaleX, b.transform.scaleX);
    out.scaleY = mix(a.transform.scaleY, b.transform.scaleY);
    // Angles are mixed as plain numbers, with no shortest way round: from 350 to 10 the turn runs
    // back through 180.
    out.rotation = mix(a.transform.rotation, b.transform.rotation);
    out.alpha = mix(a.transform.alpha, b.transform.alpha);
    return out;
}

int SymbolDef::frameOf(std::string_view label) const {
    // Frames count from 1, so 0 can stand for "no such label"; the readers above test for it.
    for (const FrameLabel& l : labels) {
        if (l.name == label) return l.frame;
    }
    return 0;
}

std::string_view SymbolDef::labelAt(int frame) const {
    std::string_view found;
    for (const FrameLabel& l : labels) {
        // Labels are in frame order, so the first one past the frame ends the search and the last
        // one found covers the frame. With "a" on 1 and "b" on 10, frame 7 gives "a". Ahead of the
        // first label the result is empty. The view points into this symbol's labels.
        if (l.frame > frame) break;
        found = l.name;
    }
    return found;
}

int SymbolDef::placementIndex(std::string_view instance) const {
    for (std::size_t i = 0; i < placements.size(); ++i) {
        // The first match wins. Several placements may share a name as long as their frames do not
        // overlap, so the index does not tell which of them is on stage at a given frame.
        if (placements[i].name == instance) return static_cast<int>(i);
    }
    return -1;
}

bool SymbolDef::resting(int frame) const {
    // Requires restFrames in rising order, which readRestFrames() sees to; on an unsorted list the
    // search could miss a frame that is there.
    return std::binary_search(restFrames.begin(), restFrames.end(), frame);
}

bool SymbolDef::spanStarts(int frame) const {
    // A span is the run of frames strictly between two resting frames. With rests on 1 and 10 it
    // is 2 to 9, and it starts on 2: frame 1 rests and 10 lies ahead. After the last rest no span
    // starts.
    if (!lockSpans || resting(frame)) return false;
    // The frame follows a resting frame, and another resting frame lies ahead.
    return resting(frame - 1) && std::upper_bound(restFrames.begin(), restFrames.end(), frame) != restFrames.end();
}

bool SymbolDef::spanEnds(int frame) const {
    if (!lockSpans || resting(frame) || !resting(frame + 1)) return false;
    // The mirror case: the next frame rests, and some resting frame lies behind. With rests on 1
    // and 10 this is frame 9. With a rest on 10 alone, frame 9 ends nothing, because no rest came
    // before it. Between rests on 1 and 3, frame 2 both starts and ends the span.
    return std::lower_bound(restFrames.begin(), restFrames.end(), frame) != restFrames.begin();
}

const SymbolDef* ContentSet::symbol(std::string_view name) const {
    // Null stands for an unknown name, and callers use that both to find missing references and to
    // notice duplicates.
    const auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : &it->second;
}

const SoundDef* ContentSet::sound(std::string_view name) const {
    const auto it = sounds.find(name);
    return it == sounds.end() ? nullptr : &it->second;
}

ContentSet::Walk ContentSet::walk(const SymbolDef& from, std::string_view path) const {
    Walk w;
    // `in` is the symbol the last name was looked up in, `target` the symbol reached. For an empty
    // path both are the starting symbol, with no placement.
    w.in = &from;
    w.target = &from;
    if (path.empty()) return w;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        const std::string_view name = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // The lookup fails in three ways: the step before ended on art or text, which has nothing
        // inside; the name is empty, as in "a..b"; or there is no such instance. The empty name is
        // ruled out here because placementIndex() would match unnamed art with it.
        const int index = w.target != nullptr && !name.empty() ? w.target->placementIndex(name) : -1;
        // Moves down only when there is a symbol to move into. After a step onto art or text it
        // stays at the symbol that holds that placement, which is as far as the path could be
        // followed.
        if (w.target != nullptr) w.in = w.target;
        if (index < 0) {
            w.placement = nullptr;
            w.target = nullptr;
            // Names the step that failed and not the whole path: for "dd.draw1" with "dd" found
            // and "draw1" not, it is "draw1", and `in` is the symbol that "dd" places.
            w.missing = std::string(name);
            return w;
        }
        w.placement = &w.in->placements[static_cast<std::size_t>(index)];
        // Null for art and text. That is no failure if the path ends here: the placement is set
        // and `missing` is left empty, so callers should judge success by those and not by
        // `target`.
        w.target = w.placement->kind == PlacementKind::Symbol ? symbol(w.placement->ref) : nullptr;
        if (dot == std::string_view::npos) return w;
        start = dot + 1;
    }
}

std::string ContentError::describe() const {
    // The path is left out when it is empty, as it is for faults of a whole file such as a syntax
    // error.
    return "content error in " + file + (path.empty() ? std::string() : " at " + path) + ": " + message;
}

std::variant<ContentSet, ContentError> parseContent(const ContentFiles& files) {
    // The only place where a Failure is caught; the readers below throw from any depth and clean
    // up nothing themselves, and the half-built set is dropped on the way out. Other exceptions,
    // such as running out of memory, are not turned into a content error and reach the caller.
    try {
        return parseAll(files);
    } catch (Failure& f) {
        return std::move(f.error);
    }
}

}  // namespace tw::platform
