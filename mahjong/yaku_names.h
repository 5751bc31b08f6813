// The yaku-name table: the index scripts receive for each scored yaku.
#pragma once
#include <cstdint>

enum TYakuIndex : int32_t {
    kYakuOther = 0,
    kYakuTenhou = 1,
    kYakuChiihou = 2,
    kYakuRenhou = 3,
    kYakuNineGates = 4,
    kYakuAllGreen = 5,
    kYakuBigWheels = 6,
    kYakuAllHonours = 7,
    kYakuBigDragons = 8,
    kYakuMillionStones = 9,
    kYakuFourKans = 10,
    kYakuFourStepTriplets = 11,
    kYakuAllTerminals = 12,
    kYakuBigWinds = 13,
    kYakuLittleWinds = 14,
    kYakuFourConcealedSingle = 15,
    kYakuFourConcealed = 16,
    kYakuThirteenOrphans = 17,
    kYakuFullFlush = 18,
    kYakuHalfFlush = 19,
    kYakuTerminalsHonours = 20,
    kYakuTwoDoubleRuns = 21,
    kYakuPureOutside = 22,
    kYakuThreeKans = 23,
    kYakuLittleDragons = 24,
    kYakuThreeConcealed = 25,
    kYakuThreeStepTriplets = 26,
    kYakuAllTriplets = 27,
    kYakuSevenPairs = 28,
    kYakuStraight = 29,
    kYakuThreeColourTriplets = 30,
    kYakuThreeColourRuns = 31,
    kYakuMixedOutside = 32,
    kYakuDoubleRiichi = 33,
    kYakuLastTile = 34,
    kYakuAfterKan = 35,
    kYakuAllSimples = 36,
    kYakuPinfu = 37,
    kYakuDoubleRun = 38,
    kYakuRiichi = 39,
    kYakuIppatsu = 40,
    kYakuSelfDraw = 41,
    kYakuDoubleEast = 42,  // to 45 double north
    kYakuEast = 46,        // to 49 north
    kYakuWhite = 50,
    kYakuGreen = 51,
    kYakuRed = 52,
    kYakuDora2 = 53,
    kYakuDora3 = 54,
    kYakuDora4 = 55,
    kYakuDoraMany = 60,
    kYakuDora1 = 61,
};
inline constexpr int kYakuNameCount = 63;

// The name of an index in the code page ("" outside the table).
const char* GetYakuName(int32_t index);
// The index of a code-page name, or -1.
int32_t FindYakuIndex(const char* name);
