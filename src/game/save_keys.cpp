#include "game/save_keys.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "platform/engine/log.h"

namespace tw::game {
namespace {

using platform::StoreValue;

void numbered(std::vector<SaveKey>& keys, const std::string& stem, int from, int to, const std::string& suffix,
              const StoreValue& reset) {
    for (int i = from; i <= to; ++i) keys.push_back({stem + std::to_string(i) + suffix, reset});
}

std::vector<SaveKey> makeKeys() {
    const StoreValue no = false;
    const StoreValue zero = 0.0;
    std::vector<SaveKey> k;

    // Navigation and restore.
    k.push_back({"cframe", 1.0});
    k.push_back({"mClipPressed", no});
    k.push_back({"mcClip", zero});

    // Clock and score.
    for (const char* name : {"gametimeStart", "gametimePause", "timerbool", "timedeactive"}) k.push_back({name, no});
    k.push_back({"timerunss", zero});
    k.push_back({"min", std::nullopt});
    k.push_back({"sec", std::nullopt});
    k.push_back({"score", zero});

    // Inventory.
    k.push_back({"valueStoredArr", std::nullopt});
    for (const char* name : {"TabletCount", "GlassCount", "WheelCount"}) k.push_back({name, zero});

    // Taken flags, one per pickup spot, by item id.
    for (const char* name : {"winebottleNum", "cloth1Num"}) k.push_back({name, zero});
    numbered(k, "tablet", 1, 4, "Num", zero);
    for (const char* name : {"remote1Num", "hammerNum", "round1Num", "mobile1Num", "paper1Num"}) k.push_back({name, zero});
    numbered(k, "glass", 1, 4, "Num", zero);
    numbered(k, "wheel", 1, 4, "Num", zero);
    for (const char* name : {"mirror1Num", "key1Num", "icon1Num", "round2Num", "round3Num", "piece1Num", "piece2Num",
                             "screwdriverNum", "icon2Num", "colorframeNum", "round4Num", "round5Num", "rodNum",
                             "rod1Num", "icon3Num"}) {
        k.push_back({name, zero});
    }

    // Used flags.
    for (const char* name : {"cloth1_hitted", "hammer_hitted", "remote1_hitted", "key1_hitted", "screwdriver_hitted",
                             "colorframe_hitted", "rod1_hitted", "piece1_hitted", "mirror1_hitted",
                             "mirror_1_hitted"}) {
        k.push_back({name, no});
    }
    numbered(k, "glass", 1, 4, "_hitted", no);
    numbered(k, "tablet", 1, 4, "_hitted", no);
    numbered(k, "winebottle", 1, 4, "_hitted", no);
    numbered(k, "wheel", 1, 4, "_hitted", no);
    k.push_back({"Wheels_hitted", no});
    numbered(k, "round", 1, 5, "_hitted", no);
    k.push_back({"Rounds_hitted", no});
    numbered(k, "icon", 1, 3, "_hitted", no);
    k.push_back({"Icons_hitted", no});

    // Clue and solved flags.
    for (const char* name : {"SdovClue", "SdovDone", "TextClue", "TextDone", "DollClue1", "DollClue2", "DollDone",
                             "ShapeClue1", "ShapeClue2", "ShapeClue3", "ShapeClue4", "ShapeDone", "NewsensClue",
                             "NewsensDone", "MobileClue", "MobileDone", "NumberClue", "NumberDone", "BubbleClue",
                             "BubbleDone", "ColorClue1", "ColorClue2", "ColorDone", "ClockClue", "ClockDone",
                             "ArrowClue", "ArrowDone", "CuboardClue", "CuboardDone", "FlowerClue", "FlowerDone",
                             "DotClue", "DotDone", "PuzzClue", "PuzzDone"}) {
        k.push_back({name, no});
    }

    // Container flags.
    numbered(k, "open", 1, 8, "", no);
    numbered(k, "boxopen", 1, 2, "", no);
    numbered(k, "pillowopen", 1, 2, "", no);
    numbered(k, "drawopen", 1, 8, "", no);

    // Once-only animations and finished views.
    k.push_back({"mv21play", no});
    k.push_back({"draw5play", no});
    numbered(k, "mv", 1, 34, "Done", no);
    return k;
}

const std::map<std::string_view, const SaveKey*, std::less<>>& index() {
    static const auto byName = [] {
        std::map<std::string_view, const SaveKey*, std::less<>> out;
        for (const SaveKey& k : saveKeys()) out.emplace(k.name, &k);
        return out;
    }();
    return byName;
}

Key unknown(std::string_view name) {
    platform::trace("SAVE", "error: \"" + std::string(name) + "\" is not a key of the save record; add it to the key table");
    assert(!"a save-record key that is not in the key table");
    return Key{};
}

Key numberedKey(const char* stem, int n, const char* suffix) {
    return keyNamed(std::string(stem) + std::to_string(n) + suffix);
}

}  // namespace

const std::vector<SaveKey>& saveKeys() {
    static const std::vector<SaveKey> keys = makeKeys();
    return keys;
}

Key keyNamed(std::string_view name) {
    const auto it = index().find(name);
    if (it == index().end()) return unknown(name);
    return Key{it->second->name};
}

bool isRecordKey(std::string_view name) { return index().find(name) != index().end(); }

bool isFlag(const SaveKey& key) {
    if (!key.reset) return false;
    if (std::holds_alternative<bool>(*key.reset)) return true;
    return key.name.size() > 3 && key.name.ends_with("Num");
}

namespace keys {
Key tabletNum(int n) { return numberedKey("tablet", n, "Num"); }
Key glassNum(int n) { return numberedKey("glass", n, "Num"); }
Key wheelNum(int n) { return numberedKey("wheel", n, "Num"); }
Key glassHitted(int n) { return numberedKey("glass", n, "_hitted"); }
Key tabletHitted(int n) { return numberedKey("tablet", n, "_hitted"); }
Key winebottleHitted(int n) { return numberedKey("winebottle", n, "_hitted"); }
Key wheelHitted(int n) { return numberedKey("wheel", n, "_hitted"); }
Key roundHitted(int n) { return numberedKey("round", n, "_hitted"); }
Key iconHitted(int n) { return numberedKey("icon", n, "_hitted"); }
Key open(int n) { return numberedKey("open", n, ""); }
Key boxopen(int n) { return numberedKey("boxopen", n, ""); }
Key pillowopen(int n) { return numberedKey("pillowopen", n, ""); }
Key drawopen(int n) { return numberedKey("drawopen", n, ""); }
Key viewDone(int view) { return numberedKey("mv", view, "Done"); }
}  // namespace keys

}  // namespace tw::game
