// Test helper: hands written as "123m456p789s11z" (m characters 1-9, p
// circles 11-19, s bamboo 21-29, z honours 1-7 = 31-37) with melds in front.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mahjong/tiles.h"

// Kinds of a notation string, in writing order.
inline std::vector<int32_t> ParseKinds(const std::string& text) {
    std::vector<int32_t> kinds;
    std::vector<int32_t> numbers;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            numbers.push_back(ch - '0');
            continue;
        }
        const int32_t base = ch == 'm' ? 0 : ch == 'p' ? 10 : ch == 's' ? 20 : 30;
        for (int32_t n : numbers) kinds.push_back(base + n);
        numbers.clear();
    }
    return kinds;
}

// A meld in front of the concealed tiles: 'c' chi, 'p' pon, 'k' open kan,
// 'K' closed kan, and its three kinds (a kan's fourth tile is implied).
struct TTestMeld {
    char type;
    std::string tiles;
};

struct TTestHand {
    int32_t hand[kHandSlots];
    int32_t melds[kHandSlots];
    int32_t flags[kHandSlots];
};

// Ids are given copies 0, 1, 2, ... per kind in order (the first two 5s of
// circles are the red fives). Slots fill in writing order, so the last
// tile of a 14-tile hand is the winning tile in slot 13; empty slots hold
// 600.
inline TTestHand MakeTestHand(const std::string& concealed, const std::vector<TTestMeld>& melds = {}) {
    TTestHand h{};
    std::map<int32_t, int32_t> copies;
    int slot = 0;
    for (const TTestMeld& meld : melds) {
        const int32_t state = meld.type == 'c' ? 1 : meld.type == 'p' ? 4 : meld.type == 'k' ? 5 : -1;
        int k = 0;
        for (int32_t kind : ParseKinds(meld.tiles)) {
            h.hand[slot] = kind * 10 + copies[kind]++;
            h.melds[slot] = state == 1 ? 1 + k : state;
            ++slot;
            ++k;
        }
        if (meld.type == 'k' || meld.type == 'K') copies[ParseKinds(meld.tiles)[0]]++;
    }
    for (int32_t kind : ParseKinds(concealed)) {
        if (slot < kHandSlots) h.hand[slot++] = kind * 10 + copies[kind]++;
    }
    while (slot < kHandSlots) h.hand[slot++] = kEmptySlot;
    return h;
}
