// The yaku-name table (see yaku_names.h), converted to the code page once.
#include "mahjong/yaku_names.h"

#include <cstring>
#include <string>

#include "platform/text_codec.h"

namespace {

// A string's position is its index, so the order must follow TYakuIndex: "国士無双" stands at 17,
// which is kYakuThirteenOrphans.
constexpr const char* kYakuNamesUtf8[kYakuNameCount] = {
    "その他", "天和", "地和", "人和", "九連宝燈", "緑一色", "大車輪", "字一色", "大三元", "百万石",
    "四槓子", "四連刻", "清老頭", "大四喜", "小四喜", "四暗刻単騎", "四暗刻", "国士無双", "清一色", "混一色",
    "混老頭", "二盃口", "ジュンチャン", "三槓子", "小三元", "三暗刻", "三連刻", "対々和", "七対子", "一気通貫",
    "三色同刻", "三色同順", "チャンタ", "ダブル立直", "ハイテイ", "嶺上開花", "タンヤオ", "平和", "一盃口", "立直",
    "一発", "自摸", "ダブ東", "ダブ南", "ダブ西", "ダブ北", "東", "南", "西", "北",
    "白", "発", "中", "ドラドラ", "ドラ３", "ドラ４", "ドラ５", "ドラ６", "ドラ７", "ドラ８",
    "ドラ爆", "ドラ", "役牌",
};

std::string CodePageNameTable[kYakuNameCount];
bool CodePageNamesReady = false;

// Converts the table on the first call only. The flag never goes back to false, so the strings are
// not reassigned and the pointers GetYakuName hands out stay valid.
const std::string* CodePageNames() {
    if (!CodePageNamesReady) {
        for (int k = 0; k < kYakuNameCount; ++k) CodePageNameTable[k] = platform::FromUtf8(kYakuNamesUtf8[k]);
        CodePageNamesReady = true;
    }
    return CodePageNameTable;
}

}  // namespace

const char* GetYakuName(int32_t index) {
    if (index < 0 || index >= kYakuNameCount) return "";
    return CodePageNames()[index].c_str();
}

// Compares bytes with the converted names, so a UTF-8 name would miss wherever the two encodings
// differ; `name` must not be null.
int32_t FindYakuIndex(const char* name) {
    const std::string* names = CodePageNames();
    for (int k = 0; k < kYakuNameCount; ++k) {
        if (names[k] == name) return k;
    }
    return -1;
}
