// The full-screen mode list (see screen_modes.h).
#include "shell/screen_modes.h"

#include <algorithm>
#include <cstdio>

#include "engine/errors.h"
#include "graphics/full_screen.h"
#include "platform/window.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/services/registry.h"

namespace {

// Builds the list of full-screen choices and stores the one picked. BuildScreenModeList puts the
// standard entries first, adds the display's modes that pass the size, colour-depth and duplicate
// checks, and marks one entry as selected. StoreScreenMode writes an entry's five integers to the
// registry and sets the geometry again, while StoreScreenFit derives the fit value from the
// entry's type. SameMode leaves the type out, which is enough to spot a repeated display mode;
// IsCurrentScreenMode includes it.
bool SameMode(const TScreenModeEntry& a, const TScreenModeEntry& b) {
    return a.refresh == b.refresh && a.bits == b.bits && a.width == b.width && a.height == b.height;
}

void AddStandardEntries(bool standAlone, TScreenModeList* list) {
    const bool detect = GetEnvDetectWideMonitor() != 0;
    const int aspect = GetMonitorAspectClass();
    TScreenModeEntry standard;
    standard.label = !detect ? "표준" : (standAlone ? "표준(4:3 우선)/고속" : "標準(4:3優先)");
    // Added in every case with all five integers 0, so index 0, the default selection, is valid.
    list->entries.push_back(standard);
    if (!detect || aspect == 0) return;
    list->entries.push_back({0, 0, 1, 0, 0, "표준(16:10 우선)/고속"});
    list->entries.push_back({0, 0, 2, 0, 0, "표준(16:9 우선)/고속"});
    const int clientWidth = GetEnvClientWidth();
    const int clientHeight = GetEnvClientHeight();
    const int screenWidth = GetScreenWidth();
    const int screenHeight = GetScreenHeight();
    int width = 0, height = 0;
    // The settings page tests the client's width alone, the stand-alone dialog its height too. An
    // 800x600 client on a 1280x800 screen gets 1024x768; on an 800x600 screen width stays 0 and no
    // enlarged entry is added.
    if (clientWidth == 800 && (!standAlone || clientHeight == 600) && screenWidth >= 1024 && screenHeight >= 768) {
        width = 1024;
        height = 768;
    } else if (clientWidth == 1024 && (!standAlone || clientHeight == 768) && screenWidth >= 1280 &&
               screenHeight >= 1024) {
        width = 1280;
        height = 1024;
    }
    if (width == 0) return;
    list->entries.push_back({0, 0, 3, width, height, "와이드지원 - 최적화 확대/약간 고속"});
    if (aspect == 1) list->entries.push_back({0, 0, 4, width, height, "와이드지원 - 최적화 확대 2/중속"});
}

// The smallest display mode listed.
void MinimumModeSize(bool standAlone, int* width, int* height) {
    const int clientWidth = GetEnvClientWidth();
    const int clientHeight = GetEnvClientHeight();
    if (!standAlone) {
        *width = clientWidth;
        *height = clientHeight;
        return;
    }
    *width = std::min(clientWidth, GetScreenWidth());
    // With WideMode on, three quarters of the client height are enough: 600 becomes 450.
    const int wantedHeight = ReadProgramRegInt("WideMode", 0) != 0 ? clientHeight * 3 / 4 : clientHeight;
    *height = std::min(GetScreenHeight(), wantedHeight);
    // The reduction can only lower the limits: variant 2 turns 1280x720 into 800x450, which lets
    // smaller modes in.
    const int variant = GetWindowReduction();
    if (variant == 1) {
        *width = std::min(*width, 1024);
        *height = std::min(*height, 512);
    } else if (variant == 2) {
        *width = std::min(*width, 800);
        *height = std::min(*height, 450);
    }
}

}  // namespace

bool IsCurrentScreenMode(const TScreenModeEntry& entry) {
    return entry.refresh == GetFullScreenFreq() && entry.bits == GetFullScreenBits() &&
           entry.type == GetFullScreenWide() && entry.width == GetRegWidth() && entry.height == GetRegHeight();
}

TScreenModeList BuildScreenModeList(bool standAlone) {
    TScreenModeList list;
    AddStandardEntries(standAlone, &list);
    const bool detect = GetEnvDetectWideMonitor() != 0;
    if (detect) {
        // The dialog preselects by monitor class, the settings page by the stored type, and
        // without a match index 0 stays. A display mode equal to the current settings replaces
        // this choice below.
        const int wanted = standAlone ? GetMonitorAspectClass() : GetFullScreenWide();
        for (size_t k = 0; k < list.entries.size(); ++k)
            if (list.entries[k].type == wanted) {
                list.selected = static_cast<int>(k);
                break;
            }
    }
    int minimumWidth = 0, minimumHeight = 0;
    MinimumModeSize(standAlone, &minimumWidth, &minimumHeight);
    platform::TDisplayMode mode;
    for (int index = 0; platform::EnumDisplayMode(index, &mode); ++index) {
        if (!detect && (mode.width != GetEnvClientWidth() || mode.height != GetEnvClientHeight())) continue;
        // The height test has to stay ahead of the division by mode.height in the type rule.
        if (mode.bitsPerPixel < 15 || mode.width < minimumWidth || mode.height < minimumHeight || mode.height <= 0)
            continue;
        TScreenModeEntry entry;
        entry.refresh = mode.refreshRate;
        entry.bits = mode.bitsPerPixel;
        // The ratio is a whole percentage: 1024x768 gives 133, type 0, and 1280x800 gives 160,
        // type 1.
        entry.type = mode.width * 100 / mode.height > 135 ? 1 : 0;
        entry.width = mode.width;
        entry.height = mode.height;
        // Standard entries can't match, since their bits are 0 and a mode that gets here has at
        // least 15.
        if (std::any_of(list.entries.begin(), list.entries.end(),
                        [&entry](const TScreenModeEntry& e) { return SameMode(e, entry); }))
            continue;
        char label[64];
        if (mode.refreshRate != 0)
            std::snprintf(label, sizeof label, "%dx%d %dBit %dHz", mode.width, mode.height, mode.bitsPerPixel,
                          mode.refreshRate);
        else
            std::snprintf(label, sizeof label, "%dx%d %dBit", mode.width, mode.height, mode.bitsPerPixel);
        entry.label = label;
        // The entry isn't in the list yet, so the present size is the index it will get.
        if (IsCurrentScreenMode(entry)) list.selected = static_cast<int>(list.entries.size());
        list.entries.push_back(entry);
    }
    return list;
}

bool HasFitOption() { return GetEnvInt("FITTOSCREEN", 0) != 0; }

void StoreScreenFit(const TScreenModeEntry& entry, bool fitChecked) {
    // -1 keeps the stored fit, as for types 0 to 2 when no fit box is offered. Type 3 gives 2 for
    // monitor class 1 and 3 for class 2. StoreScreenMode sets that class, so calling it first can
    // change the result.
    int fit = -1;
    if (entry.type == 3) {
        fit = GetMonitorAspectClass() + 1;
    } else if (entry.type == 4) {
        fit = 4;
    } else if (HasFitOption()) {
        fit = fitChecked ? 1 : 0;
        if (fit != GetFullScreenFit()) RequestScreenMode(0);
    }
    if (fit != -1) StoreFullScreenFit(fit);
}

void StoreScreenMode(const TScreenModeEntry& entry) {
    // Picking the current mode again must not leave full screen or redo the geometry.
    if (IsCurrentScreenMode(entry)) return;
    SetFullScreenFreq(entry.refresh);
    SetFullScreenBits(entry.bits);
    WriteProgramRegInt("FullScFreq", entry.refresh);
    WriteProgramRegInt("FullScBits", entry.bits);
    WriteProgramRegInt("FullScWide5", entry.type);
    WriteProgramRegInt("RegWidth3", entry.width);
    WriteProgramRegInt("RegHeight3", entry.height);
    RequestScreenMode(0);
    if (GetEnvDetectWideMonitor() != 0) {
        SetMonitorAspectClass(entry.type);
        SetFullScreenWidth(GetRegWidth());
        SetFullScreenHeight(GetRegHeight());
    } else {
        // Without wide-monitor detection the entry's type and size are written to the registry,
        // but the client's size is what gets set here.
        SetMonitorAspectClass(0);
        SetFullScreenWidth(GetEnvClientWidth());
        SetFullScreenHeight(GetEnvClientHeight());
    }
    InitWindowGeometry(GetEnvClientWidth(), GetEnvClientHeight(), GetReleaseMode() != 1 ? 1 : 0);
    SetDisplayModeFrequency(entry.refresh, entry.bits);
    FitMenuBarToWorkArea();
}

void StoreWindowSize(int size) {
    // A negative size skips just the write; the reduction is still set and applied.
    if (size >= 0) WriteProgramRegInt("RegSyukusyou", size);
    SetWindowReduction(GetWindowReduction());
    ApplyWindowReduction();
}
