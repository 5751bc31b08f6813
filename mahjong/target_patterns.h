// The target hand of each pattern id (1 to 106), built from the base hands.
#pragma once
#include <cstdint>

#include "mahjong/target_builders.h"

inline constexpr int32_t kFirstPatternId = 1;
inline constexpr int32_t kLastPatternId = 106;

// 1 for the patterns that always use their own builder, 0 for the others
// (and for ids outside 1 to 106).
int32_t GetPatternFlag(int32_t patternId);
// Runs the pattern's own builder on a fresh target; false, nothing built,
// for an id outside 1 to 106.
bool BuildPatternHand(TMahjongTarget* target, int32_t patternId);
// The four generic hands (J, K, A, F) and the default hands (J, E, A, F),
// by a draw of 0 to 3.
void BuildGenericHand(TMahjongTarget* target, int32_t choice);
void BuildDefaultHand(TMahjongTarget* target, int32_t choice);
