// Edge and shadow styles of drawn text (see text_edges.h).
#include "graphics/text_edges.h"

#include <algorithm>

#include "shell/services/registry.h"

namespace {

// Turns an edge word, size and text colour into a list of offset paints and the growth of the
// drawn rectangle. The style picks the case, which appends paints in drawing order, later ones
// over earlier ones. RenderText fetches the settings only for styles that use them, then paints
// the list and last the text.
constexpr int32_t kColourBits = 0xFFFFFF;

void Add(TEdgePlan* plan, int dx, int dy, int32_t colour) {
    if (plan->count < kMaxEdgePaints) plan->paints[plan->count++] = TEdgePaint{dx, dy, colour & kColourBits};
}

// The eight paints around the text; with b = u the plain eight-direction
// outline, with a larger b the right and lower sides reach further.
void AddOutline(TEdgePlan* plan, int b, int u, int32_t colour) {
    Add(plan, b, u, colour);
    Add(plan, -u, u, colour);
    Add(plan, b, -u, colour);
    Add(plan, -u, -u, colour);
    Add(plan, b, 0, colour);
    Add(plan, -u, 0, colour);
    Add(plan, 0, -u, colour);
    Add(plan, 0, b, colour);
}

}  // namespace

// The mask drops the sign bits that shifting a negative word brings in: -1 gives 127.
int EdgeStyleOf(int32_t edgeWord) { return (edgeWord >> 24) & 0x7F; }

bool EdgeStyleUsesSettings(int style) { return style >= 4 && style <= 7; }

TEdgePlan PlanTextEdges(int32_t edgeWord, int size, int32_t textColour, const TEdgeSettings& settings) {
    TEdgePlan plan{};
    const int u = std::max(1, size / 18);
    const int v = std::max(1, size / 9);
    const int32_t e = edgeWord;
    const int style = EdgeStyleOf(edgeWord);
    switch (style) {
    case 0:
        Add(&plan, v, u, e);
        break;
    case 1:
        AddOutline(&plan, u, u, e);
        break;
    case 2:
        AddOutline(&plan, u, u, e);
        Add(&plan, 2 * u, 2 * u, e);
        Add(&plan, 2 * u, u, e);
        break;
    case 3:
        // The OR lifts each channel to at least 128, so a black edge gets a grey shadow.
        Add(&plan, 2 * u, 2 * u, e | 0x808080);
        Add(&plan, 2 * u, u, e | 0x808080);
        AddOutline(&plan, u, u, e);
        break;
    case 4:
    case 5:
    case 6:
    case 7: {
        // Bold repaints the text one pixel to the right, so the outline's right side moves out by
        // one too.
        const int b = settings.fontBold != 0 ? u + 1 : u;
        if (settings.fontShadow != 0) {
            const int dx = style == 5 ? b + u + 1 : b + u;
            const int32_t shadow = style >= 6 ? (e & kColourBits) : (e | 0x505050);
            Add(&plan, dx, 2 * u, shadow);
            Add(&plan, dx, 2 * u, shadow);
        }
        if (settings.fuchidori != 0) AddOutline(&plan, b, u, e);
        if (settings.fontBold != 0) Add(&plan, 1, 0, textColour);
        break;
    }
    default:
        return plan;
    }
    // Growth follows style and size, not the settings: at size 36 (u 2, v 4) style 1 adds 5 by 2,
    // style 4 adds 9 by 4.
    if (style <= 1) {
        plan.growWidth = v + 1;
        plan.growHeight = u;
    } else {
        plan.growWidth = 2 * v + 1;
        plan.growHeight = 2 * u;
    }
    return plan;
}

TEdgeSettings ReadEdgeSettings() {
    TEdgeSettings settings{};
    settings.fontBold = ReadProgramRegInt("FontBold", 0);
    settings.fontShadow = ReadProgramRegInt("FontShadow", 1);
    settings.fuchidori = ReadProgramRegInt("Fuchidori", 1);
    return settings;
}
