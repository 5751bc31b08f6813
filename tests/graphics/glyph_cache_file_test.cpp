// Glyph-cache files: their names, a cache written and read back, the data
// files searched before the user-data folder (an archive entry read within
// its own extent), damaged files never used, when nothing is written, and
// faces that would name a path outside the "savedata" folder.
#include "graphics/glyph_cache_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/byte_reader.h"
#include "engine/data_files.h"
#include "glyph_cache_fixture.h"

namespace {

using GlyphCacheFileTest = GlyphCacheFixture;

// The tests build cache files as byte strings, put them where the cache looks, open a cache
// through OpenGlyphCache or set_font_cache, and then ask which glyphs it holds. Opening calls take
// size and width, 20 and 10, while file names and cells use four times these, 40 x 80, so the two
// pairs must be kept in step. WriteGlyphCache ends a cache with saving, CloseGlyphCache without
// it. The constants are byte positions in the file header, used to edit or damage chosen fields.
constexpr size_t kCellHeightAt = 264;
// One advance byte for each of the 65536 codes, so code c is at kAdvanceAt + c.
constexpr size_t kAdvanceAt = 268;
// Follows the advance bytes, at 65804. Each code has a 32-bit offset here, so code c is at
// kOffsetAt + 4 * c.
constexpr size_t kOffsetAt = 268 + 65536;

// The bytes of a file of one glyph (code 'A', 5 columns) for (face, 40 x 80).
std::string OneGlyphFile(const std::string& face) {
    auto cache = std::make_unique<TGlyphCache>();
    SetUpGlyphCache(cache.get(), face.c_str(), 40, 80);
    // A cell height of 80 gives 80 / 4 = 20 rows, so the glyph takes 5 x 20 = 100 bytes. Glyph
    // data start at 4, which makes the used value 104; the damage cases below count on these
    // numbers.
    std::vector<uint8_t> rows(5 * 20, 7);
    EXPECT_TRUE(StoreGlyph(cache.get(), 'A', 5, rows.data(), 5));
    // The bytes are copied into the string before the cache's data are freed.
    std::string bytes = SerializeGlyphCache(*cache);
    FreeGlyphCacheData(cache.get());
    return bytes;
}

// Overwrites four bytes in place, lowest byte first. There is no bounds check, so at + 4 must lie
// within the string.
void Put32(std::string* bytes, size_t at, uint32_t value) {
    StoreLe32(reinterpret_cast<uint8_t*>(bytes->data()) + at, value);
}

TEST_F(GlyphCacheFileTest, NamesCarryTheFaceAndBothCellSizes) {
    std::string name;
    ASSERT_TRUE(MakeGlyphCacheFileName(MakeDefaultFontState().face, 40, 80, &name));
    EXPECT_EQ(name, Sjis("fc_ＭＳ ゴシック_040x080.fcd")) << "the default face at size 20, width 10";
    // Sizes are padded to at least three digits and never cut: 8 becomes 008 and 1200 keeps its
    // four.
    ASSERT_TRUE(MakeGlyphCacheFileName("Face", 1200, 8, &name));
    EXPECT_EQ(name, "fc_Face_1200x008.fcd");
    UseEnv("FONTCACHESMART 1\n");
    ASSERT_TRUE(MakeGlyphCacheFileName("Face", 40, 80, &name));
    EXPECT_EQ(name, "fca_Face_040x080.fcd");
    // A trail byte that looks like a backslash is part of its character.
    ASSERT_TRUE(MakeGlyphCacheFileName(Sjis("ソース").c_str(), 40, 80, &name));
    // A real separator in the face is refused, as is an empty face, although ソ, whose second
    // Shift-JIS byte is also 0x5C, was accepted just above.
    EXPECT_FALSE(MakeGlyphCacheFileName("", 40, 80, &name));
    EXPECT_FALSE(MakeGlyphCacheFileName("..\\..\\x", 40, 80, &name));
    EXPECT_FALSE(MakeGlyphCacheFileName("a/b", 40, 80, &name));
}

TEST_F(GlyphCacheFileTest, SetFontCacheOpensTheFileForTheFaceAtFourTimesTheSize) {
    const std::string face = MakeDefaultFontState().face;
    ASSERT_TRUE(WriteWholeFile(UserCachePath(face, 40, 80), OneGlyphFile(face)));
    EXPECT_EQ(CallText("set_font_cache", {face, 20, 10}), 0);
    ASSERT_TRUE(IsGlyphCacheOpen());
    EXPECT_EQ(GlyphCacheHolds('A'), 1) << "the _040x080 file was read";
    EXPECT_EQ(GetCachedAdvance('A'), 5);
    // The buffer is 8 bytes a row and the glyph 5, so columns 5 to 7 must keep their zeros.
    // rows[19][4] is the glyph's very last byte.
    uint8_t rows[20][8] = {};
    EXPECT_EQ(GetGlyph('A', &rows[0][0], 8), 20);
    EXPECT_EQ(rows[19][4], 7);
    EXPECT_EQ(rows[19][5], 0) << "advance bytes a row";
    // A cache read from a file gets room beyond its used bytes for glyphs added later.
    EXPECT_EQ(GetOpenGlyphCache().capacity, GetOpenGlyphCache().used + kGlyphDataGrowth);
    // Another size is another file: the cache starts empty.
    CallText("set_font_cache", {face, 24, 12});
    EXPECT_STREQ(GetOpenGlyphCache().face, face.c_str());
    // Width 12 and size 24, each times four.
    EXPECT_EQ(GetOpenGlyphCache().cellWidth, 48);
    EXPECT_EQ(GetOpenGlyphCache().cellHeight, 96);
    EXPECT_EQ(GlyphCacheHolds('A'), 0);
    // An empty face leaves no cache open.
    CallText("set_font_cache", {std::string(), 20, 10});
    EXPECT_FALSE(IsGlyphCacheOpen());
}

TEST_F(GlyphCacheFileTest, ACacheWrittenIsReadBackWhole) {
    const std::string face = Sjis("ＭＳ ゴシック");
    OpenGlyphCache(face.c_str(), 20, 10);
    std::vector<uint8_t> rows(20 * 20);
    // Neighbouring bytes differ by 7 and neighbouring rows by 140, so a glyph stored with a wrong
    // row length would not compare equal.
    for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<uint8_t>(k * 7);
    PutGlyph(GlyphCodeOf(Sjis("漢")), 20, rows.data(), 20);
    // Cut out of the same buffer: 9 columns starting at column 3, stepping 20 bytes a row, which
    // stores 9 x 20 = 180 bytes.
    PutGlyph('z', 9, rows.data() + 3, 20);
    ASSERT_TRUE(IsGlyphCacheDirty());
    // Taken before WriteGlyphCache, after which the cache is no longer there to serialize.
    const std::string written = SerializeGlyphCache(GetOpenGlyphCache());
    WriteGlyphCache();
    const std::string path = UserCachePath(face, 40, 80);
    std::string onDisk = ReadWholeFileText(path);
    // 4 unused bytes, 20 x 20 for 漢 and 180 for z make 584, the same number the used field must
    // hold.
    ASSERT_EQ(onDisk.size(), kGlyphCacheHeaderSize + 4 + 400 + 180);
    EXPECT_EQ(onDisk, written);
    EXPECT_EQ(LoadLe32(reinterpret_cast<const uint8_t*>(onDisk.data()) + kGlyphCacheUsedOffset), 584u);
    EXPECT_EQ(LoadLe32(reinterpret_cast<const uint8_t*>(onDisk.data()) + kGlyphCacheHeaderSize - 4), 0u)
        << "no address in the file";
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/savedata"))
        EXPECT_EQ(entry.path().extension(), ".fcd") << "no temporary file left";

    OpenGlyphCache(face.c_str(), 20, 10);
    // The two comparisons cover everything except the four bytes just before the used field, which
    // need not match after reading back.
    EXPECT_EQ(SerializeGlyphCache(GetOpenGlyphCache()).substr(kGlyphCacheUsedOffset),
              written.substr(kGlyphCacheUsedOffset));
    EXPECT_EQ(SerializeGlyphCache(GetOpenGlyphCache()).substr(0, kGlyphCacheUsedOffset - 4),
              written.substr(0, kGlyphCacheUsedOffset - 4));
    // Read back at 9 bytes a row and compared with the source from column 3, where z was cut out.
    uint8_t out[20][9] = {};
    EXPECT_EQ(GetGlyph('z', &out[0][0], 9), 20);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 9; ++c) ASSERT_EQ(out[r][c], rows[static_cast<size_t>(r) * 20 + 3 + c]);
}

TEST_F(GlyphCacheFileTest, NothingIsWrittenWithoutNewGlyphsOrWithSavingDisabled) {
    const std::string face = Sjis("ＭＳ ゴシック");
    const std::string path = UserCachePath(face, 40, 80);
    uint8_t rows[20] = {};
    // Opened and closed without a new glyph.
    OpenGlyphCache(face.c_str(), 20, 10);
    // With no glyph added the cache is not dirty, and no file appears.
    WriteGlyphCache();
    EXPECT_FALSE(std::filesystem::exists(path));
    // A glyph added while LOADSAVEDISABLE is set: freed, not written.
    UseEnv("LOADSAVEDISABLE 1\n");
    OpenGlyphCache(face.c_str(), 20, 10);
    // The new glyph matters: without one nothing would be written anyway, and the missing file
    // would say nothing about LOADSAVEDISABLE.
    PutGlyph('a', 1, rows, 1);
    WriteGlyphCache();
    EXPECT_FALSE(IsGlyphCacheOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
    // A "savedata" that is a file: the write fails quietly, the cache closes.
    UseEnv("");
    // Comes last because the plain file takes the folder's name; no cache could be saved after it.
    ASSERT_TRUE(WriteWholeFile(folder_ + "/savedata", "in the way"));
    OpenGlyphCache(face.c_str(), 20, 10);
    PutGlyph('a', 1, rows, 1);
    WriteGlyphCache();
    EXPECT_FALSE(IsGlyphCacheOpen());
    EXPECT_EQ(ReadWholeFileText(folder_ + "/savedata"), "in the way");
}

TEST_F(GlyphCacheFileTest, TheDataFilesAreSearchedFirstAndAnEntryIsReadWithinItsExtent) {
    const std::string face = "Shipped";
    std::string name;
    ASSERT_TRUE(MakeGlyphCacheFileName(face.c_str(), 40, 80, &name));
    std::string user = OneGlyphFile(face);
    ASSERT_TRUE(WriteWholeFile(UserCachePath(face, 40, 80), user));
    // A loose data file wins over the user's file.
    std::string shipped = OneGlyphFile(face);
    // Clears four bytes, the advances of A to D, so B's advance has to be set after this line. An
    // advance of 0 means the glyph is not held, even though A's offset stays.
    Put32(&shipped, kAdvanceAt + 'A', 0);
    shipped[kAdvanceAt + 'B'] = 5;
    // B now points at the 100 bytes that A used. The shipped file therefore holds only B and the
    // user's file only A, which tells which of them was read.
    Put32(&shipped, kOffsetAt + 4 * 'B', 4);
    ASSERT_TRUE(WriteDataFolder(data_, {{name, shipped}}));
    OpenGlyphCache(face.c_str(), 20, 10);
    EXPECT_EQ(GlyphCacheHolds('B'), 1) << "the data folder's file";
    EXPECT_EQ(GlyphCacheHolds('A'), 0);
    CloseGlyphCache();
    // The loose file goes away so that the next lookup reaches the archive.
    std::filesystem::remove(data_ + "/" + name);

    // In an archive, an entry whose used value reaches into the next entry
    // is short: its cache starts empty. The data lie in key order, so the
    // second entry's name is one whose key sorts after the cache's.
    std::string next = "next0.bin";
    // Tries next0.bin, next1.bin and so on until the key is no longer lower. The assert that
    // follows also rules out an equal key.
    for (char k = '0'; PackKey(TPackFormat::kV3, next) < PackKey(TPackFormat::kV3, name); ++k) next[4] = k;
    ASSERT_GT(PackKey(TPackFormat::kV3, next), PackKey(TPackFormat::kV3, name));
    std::string longer = OneGlyphFile(face);
    // The entry really holds 4 + 100 data bytes. The 64 added are exactly the size of the next
    // entry, so a read not held to the entry's extent would find enough bytes and succeed.
    Put32(&longer, kGlyphCacheUsedOffset, 4 + 100 + 64);
    ASSERT_TRUE(WriteArchive(data_ + "/data.arc", TPackFormat::kV3, {{name, longer}, {next, std::string(64, 'x')}}));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV3);
    ASSERT_TRUE(DataFileExists(name.c_str()));
    OpenGlyphCache(face.c_str(), 20, 10);
    EXPECT_TRUE(IsGlyphCacheOpen());
    // The user's file, which holds A, is still in place: a short entry gives an empty cache and no
    // fallback to that file.
    EXPECT_EQ(GlyphCacheHolds('A'), 0) << "the entry ends before its used bytes";
    EXPECT_EQ(GetOpenGlyphCache().used, kGlyphDataStart);
    CloseGlyphCache();
    // The data folder is set again after the reset, before the archive is rewritten and registered
    // anew.
    ResetArchives();
    SetDataDir(data_.c_str());

    // A whole entry is used.
    ASSERT_TRUE(WriteArchive(data_ + "/data.arc", TPackFormat::kV3, {{name, shipped}, {next, std::string(64, 'x')}}));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV3);
    OpenGlyphCache(face.c_str(), 20, 10);
    EXPECT_EQ(GlyphCacheHolds('B'), 1) << "the archive's entry";
}

TEST_F(GlyphCacheFileTest, DamagedFilesAreNotUsed) {
    const std::string face = "Damaged";
    struct Case {
        const char* what;
        // Changes a good file of 104 used bytes. Height 84 needs 21 x 5 = 105 data bytes where 100
        // are there, offset 5 ends at 5 + 100 = 105, and advance 6 needs 6 x 20 = 120. Offset
        // 0xFFFFFFF0 plus 100 wraps to 84 in 32 bits and would look as if it fitted.
        std::function<void(std::string*)> damage;
    } cases[] = {
        {"the whole file as written (used)", [](std::string*) {}},
        {"shorter than its header", [](std::string* b) { b->resize(kGlyphCacheHeaderSize - 1); }},
        {"empty", [](std::string* b) { b->clear(); }},
        {"data shorter than used", [](std::string* b) { b->pop_back(); }},
        {"used below the unused start", [](std::string* b) { Put32(b, kGlyphCacheUsedOffset, 3); }},
        {"used of 4 GiB", [](std::string* b) { Put32(b, kGlyphCacheUsedOffset, 0xFFFFFFFF); }},
        {"a face without its terminator", [](std::string* b) { std::fill(b->begin(), b->begin() + 260, 'F'); }},
        {"an empty face", [](std::string* b) { (*b)[0] = 0; }},
        {"a cell height of no row", [](std::string* b) { Put32(b, kCellHeightAt, 3); }},
        {"a negative cell height", [](std::string* b) { Put32(b, kCellHeightAt, 0xFFFFFF80); }},
        {"a taller cell than the data holds", [](std::string* b) { Put32(b, kCellHeightAt, 84); }},
        {"a glyph at offset 1", [](std::string* b) { Put32(b, kOffsetAt + 4 * 'A', 1); }},
        {"a glyph past the data", [](std::string* b) { Put32(b, kOffsetAt + 4 * 'A', 5); }},
        {"an offset that wraps", [](std::string* b) { Put32(b, kOffsetAt + 4 * 'A', 0xFFFFFFF0); }},
        {"a wider glyph than the data holds", [](std::string* b) { (*b)[kAdvanceAt + 'A'] = 6; }},
        {"a glyph named for code 0xFFFF past the data",
         [](std::string* b) {
             (*b)[kAdvanceAt + 0xFFFF] = 1;
             // This is the last entry of the offset table, and 200 lies beyond the 104 used bytes.
             // A is left intact, yet it must not be held: one bad glyph rejects the whole file.
             Put32(b, kOffsetAt + 4 * 0xFFFF, 200);
         }},
    };
    const std::string path = UserCachePath(face, 40, 80);
    for (const Case& c : cases) {
        std::string bytes = OneGlyphFile(face);
        c.damage(&bytes);
        ASSERT_TRUE(WriteWholeFile(path, bytes)) << c.what;
        OpenGlyphCache(face.c_str(), 20, 10);
        // The undamaged row is recognised by its label, so both strings have to change together.
        const bool whole = std::string(c.what) == "the whole file as written (used)";
        ASSERT_TRUE(IsGlyphCacheOpen()) << c.what;
        EXPECT_STREQ(GetOpenGlyphCache().face, face.c_str()) << c.what;
        // The cell height is the one asked for, even where the file says 3 or 84.
        EXPECT_EQ(GetOpenGlyphCache().cellHeight, 80) << c.what;
        EXPECT_EQ(GlyphCacheHolds('A'), whole ? 1 : 0) << c.what;
        EXPECT_EQ(GetOpenGlyphCache().used, whole ? 4u + 100u : kGlyphDataStart) << c.what;
        // Rejecting a file must not count as a change, or closing the cache could write over it.
        EXPECT_FALSE(IsGlyphCacheDirty()) << c.what;
        // An empty cache draws and stores as any other.
        TFontState state = State(nullptr, face, 20, 10);
        // The state is matched to the open cache before drawing, and the H drawn with it ends up
        // in that cache.
        state.cacheMatch = MatchGlyphCache(&state);
        Draw(state, "H", 20, 20);
        EXPECT_EQ(GlyphCacheHolds('H'), 1) << c.what;
        // The cache holds a new H by now, so the file stays as it was only because this call does
        // not save.
        CloseGlyphCache();
        EXPECT_EQ(ReadWholeFileText(path), bytes) << c.what << ": closed without writing over it";
    }
}

TEST_F(GlyphCacheFileTest, AFaceThatNamesAPathIsNeitherReadNorWritten) {
    // "savedata\fc_..\..\..\escape_040x080.fcd" would reach the user-data
    // folder's parent once "savedata/fc_.." exists.
    const std::string parent = std::filesystem::path(folder_).parent_path().string();
    const std::string planted = parent + "/escape_040x080.fcd";
    const std::string escape = "..\\..\\..\\escape";
    ASSERT_TRUE(std::filesystem::create_directories(folder_ + "/savedata/fc_.."));
    // The planted file is a valid cache holding A, so reading it by way of the path would show at
    // once.
    ASSERT_TRUE(WriteWholeFile(planted, OneGlyphFile(escape)));
    CallText("set_font_cache", {escape, 20, 10});
    ASSERT_TRUE(IsGlyphCacheOpen()) << "the cache is open in memory";
    EXPECT_EQ(GlyphCacheHolds('A'), 0) << "no file outside savedata was read";
    uint8_t rows[20] = {};
    PutGlyph('a', 1, rows, 1);
    // Makes sure there is something to save, so that only the refused name can keep the file from
    // being written.
    ASSERT_TRUE(IsGlyphCacheDirty());
    WriteGlyphCache();
    EXPECT_EQ(ReadWholeFileText(planted), OneGlyphFile(escape)) << "nor written over";
    // The file lies in the parent of the user-data folder, so the test removes it itself.
    std::filesystem::remove(planted);

    // A face with a folder of its own inside savedata is refused as well.
    CallText("set_font_cache", {std::string("sub\\face"), 20, 10});
    PutGlyph('a', 1, rows, 1);
    WriteGlyphCache();
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/savedata/fc_sub"));
    // Walks the whole user-data folder, since a cache written under another name or deeper down
    // would escape the check above.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
        EXPECT_NE(entry.path().extension(), ".fcd") << entry.path();
}

}  // namespace
