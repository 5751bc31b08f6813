// The display page and its paint handler (see display.h). Scaling, views
// and offsets come with the display layer; until then the page is shown at
// its own size from the client area's top-left corner.
#include "graphics/display.h"

#include "graphics/pages.h"
#include "platform/window.h"

namespace {

TPage* displayPage = nullptr;
bool paintHandlerInstalled = false;
int menuBarAutoHide = 0;

}  // namespace

void SetDisplayPage(TPage* page) {
    if (!paintHandlerInstalled) {
        paintHandlerInstalled = true;
        AddMessageHandler(DisplayPaintHandler);
    }
    const bool changed = page != displayPage;
    displayPage = page;
    const TWindowHandle window = GetMainWindow();
    if (changed && window != platform::kNoWindow) platform::InvalidateRect(window, nullptr);
}

TPage* GetDisplayPage() { return displayPage; }

int32_t DisplayPaintHandler(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (message != platform::WM_PAINT || window != GetMainWindow()) return 0;
    platform::TPaint paint;
    if (!platform::BeginPaint(window, &paint)) return 0;
    if (displayPage != nullptr && !displayPage->is8Bit) {
        platform::TPixelSource source;
        source.pixels = displayPage->bits;
        source.width = displayPage->width;
        source.height = displayPage->height;
        source.stride = displayPage->stride;
        source.bitsPerPixel = 24;
        platform::CopyToClient(window, source, 0, 0, displayPage->width, displayPage->height, 0, 0);
    }
    platform::EndPaint(paint);
    return 1;
}

void SetMenuBarAutoHide(int on) { menuBarAutoHide = on; }

int GetMenuBarAutoHide() { return menuBarAutoHide; }
