// A tiny TrueType font made at test time: glyphs that are unions of boxes
// in font units, so tests know exactly which pixels a glyph inks at a size.
// Also used by tests/graphics (found there as "platform/test_font_file.h").
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TTestGlyph {
    uint32_t codePoint;
    int advance;                             // font units
    std::vector<std::array<int, 4>> boxes;   // x0, y0, x1, y1 (y up, baseline 0)
};

struct TTestFontLayout {
    std::string family;  // UTF-8
    int unitsPerEm = 1000;
    int winAscent = 800;
    int winDescent = 200;
    std::vector<TTestGlyph> glyphs;  // glyph 0 (.notdef) is added in front
};

namespace test_font {

inline void U8(std::string* s, int v) { s->push_back(static_cast<char>(v & 0xFF)); }
inline void U16(std::string* s, int v) {
    U8(s, v >> 8);
    U8(s, v);
}
inline void U32(std::string* s, uint32_t v) {
    U16(s, static_cast<int>(v >> 16));
    U16(s, static_cast<int>(v & 0xFFFF));
}

// UTF-8 to UTF-16 big-endian (code points of the basic plane).
inline std::string Utf16Be(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t point = c;
        size_t length = 1;
        if (c >= 0xE0) {
            point = c & 0x0F;
            length = 3;
        } else if (c >= 0xC0) {
            point = c & 0x1F;
            length = 2;
        }
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        U16(&out, static_cast<int>(point));
        i += length;
    }
    return out;
}

inline uint32_t CheckSum(const std::string& table) {
    uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

}  // namespace test_font

// The bytes of a TrueType file for the layout.
inline std::string BuildTestFont(const TTestFontLayout& layout) {
    using namespace test_font;
    std::vector<TTestGlyph> glyphs;
    glyphs.push_back(TTestGlyph{0, layout.unitsPerEm / 2, {}});
    glyphs.insert(glyphs.end(), layout.glyphs.begin(), layout.glyphs.end());
    const int count = static_cast<int>(glyphs.size());
    int maxBoxes = 0;
    int maxAdvance = 0;
    for (const TTestGlyph& g : glyphs) {
        maxBoxes = std::max(maxBoxes, static_cast<int>(g.boxes.size()));
        maxAdvance = std::max(maxAdvance, g.advance);
    }

    // glyf and loca (long offsets).
    std::string glyf;
    std::string loca;
    for (const TTestGlyph& g : glyphs) {
        U32(&loca, static_cast<uint32_t>(glyf.size()));
        if (g.boxes.empty()) continue;
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
        for (const auto& b : g.boxes) {
            x0 = std::min(x0, b[0]);
            y0 = std::min(y0, b[1]);
            x1 = std::max(x1, b[2]);
            y1 = std::max(y1, b[3]);
        }
        U16(&glyf, static_cast<int>(g.boxes.size()));
        U16(&glyf, x0);
        U16(&glyf, y0);
        U16(&glyf, x1);
        U16(&glyf, y1);
        for (size_t k = 0; k < g.boxes.size(); ++k) U16(&glyf, static_cast<int>(4 * k + 3));
        U16(&glyf, 0);  // no instructions
        for (size_t k = 0; k < 4 * g.boxes.size(); ++k) U8(&glyf, 0x01);  // on curve, 16-bit deltas
        // Clockwise: up the left side, along the top, down the right side.
        std::vector<std::array<int, 2>> points;
        for (const auto& b : g.boxes) {
            points.push_back({b[0], b[1]});
            points.push_back({b[0], b[3]});
            points.push_back({b[2], b[3]});
            points.push_back({b[2], b[1]});
        }
        int last = 0;
        for (const auto& p : points) {
            U16(&glyf, p[0] - last);
            last = p[0];
        }
        last = 0;
        for (const auto& p : points) {
            U16(&glyf, p[1] - last);
            last = p[1];
        }
        while (glyf.size() % 4 != 0) U8(&glyf, 0);
    }
    U32(&loca, static_cast<uint32_t>(glyf.size()));

    std::string head;
    U32(&head, 0x00010000);
    U32(&head, 0x00010000);
    U32(&head, 0);
    U32(&head, 0x5F0F3CF5);
    U16(&head, 0x0003);
    U16(&head, layout.unitsPerEm);
    for (int k = 0; k < 4; ++k) U32(&head, 0);  // created, modified
    U16(&head, 0);
    U16(&head, -layout.winDescent);
    U16(&head, maxAdvance);
    U16(&head, layout.winAscent);
    U16(&head, 0);   // macStyle
    U16(&head, 8);   // lowestRecPPEM
    U16(&head, 2);   // fontDirectionHint
    U16(&head, 1);   // long loca
    U16(&head, 0);

    std::string hhea;
    U32(&hhea, 0x00010000);
    U16(&hhea, layout.winAscent);
    U16(&hhea, -layout.winDescent);
    U16(&hhea, 0);
    U16(&hhea, maxAdvance);
    U16(&hhea, 0);
    U16(&hhea, 0);
    U16(&hhea, maxAdvance);
    U16(&hhea, 1);
    U16(&hhea, 0);
    U16(&hhea, 0);
    for (int k = 0; k < 4; ++k) U16(&hhea, 0);
    U16(&hhea, 0);
    U16(&hhea, count);

    std::string maxp;
    U32(&maxp, 0x00010000);
    U16(&maxp, count);
    U16(&maxp, 4 * std::max(1, maxBoxes));
    U16(&maxp, std::max(1, maxBoxes));
    U16(&maxp, 0);
    U16(&maxp, 0);
    U16(&maxp, 2);
    for (int k = 0; k < 8; ++k) U16(&maxp, 0);

    std::string os2;
    U16(&os2, 1);
    U16(&os2, layout.unitsPerEm / 2);
    U16(&os2, 400);
    U16(&os2, 5);
    U16(&os2, 0);
    for (int k = 0; k < 10; ++k) U16(&os2, 0);
    U16(&os2, 0);
    for (int k = 0; k < 10; ++k) U8(&os2, 0);
    for (int k = 0; k < 4; ++k) U32(&os2, 0);
    os2 += "LMTO";
    U16(&os2, 0x40);
    U16(&os2, 0x20);
    U16(&os2, 0xFFFF);
    U16(&os2, layout.winAscent);
    U16(&os2, -layout.winDescent);
    U16(&os2, 0);
    U16(&os2, layout.winAscent);
    U16(&os2, layout.winDescent);
    U32(&os2, 0);
    U32(&os2, 0);

    std::string hmtx;
    for (const TTestGlyph& g : glyphs) {
        U16(&hmtx, g.advance);
        int lsb = 0;
        if (!g.boxes.empty()) {
            lsb = g.boxes[0][0];
            for (const auto& b : g.boxes) lsb = std::min(lsb, b[0]);
        }
        U16(&hmtx, lsb);
    }

    // cmap: one format 12 subtable for Unicode (3, 10), groups by code point.
    std::vector<std::array<uint32_t, 2>> map;  // code point, glyph
    for (int k = 1; k < count; ++k) map.push_back({glyphs[k].codePoint, static_cast<uint32_t>(k)});
    std::sort(map.begin(), map.end());
    std::string cmap;
    U16(&cmap, 0);
    U16(&cmap, 1);
    U16(&cmap, 3);
    U16(&cmap, 10);
    U32(&cmap, 12);
    U16(&cmap, 12);
    U16(&cmap, 0);
    U32(&cmap, static_cast<uint32_t>(16 + 12 * map.size()));
    U32(&cmap, 0);
    U32(&cmap, static_cast<uint32_t>(map.size()));
    for (const auto& m : map) {
        U32(&cmap, m[0]);
        U32(&cmap, m[0]);
        U32(&cmap, m[1]);
    }

    // name: family, subfamily, full name and PostScript name (Windows, en-US).
    const std::string strings[4] = {Utf16Be(layout.family), Utf16Be("Regular"), Utf16Be(layout.family),
                                    Utf16Be("LumetoTestFont")};
    const int ids[4] = {1, 2, 4, 6};
    std::string name;
    U16(&name, 0);
    U16(&name, 4);
    U16(&name, 6 + 4 * 12);
    int offset = 0;
    for (int k = 0; k < 4; ++k) {
        U16(&name, 3);
        U16(&name, 1);
        U16(&name, 0x409);
        U16(&name, ids[k]);
        U16(&name, static_cast<int>(strings[k].size()));
        U16(&name, offset);
        offset += static_cast<int>(strings[k].size());
    }
    for (const std::string& s : strings) name += s;

    std::string post;
    U32(&post, 0x00030000);
    U32(&post, 0);
    U16(&post, -100);
    U16(&post, 50);
    for (int k = 0; k < 5; ++k) U32(&post, 0);

    // Sorted by tag.
    const std::pair<const char*, const std::string*> tables[] = {
        {"OS/2", &os2}, {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"name", &name}, {"post", &post}};
    const int tableCount = 10;
    std::string file;
    U32(&file, 0x00010000);
    U16(&file, tableCount);
    U16(&file, 128);  // searchRange: 16 x 8
    U16(&file, 3);
    U16(&file, tableCount * 16 - 128);
    uint32_t at = 12 + 16 * tableCount;
    std::string body;
    for (const auto& t : tables) {
        file += t.first;
        U32(&file, CheckSum(*t.second));
        U32(&file, at + static_cast<uint32_t>(body.size()));
        U32(&file, static_cast<uint32_t>(t.second->size()));
        body += *t.second;
        while (body.size() % 4 != 0) body.push_back('\0');
    }
    return file + body;
}

// The boxes font of the tests: upem 1000, ascent 800, descent 200, so at a
// cell height of H pixels a font unit is H / 1000 pixels vertically.
//   U+25A0 (■): the whole cell, advance 1000
//   U+0048 (H): the left half-width cell, advance 500
//   U+3042 (あ): the box (250, 0) - (750, 500), advance 1000
//   U+0020: empty, advance 500
//   U+2026 (…): a box one and a half cells wide, advance 1500
inline TTestFontLayout BoxesFontLayout(const std::string& family) {
    TTestFontLayout layout;
    layout.family = family;
    layout.glyphs = {
        {0x25A0, 1000, {{0, -200, 1000, 800}}},
        {0x0048, 500, {{0, -200, 500, 800}}},
        {0x3042, 1000, {{250, 0, 750, 500}}},
        {0x0020, 500, {}},
        {0x2026, 1500, {{0, -200, 1500, 800}}},
    };
    return layout;
}
