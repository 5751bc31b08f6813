// Glyph rasterising through FreeType (see glyph_raster.h). Main thread only.
#include "platform/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_codec.h"

namespace platform {

// Turns a font file and a pixel cell into two-level glyph bitmaps. OpenGlyphFont takes an FT_Face
// from the OpenFaces cache and gives it an FT_Size of its own, so fonts of different sizes can
// share one face. A face has one active size at a time, so GetGlyphAdvance activates the font's
// size before measuring, and RasterGlyph relies on that call before it loads the glyph. The pixels
// go into the font's own coverage vector. CharCodePoint stands apart: it turns bytes of engine
// text into the code points the other calls take.
struct TGlyphFont {
    FT_Face face;
    FT_Size size;
    TGlyphFontMetrics metrics;
    std::vector<uint8_t> coverage;  // the last rasterised glyph
};

namespace {

FT_Library Library = nullptr;
bool LibraryTried = false;
// Faces stay open for the run: fonts are re-created whenever a script
// changes face or size, and opening a large CJK file each time costs more
// than a new size on a face already open.
std::map<std::pair<std::string, int>, FT_Face> OpenFaces;

FT_Library GetLibrary() {
    if (!LibraryTried) {
        // Set before the attempt, so a failed start is not repeated: Library stays null and
        // GetFace then gives null.
        LibraryTried = true;
        if (FT_Init_FreeType(&Library) != 0) Library = nullptr;
    }
    return Library;
}

// The face returned belongs to OpenFaces and may be shared by several fonts, so callers must not
// close it. A failure is not stored; the next call for the same file and index tries again.
FT_Face GetFace(const TFontFace& face) {
    const auto key = std::make_pair(face.file, face.index);
    const auto known = OpenFaces.find(key);
    if (known != OpenFaces.end()) return known->second;
    FT_Library library = GetLibrary();
    if (library == nullptr || face.file.empty()) return nullptr;
    FT_Face opened = nullptr;
    if (FT_New_Face(library, face.file.c_str(), face.index, &opened) != 0) return nullptr;
    // A font without a Unicode charmap takes its first one, and GlyphIndex then looks codes up in
    // that map's own numbering.
    if (FT_Select_Charmap(opened, FT_ENCODING_UNICODE) != 0 && opened->num_charmaps > 0)
        FT_Set_Charmap(opened, opened->charmaps[0]);
    OpenFaces.emplace(key, opened);
    return opened;
}

// The face's cell in font units: the Windows ascent and descent, else the
// horizontal header's, else the em.
void CellUnits(FT_Face face, long* ascent, long* descent) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. A zero sum is passed over too,
    // because OpenGlyphFont divides by it.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
        return;
    }
    // The descender here is negative below the baseline, unlike usWinDescent, so it is subtracted
    // for the height and negated for the result.
    if (face->ascender - face->descender > 0) {
        *ascent = face->ascender;
        *descent = -face->descender;
        return;
    }
    *ascent = face->units_per_EM * 4 / 5;
    *descent = face->units_per_EM - *ascent;
}

// The eight coverage bytes of each byte of a one-bit row.
const std::array<uint64_t, 256>& MonoBytes() {
    static const std::array<uint64_t, 256> kTable = [] {
        std::array<uint64_t, 256> table{};
        for (int bits = 0; bits < 256; ++bits) {
            uint8_t bytes[8];
            // The high bit is the leftmost pixel: 0xA0 becomes 255, 0, 255 and five zeros. Filling
            // bytes and copying them in and out with memcpy keeps that order on any byte order of
            // the machine.
            for (int k = 0; k < 8; ++k) bytes[k] = (bits & (0x80 >> k)) != 0 ? 255 : 0;
            std::memcpy(&table[bits], bytes, 8);
        }
        return table;
    }();
    return kTable;
}

FT_UInt GlyphIndex(FT_Face face, uint32_t codePoint) { return FT_Get_Char_Index(face, codePoint); }

}  // namespace

TGlyphFont* OpenGlyphFont(const TFontFace& face, int cellHeight, int halfWidth) {
    if (cellHeight < 1 || cellHeight > kMaxGlyphFontSize || halfWidth < 0 || halfWidth > kMaxGlyphFontSize)
        return nullptr;
    FT_Face ftFace = GetFace(face);
    // A font with bitmaps only cannot be set to an arbitrary size. The em must not be zero because
    // it is the last resort of CellUnits, whose sum is the divisor below.
    if (ftFace == nullptr || !FT_IS_SCALABLE(ftFace) || ftFace->units_per_EM == 0) return nullptr;
    long ascentUnits = 0;
    long descentUnits = 0;
    CellUnits(ftFace, &ascentUnits, &descentUnits);
    const long cellUnits = ascentUnits + descentUnits;
    FT_Size size = nullptr;
    if (FT_New_Size(ftFace, &size) != 0) return nullptr;
    // FT_Set_Char_Size works on the face's active size, so without this it would change the size
    // of another font sharing the face.
    FT_Activate_Size(size);
    // 26.6 pixels per em, rounded.
    const long emHeight = (static_cast<long>(cellHeight) * 64 * ftFace->units_per_EM + cellUnits / 2) / cellUnits;
    // With a cell of 24, 1000 units per em and a cell of 1200 units, emHeight is 1280, or 20
    // pixels. A halfWidth of 12 makes emWidth 1536, or 24 pixels.
    const long emWidth = halfWidth > 0 ? static_cast<long>(halfWidth) * 2 * 64 : emHeight;
    // At 72 dpi a point is a pixel, so the 26.6 values count as pixels directly.
    if (emHeight < 1 || FT_Set_Char_Size(ftFace, emWidth, emHeight, 72, 72) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto* font = new TGlyphFont{};
    font->face = ftFace;
    font->size = size;
    font->metrics.cellHeight = cellHeight;
    // Rounded to nearest: 1000 of 1200 units in a cell of 24 gives 20 rows. The descent is the
    // rest, 4, so the two add up to the cell exactly.
    font->metrics.ascent = static_cast<int>((cellHeight * ascentUnits + cellUnits / 2) / cellUnits);
    font->metrics.descent = cellHeight - font->metrics.ascent;
    return font;
}

void CloseGlyphFont(TGlyphFont* font) {
    if (font == nullptr) return;
    // Frees the size alone; the face stays open in OpenFaces for other fonts and later opens.
    FT_Done_Size(font->size);
    delete font;
}

TGlyphFontMetrics GetGlyphFontMetrics(const TGlyphFont* font) {
    return font != nullptr ? font->metrics : TGlyphFontMetrics{0, 0, 0};
}

int GetGlyphAdvance(TGlyphFont* font, uint32_t codePoint) {
    if (font == nullptr) return 0;
    FT_Activate_Size(font->size);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(font->face, GlyphIndex(font->face, codePoint), FT_LOAD_NO_HINTING, &advance) != 0) return 0;
    // The advance is 16.16 fixed point, and adding a half rounds it to nearest: 10.5 pixels become
    // 11.
    return static_cast<int>((advance + 0x8000) >> 16);
}

bool RasterGlyph(TGlyphFont* font, uint32_t codePoint, TGlyphBitmap* out) {
    *out = TGlyphBitmap{nullptr, 0, 0, 0, 0, 0, 0};
    if (font == nullptr) return false;
    // Also activates this font's size, which the load below needs.
    out->advance = GetGlyphAdvance(font, codePoint);
    FT_Face face = font->face;
    if (FT_Load_Glyph(face, GlyphIndex(face, codePoint), FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) != 0) return false;
    // An embedded bitmap arrives ready made; an outline is rendered here without grey levels.
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
        return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    // Starts at zero, so a pixel mode not handled below leaves the glyph blank.
    font->coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* into = font->coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Eight pixels a step, the first in the high bit.
            int x = 0;
            // A row of 11 pixels takes 8 from the table and the last 3 bit by bit from the second
            // byte.
            for (; x + 8 <= width; x += 8) std::memcpy(into + x, &MonoBytes()[row[x >> 3]], 8);
            for (; x < width; ++x) into[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Embedded grey bitmaps: the same two levels, split at half.
            for (int x = 0; x < width; ++x) into[x] = row[x] >= 128 ? 255 : 0;
        }
    }
    out->coverage = font->coverage.data();
    out->pitch = width;
    out->width = width;
    out->height = height;
    out->left = face->glyph->bitmap_left;
    // FreeType counts bitmap_top upwards from the baseline: with an ascent of 20 and a top of 15
    // the glyph starts at row 5. It is negative when the glyph rises above the cell.
    out->top = font->metrics.ascent - face->glyph->bitmap_top;
    return true;
}

uint32_t CharCodePoint(std::string_view character) {
    constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    static std::vector<uint32_t> Known;
    static int KnownCodePage = 0;
    if (character.empty()) return 0;
    const auto first = static_cast<unsigned char>(character[0]);
    // The lead byte is the low half, so 0x82 0xA0 gives 0xA082 and the index stays below 65536.
    const uint32_t code =
        character.size() >= 2 ? first | static_cast<uint32_t>(static_cast<unsigned char>(character[1])) << 8 : first;
    // The remembered values hold for one code page, so a change of page empties the table.
    if (KnownCodePage != GetActiveCodePage() || Known.empty()) {
        Known.assign(65536, kUnknown);
        KnownCodePage = GetActiveCodePage();
    }
    if (Known[code] != kUnknown) return Known[code];
    const std::string utf8 = ConvertCodePage(character.substr(0, 2), GetActiveCodePage(), 65001);
    // The first code point of the UTF-8 text.
    uint32_t point = '?';
    if (!utf8.empty()) {
        const auto lead = static_cast<unsigned char>(utf8[0]);
        // A length of 0 marks a byte that cannot start a UTF-8 sequence, and the '?' stands.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length != 0 && length <= utf8.size()) {
            // The mask keeps the payload bits of the lead, and each further byte adds six: E3 81
            // 82 goes 0x3, 0xC1, 0x3042.
            point = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(utf8[k]) & 0x3F);
        }
    }
    Known[code] = point;
    return point;
}

}  // namespace platform
