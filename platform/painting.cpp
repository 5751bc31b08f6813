// Invalidation and painting: update regions, BeginPaint/EndPaint and the
// client pictures that painting draws into.
#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/backend.h"
#include "platform/file_drop.h"
#include "platform/input_state.h"
#include "platform/text_codec.h"
#include "platform/time.h"
#include "platform/virtual_keys.h"
#include "platform/window_internal.h"

namespace platform {

// Keeps one pending update rectangle per window and carries it from invalidation to presentation.
// InvalidateRect grows the rectangle, and TakePaint makes up a WM_PAINT for the first visible
// window that has one without clearing it, so the message comes back until BeginPaint or
// ValidateRect empties the region. BeginPaint moves the rectangle into the TPaint, FillClientRect
// and CopyToClient write into the record's picture, and EndPaint hands picture and rectangle to
// the backend. Drawing by itself neither invalidates nor presents.
bool TakePaint(TMessage* out) {
    for (auto& [handle, record] : WindowRecords()) {
        // A hidden window keeps its region, so its paint is put off until it is visible rather
        // than lost.
        if (record->invalid && record->state.visible && !record->destroying) {
            *out = TMessage{handle, WM_PAINT, 0, 0, GetTickMs()};
            return true;
        }
    }
    return false;
}

bool InvalidateRect(TWindowHandle window, const TRect* rect) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    // Clipped to the client area; a null rect means all of it. An area wholly outside succeeds
    // without marking anything.
    const TRect area = IntersectRects(rect ? *rect : ClientBounds(*record), ClientBounds(*record));
    if (IsEmptyRect(area)) return true;
    if (!record->invalid) {
        record->update = area;
        record->invalid = true;
    } else {
        // The union is a bounding box: {0,0,10,10} and {90,90,100,100} become {0,0,100,100}.
        record->update = {std::min(record->update.left, area.left), std::min(record->update.top, area.top),
                          std::max(record->update.right, area.right), std::max(record->update.bottom, area.bottom)};
    }
    return true;
}

bool ValidateRect(TWindowHandle window, const TRect* rect) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return false;
    // Counted before the early return, so a call with nothing pending counts too, as it does in
    // BeginPaint.
    ++record->validations;
    if (!record->invalid) return true;
    if (!rect) {
        record->invalid = false;
        record->update = {};
        return true;
    }
    // The region is one rectangle: it shrinks only when a whole band of it
    // is validated; otherwise it stays as it was, which only over-paints.
    TRect& u = record->update;
    const TRect v = *rect;
    // Full width covered, so rows can go: validating {0,0,100,40} of {0,0,100,100} moves top to
    // 40. The min and max keep the edges from crossing.
    if (v.left <= u.left && v.right >= u.right) {
        if (v.top <= u.top && v.bottom > u.top) u.top = std::min(v.bottom, u.bottom);
        if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = std::max(v.top, u.top);
    }
    // Tests the rectangle as already trimmed above.
    if (v.top <= u.top && v.bottom >= u.bottom) {
        if (v.left <= u.left && v.right > u.left) u.left = std::min(v.right, u.right);
        if (v.right >= u.right && v.left < u.right) u.right = std::max(v.left, u.left);
    }
    if (IsEmptyRect(u)) {
        record->invalid = false;
        u = {};
    }
    return true;
}

// Reads the region without validating it; with nothing pending, the output is emptied and the
// result is false.
bool GetUpdateRect(TWindowHandle window, TRect* rect) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record || !record->invalid) {
        if (rect) *rect = {};
        return false;
    }
    if (rect) *rect = record->update;
    return true;
}

bool BeginPaint(TWindowHandle window, TPaint* paint) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record || !paint) return false;
    ++record->validations;
    paint->window = window;
    paint->update = record->invalid ? record->update : TRect{};
    // Cleared here and not in EndPaint, so an invalidation made while painting stays pending for
    // another WM_PAINT.
    record->invalid = false;
    record->update = {};
    return true;
}

void EndPaint(const TPaint& paint) {
    TWindowRecord* record = FindWindowRecord(paint.window);
    if (!record) return;
    const TBackend& backend = GetBackend();
    if (backend.presentClient) backend.presentClient(paint.window, GetClientPicture(paint.window), paint.update);
}

void FillClientRect(TWindowHandle window, const TRect& rect, uint32_t colour) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record) return;
    const TRect area = IntersectRects(rect, ClientBounds(*record));
    if (IsEmptyRect(area)) return;
    // Colours come as r | g << 8 | b << 16; the picture keeps b | g << 8 | r << 16.
    const uint32_t pixel = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    const int width = record->state.clientWidth;
    for (int y = area.top; y < area.bottom; ++y)
        std::fill_n(record->picture.begin() + static_cast<size_t>(y) * width + area.left, area.right - area.left, pixel);
}

void CopyToClient(TWindowHandle window, const TPixelSource& source, int srcX, int srcY, int width, int height,
                  int destX, int destY) {
    TWindowRecord* record = FindWindowRecord(window);
    if (!record || !source.pixels) return;
    if (source.bitsPerPixel != 8 && source.bitsPerPixel != 24 && source.bitsPerPixel != 32) return;
    if (source.bitsPerPixel == 8 && !source.palette) return;
    const int bytesPerPixel = source.bitsPerPixel / 8;
    // A negative stride is refused here too, so rows must run forward in memory.
    if (source.width <= 0 || source.height <= 0 || source.stride < source.width * bytesPerPixel) return;
    // Clip the source rectangle to the source, then the destination to the client.
    if (srcX < 0) { destX -= srcX; width += srcX; srcX = 0; }
    // Cutting the source also shifts the target: srcY -5 with height 20 and destY 0 gives srcY 0,
    // height 15, destY 5.
    if (srcY < 0) { destY -= srcY; height += srcY; srcY = 0; }
    width = std::min(width, source.width - srcX);
    height = std::min(height, source.height - srcY);
    if (destX < 0) { srcX -= destX; width += destX; destX = 0; }
    if (destY < 0) { srcY -= destY; height += destY; destY = 0; }
    width = std::min(width, record->state.clientWidth - destX);
    height = std::min(height, record->state.clientHeight - destY);
    // Also catches rectangles wholly outside, whose size has gone negative by now.
    if (width <= 0 || height <= 0) return;
    const int clientWidth = record->state.clientWidth;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = source.pixels + static_cast<size_t>(srcY + row) * source.stride +
                            static_cast<size_t>(srcX) * bytesPerPixel;
        uint32_t* out = record->picture.data() + static_cast<size_t>(destY + row) * clientWidth + destX;
        if (bytesPerPixel == 1) {
            for (int column = 0; column < width; ++column) {
                // Palette entries are four bytes, the fourth unused. The index is not checked
                // against a length, so the palette must cover each value in the copied pixels.
                const uint8_t* entry = source.palette + static_cast<size_t>(in[column]) * 4;
                out[column] = entry[0] | (entry[1] << 8) | (static_cast<uint32_t>(entry[2]) << 16);
            }
            continue;
        }
        // In 32-bit sources the fourth byte is skipped; the stored pixel's top byte is zero.
        for (int column = 0; column < width; ++column, in += bytesPerPixel)
            out[column] = in[0] | (in[1] << 8) | (static_cast<uint32_t>(in[2]) << 16);
    }
}

}  // namespace platform
