// The display page, its view and offsets, the coordinate mapping, the
// window invalidation and the paint handler (see display.h).
#include "graphics/display.h"

#include <algorithm>
#include <cstring>

#include "graphics/full_screen.h"
#include "graphics/pages.h"
#include "graphics/scaled_copy.h"
#include "platform/input_state.h"
#include "platform/window.h"

namespace {

// The recorded page size before any page was shown: no page has it.
constexpr int kNoPageSize = 99999999;
// The grid divides the recorded page size, so a 640 x 480 page has cells of 160 x 160 page pixels.
constexpr int kGridColumns = 4;
constexpr int kGridRows = 3;
// The rebuilt cells reach this far into their neighbours, so the bilinear
// copy has the pixels around each cell's edge.
constexpr int kCellMargin = 2;
// Stands for "to the edge of any window" in the filled rectangles.
constexpr int kFar = 9999;
// Colours r | g << 8 | b << 16.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kLightGrey = 0xC0C0C0;
// Until full screen measures its own: a menu line and a caption.
constexpr int kDefaultMenuBarHeight = 19 + 23;
// The cursor this near the top edge shows the hidden bar.
constexpr int kMenuBarShowZone = 4;

// Display is the one instance, shared by all functions here. Positions come in two units: the
// plain origin and view sizes are before scaling, the scaled ones are derived from them in
// SetViewScale. Whoever changes an origin must therefore call SetViewScale afterwards, and whoever
// changes an offset must call RecomputeOffsetsSet.
struct TDisplayState {
    TPage* page = nullptr;
    TPage* scaled = nullptr;
    // Handle of the scaled page, kept beside the pointer so that a page freed elsewhere is noticed
    // before the pointer is used.
    uint32_t scaledId = 0;
    // Size of the page last shown. It outlives a detach, and the cell grid and whole-page
    // invalidations are computed from it.
    int pageWidth = kNoPageSize;
    int pageHeight = kNoPageSize;
    int viewWidth = 0;
    int viewHeight = 0;
    // Size of the unscaled copy in Paint. SetDisplayPage and SetView set it together with the view
    // size, but SetViewScale changes the view size alone.
    int blitWidth = 0;
    int blitHeight = 0;
    int scaledViewWidth = 0;
    int scaledViewHeight = 0;
    int xScale = 1000;
    int yScale = 1000;
    // Where the page's top-left corner lies before scaling: the negated x and y of SetView, so a
    // view starting at page column 100 has originX -100.
    int originX = 0;
    int originY = 0;
    int scaledOriginX = 0;
    int scaledOriginY = 0;
    int scriptOffsetX = 0;
    int scriptOffsetY = 0;
    int fullScreenOffsetX = 0;
    int fullScreenOffsetY = 0;
    // 1 when the summed offsets of either axis are not 0. It selects black borders in Paint and
    // the offset correction in InvalidatePageRect.
    int offsetsSet = 0;
    // Cells of the scaled page that are out of date. InvalidatePageRect sets them and
    // RebuildDirtyCells clears them during the next paint.
    uint8_t dirtyCells[kGridRows][kGridColumns] = {};
    int menuAutoHide = 0;
    int menuShown = 0;
    // How far up the picture is drawn: the bar's height while the bar is shown, otherwise 0.
    int menuShift = 0;
    int menuBarHeight = kDefaultMenuBarHeight;
    TClientView clientView;
    int clientDisplayOffsetX = 0;
    int clientDisplayOffsetY = 0;
    bool handlerInstalled = false;
    TMovieRectValidator validateMovieRect = nullptr;
};

TDisplayState Display;

// Values past 32 bits (a huge scale, a far point) stop at the int range.
int ToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The product is formed in 64 bits and the division truncates toward zero: 333 at 1500 gives 499,
// and -333 gives -499.
int64_t Scaled(int64_t value, int scale) { return value * scale / 1000; }

// Use this instead of reading the pointer directly. When the stored handle no longer leads to the
// same page, the pointer is dropped and the view counts as having no scaled page.
TPage* LiveScaledPage() {
    if (Display.scaled != nullptr && FindPage(Display.scaledId) != Display.scaled) Display.scaled = nullptr;
    return Display.scaled;
}

void FreeScaledPage() {
    // Asking LiveScaledPage first keeps a page that was already freed elsewhere from being freed a
    // second time.
    if (TPage* scaled = LiveScaledPage()) FreePage(scaled, 1);
    Display.scaled = nullptr;
    Display.scaledId = 0;
}

// The sums are tested, not the parts: a script offset of 80 against a full-screen offset of -80
// counts as no offset.
void RecomputeOffsetsSet() {
    Display.offsetsSet = (Display.scriptOffsetX + Display.fullScreenOffsetX != 0 ||
                          Display.scriptOffsetY + Display.fullScreenOffsetY != 0)
                             ? 1
                             : 0;
}

int OffsetX() { return Display.scriptOffsetX + Display.fullScreenOffsetX; }
int OffsetY() { return Display.scriptOffsetY + Display.fullScreenOffsetY; }

void InvalidateWholeWindow() {
    const TWindowHandle window = GetMainWindow();
    if (window != platform::kNoWindow) platform::InvalidateRect(window, nullptr);
}

// Where full screen puts the window for the bar's state; nothing in window
// mode but taking the bar away.
void PlaceWindowForMenuBar() {
    // In window mode ShowMenuBar(1) arrives here with the bar marked as shown, so ShowMenuBar(0)
    // takes it back and calls here once more. That second round ends because ShowMenuBar returns
    // at once when the bar is already hidden.
    if (IsFullScreen() == 0) ShowMenuBar(0);
    else MoveToFullScreenRect(Display.menuShown);
}

// Zero would make WindowToPageX and WindowToPageY divide by zero, so it must never reach
// Display.xScale or Display.yScale.
bool IsRefusedScale(int scale) { return scale == 0; }

int CellWidth() { return Display.pageWidth / kGridColumns; }
int CellHeight() { return Display.pageHeight / kGridRows; }

// ---- painting ----------------------------------------------------------

platform::TRect Intersect(const platform::TRect& a, const platform::TRect& b) {
    // Rectangles that don't overlap give a result whose right is not past its left, or bottom not
    // past its top; IsEmpty recognises exactly that, so callers test it before drawing.
    return platform::TRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                           std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const platform::TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Drawing stays inside the update rectangle: the rest of the client
// picture already shows what it should.
void Fill(TWindowHandle window, const platform::TRect& update, const platform::TRect& area, uint32_t colour) {
    const platform::TRect clipped = Intersect(area, update);
    if (!IsEmpty(clipped)) platform::FillClientRect(window, clipped, colour);
}

// Puts the top-left width x height pixels of the page at the destination point, cut to the update
// rectangle. Whatever is cut off at the left or top is also skipped in the source: with destX -10
// and an update starting at 0, reading starts at page column 10.
void Copy(TWindowHandle window, const platform::TRect& update, const TPage* page, int width, int height, int destX,
          int destY) {
    const platform::TRect target = Intersect(platform::TRect{destX, destY, ToInt(int64_t{destX} + width),
                                                             ToInt(int64_t{destY} + height)},
                                             update);
    if (IsEmpty(target)) return;
    platform::TPixelSource source;
    source.pixels = page->bits;
    source.width = page->width;
    source.height = page->height;
    source.stride = page->stride;
    source.bitsPerPixel = page->is8Bit ? 8 : 24;
    source.palette = page->palette;
    platform::CopyToClient(window, source, target.left - destX, target.top - destY, target.right - target.left,
                           target.bottom - target.top, target.left, target.top);
}

// The flagged cells of the scaled page, rebuilt from the display page.
void RebuildDirtyCells(TPage* scaled) {
    const int cellWidth = CellWidth();
    const int cellHeight = CellHeight();
    const double xFactor = Display.xScale * 0.001;
    const double yFactor = Display.yScale * 0.001;
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            if (Display.dirtyCells[row][column] == 0) continue;
            // For row 1, column 2 of a 640 x 480 page at scale 1500, the source is (318, 158) with
            // 164 x 164 pixels and the destination (477, 237) with 246 x 246. The destination
            // leaves out the scaled origin, which Paint applies when it copies the scaled page to
            // the window.
            const TRect source{column * cellWidth - kCellMargin, row * cellHeight - kCellMargin,
                               cellWidth + 2 * kCellMargin, cellHeight + 2 * kCellMargin};
            const TRect dest{ToInt(Scaled(source.x, Display.xScale)), ToInt(Scaled(source.y, Display.yScale)),
                             ToInt(Scaled(source.w, Display.xScale)), ToInt(Scaled(source.h, Display.yScale))};
            HQGrpModifyCopy(Display.page, source, scaled, dest, xFactor, yFactor);
            Display.dirtyCells[row][column] = 0;
        }
    }
}

void Paint(TWindowHandle window) {
    // This has to come before BeginPaint, which fixes the update rectangle that all drawing below
    // is clipped to.
    if (Display.validateMovieRect != nullptr) Display.validateMovieRect();
    platform::TPaint paint;
    // A failed BeginPaint leaves nothing to close; after a successful one, both ways out call
    // EndPaint.
    if (!platform::BeginPaint(window, &paint)) return;
    const platform::TRect& update = paint.update;
    if (Display.page == nullptr) {
        Fill(window, update, platform::TRect{0, 0, kFar, kFar}, kWhite);
        platform::EndPaint(paint);
        return;
    }
    // The pages live in the engine's own memory: nothing is queued to flush
    // before they are read.
    TPage* scaled = LiveScaledPage();
    // Stale cells are rebuilt before the copy below reads them. All flagged cells are done,
    // including those outside the update rectangle, because their flags are cleared with them.
    if (scaled != nullptr) RebuildDirtyCells(scaled);
    const int shift = Display.menuShift;
    int ox = 0;
    int oy = 0;
    if (Display.offsetsSet != 0) {
        ox = OffsetX();
        oy = OffsetY();
        const int viewRight = Display.viewWidth - ox;
        // Four black bands surround the moved picture: left, right, then top and bottom between
        // those two. With a view 640 wide, ox = -80 blackens 0 to 80 and everything from 720 on.
        // With ox = 20 the left band is empty, so Fill drops it, and the right one starts at 620.
        Fill(window, update, platform::TRect{0, 0, -ox, kFar}, kBlack);
        Fill(window, update, platform::TRect{viewRight, 0, kFar, kFar}, kBlack);
        Fill(window, update, platform::TRect{-ox, 0, viewRight, -(shift + oy)}, kBlack);
        Fill(window, update, platform::TRect{-ox, Display.viewHeight - shift - oy, viewRight, kFar}, kBlack);
    } else {
        // The shown menu bar lifts the picture and uncovers a strip at the bottom, filled here in
        // grey. A shift of 42 on a view 480 high fills rows 438 to 522; with no shift the
        // rectangle is empty.
        Fill(window, update,
             platform::TRect{0, Display.viewHeight - shift, Display.viewWidth, Display.viewHeight + shift}, kLightGrey);
    }
    if (scaled != nullptr) {
        Copy(window, update, scaled, Display.scaledViewWidth, Display.scaledViewHeight, Display.scaledOriginX - ox,
             Display.scaledOriginY - shift - oy);
    } else {
        Copy(window, update, Display.page, Display.blitWidth, Display.blitHeight, Display.originX - ox,
             Display.originY - shift - oy);
    }
    platform::EndPaint(paint);
}

}  // namespace

void SetDisplayPage(TPage* page) {
    if (!Display.handlerInstalled) {
        Display.handlerInstalled = true;
        AddMessageHandler(DisplayPaintHandler);
        Display.pageWidth = kNoPageSize;
    }
    // Read before the pointer is replaced. After a detach it is false, so even a page of the same
    // size gets its view reset.
    const bool hadPage = Display.page != nullptr;
    Display.page = page;
    if (page == nullptr) {
        FreeScaledPage();
        return;
    }
    // This path keeps the scaled page and invalidates nothing. set_frontbuffer marks the whole new
    // page dirty after the call.
    if (hadPage && page->width == Display.pageWidth && page->height == Display.pageHeight) return;
    Display.pageWidth = page->width;
    Display.pageHeight = page->height;
    Display.viewWidth = Display.blitWidth = page->width;
    Display.viewHeight = Display.blitHeight = page->height;
    // The origins must be 0 before SetViewScale runs below, since it derives the scaled origins
    // from them.
    Display.originX = Display.originY = 0;
    Display.scriptOffsetX = Display.scriptOffsetY = 0;
    RecomputeOffsetsSet();
    InvalidatePageRect(nullptr);
    InvalidateWholeWindow();
    SetViewScale(page->width, page->height, 1000, 1000);
}

TPage* GetDisplayPage() { return Display.page; }

void ClearDisplayPage() {
    if (Display.page == nullptr) return;
    // Clears whole rows, any padding in the stride included; the size_t cast keeps the product out
    // of int range. Nothing is invalidated here.
    std::memset(Display.page->bits, 0, static_cast<size_t>(Display.page->stride) * Display.page->height);
}

void SetView(int x, int y, int width, int height, int xScale, int yScale) {
    if (Display.page == nullptr) return;
    // The keep value is replaced first, so the refusal test sees the real scales, and it runs
    // before any field changes.
    if (xScale == kKeepViewScale) xScale = Display.xScale;
    if (yScale == kKeepViewScale) yScale = Display.yScale;
    if (IsRefusedScale(xScale) || IsRefusedScale(yScale)) return;
    // Negated in 64 bits, because the negative of INT_MIN does not fit an int; it becomes INT_MAX.
    Display.originX = ToInt(-int64_t{x});
    Display.originY = ToInt(-int64_t{y});
    Display.viewWidth = Display.blitWidth = width;
    Display.viewHeight = Display.blitHeight = height;
    SetViewScale(width, height, xScale, yScale);
}

void SetViewScale(int width, int height, int xScale, int yScale) {
    if (IsRefusedScale(xScale) || IsRefusedScale(yScale)) return;
    // The old scaled page was built for the previous scale and size, so it goes in every case; a
    // new one is made below only if needed.
    FreeScaledPage();
    Display.xScale = xScale;
    Display.yScale = yScale;
    Display.viewWidth = width;
    Display.viewHeight = height;
    // Negative scales land here too, as does a scale of 1.
    if (xScale < 2 || yScale < 2) {
        // Shown unscaled: no scaled page.
        Display.scaledViewWidth = width;
        Display.scaledViewHeight = height;
    } else {
        Display.scaledViewWidth = ToInt(Scaled(width, xScale));
        Display.scaledViewHeight = ToInt(Scaled(height, yScale));
        Display.scaledOriginX = ToInt(Scaled(Display.originX, xScale));
        Display.scaledOriginY = ToInt(Scaled(Display.originY, yScale));
        // At 1:1 on both axes Paint copies the display page directly and needs no second page.
        if (xScale != 1000 || yScale != 1000) {
            // Room also for the part of the page left of (above) the window.
            const int64_t scaledWidth =
                Scaled(width, xScale) + (Display.scaledOriginX <= 0 ? -int64_t{Display.scaledOriginX} : 0);
            const int64_t scaledHeight =
                Scaled(height, yScale) + (Display.scaledOriginY <= 0 ? -int64_t{Display.scaledOriginY} : 0);
            // A size no page can have leaves the view without its scaled page.
            Display.scaled = NewPage(ToInt(scaledWidth), ToInt(scaledHeight), 1);
            Display.scaledId = PageHandle(Display.scaled);
        }
    }
    // With a new scaled page this flags all twelve cells, so the next paint fills it.
    InvalidatePageRect(nullptr);
}

void SetScreenOffset(int x, int y) {
    Display.scriptOffsetX = x;
    Display.scriptOffsetY = y;
    RecomputeOffsetsSet();
    InvalidatePageRect(nullptr);
    // The offsets also move the black borders, which lie outside the page's own rectangle, so the
    // whole window is repainted.
    InvalidateWholeWindow();
}

void SetFullScreenOffset(int x, int y) {
    Display.fullScreenOffsetX = x;
    Display.fullScreenOffsetY = y;
    RecomputeOffsetsSet();
    InvalidatePageRect(nullptr);
    InvalidateWholeWindow();
}

// Only the client_display_window offset is cleared. The script offset from SetScreenOffset stays,
// and nothing is repainted.
void ResetScreenOffset() {
    Display.clientDisplayOffsetX = 0;
    Display.clientDisplayOffsetY = 0;
}

void InvalidatePageRect(const TRect* rect) {
    if (Display.page == nullptr) return;
    const TRect r = rect != nullptr ? *rect : TRect{0, 0, Display.pageWidth, Display.pageHeight};
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    if (LiveScaledPage() != nullptr) {
        const int64_t cellWidth = CellWidth();
        const int64_t cellHeight = CellHeight();
        for (int row = 0; row < kGridRows; ++row) {
            for (int column = 0; column < kGridColumns; ++column) {
                // The right and bottom edges count as touching the next cell, whose margin reaches
                // back over them. With cells 160 wide, a rectangle from 0 with width 160 flags
                // columns 0 and 1, while one starting at 160 leaves column 0 alone.
                if (r.x < (column + 1) * cellWidth && int64_t{r.x} + r.w >= column * cellWidth &&
                    r.y < (row + 1) * cellHeight && int64_t{r.y} + r.h >= row * cellHeight)
                    Display.dirtyCells[row][column] = 1;
            }
        }
        // A pixel more on every side: the scaled pixels at a cell's edge
        // blend in their neighbours.
        left = Display.scaledOriginX + Scaled(r.x, Display.xScale) - 1;
        top = Display.scaledOriginY + Scaled(r.y, Display.yScale) - 1;
        right = left + Scaled(r.w, Display.xScale) + 2;
        bottom = top + Scaled(r.h, Display.yScale) + 2;
    } else {
        left = int64_t{Display.originX} + r.x;
        top = int64_t{Display.originY} + r.y;
        right = left + r.w;
        bottom = top + r.h;
    }
    top -= Display.menuShift;
    if (Display.offsetsSet != 0) {
        left -= OffsetX();
        right -= OffsetX();
        top -= OffsetY();
        bottom -= OffsetY();
    }
    const TWindowHandle window = GetMainWindow();
    // The cells are already flagged by now, so changes made without a window still reach the
    // scaled page at a later paint.
    if (window == platform::kNoWindow) return;
    const platform::TRect area{ToInt(left), ToInt(top), ToInt(right), ToInt(bottom)};
    platform::InvalidateRect(window, &area);
}

// Scales first, then adds the scaled origin and takes off both offsets; WindowToPageX undoes this
// in reverse. At scale 1500 with a scaled origin of -30 and no offsets, page column 100 is window
// column 120, and (120 + 30) * 1000 / 1500 is 100 again.
int PageToWindowX(int x) {
    return ToInt(Scaled(x, Display.xScale) + Display.scaledOriginX - Display.fullScreenOffsetX -
                 Display.scriptOffsetX);
}

int PageToWindowY(int y) {
    return ToInt(Scaled(y, Display.yScale) + Display.scaledOriginY - Display.fullScreenOffsetY -
                 Display.scriptOffsetY);
}

// The scales are never 0 (SetViewScale refuses it).
int WindowToPageX(int x) {
    return ToInt((int64_t{Display.fullScreenOffsetX} + Display.scriptOffsetX + x - Display.scaledOriginX) * 1000 /
                 Display.xScale);
}

int WindowToPageY(int y) {
    return ToInt((int64_t{Display.fullScreenOffsetY} + Display.scriptOffsetY + y - Display.scaledOriginY) * 1000 /
                 Display.yScale);
}

int IsWindowPointInDisplayView(int x, int y) {
    const int64_t viewX = int64_t{x} + Display.scriptOffsetX + Display.fullScreenOffsetX;
    const int64_t viewY = int64_t{y} + Display.scriptOffsetY + Display.fullScreenOffsetY;
    return viewX >= 0 && viewX <= Display.viewWidth && viewY >= 0 && viewY <= Display.viewHeight ? 1 : 0;
}

// Starts at the first page pixel not cut off at the left and top, and runs to the page's far edges
// without being cut to the view size. An origin of -100 on a page 640 wide gives x 100 and width
// 540.
void GetVisiblePageRect(TRect* rect) {
    rect->x = -Display.originX > 0 ? -Display.originX : 0;
    rect->w = Display.pageWidth - rect->x;
    rect->y = -Display.originY > 0 ? -Display.originY : 0;
    rect->h = Display.pageHeight - rect->y;
}

void ResumeDisplayPaint() {}

// Only remembers the values; client_view_window applies them through its own call to SetView.
void SetClientView(const TClientView& view) { Display.clientView = view; }
TClientView GetClientView() { return Display.clientView; }

void SetClientDisplayOffset(int x, int y) {
    Display.clientDisplayOffsetX = x;
    Display.clientDisplayOffsetY = y;
}

int GetClientDisplayOffsetX() { return Display.clientDisplayOffsetX; }
int GetClientDisplayOffsetY() { return Display.clientDisplayOffsetY; }

// Switching either way starts with the bar hidden and the picture unshifted. The window is not
// moved here.
void SetMenuBarAutoHide(int on) {
    Display.menuAutoHide = on;
    Display.menuShown = 0;
    Display.menuShift = 0;
}

int GetMenuBarAutoHide() { return Display.menuAutoHide; }
int IsMenuBarShown() { return Display.menuShown; }

void ShowMenuBar(int show) {
    if (Display.menuAutoHide == 0) return;
    // Only 1 shows the bar; any other value hides it. A request for the current state returns
    // early, which also ends the mutual calls with PlaceWindowForMenuBar.
    if (show == 1) {
        if (Display.menuShown != 0) return;
        Display.menuShown = 1;
        Display.menuShift = Display.menuBarHeight;
    } else {
        if (Display.menuShown == 0) return;
        Display.menuShown = 0;
        Display.menuShift = 0;
    }
    PlaceWindowForMenuBar();
}

// Two thresholds keep the bar from flickering: a hidden bar appears above row 4, a shown one goes
// only below its own height. With a height of 42, a cursor at row 20 changes nothing in either
// state, and the window is not moved.
void TrackMenuBarMouse(int, int y) {
    if (Display.menuAutoHide == 0) return;
    if (Display.menuShown != 0 && y > Display.menuBarHeight) {
        Display.menuShown = 0;
        Display.menuShift = 0;
    } else if (Display.menuShown == 0 && y < kMenuBarShowZone) {
        Display.menuShown = 1;
        Display.menuShift = Display.menuBarHeight;
    } else {
        return;
    }
    PlaceWindowForMenuBar();
}

// Without a window or a cursor position the bar simply keeps its state.
void TrackMenuBarAtCursor() {
    const TWindowHandle window = GetMainWindow();
    int x = 0;
    int y = 0;
    if (window == platform::kNoWindow || !platform::GetCursorPos(&x, &y) || !platform::ScreenToClient(window, &x, &y))
        return;
    TrackMenuBarMouse(x, y);
}

void SetMenuBarHeight(int height) {
    // Zero and negative heights are ignored. A bar already shown keeps its old shift until it is
    // next shown.
    if (height > 0) Display.menuBarHeight = height;
}

int GetMenuBarShift() { return Display.menuShift; }

TDisplayView GetDisplayView() {
    TDisplayView view;
    view.scaledPage = LiveScaledPage();
    view.pageWidth = Display.pageWidth;
    view.pageHeight = Display.pageHeight;
    view.viewWidth = Display.viewWidth;
    view.viewHeight = Display.viewHeight;
    view.blitWidth = Display.blitWidth;
    view.blitHeight = Display.blitHeight;
    view.scaledViewWidth = Display.scaledViewWidth;
    view.scaledViewHeight = Display.scaledViewHeight;
    view.xScale = Display.xScale;
    view.yScale = Display.yScale;
    view.originX = Display.originX;
    view.originY = Display.originY;
    view.scaledOriginX = Display.scaledOriginX;
    view.scaledOriginY = Display.scaledOriginY;
    view.scriptOffsetX = Display.scriptOffsetX;
    view.scriptOffsetY = Display.scriptOffsetY;
    view.fullScreenOffsetX = Display.fullScreenOffsetX;
    view.fullScreenOffsetY = Display.fullScreenOffsetY;
    view.offsetsSet = Display.offsetsSet;
    // Packs the grid into one number: row 1, column 2 becomes bit 6.
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            if (Display.dirtyCells[row][column] != 0) view.dirtyCells |= 1u << (row * kGridColumns + column);
    return view;
}

void SetMovieRectValidator(TMovieRectValidator validator) { Display.validateMovieRect = validator; }

// Messages of other windows are ignored.
int32_t DisplayPaintHandler(TWindowHandle window, uint32_t message, TWParam, TLParam) {
    if (window != GetMainWindow()) return 0;
    // This system answers as Windows Vista or later (IsWindowsVista): the
    // older systems' focus-repaint timer has no use here.
    if (message == platform::WM_SETFOCUS) platform::InvalidateRect(window, nullptr);
    if (message == platform::WM_PAINT) Paint(window);
    return 0;
}
