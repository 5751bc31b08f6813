// The PNG reader (see png_reader.h): libpng reads the chunks and inflates
// the rows; the reader checks the header, runs the Adam7 passes itself and
// turns every sample into the page layout (b, g, r; alpha 255 - A).
//
// libpng reports its errors through a long jump. The jump target is set in
// RunPngStep, and a step holds only trivially destructible locals, so the
// jump never skips a C++ destructor; everything with one lives outside the
// steps. The reader's own results travel as a thrown TPngResult that
// DecodePngFrom and ReadPngHeaderFrom catch: none leaves the reader.
#include "graphics/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data_files.h"
#include "graphics/pages.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_files.h"
#include "platform/code_page_text.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace {

// A result of the reader, success included.
struct TPngResult {
    int code;
};

// Deflate expands its input at most about 1032 times.
constexpr int64_t kPngMaxExpansion = 1032;

// The picture's bytes: the rest of an open file, `remaining` bytes long.
struct TPngSource {
    FILE* file;
    int64_t remaining;
};

// Everything the guarded steps read and write; trivially destructible.
struct TPngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    bool hasTrns = false;
    uint8_t palette[256 * 3] = {};  // b, g, r per index; missing entries black
    uint8_t transAlpha[256] = {};
    int transCount = 0;
    png_color_16 transColour = {};
    size_t rowBytes = 0;
    // Where the rows go.
    uint8_t* row = nullptr;  // one row of samples, as libpng gives it
    uint8_t* colourBits = nullptr;
    ptrdiff_t colourStride = 0;
    uint8_t* alphaBits = nullptr;  // null without an alpha page
    ptrdiff_t alphaStride = 0;
};

void ReadPngBytes(png_structp png, png_bytep out, size_t count) {
    TPngSource* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (static_cast<uint64_t>(count) > static_cast<uint64_t>(source->remaining)) png_error(png, "past the end");
    if (std::fread(out, 1, count, source->file) != count) png_error(png, "short read");
    source->remaining -= static_cast<int64_t>(count);
}

void FailPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void IgnorePngWarning(png_structp, png_const_charp) {}

bool RunPngStep(void (*step)(TPngJob*), TPngJob* job) {
    if (setjmp(png_jmpbuf(job->png)) != 0) return false;
    step(job);
    return true;
}

void ReadPngInfoStep(TPngJob* job) {
    png_read_info(job->png, job->info);
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &job->bitDepth, &job->colourType, &job->interlace,
                 nullptr, nullptr);
    if (job->colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(job->png, job->info, &entries, &count) != 0 && entries != nullptr) {
            for (int i = 0; i < count && i < 256; ++i) {
                job->palette[i * 3 + 0] = entries[i].blue;
                job->palette[i * 3 + 1] = entries[i].green;
                job->palette[i * 3 + 2] = entries[i].red;
            }
        }
    }
    job->hasTrns = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    if (job->hasTrns) {
        png_bytep alpha = nullptr;
        int count = 0;
        png_color_16p colour = nullptr;
        png_get_tRNS(job->png, job->info, &alpha, &count, &colour);
        if (alpha != nullptr && job->colourType == PNG_COLOR_TYPE_PALETTE) {
            job->transCount = count < 256 ? count : 256;
            std::memcpy(job->transAlpha, alpha, static_cast<size_t>(job->transCount));
        }
        if (colour != nullptr) job->transColour = *colour;
    }
}

void StartPngRowsStep(TPngJob* job) {
    png_set_bgr(job->png);
    png_read_update_info(job->png, job->info);
    job->rowBytes = png_get_rowbytes(job->png, job->info);
}

bool HasAlphaChannel(int colourType) {
    return colourType == PNG_COLOR_TYPE_GRAY_ALPHA || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
}

int SamplesPerPixel(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// One pixel of a row (bytes as libpng gives them after the b, g, r request)
// into the colour page and, when there is one, the alpha page.
inline void ConvertPngPixel(const TPngJob& job, const uint8_t* s, uint8_t* c, uint8_t* a) {
    switch (job.colourType) {
    case PNG_COLOR_TYPE_RGB:
        c[0] = s[0];
        c[1] = s[1];
        c[2] = s[2];
        if (a != nullptr) {
            const png_color_16& t = job.transColour;
            *a = job.hasTrns && s[0] == t.blue && s[1] == t.green && s[2] == t.red ? 255 : 0;
        }
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        c[0] = s[0];
        c[1] = s[1];
        c[2] = s[2];
        *a = static_cast<uint8_t>(255 - s[3]);
        break;
    case PNG_COLOR_TYPE_PALETTE: {
        const uint8_t* entry = job.palette + s[0] * 3;
        c[0] = entry[0];
        c[1] = entry[1];
        c[2] = entry[2];
        if (a != nullptr) *a = s[0] < job.transCount ? static_cast<uint8_t>(255 - job.transAlpha[s[0]]) : 0;
        break;
    }
    case PNG_COLOR_TYPE_GRAY:
        c[0] = c[1] = c[2] = s[0];
        if (a != nullptr) *a = job.hasTrns && s[0] == job.transColour.gray ? 255 : 0;
        break;
    default:  // grey and alpha
        c[0] = c[1] = c[2] = s[0];
        *a = static_cast<uint8_t>(255 - s[1]);
        break;
    }
}

void ReadPngPlainRows(TPngJob* job) {
    const int samples = SamplesPerPixel(job->colourType);
    for (png_uint_32 y = 0; y < job->height; ++y) {
        uint8_t* c = job->colourBits + static_cast<ptrdiff_t>(y) * job->colourStride;
        uint8_t* a = job->alphaBits != nullptr ? job->alphaBits + static_cast<ptrdiff_t>(y) * job->alphaStride : nullptr;
        if (job->colourType == PNG_COLOR_TYPE_RGB) {
            // Already b, g, r: straight into the page.
            png_read_row(job->png, c, nullptr);
            if (a != nullptr) {
                for (png_uint_32 x = 0; x < job->width; ++x) ConvertPngPixel(*job, c + x * 3, c + x * 3, a + x);
            }
            continue;
        }
        png_read_row(job->png, job->row, nullptr);
        const uint8_t* s = job->row;
        if (job->colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
            for (png_uint_32 x = 0; x < job->width; ++x, s += 4, c += 3) {
                c[0] = s[0];
                c[1] = s[1];
                c[2] = s[2];
                a[x] = static_cast<uint8_t>(255 - s[3]);
            }
            continue;
        }
        for (png_uint_32 x = 0; x < job->width; ++x) {
            ConvertPngPixel(*job, s + x * samples, c + x * 3, a != nullptr ? a + x : nullptr);
        }
    }
}

// Adam7: libpng hands out the rows of each pass, narrower than the picture
// (passes without rows or columns are skipped, as libpng skips them), and
// every pixel goes to its place in the picture.
void ReadPngAdam7Rows(TPngJob* job) {
    const int samples = SamplesPerPixel(job->colourType);
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(job->width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(job->height, pass);
        if (columns == 0 || rows == 0) continue;
        for (png_uint_32 j = 0; j < rows; ++j) {
            png_read_row(job->png, job->row, nullptr);
            const png_uint_32 y = PNG_PASS_START_ROW(pass) + (j << PNG_PASS_ROW_SHIFT(pass));
            uint8_t* c = job->colourBits + static_cast<ptrdiff_t>(y) * job->colourStride;
            uint8_t* a =
                job->alphaBits != nullptr ? job->alphaBits + static_cast<ptrdiff_t>(y) * job->alphaStride : nullptr;
            for (png_uint_32 i = 0; i < columns; ++i) {
                const png_uint_32 x = PNG_PASS_START_COL(pass) + (i << PNG_PASS_COL_SHIFT(pass));
                ConvertPngPixel(*job, job->row + i * samples, c + x * 3, a != nullptr ? a + x : nullptr);
            }
        }
    }
}

void ReadPngRowsStep(TPngJob* job) {
    if (job->interlace == PNG_INTERLACE_ADAM7) ReadPngAdam7Rows(job);
    else ReadPngPlainRows(job);
}

// Creates the library's structures over the file; throws 1, 2 or 3.
void OpenPngJob(FILE* file, TPngSource* source, TPngJob* job) {
    if (file == nullptr) throw TPngResult{kPngOpenFailed};
    // The installed library's own version: the structures are opaque and
    // reached only through accessors, whatever the library's version.
    job->png = png_create_read_struct(png_get_libpng_ver(nullptr), nullptr, FailPng, IgnorePngWarning);
    if (job->png == nullptr) throw TPngResult{kPngNoReadStruct};
    job->info = png_create_info_struct(job->png);
    if (job->info == nullptr) throw TPngResult{kPngNoInfoStruct};
    png_set_read_fn(job->png, source, ReadPngBytes);
}

// The accepted kinds, checked in the order of their codes; then the size.
void CheckPngHeader(const TPngJob& job, int64_t extent) {
    switch (job.colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA: break;
    default: throw TPngResult{kPngBadColourType};
    }
    if (job.bitDepth != 8) throw TPngResult{kPngBadBitDepth};
    if (job.interlace != PNG_INTERLACE_NONE && job.interlace != PNG_INTERLACE_ADAM7) throw TPngResult{kPngBadInterlace};
    if (!IsPlausiblePictureSize(job.width, job.height, SamplesPerPixel(job.colourType), extent, kPngMaxExpansion))
        throw TPngResult{kPngLibraryError};
}

void DestroyPngJob(TPngJob* job) {
    if (job->png != nullptr) png_destroy_read_struct(&job->png, job->info != nullptr ? &job->info : nullptr, nullptr);
}

// The memos: the header reader's (sizes) and the decoder's (kept pages),
// each naming its file upper-cased.
struct THeaderMemo {
    bool valid = false;
    std::string name;
    TPngHeader header;
};
struct TDecodeMemo {
    bool valid = false;
    std::string name;
    uint32_t colourId = 0;
    uint32_t alphaId = 0;
};
THeaderMemo HeaderMemo;
TDecodeMemo DecodeMemo;

void ShowPngErrorBox() {
    // The error icon, the same words as title and text.
    static const std::string kTitle = platform::FromUtf8("PNG エラー");
    platform::ShowMessageBoxUtf8("PNG エラー", kTitle, platform::kButtonsOk, platform::kIconStop, false);
}

const TPngHeader& ReadPngHeader(const char* fileName) {
    if (HeaderMemo.valid && IsSameFileName(HeaderMemo.name, fileName)) return HeaderMemo.header;
    HeaderMemo.valid = true;
    HeaderMemo.name = platform::ToUpperText(fileName);
    HeaderMemo.header = TPngHeader{};
    int64_t extent = 0;
    FILE* file = Ffopen(fileName, "rb", &extent);
    TPngHeader header;
    const int code = ReadPngHeaderFrom(file, extent, &header);
    std::fclose(file);
    if (code == kPngOk) HeaderMemo.header = header;
    else ShowPngErrorBox();
    return HeaderMemo.header;
}

void FreeDecodedPages() {
    FreePage(FindKeptPage(DecodeMemo.colourId), 1);
    FreePage(FindKeptPage(DecodeMemo.alphaId), 1);
    DecodeMemo.colourId = 0;
    DecodeMemo.alphaId = 0;
}

void ReadPng(const char* fileName) {
    if (DecodeMemo.valid && IsSameFileName(DecodeMemo.name, fileName)) return;
    FreeDecodedPages();
    DecodeMemo.valid = true;
    DecodeMemo.name = platform::ToUpperText(fileName);
    int64_t extent = 0;
    FILE* file = Ffopen(fileName, "rb", &extent);
    TPage* colour = nullptr;
    TPage* alpha = nullptr;
    const int code = DecodePngFrom(file, extent, 1, &colour, &alpha);
    std::fclose(file);
    if (code != kPngOk) {
        ShowPngErrorBox();
        return;
    }
    DecodeMemo.colourId = PageHandle(colour);
    DecodeMemo.alphaId = PageHandle(alpha);
}

}  // namespace

int ReadPngHeaderFrom(FILE* file, int64_t extent, TPngHeader* header) {
    *header = TPngHeader{};
    TPngSource source{file, extent};
    TPngJob job;
    int code = kPngOk;
    try {
        OpenPngJob(file, &source, &job);
        if (!RunPngStep(ReadPngInfoStep, &job)) throw TPngResult{kPngLibraryError};
        CheckPngHeader(job, extent);
        header->width = static_cast<int>(job.width);
        header->height = static_cast<int>(job.height);
        header->hasColourSize = true;
        header->hasAlphaSize = HasAlphaChannel(job.colourType) || job.hasTrns;
        throw TPngResult{kPngOk};
    } catch (const TPngResult& result) {
        code = result.code;
    }
    DestroyPngJob(&job);
    if (code != kPngOk) *header = TPngHeader{};
    return code;
}

int DecodePngFrom(FILE* file, int64_t extent, int keep, TPage** colour, TPage** alpha) {
    *colour = nullptr;
    *alpha = nullptr;
    TPngSource source{file, extent};
    TPngJob job;
    std::vector<uint8_t> row;
    TPage* colourPage = nullptr;
    TPage* alphaPage = nullptr;
    int code = kPngOk;
    try {
        OpenPngJob(file, &source, &job);
        if (!RunPngStep(ReadPngInfoStep, &job)) throw TPngResult{kPngLibraryError};
        CheckPngHeader(job, extent);
        if (!RunPngStep(StartPngRowsStep, &job)) throw TPngResult{kPngLibraryError};
        const int width = static_cast<int>(job.width);
        const int height = static_cast<int>(job.height);
        colourPage = NewPageUncleared(width, height, keep);
        if (colourPage == nullptr) throw TPngResult{kPngLibraryError};
        if (HasAlphaChannel(job.colourType) || job.hasTrns) {
            alphaPage = NewPage8Uncleared(width, height, keep);
            if (alphaPage == nullptr) throw TPngResult{kPngLibraryError};
            job.alphaBits = alphaPage->bits;
            job.alphaStride = alphaPage->stride;
        }
        row.resize(job.rowBytes);
        job.row = row.data();
        job.colourBits = colourPage->bits;
        job.colourStride = colourPage->stride;
        if (!RunPngStep(ReadPngRowsStep, &job)) throw TPngResult{kPngLibraryError};
        throw TPngResult{kPngOk};
    } catch (const TPngResult& result) {
        code = result.code;
    }
    DestroyPngJob(&job);
    if (code != kPngOk) {
        // Nothing half-decoded is kept.
        FreePage(colourPage, 1);
        FreePage(alphaPage, 1);
        return code;
    }
    *colour = colourPage;
    *alpha = alphaPage;
    return kPngOk;
}

int PngExists(const char* name) {
    if (!IsMaskName(name)) return DataFileExists(name) ? 1 : 0;
    const std::string source = AlphaSourceName(name);
    return DataFileExists(source.c_str()) && ReadPngHeader(source.c_str()).hasAlphaSize ? 1 : 0;
}

int GetPngWidth(const char* name) {
    if (IsMaskName(name)) {
        const TPngHeader& header = ReadPngHeader(AlphaSourceName(name).c_str());
        return header.hasAlphaSize ? header.width : 0;
    }
    const TPngHeader& header = ReadPngHeader(name);
    return header.hasColourSize ? header.width : 0;
}

int GetPngHeight(const char* name) {
    if (IsMaskName(name)) {
        const TPngHeader& header = ReadPngHeader(AlphaSourceName(name).c_str());
        return header.hasAlphaSize ? header.height : 0;
    }
    const TPngHeader& header = ReadPngHeader(name);
    return header.hasColourSize ? header.height : 0;
}

TPage* LoadPng(const char* name) {
    if (IsMaskName(name)) {
        ReadPng(AlphaSourceName(name).c_str());
        return CopyPicturePage(FindKeptPage(DecodeMemo.alphaId), 0);
    }
    ReadPng(name);
    return CopyPicturePage(FindKeptPage(DecodeMemo.colourId), 0);
}

void ForgetPngMemos() {
    FreeDecodedPages();
    HeaderMemo = THeaderMemo{};
    DecodeMemo = TDecodeMemo{};
}
