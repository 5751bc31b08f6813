// The built-ins of the save and load dialogs (see save_dialog_builtins.h).
#include "shell/save_dialog_builtins.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/blitters.h"
#include "graphics/dirty_tiles.h"
#include "graphics/pages.h"
#include "platform/code_page_text.h"
#include "shell/save_dialogs.h"
#include "shell/save_files.h"
#include "shell/save_point.h"
#include "shell/system_file.h"

namespace {

// Both name-mark built-ins bound their scans with this count, so the array GetNameMarks returns
// must hold at least this many entries.
constexpr int kNameMarkCount = 10000;

int LoadSaveDialogBuiltin(int argumentCount) {
    const bool loading = IntArgument(argumentCount, 0) != 0;
    // The dialog only chooses: the script gets the slot number, or -1 for none, and must save or
    // load by itself. The second argument is the slot whose row is marked NEW on the numbered
    // pages.
    PushInt(LoadSaveDialog(loading, IntArgument(argumentCount, 1)));
    return 0;
}

int SaveAsDialogBuiltin(int) {
    TChosenSaveFile chosen;
    // The result stays -1 when the dialog is cancelled and also when the write fails; 0 means the
    // file was written.
    int result = -1;
    if (SaveFileDialog(&chosen, true, GetSavePointComment().c_str()) == 0) {
        // The write uses the folder and the path relative to it, not diskPath, because the file
        // dialog fills those two fields for saves only.
        if (WriteSaveFileAt(chosen.folder, chosen.relative)) result = 0;
        // Once a file was chosen the flag is cleared, even if the write failed. A cancelled dialog
        // leaves it alone.
        SetLoadRequested(false);
    }
    PushInt(result);
    return 0;
}

int LoadByNameDialogBuiltin(int) {
    TChosenSaveFile chosen;
    int result = -1;
    // The tests run in this order and stop at the first failure, so a cancelled dialog opens no
    // file, and a file without the save magic never becomes a load request.
    if (SaveFileDialog(&chosen, false, nullptr) == 0 && ChosenFileHasSaveMagic(chosen.diskPath) &&
        RequestChosenFileLoad(chosen.diskPath))
        result = 0;
    PushInt(result);
    return 0;
}

// One output byte: four samples of the cell, averaged.
uint8_t CellSample(const TPage* source, int cellX, int cellY, int cellWidth, int cellHeight, int byte) {
    // The four points lie in different columns and rows of the cell. For a 10 by 10 cell at the
    // origin they are (2,2), (4,6), (6,8) and (8,4). The largest factor is 4/5, so no sample
    // leaves a cell of at least one pixel.
    static constexpr int kOffsets[4][2] = {{1, 1}, {2, 3}, {3, 4}, {4, 2}};  // fifths of the cell
    int sum = 0;
    for (const auto& offset : kOffsets) {
        const int x = cellX + offset[0] * cellWidth / 5;
        const int y = cellY + offset[1] * cellHeight / 5;
        sum += PagePixel(source, x, y)[byte];
    }
    // Four bytes add up to at most 1020, and the shift divides by four, rounding down, so the
    // result fits a byte.
    return static_cast<uint8_t>(sum >> 2);
}

// make_thumbnail's work on arguments already read.
void MakeThumbnail(TPage* source, TRect from, TPage* destination, TRect to) {
    if (source == nullptr || destination == nullptr) {
        ReportScriptError("make_thumbnail: 作成元ページが存在しません");
        return;
    }
    // The sampling below reads and writes three bytes per pixel, which an 8-bit page does not
    // have.
    if (source->is8Bit || destination->is8Bit) {
        ReportScriptError("make_thumbnail: 24Bitのみのサポートです");
        return;
    }
    const int width = to.w;
    const int height = to.h;
    // An empty target is no script error. Returning here also keeps zero out of the divisions by
    // width and height below.
    if (width <= 0 || height <= 0) return;
    // Every sample lies in the source rectangle; one that does not fit the
    // source page draws nothing.
    if (from.w <= 0 || from.h <= 0 || from.x < 0 || from.y < 0 || static_cast<int64_t>(from.x) + from.w > source->width ||
        static_cast<int64_t>(from.y) + from.h > source->height)
        return;
    // The samples go to a scratch page first, so a destination that overlaps the source cannot
    // change pixels still to be read. It need not be cleared, since the loops write all of its
    // pixels.
    TPage* thumbnail = NewPageUncleared(width, height, 0);
    if (thumbnail == nullptr) return;
    // The cell size is rounded down and becomes 0 when the target is larger than the source. All
    // four samples then fall on the cell's first pixel, which repeats source pixels.
    const int cellWidth = from.w / width;
    const int cellHeight = from.h / height;
    for (int row = 0; row < height; ++row) {
        // Each start is computed from the row instead of adding up cellHeight, so the remainder is
        // spread over the image. With 100 source rows and 30 target rows the cells are 3 high, yet
        // row 29 starts at 96, not 87. The product is taken in 64 bits so that large sizes do not
        // overflow.
        const int cellY = from.y + static_cast<int>(static_cast<int64_t>(row) * from.h / height);
        for (int column = 0; column < width; ++column) {
            const int cellX = from.x + static_cast<int>(static_cast<int64_t>(column) * from.w / width);
            uint8_t* out = PagePixel(thumbnail, column, row);
            for (int byte = 0; byte < 3; ++byte)
                out[byte] = CellSample(source, cellX, cellY, cellWidth, cellHeight, byte);
        }
    }
    TRect whole{0, 0, width, height};
    // Both rectangles are passed by address, so the copy and the alpha fill use them as clipping
    // left them. Any result but 0 skips the drawing.
    if (ClipRectPair(thumbnail, &whole, destination, &to) == 0) {
        CopyPageRect(thumbnail, whole, destination, to);
        // The copy itself is not marked changed; the alpha fill marks its
        // rectangle.
        if (destination->alphaPage != nullptr) FillPageRect(destination->alphaPage, to, 0);
    }
    FreePage(thumbnail, 1);
}

int MakeThumbnailBuiltin(int argumentCount) {
    const auto argument = [argumentCount](int k) { return IntArgument(argumentCount, k); };
    // The arguments are the source page and its x, y, width and height, then the same five for the
    // destination. The script gets 0 even when MakeThumbnail reported an error or drew nothing.
    MakeThumbnail(FindPage(static_cast<uint32_t>(argument(0))), TRect{argument(1), argument(2), argument(3), argument(4)},
                  FindPage(static_cast<uint32_t>(argument(5))), TRect{argument(6), argument(7), argument(8), argument(9)});
    PushInt(0);
    return 0;
}

int DrawCurrentThumbnailBuiltin(int argumentCount) {
    TPage* page = FindPage(static_cast<uint32_t>(IntArgument(argumentCount, 0)));
    const TSaveHeader& header = GetSavePointHeader();
    const std::vector<uint8_t>& pixels = GetSaveThumbnail();
    const int width = header.thumbnailWidth;
    const int height = header.thumbnailHeight;
    int result = -1;
    // The pixel buffer must cover the size the header claims before any row is copied: 160 by 120
    // needs 57600 bytes. Otherwise the answer is -1.
    if (page != nullptr && width > 0 && height > 0 &&
        pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        TPage* thumbnail = NewPageUncleared(width, height, 0);
        if (thumbnail != nullptr) {
            // The stored rows are packed at three bytes per pixel, while page rows lie a stride
            // apart, so each row is copied on its own.
            const size_t rowBytes = static_cast<size_t>(width) * 3;
            for (int row = 0; row < height; ++row)
                std::memcpy(thumbnail->bits + static_cast<size_t>(row) * static_cast<size_t>(thumbnail->stride),
                            pixels.data() + static_cast<size_t>(row) * rowBytes, rowBytes);
            TRect from{0, 0, width, height};
            // The thumbnail is drawn at its own size; the script chooses only the top left corner,
            // and clipping takes care of the page edges.
            TRect to{IntArgument(argumentCount, 1), IntArgument(argumentCount, 2), width, height};
            if (ClipRectPair(thumbnail, &from, page, &to) == 0) {
                CopyPageRect(thumbnail, from, page, to);
                // CopyPageRect does not mark what it changes, so the drawn rectangle is marked
                // here.
                MarkPageRect(page, to);
                result = 0;
            }
            FreePage(thumbnail, 1);
        }
    }
    PushInt(result);
    return 0;
}

int GetDateTimeBuiltin(int) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The date as month, day and year, then the time.
    char text[64];
    // tm_year counts from 1900, so 124 prints as 24. Adding 100 before the second remainder keeps
    // the value from being negative for years before 1900.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  ((local.tm_year % 100) + 100) % 100, local.tm_hour, local.tm_min, local.tm_sec);
    PushString(text);
    return 0;
}

int GetSaveCommentBuiltin(int) {
    PushString(GetSavePointComment().c_str());
    return 0;
}

// A name's mark: the CRC-32 of the name before its first '.', lower-cased.
uint32_t NameMarkHash(const std::string& name) {
    // The scan moves by whole characters, so only a '.' that is a character of its own ends the
    // name. "Scene1.txt" and "SCENE1" therefore share one mark, and a name without a '.' is hashed
    // whole.
    size_t at = 0;
    while (at < name.size() && name[at] != '.') at += platform::CharWidthAt(name, at);
    return Crc32String(platform::ToLowerText(std::string_view(name).substr(0, at)).c_str());
}

int SetNameMarkBuiltin(int argumentCount) {
    const uint32_t hash = NameMarkHash(TextArgument(argumentCount, 0));
    uint32_t* marks = GetNameMarks();
    int result = -1;
    // Entries are filled from the front and 0 means free. The scan ends at the hash itself or at
    // the first free entry, so a name marked twice takes one entry. The answer is -1 only when all
    // entries hold other hashes.
    for (int k = 0; k < kNameMarkCount; ++k) {
        if (marks[k] == hash) {
            result = 0;
            break;
        }
        if (marks[k] == 0) {
            marks[k] = hash;
            result = 0;
            break;
        }
    }
    PushInt(result);
    return 0;
}

int IsNameMarkedBuiltin(int argumentCount) {
    const uint32_t hash = NameMarkHash(TextArgument(argumentCount, 0));
    const uint32_t* marks = GetNameMarks();
    int result = 0;
    for (int k = 0; k < kNameMarkCount; ++k) {
        if (marks[k] == hash) {
            result = 1;
            break;
        }
        // set_name_mark takes the first free entry, so no mark can follow a 0 and the search may
        // stop here.
        if (marks[k] == 0) break;
    }
    PushInt(result);
    return 0;
}

constexpr TBuiltinEntry kSaveDialogBuiltins[] = {
    PlainBuiltin("loadsave_dialog", LoadSaveDialogBuiltin),
    PlainBuiltin("save_as_dialog", SaveAsDialogBuiltin),
    PlainBuiltin("load_by_name_dialog", LoadByNameDialogBuiltin),
    PlainBuiltin("make_thumbnail", MakeThumbnailBuiltin),
    PlainBuiltin("draw_current_thumbnail", DrawCurrentThumbnailBuiltin),
    PlainBuiltin("get_date_time$", GetDateTimeBuiltin),
    PlainBuiltin("get_save_comment$", GetSaveCommentBuiltin),
    PlainBuiltin("set_name_mark", SetNameMarkBuiltin),
    PlainBuiltin("is_name_marked", IsNameMarkedBuiltin),
};

}  // namespace

void RegisterSaveDialogBuiltins() { RegisterBuiltins(kSaveDialogBuiltins); }
