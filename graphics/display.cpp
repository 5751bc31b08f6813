// The display page and its paint handler (see display.h). Scaling, views
// and offsets come with the display layer; until then the page is shown at
// its own size from the client area's top-left corner.
#include "graphics/display.h"

#include "graphics/pages.h"
#include "platform/window.h"

namespace {

TPage* DisplayPage = nullptr;
bool PaintHandlerInstalled = false;
int MenuBarAutoHide = 0;

}  // namespace

void SetDisplayPage(TPage* page) {
    if (!PaintHandlerInstalled) {
        PaintHandlerInstalled = true;
        AddMessageHandler(DisplayPaintHandler);
    }
    const bool changed = page != DisplayPage;
    DisplayPage = page;
    const TWindowHandle window = GetMainWindow();
    if (changed && window != platform::kNoWindow) platform::InvalidateRect(window, nullptr);
}

TPage* GetDisplayPage() { return DisplayPage; }

void InvalidatePageRect(const TRect* rect) {
    const TWindowHandle window = GetMainWindow();
    if (DisplayPage == nullptr || window == platform::kNoWindow) return;
    // The page is shown 1:1 from the client area's top-left corner.
    const TRect r = rect != nullptr ? *rect : TRect{0, 0, DisplayPage->width, DisplayPage->height};
    platform::TRect area;
    area.left = r.x;
    area.top = r.y;
    area.right = r.x + r.w;
    area.bottom = r.y + r.h;
    platform::InvalidateRect(window, &area);
}

int32_t DisplayPaintHandler(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (message != platform::WM_PAINT || window != GetMainWindow()) return 0;
    platform::TPaint paint;
    if (!platform::BeginPaint(window, &paint)) return 0;
    if (DisplayPage != nullptr && !DisplayPage->is8Bit) {
        platform::TPixelSource source;
        source.pixels = DisplayPage->bits;
        source.width = DisplayPage->width;
        source.height = DisplayPage->height;
        source.stride = DisplayPage->stride;
        source.bitsPerPixel = 24;
        platform::CopyToClient(window, source, 0, 0, DisplayPage->width, DisplayPage->height, 0, 0);
    }
    platform::EndPaint(paint);
    return 1;
}

void SetMenuBarAutoHide(int on) { MenuBarAutoHide = on; }

int GetMenuBarAutoHide() { return MenuBarAutoHide; }
