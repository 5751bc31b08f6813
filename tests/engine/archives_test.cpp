// Archive registration: the three formats, data folders, re-registration,
// and damaged archives caught before anything outside the file is read.
#include "tests/support/scratch.h"
#include "engine/archives.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/archive_formats.h"
#include "engine/archive_formats.h"
#include "engine/data_files.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"
#include "tools/archive_packer.h"

namespace {

// Writes archives and folders into a scratch directory, registers them by name and checks the
// record list, the bytes read back and the boxes shown. The registered archives, the data
// directory and the box log are shared by the whole process, so SetUp resets them before each test
// and TearDown empties the list before deleting the files it refers to. The index reader is also
// driven directly on memory blocks. One table of damaged archives feeds both that reader and the
// full registration, where a damaged file ends the process and so has to run in a child.
class ArchivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetArchives();
        folder_ = MakeScratchFolder("archives");
        ASSERT_FALSE(folder_.empty());
        SetDataDir(folder_.c_str());
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
    }
    void TearDown() override {
        ResetArchives();
        std::filesystem::remove_all(folder_);
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // The bytes of `name` as the data-file layer hands them out.
    static std::string ReadData(const char* name) {
        // The size comes from the data-file layer and bounds the read; the result is then cut to
        // what fread delivered, so a short read shows up as a wrong string. A file that cannot be
        // opened gives "<missing>", which keeps it apart from an empty file.
        FILE* file = OpenDataFile(name, "rb");
        if (!file) return "<missing>";
        std::string data(static_cast<size_t>(GetDataFileSize(name)), '\0');
        size_t got = std::fread(data.data(), 1, data.size(), file);
        std::fclose(file);
        data.resize(got);
        return data;
    }

    std::string folder_;
};

// Three entries, which is the index size the registration test expects for both the 32-bit and the
// 64-bit index.
const std::vector<TPackFile> kSmallFiles = {
    {"bg01.png", "picture"}, {"se.ogg", "sound"}, {"start.lmo", "object"}};

// V1 and V2 report one shared kind and V3 its own. A folder counts only if something remains after
// the scan has skipped files such as run.exe and whatever lies under debuginfo.
TEST_F(ArchivesTest, RegistrationReportsTheKindAndKeepsOrder) {
    ASSERT_TRUE(WriteArchive(Path("one.arc"), TPackFormat::kV1, kSmallFiles));
    ASSERT_TRUE(WriteArchive(Path("two.arc"), TPackFormat::kV2, kSmallFiles));
    ASSERT_TRUE(WriteArchive(Path("three.arc"), TPackFormat::kV3, kSmallFiles));
    ASSERT_TRUE(WriteDataFolder(Path("folder"), {{"x.png", "x"}}));
    ASSERT_TRUE(WriteDataFolder(Path("toolsonly"), {{"run.exe", "x"}, {"debuginfo\\y.png", "y"}}));
    ASSERT_TRUE(WriteDataFolder(Path("empty"), {}));

    struct Case {
        const char* name;
        int kind;
        const char* what;
    } cases[] = {
        {"one", kArchiveV1V2, "first format"},
        {"two", kArchiveV1V2, "second format"},
        {"three", kArchiveV3, "newest format"},
        {"folder", kArchiveFolder, "data folder with a file"},
        {"toolsonly", kArchiveMissing, "data folder holding only skipped files"},
        {"empty", kArchiveMissing, "empty data folder"},
        {"absent", kArchiveMissing, "nothing of that name"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegisterArchive(c.name, 0), c.kind) << c.what;

    // Names that gave kArchiveMissing leave no record behind, so four of the seven remain, in the
    // order they were registered.
    std::vector<std::string> names;
    for (const TArchive* record : GetArchiveList()) names.push_back(record->name);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three", "folder"}));
    // A folder's path is kept in the engine's form and ends in a backslash.
    EXPECT_EQ(GetArchiveList()[3]->path, platform::DiskPathToEngine(Path("folder")) + "\\");
    // This is the V1 archive: the packer wrote four index entries for it, but the closing sentinel
    // is not kept as a file.
    EXPECT_EQ(GetArchiveList()[0]->index.size(), 3u);
    EXPECT_EQ(GetArchiveList()[2]->index64.size(), 3u);
    // A name that is not found is reported by the return value alone, without a box.
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
}

TEST_F(ArchivesTest, ArchiveBesideTheCurrentDirectoryIsFoundWhenNotInTheDataFolder) {
    ASSERT_TRUE(WriteArchive(Path("here.arc"), TPackFormat::kV2, kSmallFiles));
    // The data directory is pointed at a folder that was not created, so the lookup there fails
    // and the current directory is the remaining place to find the file.
    SetDataDir(Path("elsewhere").c_str());
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    // The result is held until the old directory is restored. The current directory belongs to the
    // process, and TearDown deletes this one, so later tests must not be left standing in it.
    // Upper-case HERE also has to match here.arc.
    int kind = RegisterArchive("HERE", 0);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(kind, kArchiveV1V2);
}

TEST_F(ArchivesTest, RegisteringAgain) {
    ASSERT_TRUE(WriteArchive(Path("old.arc"), TPackFormat::kV2, {{"a.png", "first"}}));
    ASSERT_TRUE(WriteArchive(Path("new.arc"), TPackFormat::kV3, {{"b.png", "first"}}));
    ASSERT_TRUE(WriteDataFolder(Path("dev"), {{"c.png", "first"}}));
    ASSERT_EQ(RegisterArchive("old", 0), kArchiveV1V2);
    ASSERT_EQ(RegisterArchive("new", 0), kArchiveV3);
    ASSERT_EQ(RegisterArchive("dev", 0), kArchiveFolder);

    // An indexed V1/V2 archive is not read again: not even a damaged file
    // in its place is noticed (names are compared ignoring case).
    ASSERT_TRUE(WriteWholeFile(Path("old.arc"), "garbage"));
    EXPECT_EQ(RegisterArchive("OLD", 0), kArchiveV1V2);
    // The newest format and data folders are read again.
    ASSERT_TRUE(WriteArchive(Path("new.arc"), TPackFormat::kV3, {{"b.png", "second"}, {"b2.png", "added"}}));
    ASSERT_TRUE(WriteDataFolder(Path("dev"), {{"sub\\c2.png", "added"}}));
    EXPECT_EQ(RegisterArchive("new", 0), kArchiveV3);
    EXPECT_EQ(RegisterArchive("dev", 0), kArchiveFolder);
    // Registering again reuses the record of that name; a second record would make this more than
    // three.
    EXPECT_EQ(GetArchiveList().size(), 3u);

    EXPECT_EQ(ReadData("b.png"), "second");
    EXPECT_EQ(ReadData("b2.png"), "added");
    EXPECT_EQ(ReadData("c2.png"), "added");
    // The second WriteDataFolder call added to the folder and did not replace it, so the first
    // file is still there to be scanned.
    EXPECT_EQ(ReadData("c.png"), "first");
}

TEST_F(ArchivesTest, UnloadKeepsTheRecordButDropsItsEntries) {
    ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV1, {{"a.png", "bytes"}}));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV1V2);
    EXPECT_EQ(UnloadArchive("nosuch"), nullptr);
    TArchive* record = UnloadArchive("Data");
    ASSERT_NE(record, nullptr);
    // The same pointer stays in the list, so a caller may keep using the record after unloading
    // it.
    EXPECT_EQ(record, GetArchiveList()[0]);
    EXPECT_TRUE(record->index.empty());
    EXPECT_FALSE(DataFileExists("a.png"));
    // With its index gone, registering reads it again.
    EXPECT_EQ(RegisterArchive("data", 0), kArchiveV1V2);
    EXPECT_EQ(ReadData("a.png"), "bytes");
}

// The tree is four levels deep, so a scan that stepped into folders with chdir and failed to come
// all the way back would be noticed. Files are reachable by base name, whatever their depth.
TEST_F(ArchivesTest, FolderScanNeverChangesTheCurrentDirectory) {
    ASSERT_TRUE(WriteDataFolder(Path("deep"), {{"a\\b\\c\\d.png", "d"}, {"e.png", "e"}}));
    char before[4096], after[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(RegisterArchive("deep", 0), kArchiveFolder);
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    EXPECT_EQ(ReadData("d.png"), "d");
}

// Damaged archives, each with the fault it shows. The packer writes the
// others of the case intact.
struct DamageCase {
    // Printed with the format name when a case fails, since many cases share one loop.
    const char* what;
    TPackFormat format;
    TPackDamage damage;
    // Empty for the case in which the lack of entries is itself the fault.
    std::vector<TPackFile> files;
};

// Gives seven cases for each of the three formats and three more for V1, 24 in total. The two
// files hold 4 and 8 bytes, so an intact V1 or V2 archive is 64 bytes long and an intact V3
// archive 72.
std::vector<DamageCase> DamageCases() {
    std::vector<TPackFile> two = {{"a.png", "aaaa"}, {"b.png", "bbbbbbbb"}};
    std::vector<DamageCase> cases;
    // The change parameter is generic because each lambda passed in has a type of its own. It
    // edits a damage record that starts with nothing set, so a case shows one fault at a time.
    auto add = [&](const char* what, TPackFormat format, auto change, std::vector<TPackFile> files) {
        DamageCase c{what, format, {}, files};
        change(c.damage);
        cases.push_back(c);
    };
    for (TPackFormat format : {TPackFormat::kV1, TPackFormat::kV2, TPackFormat::kV3}) {
        add(
            "wrong magic", format, [](TPackDamage& d) { d.wrongMagic = true; }, two);
        add(
            "index cut short", format, [](TPackDamage& d) { d.shortIndex = true; }, two);
        add(
            "entry count larger than the file", format, [](TPackDamage& d) { d.countTooLarge = true; }, two);
        add(
            "entry data past the end of the file", format, [](TPackDamage& d) { d.offsetPastEnd = true; },
            two);
        add(
            "one byte missing at the end", format, [](TPackDamage& d) { d.lengthChange = -1; }, two);
        add(
            "one byte too many at the end", format, [](TPackDamage& d) { d.lengthChange = 1; }, two);
        add("no entries", format, [](TPackDamage&) {}, {});
    }
    // Limited to V1, where a size is the difference of two offsets. In unsigned arithmetic a step
    // back from 60 to 56 would give 4294967292 bytes.
    add(
        "offsets going backwards", TPackFormat::kV1, [](TPackDamage& d) { d.decreasingOffsets = true; }, two);
    // The sentinel must equal the file length exactly: for these 64 bytes, both 65 and 63 are
    // refused.
    add(
        "sentinel one past the file length", TPackFormat::kV1, [](TPackDamage& d) { d.sentinelShift = 1; },
        two);
    add(
        "sentinel one short of the file length", TPackFormat::kV1,
        [](TPackDamage& d) { d.sentinelShift = -1; }, two);
    return cases;
}

const char* FormatName(TPackFormat format) {
    return format == TPackFormat::kV1 ? "V1" : format == TPackFormat::kV2 ? "V2" : "V3";
}

TEST(ArchiveIndexTest, DamagedIndexesAreRefusedWithinTheirBytes) {
    for (const DamageCase& c : DamageCases()) {
        std::string built = BuildArchive(c.format, c.files, c.damage);
        // An exact heap copy: the address sanitizer reports any read past it.
        std::vector<uint8_t> bytes(built.begin(), built.end());
        TArchive record;
        // The whole archive is in memory here, so the count of available bytes and the file length
        // are the same number.
        EXPECT_FALSE(ReadArchiveIndex(bytes.data(), bytes.size(), bytes.size(), &record))
            << FormatName(c.format) << ": " << c.what;
        // A refusal must leave nothing half filled, even when the fault appears after some good
        // entries.
        EXPECT_TRUE(record.index.empty() && record.index64.empty()) << c.what;
    }
}

TEST(ArchiveIndexTest, IntactIndexesDescribeEveryEntry) {
    std::vector<TPackFile> files = {{"a.png", "aaaa"}, {"empty.dat", ""}, {"b.png", "bbbbbbbb"}};
    for (TPackFormat format : {TPackFormat::kV1, TPackFormat::kV2, TPackFormat::kV3}) {
        std::string built = BuildArchive(format, files);
        std::vector<uint8_t> bytes(built.begin(), built.end());
        TArchive record;
        ASSERT_TRUE(ReadArchiveIndex(bytes.data(), bytes.size(), bytes.size(), &record))
            << FormatName(format);
        for (const TPackFile& file : files) {
            uint64_t key = PackKey(format, file.name);
            uint32_t offset, size;
            if (format == TPackFormat::kV3) {
                const TArchiveEntry64* entry = FindArchiveEntry64(record, key);
                ASSERT_NE(entry, nullptr) << file.name;
                offset = entry->offset;
                size = entry->size;
            } else {
                // V1 and V2 keys are 32-bit hashes held in a 64-bit variable, so the cast loses
                // nothing.
                const TArchiveEntry* entry = FindArchiveEntry(record, static_cast<uint32_t>(key));
                ASSERT_NE(entry, nullptr) << file.name;
                offset = entry->offset;
                size = entry->size;
            }
            EXPECT_EQ(built.substr(offset, size), file.data) << FormatName(format) << " " << file.name;
        }
        // Only the index was given: a reader needs no data bytes in memory.
        uint64_t extent = GetArchiveIndexExtent(bytes.data());
        TArchive fromIndexOnly;
        EXPECT_TRUE(
            ReadArchiveIndex(bytes.data(), static_cast<size_t>(extent), bytes.size(), &fromIndexOnly));
    }
}

using ArchivesDeathTest = ArchivesTest;

// EXPECT_EXIT runs the registration in a child process and matches the pattern against its
// standard error. The parent never registers the archive, so one file name can serve all the cases
// in turn. Brackets and the dot are escaped because the text is a regular expression.
TEST_F(ArchivesDeathTest, DamagedArchiveShowsTheBoxAndEnds) {
    for (const DamageCase& c : DamageCases()) {
        ASSERT_TRUE(WriteArchive(Path("broken.arc"), c.format, c.files, c.damage));
        EXPECT_EXIT(RegisterArchive("broken", 0), ::testing::ExitedWithCode(255),
                    "ファイル\\[broken\\.arc\\]が破損しています。再インストールしてください")
            << FormatName(c.format) << ": " << c.what;
    }
}

// A huge file of zeros behind a header whose count fills it: refused after
// its first entries, without reading or holding the whole index.
TEST_F(ArchivesDeathTest, AHugeDamagedIndexIsRefusedWithoutReadingItAll) {
    const uint64_t length = uint64_t{1} << 30;
    {
        FILE* file = std::fopen(Path("sparse.arc").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        uint8_t header[kArchiveHeaderSize] = {};
        std::memcpy(header, kArchiveMagicV2, 16);
        // (1073741824 - 28) / 12 = 89478483 with no remainder, so the claimed index ends exactly
        // at the end of the file and a check of the count against the length alone would accept
        // it.
        const uint32_t count = static_cast<uint32_t>((length - kArchiveHeaderSize) / 12);
        std::memcpy(header + 16, &count, 4);
        ASSERT_EQ(std::fwrite(header, 1, sizeof header, file), sizeof header);
        // Extending the file this way makes the rest read as zeros without writing a gigabyte. The
        // header may still sit in the stdio buffer; fclose then writes it at the start and leaves
        // the length alone.
        ASSERT_EQ(ftruncate(fileno(file), static_cast<off_t>(length)), 0);
        std::fclose(file);
    }
    EXPECT_EXIT(RegisterArchive("sparse", 0), ::testing::ExitedWithCode(255),
                "ファイル\\[sparse\\.arc\\]が破損しています");
    struct rusage usage {};
    // RUSAGE_CHILDREN reports the largest peak among the children waited for so far, in kilobytes
    // on Linux. The limit of 400 MB lies well below the 1 GB that holding the index would take.
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 400L * 1024) << "kilobytes held by the refusing child";
}

}  // namespace
