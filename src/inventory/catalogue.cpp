#include "inventory/catalogue.h"

#include <string>

namespace tw::inventory {

namespace {
using K = ItemKind;
namespace keys = game::keys;

// Id, name, kind, panel frame, taken flag, gone flag. The holders a piece fills carry the
// target's numbers: round2 fills holder 1, so its gone flag is round1_hitted.
constexpr std::array<Item, kItemCount> kItems{{
    {1, "winebottle", K::Single, 0, "winebottleNum", ""},
    {2, "cloth1", K::Single, 0, "cloth1Num", "cloth1_hitted"},
    {3, "tablet", K::Stacked, 0},
    {4, "remote1", K::Single, 0, "remote1Num", "remote1_hitted"},
    {5, "hammer", K::Single, 0, "hammerNum", "hammer_hitted"},
    {6, "round1", K::Single, 0, "round1Num", "round3_hitted"},
    {7, "mobile1", K::Examined, 4, "mobile1Num", "MobileDone"},
    {8, "paper1", K::Examined, 2, "paper1Num", "NewsensDone"},
    {9, "glass", K::Stacked, 0},
    {10, "wheel", K::Stacked, 0},
    {11, "mirror1", K::Single, 0, "mirror1Num", "mirror1_hitted"},
    {12, "key1", K::Single, 0, "key1Num", "key1_hitted"},
    {13, "icon1", K::Single, 0, "icon1Num", "icon2_hitted"},
    {14, "round2", K::Single, 0, "round2Num", "round1_hitted"},
    {15, "round3", K::Single, 0, "round3Num", "round2_hitted"},
    {16, "piece1", K::Single, 0, "piece1Num", "piece1_hitted"},
    {17, "piece2", K::Examined, 3, "piece2Num", "screwdriverNum"},
    {18, "screwdriver", K::Single, 0, "screwdriverNum", "screwdriver_hitted"},
    {19, "icon2", K::Single, 0, "icon2Num", "icon1_hitted"},
    {20, "colorframe", K::Single, 0, "colorframeNum", "colorframe_hitted"},
    {21, "round4", K::Single, 0, "round4Num", "round4_hitted"},
    {22, "round5", K::Single, 0, "round5Num", "round5_hitted"},
    {23, "rod", K::Examined, 5, "rodNum", "rod1Num"},
    {24, "rod1", K::Single, 0, "rod1Num", "rod1_hitted"},
    {25, "icon3", K::Single, 0, "icon3Num", "icon3_hitted"},
}};

const std::array<StackedItem, 3> kStacked{{
    {3, keys::TabletCount, keys::tabletHitted},
    {9, keys::GlassCount, keys::glassHitted},
    {10, keys::WheelCount, keys::wheelHitted},
}};


}  // namespace

const std::array<Item, kItemCount>& catalogue() { return kItems; }

bool goneForGood(const game::MyVar& v, const Item& it) {
    if (it.id == 1) {
        for (int n = 1; n <= 4; ++n) {
            if (!v.isTrue(game::keys::winebottleHitted(n))) return false;
        }
        return true;
    }
    if (it.gone.empty()) return false;
    return v.isTrue(game::keyNamed(it.gone));
}

const Item* item(int id) { return id >= 1 && id <= kItemCount ? &kItems[static_cast<std::size_t>(id - 1)] : nullptr; }

namespace {
bool isItemId(std::string_view digits) {
    for (const Item& it : kItems) {
        if (std::to_string(it.id) == digits) return true;
    }
    return false;
}
}  // namespace

const platform::NameTable kItemTable{"an item id of the catalogue", "src/inventory/catalogue.cpp", isItemId};

const std::array<StackedItem, 3>& stackedItems() { return kStacked; }

const StackedItem* stacked(int id) {
    for (const StackedItem& s : kStacked) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

const std::array<ClosingRow, 8>& closingRows() {
    // Made on first use: the keys come from the key table.
    static const std::array<ClosingRow, 8> kClosing{{
    {1, "f3", "Clip4.mv28", "dd.draw8", "a4", keys::winebottleNum, "a5"},
    {5, "main", "Clip1.mv6", "box1", "a4", keys::hammerNum, "a5"},
    {10, "f1", "Clip2.mv11", "box1", "a3", keys::wheelNum(1), "a4"},
    {21, "main", "Clip1.mv9", "dd.draw1", "a4", keys::round4Num, "a5"},
    {3, "main", "Clip1.mv9", "dd.draw3", "a4", keys::tabletNum(4), "a5"},
    {14, "f3", "Clip4.mv24", "box1", "a3", keys::round2Num, "a4"},
    {17, "main", "Clip1.mv8", "dd.draw5", "a4", keys::piece2Num, "a5"},
    {15, "main", "Clip1.mv8", "dd.draw6", "a4", keys::round3Num, "a5"},
}};
    return kClosing;
}

const ClosingRow* closingRow(int itemId) {
    for (const ClosingRow& r : closingRows()) {
        if (r.item == itemId) return &r;
    }
    return nullptr;
}

}  // namespace tw::inventory
