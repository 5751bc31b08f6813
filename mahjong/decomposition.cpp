// Readings and fu (see decomposition.h).
#include "mahjong/decomposition.h"

#include <algorithm>

#include "mahjong/shapes.h"

namespace {

// A called meld must start on one of these slots: ReadWithPair checks the meld state nowhere else.
constexpr int kGroupStarts[] = {0, 3, 6, 9, 12};
constexpr int32_t kDragonFirst = 35;

TMahjongDecomposition BlankReading() {
    TMahjongDecomposition d{};
    d.shape = kReadingEnd;
    return d;
}

bool AddMeld(TMahjongDecomposition* d, int* count, int32_t first, int32_t type, int32_t open, int32_t fu) {
    if (*count >= kMeldsPerReading) return false;
    d->meldFirst[*count] = first;
    d->meldType[*count] = type;
    d->meldOpen[*count] = open;
    d->meldFu[*count] = fu;
    ++*count;
    return true;
}

// One standard reading with the candidate as its pair; false when the
// concealed tiles do not form melds around it.
bool ReadWithPair(const TMahjongEvalContext& context, int32_t pair, TMahjongDecomposition* d) {
    *d = BlankReading();
    d->shape = kReadingMelds;
    d->pairKind = pair;
    // A working copy: the loops below use the counts up, while the shared ones must stay whole for
    // the next pair candidate.
    int32_t counts[kKindCount + 2] = {};
    std::copy(GetShapeCounts(), GetShapeCounts() + kKindCount, counts);
    counts[pair] -= 2;
    int melds = 0;
    for (int start : kGroupStarts) {
        const int32_t state = context.melds[start];
        const int32_t kind = TileKind(context.hand[start]);
        const int32_t base = GetMeldFuBase(kind);
        // Called melds take their 1-based position as open code, above 0 and below kOpenByDiscard,
        // which IsOpenCode relies on.
        const int32_t position = melds + 1;
        bool fits = true;
        if (state == kMeldChiFirst) {
            fits = AddMeld(d, &melds, kind, 1, position, 0);
        } else if (state == kMeldPon) {
            fits = AddMeld(d, &melds, kind, 0, position, base);
        } else if (state == kMeldOpenKan) {
            fits = AddMeld(d, &melds, kind, 0, position, 4 * base);
        } else if (state == kMeldClosedKan) {
            // The base counts 1, 2, 4 or 8 times for a pon, concealed triplet, open kan or closed
            // kan: 4, 8, 16 or 32 fu for terminals.
            fits = AddMeld(d, &melds, kind, 0, kOpenClosedKan, 8 * base);
        }
        if (!fits) return false;
    }
    for (int kind = 1; kind <= 29; ++kind) {
        const int32_t c = counts[kind];
        if (c == 0) continue;
        if (c < 0 || c > 4) return false;
        // Lower kinds are used up by now, so the tiles left of this kind must start melds
        // themselves. Counts 4, 1, 1 for kinds 1 to 3 give a triplet of 1 and a run from 1.
        const int runs = c == 2 ? 2 : (c == 1 || c == 4 ? 1 : 0);
        if (c >= 3 && !AddMeld(d, &melds, kind, 0, kOpenConcealed, 2 * GetMeldFuBase(kind))) return false;
        for (int r = 0; r < runs; ++r) {
            if (!AddMeld(d, &melds, kind, 1, kOpenConcealed, 0)) return false;
        }
        counts[kind] = 0;
        counts[kind + 1] -= runs;
        counts[kind + 2] -= runs;
        // A run lacking a tile goes negative here. That also stops runs at the end of a suit: a
        // single 9 would take the empty kind 10 to -1.
        if (counts[kind + 1] < 0 || counts[kind + 2] < 0) return false;
    }
    for (int kind = 31; kind <= 37; ++kind) {
        if (counts[kind] == 0) continue;
        // Honours form no runs, so a count other than 0 or 3 rejects the pair candidate.
        if (counts[kind] != 3 || !AddMeld(d, &melds, kind, 0, kOpenConcealed, 8)) return false;
    }
    return true;
}

// True only for called melds: 0 and 99 leave remainder 0, and -2 keeps its sign in C++.
bool IsOpenCode(int32_t code) { return code % kOpenByDiscard > 0; }

// The kind of a wind from the script's 0 to 3 (no kind for another value).
int32_t WindKind(int32_t wind) { return wind >= 0 && wind <= 3 ? 31 + wind : -1; }

bool HasOpenMeld(const TMahjongDecomposition& d) {
    for (int32_t code : d.meldOpen) {
        if (IsOpenCode(code)) return true;
    }
    return false;
}

bool HasRunFrom(const TMahjongDecomposition& d, int32_t first) {
    for (int k = 0; k < kMeldsPerReading; ++k) {
        if (d.meldType[k] == 1 && d.meldFirst[k] == first) return true;
    }
    return false;
}

bool HasTripletOf(const TMahjongDecomposition& d, int32_t kind) {
    for (int k = 0; k < kMeldsPerReading; ++k) {
        if (d.meldType[k] == 0 && d.meldFirst[k] == kind) return true;
    }
    return false;
}

void CalcReadingFu(const TMahjongEvalContext& context, TMahjongDecomposition* d) {
    if (d->shape == kReadingSevenPairs) {
        d->fu = 25;
        return;
    }
    if (d->shape == kReadingThirteenOrphans) {
        d->fu = 30;
        return;
    }
    // The winning tile must lie in the drawn slot, for a win by discard as well.
    const int32_t w = TileKind(context.hand[kDrawnSlot]);
    // A self-draw starts from 22, a win by discard from 20 with a called meld and from 30 without
    // one.
    int32_t fu = context.isTsumo != 0 ? 22 : (HasOpenMeld(*d) ? 20 : 30);
    const int32_t seat = WindKind(context.seatWind);
    const int32_t round = WindKind(context.roundWind);
    if (d->pairKind == seat) d->pairFu += 2;
    // A pair that is both seat and round wind earns 2 fu, not 4.
    if (d->pairKind == round && round != seat) d->pairFu += 2;
    if (d->pairKind >= kDragonFirst && d->pairKind <= 37) d->pairFu += 2;
    fu += d->pairFu;
    const bool suit = w <= 30;
    if ((suit && w % 10 == 3 && HasRunFrom(*d, w - 2)) || (suit && w % 10 == 7 && HasRunFrom(*d, w))) {
        fu += 2;
    } else if (HasRunFrom(*d, w - 1) || w == d->pairKind) {
        fu += 2;
    } else if (HasTripletOf(*d, w)) {
        fu += 2;
    }
    // A discard that completes a triplet halves its fu, 8 to 4 for terminals. If the tile also
    // fits the pair or a run of this reading, the triplet keeps its concealed value.
    if (context.isTsumo == 0 && w != d->pairKind) {
        bool inRun = false;
        for (int k = 0; k < kMeldsPerReading; ++k) {
            if (d->meldType[k] == 1 && d->meldFirst[k] <= w && w <= d->meldFirst[k] + 2) inRun = true;
        }
        for (int k = 0; k < kMeldsPerReading && !inRun; ++k) {
            // Only a triplet of the hand can be the one the discard made.
            if (d->meldType[k] == 0 && d->meldFirst[k] == w && d->meldOpen[k] == kOpenConcealed) {
                d->meldOpen[k] = kOpenByDiscard;
                d->meldFu[k] /= 2;
            }
        }
    }
    // Summed last, so that the halved triplet is what counts.
    for (int32_t meldFu : d->meldFu) fu += meldFu;
    d->fu = fu;
}

}  // namespace

int32_t GetMeldFuBase(int32_t kind) {
    if (!IsUsedKind(kind)) return 0;
    if (kind > 30 || kind % 10 == 1 || kind % 10 == 9) return 4;
    return 2;
}

void MahjongDecompose(TMahjongEvalContext* context) {
    TMahjongDecomposition* readings = GetMahjongReadings();
    for (int k = 0; k <= kMaxReadings; ++k) readings[k] = BlankReading();
    int n = 0;
    const int32_t* pairs = GetPairCandidates();
    int pairCount = 0;
    // Candidates are counted even when they give no reading or the list is full, because the
    // seven-pairs test below needs the full number.
    for (int k = 0; k < kPairCandidateSlots && pairs[k] != 0; ++k) {
        ++pairCount;
        TMahjongDecomposition d;
        if (n < kMaxReadings && ReadWithPair(*context, pairs[k], &d)) readings[n++] = d;
    }
    if (n == 0 && MahjongIsAgari(nullptr, nullptr) == kShapeThirteenOrphans) {
        readings[n] = BlankReading();
        readings[n++].shape = kReadingThirteenOrphans;
    }
    if (n < kMaxReadings && pairCount == 7) {
        readings[n] = BlankReading();
        readings[n++].shape = kReadingSevenPairs;
    }
    readings[n] = BlankReading();
}

// The fresh decomposition also zeroes pairFu, to which CalcReadingFu adds.
void MahjongCalcFu(TMahjongEvalContext* context) {
    MahjongDecompose(context);
    TMahjongDecomposition* readings = GetMahjongReadings();
    for (int k = 0; k < kMaxReadings && readings[k].shape != kReadingEnd; ++k) CalcReadingFu(*context, &readings[k]);
}
