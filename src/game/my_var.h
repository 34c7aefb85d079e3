// MyVar: the save record "tarrowind" and the few values the game keeps in memory only.
//
// Reads follow the record's absent-key rule: an absent key equals neither true, false, 0 nor 1,
// and is neither greater nor smaller than any number. A flag has one reading for every reader:
// it is set when it holds true or the number 1 (taken flags are numbers, the others booleans),
// unset when it holds false or 0, and neither otherwise; repairFlags() rewrites every flag in its
// own type by that reading. Other keys of the wrong type (a damaged record) read as absent. Every handler that writes flushes right after its writes. Keys come from
// the key table (save_keys.h); an invalid key reads as absent and ignores writes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/save_keys.h"
#include "platform/store/store.h"

namespace tw::game {

class MyVar {
public:
    static constexpr const char* kStoreName = "tarrowind";

    explicit MyVar(platform::Store& store) : variableShared(store) {}

    /// The record; writes reach storage with the next flush.
    platform::Store& variableShared;

    // In memory only; back to these values at every reset.
    std::vector<int> valueArr;     ///< working copy of valueStoredArr
    bool nextClicked = false;      ///< this game was entered through the instructions page in this run
    bool yes_Clicked = false;
    bool no_Clicked = false;
    bool screenDismiss = false;

    /// Writes every key to its value after a reset, removes the keys a reset removes, clears the
    /// in-memory values, and flushes once.
    void reset_fun();

    /// The flag is set: true or the number 1. The one test of a flag, for every reader.
    bool isTrue(Key key) const;
    /// The flag is explicitly unset: false or the number 0 (an absent key is not false).
    bool isFalse(Key key) const;
    /// Rewrites every flag of the record that is present in another form than its own (true or
    /// false for a boolean flag, 1 or 0 for a taken flag) to its reading by isTrue(): a stored
    /// true on a taken flag becomes 1, a text or a list becomes unset. Returns whether it wrote.
    bool repairFlags();
    /// The number the key holds, or nothing when absent or not a number.
    std::optional<double> number(Key key) const;
    /// The whole number the key holds within [lo, hi], or nothing.
    std::optional<int> integer(Key key, int lo, int hi) const;
    /// The whole number the key holds within its range in the key table, or nothing.
    std::optional<int> integer(Key key) const;
    /// Repairs every key of the record to its type and range (the key table's), once at boot
    /// before anything reads it: flags by repairFlags(), the rest by repairValue(); a row that
    /// could not be decoded is written as its key's reset. `isItem` tells the catalogue's ids.
    /// Returns the keys it wrote or removed; not flushed.
    std::vector<std::string> repairRanges(bool (*isItem)(int));
    std::optional<std::string> text(Key key) const;
    std::optional<std::vector<int>> list(Key key) const;
    bool has(Key key) const;
    /// The raw value, or nothing for an absent key.
    std::optional<platform::StoreValue> read(Key key) const;

    void set(Key key, platform::StoreValue value) {
        if (key.valid()) variableShared.write(key.name, std::move(value));
    }
    void setBool(Key key, bool value) { set(key, value); }
    void setNumber(Key key, double value) { set(key, value); }
    void remove(Key key) {
        if (key.valid()) variableShared.remove(key.name);
    }
    /// Flushes the record, then tells flushed (the save notice follows the record's state).
    /// Inside a Moment it only notes that the moment must be flushed.
    void flush() {
        if (momentDepth_ > 0) {
            momentFlush_ = true;
            return;
        }
        variableShared.flush();
        if (flushed) flushed();
    }
    std::function<void()> flushed;

    /// One moment of the game (a pickup, a drop, a puzzle solved with the views it completes):
    /// the flushes asked for while it lasts become one, made when the outermost ends, so the
    /// moment's writes reach storage in one commit, all or none of them, before the handler
    /// returns. Lives on the stack of one handler.
    class Moment {
    public:
        explicit Moment(MyVar& v) : v_(v) { ++v_.momentDepth_; }
        ~Moment() {
            if (--v_.momentDepth_ > 0 || !v_.momentFlush_) return;
            v_.momentFlush_ = false;
            v_.flush();
        }
        Moment(const Moment&) = delete;
        Moment& operator=(const Moment&) = delete;

    private:
        MyVar& v_;
    };

private:
    int momentDepth_ = 0;
    bool momentFlush_ = false;
};

}  // namespace tw::game
