// The full-screen mode list of the screen options: the standard modes for
// the monitor's shape first, then the primary display's own modes, each
// entry with the five integers it stands for; and what OK does with the
// choice, for the stand-alone dialog and the settings' screen page alike.
#pragma once
#include <string>
#include <vector>

struct TScreenModeEntry {
    int refresh = 0;  // 0 = any
    int bits = 0;     // 0 = any
    // 0, 1, 2: the standard modes for a 4:3, 16:10-like and wider monitor;
    // 3 and 4: the two enlarged wide modes; a display mode: 1 when wider
    // than 1.35:1, else 0.
    int type = 0;
    int width = 0;  // 0 = any
    int height = 0;
    std::string label;  // UTF-8
};

struct TScreenModeList {
    std::vector<TScreenModeEntry> entries;
    int selected = 0;
};

// The list as the stand-alone dialog shows it (`standAlone`) or as the
// settings' screen page does.
TScreenModeList BuildScreenModeList(bool standAlone);
// Whether an entry stands for the current full-screen settings (FullScFreq,
// FullScBits, FullScWide5, RegWidth3, RegHeight3).
bool IsCurrentScreenMode(const TScreenModeEntry& entry);

// Whether the fit check box is offered (FITTOSCREEN not 0).
bool HasFitOption();
// The fit mode for the chosen entry: from the monitor's class for type 3,
// 4 for type 4, else the fit box's state (leaving full screen first when it
// changes); stored as FullScreenFit and applied.
void StoreScreenFit(const TScreenModeEntry& entry, bool fitChecked);
// When the entry differs from the current settings: its integers stored,
// full screen left, and the full-screen size and window geometry set again.
void StoreScreenMode(const TScreenModeEntry& entry);
// The window size 0 (1280x720), 1 (1024x576) or 2 (800x450) stored as
// RegSyukusyou (-1 stores nothing), then the reduction set and applied.
void StoreWindowSize(int size);
