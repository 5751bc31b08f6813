// Edge and shadow styles of drawn text: which paints of the text's mask come
// before the text itself, at what offsets and in what colours, and how far
// the drawn rectangle grows. The style is bits 24-30 of the edge word, the
// edge colour its bits 0-23; style 127 (edge word -1) and every style above
// 7 draw the text alone.
#pragma once
#include <cstdint>

// The player's text settings that styles 4 to 7 follow.
struct TEdgeSettings {
    int fontBold;    // registry FontBold, default 0
    int fontShadow;  // FontShadow, default 1
    int fuchidori;   // Fuchidori, default 1
};

struct TEdgePaint {
    int dx;
    int dy;
    int colour;  // r | g << 8 | b << 16
};

inline constexpr int kMaxEdgePaints = 16;

struct TEdgePlan {
    int count;
    TEdgePaint paints[kMaxEdgePaints];  // in drawing order, before the text
    int growWidth;                      // added to the drawn rectangle
    int growHeight;
};

// (edge word >> 24) & 0x7F.
int EdgeStyleOf(int32_t edgeWord);
// Whether the style reads the player's settings.
bool EdgeStyleUsesSettings(int style);
// The paints for a text of `size` pixels. Units: U = max(1, size / 18),
// V = max(1, size / 9).
TEdgePlan PlanTextEdges(int32_t edgeWord, int size, int32_t textColour, const TEdgeSettings& settings);
// Reads the three settings from the program's registry key.
TEdgeSettings ReadEdgeSettings();
