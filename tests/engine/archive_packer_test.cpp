// The archive packer: the layout it writes, read back byte by byte.
#include "tests/support/scratch.h"
#include "tools/archive_packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/byte_reader.h"
#include "engine/hash.h"
#include "platform/path_resolver.h"

namespace {

// Packs one small file list in the three archive formats and walks the resulting bytes from the
// header through the index to the end of the data. Entries are tied back to their files by
// recomputing the key with PackKey, because the index is in key order, not list order. The list
// carries the awkward inputs: upper case, a folder inside a name and an empty file. The later
// cases refuse colliding names and turn the same list into a folder tree and back.
const std::vector<TPackFile> kFiles = {
    {"Zeta.PNG", "zzz"}, {"alpha.ogg", "a"}, {"sub\\mid.lmo", "middle!"}, {"none.dat", ""}};

TEST(ArchivePackerTest, KeysAreHashesOfTheLowerCasedBaseName) {
    // The folder part is dropped and the rest lower-cased before hashing. V1 and V2 take the
    // 32-bit hash, V3 the 64-bit one.
    EXPECT_EQ(PackKey(TPackFormat::kV1, "BG\\Bg01.PNG"), Crc32String("bg01.png"));
    EXPECT_EQ(PackKey(TPackFormat::kV2, "bg01.png"), Crc32String("bg01.png"));
    EXPECT_EQ(PackKey(TPackFormat::kV3, "BG01.PNG"), Crc64String("bg01.png"));
}

TEST(ArchivePackerTest, LayoutOfEachFormat) {
    struct Case {
        TPackFormat format;
        const char* magic;
        size_t entrySize;
    } cases[] = {{TPackFormat::kV1, "LumetoArcV1.000", 8},
                 {TPackFormat::kV2, "LumetoArcV2.000", 12},
                 {TPackFormat::kV3, "LumetoArcV3.000", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        std::string bytes = BuildArchive(c.format, kFiles);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        ASSERT_GE(bytes.size(), 28u);
        EXPECT_EQ(std::memcmp(p, c.magic, 16), 0);  // includes the zero padding
        EXPECT_EQ(LoadLe32(p + 16), kFiles.size());
        EXPECT_EQ(LoadLe32(p + 20), 0u);
        EXPECT_EQ(LoadLe32(p + 24), 0u);

        const size_t n = kFiles.size();
        // V1 carries one index entry more than there are files. With four files the index ends at
        // 28 + 5 * 8 = 68 for V1, 28 + 4 * 12 = 76 for V2 and 28 + 4 * 16 = 92 for V3.
        const size_t indexEnd = 28 + (c.format == TPackFormat::kV1 ? n + 1 : n) * c.entrySize;
        uint64_t previousKey = 0;
        uint32_t expectedOffset = static_cast<uint32_t>(indexEnd);
        std::string dataSeen;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* e = p + 28 + i * c.entrySize;
            uint64_t key = c.format == TPackFormat::kV3 ? LoadLe64(e) : LoadLe32(e);
            uint32_t offset = LoadLe32(e + (c.format == TPackFormat::kV3 ? 8 : 4));
            // V1 stores no size: it is the next entry's offset minus this one, and the extra entry
            // supplies that offset for the last file.
            uint32_t size = c.format == TPackFormat::kV1
                                ? LoadLe32(e + 8 + 4) - offset
                                : LoadLe32(e + (c.format == TPackFormat::kV3 ? 12 : 8));
            // Zero is a possible hash, so the first key is not compared with the starting value.
            if (i > 0) {
                EXPECT_GT(key, previousKey) << "keys ascend";
            }
            previousKey = key;
            EXPECT_EQ(offset, expectedOffset) << "data follows the index in index order";
            expectedOffset += size;
            bool matched = false;
            for (const TPackFile& file : kFiles)
                if (PackKey(c.format, file.name) == key) {
                    EXPECT_EQ(bytes.substr(offset, size), file.data);
                    matched = true;
                }
            EXPECT_TRUE(matched);
        }
        EXPECT_EQ(expectedOffset, bytes.size());
        if (c.format == TPackFormat::kV1) {
            EXPECT_EQ(LoadLe32(p + 28 + n * 8 + 4), bytes.size()) << "sentinel ends the data";
        }
    }
}

TEST(ArchivePackerTest, NamesSharingAKeyMakeNoArchive) {
    // The engine's search would reach only one of two entries with one key.
    const std::vector<TPackFile> clash = {{"A.png", "1"}, {"sub\\a.png", "2"}};
    const std::string folder = MakeScratchFolder("clash");
    const std::string path = folder + "/clash.arc";
    for (TPackFormat format : {TPackFormat::kV1, TPackFormat::kV2, TPackFormat::kV3}) {
        // Both names reduce to a.png and therefore to one key.
        EXPECT_NE(ArchiveFault(format, clash), "");
        EXPECT_FALSE(WriteArchive(path, format, clash));
    }
    EXPECT_EQ(ArchiveFault(TPackFormat::kV3, kFiles), "");
    // Damage on purpose still writes what it is asked for.
    TPackDamage damage;
    damage.unsortedKeys = true;
    EXPECT_TRUE(WriteArchive(path, TPackFormat::kV2, clash, damage));
    std::filesystem::remove_all(folder);
}

TEST(ArchivePackerTest, DataFolderAndFolderInput) {
    std::string root = MakeScratchFolder("packer");
    // An empty root must stop here, or the paths below would become /dev at the top of the file
    // system.
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(WriteDataFolder(root + "/dev", kFiles));
    EXPECT_TRUE(platform::IsRegularFile(root + "/dev/sub/mid.lmo"));
    std::vector<TPackFile> read;
    ASSERT_TRUE(ReadPackFolder(root + "/dev", &read));
    // Only the files directly in the folder, sorted by name.
    ASSERT_EQ(read.size(), 3u);
    // Names sort by byte value, so Z (0x5A) comes before a (0x61).
    EXPECT_EQ(read[0].name, "Zeta.PNG");
    EXPECT_EQ(read[1].name, "alpha.ogg");
    EXPECT_EQ(read[1].data, "a");
    EXPECT_EQ(read[2].name, "none.dat");
    EXPECT_EQ(read[2].data, "");
    std::filesystem::remove_all(root);
}

}  // namespace
