// The evaluation of a winning hand: its context (inputs and best result),
// the readings (decompositions) of the hand, and the yaku entries.
#pragma once
#include <cstdint>

#include "mahjong/tiles.h"

inline constexpr int kYakuEntries = 8;
inline constexpr int kYakuNameBytes = 64;
inline constexpr int kDoraListSlots = 24;
inline constexpr int kMaxReadings = 3;
inline constexpr int kMeldsPerReading = 4;

// One scored yaku: its name in the code page (empty: a free entry) and
// its han (a yakuman 100, a double yakuman 200).
struct TMahjongYakuEntry {
    char name[kYakuNameBytes];
    int32_t han;
};

struct TMahjongEvalContext {
    // The best reading's result.
    TMahjongYakuEntry results[kYakuEntries];
    int32_t fu;
    int32_t han;
    int32_t score;  // units of 100
    int32_t dealerPayment;
    int32_t childPayment;
    // Inputs.
    int32_t isTsumo;
    int32_t riichi;  // 0 none, 1 riichi, 2 double riichi
    int32_t seatWind;
    int32_t roundWind;
    int32_t afterKan;
    int32_t ippatsu;
    int32_t firstTurn;
    int32_t lastTile;
    const int32_t* dora;  // indicator ids, -1 ends
    int32_t* hand;
    int32_t* melds;
    int32_t* calledFlags;
    const int32_t* waits;
};

enum TReadingShape : int32_t {
    kReadingEnd = -1,
    kReadingMelds = 0,
    kReadingSevenPairs = 1,
    kReadingThirteenOrphans = 2,
};

// Open codes of a reading's melds.
inline constexpr int32_t kOpenConcealed = 0;
inline constexpr int32_t kOpenClosedKan = -2;
inline constexpr int32_t kOpenByDiscard = 99;  // a concealed triplet completed by a discard

struct TMahjongDecomposition {
    int32_t shape;
    int32_t pairKind;
    int32_t pairFu;
    int32_t meldFirst[kMeldsPerReading];
    int32_t meldType[kMeldsPerReading];  // 1 run, 0 triplet or kan
    int32_t meldOpen[kMeldsPerReading];
    int32_t meldFu[kMeldsPerReading];
    int32_t fu;  // -1: no yaku
    int32_t han;
    int32_t total;
    int32_t dealerPayment;
    int32_t childPayment;
};

// The program's one context.
TMahjongEvalContext& GetMahjongEvalContext();
// The readings of the last evaluation (kMaxReadings + 1, ended by shape
// -1) and their result lists.
TMahjongDecomposition* GetMahjongReadings();
TMahjongYakuEntry* GetReadingResults(int reading);
