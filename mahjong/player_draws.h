// The human's draw, biased by luck and bad luck, and the dora indicators
// picked to suit or spite computer players of certain patterns.
#pragma once
#include <cstdint>

// The tile the human draws.
int32_t MahjongPlayerDraw();
// A candidate's value for the human: above 1000 when it wins, else how well
// it fits the hand counted in the kind work table.
int32_t MahjongTileValue(int32_t tileId);
// One dora indicator from the wall.
int32_t MahjongPickDoraIndicator();
// Adds one dora and one ura-dora indicator while fewer than six are out.
void MahjongAddDora();
