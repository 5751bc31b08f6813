// The computer players' turns: the draw a computer player keeps (luck for
// a ready one, the least useful candidate otherwise), where its discard is
// shown leaving, and making its hand ready or complete from its target.
#pragma once
#include <cstdint>

// The kind-count work table shared by the computer players and the
// human's draw: every slot with an id above 0 and below 380 whose meld
// state is 0 counts its kind.
void MahjongCountKinds(const int32_t* ids, const int32_t* melds);
int32_t* GetKindWorkTable();

// The tile the computer player (0 to 2) draws this turn (-1 for another
// player or an empty wall).
int32_t MahjongThinkComDiscard(int32_t com);
// A ready computer player's luck draw: four candidates, the first winning
// one kept, or a plain draw.
int32_t MahjongLuckyComDraw(int32_t com);
// The slot the discard is shown leaving: 0 to 12, or 13 for the drawn tile.
int32_t MahjongGetDiscardSlot(int32_t com);
// Makes the hand ready from the target hand; 0 when the target cannot be
// drawn (nothing changes).
int32_t MahjongComSetReady(int32_t com, int32_t tileId);
// Makes the hand complete from the target hand; 0 when it cannot be drawn.
int32_t MahjongComSetComplete(int32_t com);
// The visible hand: the prepared hand of a ready computer player, else the
// target kinds * 10 in each concealed slot.
void MahjongComResetHand(int32_t com);
