// The picture built-ins: pic_is_exist, pic_len_x, pic_len_y, pic_key_set
// and pic_unpack, which draws a whole picture (through its alpha picture
// when there is one) into an existing page.
#include "graphics/picture_builtins.h"

#include <string>

#include "engine/data_files.h"
#include "engine/dispatcher.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/values.h"
#include "graphics/blitters.h"
#include "graphics/bmp_reader.h"
#include "graphics/dirty_tiles.h"
#include "graphics/jpeg_reader.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "graphics/png_reader.h"
#include "graphics/rct_reader.h"

namespace {

int Finish(int result) {
    PushInt(result);
    return 0;
}

// The size of a found picture: from its cached page, else from the header
// of its file.
void GetPictureSize(const char* resolved, int* width, int* height) {
    if (const TPage* page = FindCachedPicture(PictureBaseName(resolved).c_str())) {
        *width = page->width;
        *height = page->height;
    } else if (HasExtension(resolved, ".png")) {
        *width = GetPngWidth(resolved);
        *height = GetPngHeight(resolved);
    } else if (HasExtension(resolved, ".bmp")) {
        *width = GetBmpWidth(resolved);
        *height = GetBmpHeight(resolved);
    } else if (HasExtension(resolved, ".jpg")) {
        *width = GetJpgWidth(resolved);
        *height = GetJpgHeight(resolved);
    } else {
        *width = GetRcWidth(resolved);
        *height = GetRcHeight(resolved);
    }
}

int PicIsExist(int argumentCount) {
    const std::string name = TextArgument(argumentCount, 0);
    char resolved[kPictureNameMax + 1] = "";
    return Finish(FindPictureFile(name.c_str(), resolved) == 0 ? 1 : 0);
}

int PictureLength(int argumentCount, bool width) {
    const std::string name = TextArgument(argumentCount, 0);
    char resolved[kPictureNameMax + 1] = "";
    while (FindPictureFile(name.c_str(), resolved) != 0) {
        if (GetReleaseMode() == 1) return Finish(1);
        // Both built-ins report with this text; after Retry the lookup runs
        // again (Cancel ends the program). `resolved` holds the base name.
        ReportScriptError("pic_len_x : ファイル[%s]が存在しません", resolved);
    }
    int w = 0;
    int h = 0;
    GetPictureSize(resolved, &w, &h);
    return Finish(width ? w : h);
}

int PicLenX(int argumentCount) { return PictureLength(argumentCount, true); }

int PicLenY(int argumentCount) { return PictureLength(argumentCount, false); }

int PicKeySet(int argumentCount) {
    const std::string key = TextArgument(argumentCount, 0);
    if (!key.empty()) SetPictureKey(key.c_str());
    return Finish(0);
}

int PicUnpack(int argumentCount) {
    TPage* page = FindPage(static_cast<uint32_t>(IntArgument(argumentCount, 0)));
    if (page == nullptr) {
        ReportScriptError("pic_unpack : ページが存在しません");
        return Finish(0);
    }
    const std::string name = TextArgument(argumentCount, 1);
    char resolved[kPictureNameMax + 1] = "";
    if (FindPictureFile(name.c_str(), resolved) != 0) {
        ReportScriptError("pic_unpack : ファイル[%s]が存在しません", resolved);
        return Finish(0);
    }
    const std::string base = PictureBaseName(resolved);
    if (IsFullColorPicture(resolved) && page->is8Bit) {
        ReportScriptError("pic_unpack : ファイル[%s]を8bitページに転送しています", base.c_str());
        return Finish(0);
    }
    int w = 0;
    int h = 0;
    GetPictureSize(resolved, &w, &h);
    TRect src{0, 0, w, h};
    TRect dst{argumentCount > 2 ? IntArgument(argumentCount, 2) : 0, argumentCount > 3 ? IntArgument(argumentCount, 3) : 0,
              0, 0};

    TPage* picture = GetPicture(resolved);
    const std::string maskName = base + "_";
    char maskResolved[kPictureNameMax + 1] = "";
    TPage* mask = FindPictureFile(maskName.c_str(), maskResolved) == 0 ? GetPicture(maskResolved) : nullptr;
    // The clip runs against the decoded picture, whatever its header said.
    if (picture != nullptr && ClipRectPair(picture, &src, page, &dst) == 0) {
        if (mask != nullptr && mask->is8Bit) {
            // The mask stands in as the picture's alpha page for this copy;
            // the picture may be the cache's own page, so it gets its own back.
            TPage* ownAlpha = picture->alphaPage;
            picture->alphaPage = mask;
            MaskedCopyRect(picture, src, page, dst, 0);
            picture->alphaPage = ownAlpha;
        } else {
            CopyPageRect(picture, src, page, dst);
        }
        MarkPageRect(page, dst);
    }
    ReleasePicture(picture);
    ReleasePicture(mask);
    return Finish(0);
}

const TBuiltinEntry kPictureBuiltins[] = {
    PlainBuiltin("pic_is_exist", PicIsExist),
    PlainBuiltin("pic_len_x", PicLenX),
    PlainBuiltin("pic_len_y", PicLenY),
    PlainBuiltin("pic_key_set", PicKeySet),
    PlainBuiltin("pic_unpack", PicUnpack),
};

}  // namespace

void RegisterPictureBuiltins() { RegisterBuiltins(kPictureBuiltins); }

const TBuiltinEntry* GetPictureBuiltins(size_t* count) {
    *count = sizeof kPictureBuiltins / sizeof kPictureBuiltins[0];
    return kPictureBuiltins;
}
