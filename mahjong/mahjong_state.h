// The engine's copy of the mahjong script variables. Scripts hold the whole
// game in global variables; every mahjong built-in loads them all into this
// copy first (MahjongLoadVars) and, with few exceptions, stores them back
// last (MahjongStoreVars). Between built-ins the copy is stale and scripts
// may change any variable. Each field persists for the whole run, so a
// variable missing at one load keeps the value of the last exchange.
#pragma once
#include <cstdint>

#include "mahjong/tiles.h"

inline constexpr int kDiscardSlots = 40;
inline constexpr int kDoraSlots = 12;
inline constexpr int kYakuSlots = 8;

// Two-dimensional fields are stored row by row: computer player c, slot s
// at c * kHandSlots + s (c * kDiscardSlots + s for discards).
struct TMahjongState {
    // The human.
    int32_t myScore;  // points, units of 100
    int32_t myHand[kHandSlots];
    int32_t myMeldStates[kHandSlots];
    int32_t myCalledFlags[kHandSlots];
    int32_t myDiscards[kDiscardSlots];  // tile ids, -1 ends
    int32_t myRiichi;                   // 0 none, 1 riichi, 2 double riichi
    int32_t myRiichiFirstRound;
    int32_t myWind;  // 0 east (dealer) to 3 north
    int32_t myLuck;
    int32_t myUnluck;
    // The table.
    int32_t firstDealer;
    int32_t roundWind;
    int32_t handCounter;  // moves the seat winds
    int32_t kanCount;     // -1 stops further kans
    int32_t counterSticks;
    int32_t riichiSticks;
    int32_t dora[kDoraSlots];     // indicator tile ids, -1 ends
    int32_t uraDora[kDoraSlots];  // indicator tile ids, -1 ends
    int32_t players;              // 2, 3 or 4
    int32_t drawsLeft;
    int32_t readyDiscards[kHandSlots];  // 1 where a discard keeps the human ready
    // The computer players.
    int32_t comTargetKinds[kComCount * kHandSlots];
    int32_t comPreparedHands[kComCount * kHandSlots];
    int32_t comTargetMelds[kComCount * kHandSlots];
    int32_t comPreparedMelds[kComCount * kHandSlots];
    int32_t comWantsRiichi[kComCount];
    int32_t comCallMode[kComCount];
    int32_t comHandProgress[kComCount];
    int32_t comReady[kComCount];
    int32_t favouredCom;
    int32_t comDiscards[kComCount * kDiscardSlots];
    int32_t comScores[kComCount];
    int32_t comWinds[kComCount];
    int32_t comHands[kComCount * kHandSlots];
    int32_t comMeldStates[kComCount * kHandSlots];
    int32_t comCalledFlags[kComCount * kHandSlots];
    int32_t comRiichi[kComCount];
    int32_t comRiichiFirstRound[kComCount];
    int32_t comIds[kComCount];
    int32_t comLevels[kComCount];  // hand pattern ids
    int32_t comStrength[kComCount];
    int32_t comLuck[kComCount];
    int32_t comUnluck[kComCount];
    int32_t playerLuckSeeds[4];
    int32_t playerUnluckSeeds[8];
    // Flags of the hand and of the evaluation.
    int32_t tsumoNotWait;
    int32_t quit;
    int32_t winner;
    int32_t firstTurnWin;
    int32_t lastTile;  // no kan while set
    int32_t selfDraw;
    int32_t afterKan;
    int32_t kanDoraOpen;
    int32_t lastDiscard;  // the tile that calls take
    int32_t lastDiscardPlayer;
    // Rules (persistent variables, loaded only).
    int32_t ruleOpenTanyao;
    int32_t ruleTsumoPinfu;
    int32_t ruleUraDora;
    int32_t ruleKanDora;
    int32_t ruleRedFives;
    int32_t ruleDobon;
    int32_t ruleTonnan;
    int32_t ruleSyairi;
    int32_t ruleOyanagare;
    // 0: the fixed default rules instead of the five rules above.
    int32_t rulesInForce;
    int32_t specialMatch;
    // The result of the last scoring, stored only: written by the scoring
    // and put over the script's result variables by every store.
    int32_t yakuNumbers[kYakuSlots];  // yaku-name indexes, -1 ends
    int32_t yakuHan[kYakuSlots];
    int32_t fuTotal;
    int32_t hanTotal;
    int32_t limitClass;
    int32_t scoreTotal;
    int32_t scoreNonDealer;  // each non-dealer's payment on a self-draw
    int32_t scoreDealer;     // the dealer's payment on a self-draw
    int32_t resultSelfDraw;
    int32_t resultRiichi;
    int32_t resultWind;
};

// The program's engine copy.
TMahjongState& GetMahjongState();
// Back to the start of a run: every field 0, the two dora lists empty.
void ResetMahjongState();

// Copies every loaded variable into the engine copy, in table order.
void MahjongLoadVars();
// Copies every stored field back into its variable, in table order, the
// result fields last.
void MahjongStoreVars();

// One variable's exchange. A variable that is missing (or, under an array
// name, holds no number array; under a scalar name, holds a string or an
// array) is reported in an error box and nothing is copied.
void MahjongLoadScalar(const char* name, int32_t* field);
void MahjongStoreScalar(const char* name, const int32_t* field);
// The first min(element count, capacity) elements, from element 0; the
// element count of a script array is the product of its last two
// dimensions.
void MahjongLoadArray(const char* name, int32_t* field, int capacity);
void MahjongStoreArray(const char* name, const int32_t* field, int capacity);

// The end of a storing mahjong built-in: stores the state, then pushes the
// one int result.
int FinishMahjongBuiltin(int32_t result);
