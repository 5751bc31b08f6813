// The yaku of a winning hand's readings, dora included.
#pragma once
#include <cstdint>

#include "mahjong/eval_context.h"

// Evaluates the context's hand: 0 when it has no winning shape (the
// context unchanged) or no reading has a yaku, else the best total in
// units of 100 (the context holds the best reading's result).
int32_t MahjongEvaluateYaku(TMahjongEvalContext* context);
// Adds an entry to the current result list; past eight entries the eighth
// becomes "その他" and takes the han. `isYaku` false for dora.
void MahjongAddYaku(const char* name, int32_t han, bool isYaku);
// Runs (or triplets and kans) of the current reading whose first kind is
// the kind; `withOpen` false counts only melds that are not open.
int MahjongCountRuns(int32_t kind, bool withOpen);
int MahjongCountPungs(int32_t kind, bool withOpen);
// -1 when no meld of the current reading is open, else 0.
int32_t MahjongIsClosedDecomposition();
// Adds the dora entry of the context's hand and indicator list.
void MahjongYakuDora(const TMahjongEvalContext* context);
