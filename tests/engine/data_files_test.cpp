// Data-file lookup: one order over loose files, the three archive formats
// and data folders; names in any case and with backslashes; audio names;
// the folder skip rules; duplicates; Ffopen's loop; the lock.
#include "tests/support/scratch.h"
#include "engine/data_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_times.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "tests/support/box_hook.h"
#include "engine/message_boxes.h"
#include "tools/archive_packer.h"

namespace {

// Source text here is UTF-8 while the engine works on Shift-JIS names, so names with Japanese
// characters are converted before they are handed over.
std::string Sjis(const char* utf8) {
    return platform::FromUtf8(utf8);
}

// The archive list, data folder and headless boxes are shared by the whole process, so each test
// starts by resetting them and builds its files in a scratch folder of its own.
class DataFilesTest : public ::testing::Test {
protected:
    // Writing an empty file list creates the game folder before it is set as the data folder.
    // Queued answers and recorded boxes are cleared because a leftover answer would be taken by
    // the next test's first box. A failed assertion here skips the test body, but TearDown still
    // runs.
    void SetUp() override {
        ResetArchives();
        root_ = MakeScratchFolder("datafiles");
        ASSERT_FALSE(root_.empty());
        folder_ = root_ + "/game";
        ASSERT_TRUE(WriteDataFolder(folder_, {}));
        SetDataDir(folder_.c_str());
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
    }
    // Archives are dropped before their files are deleted, and the hook is removed so that it
    // cannot act on a later test's boxes.
    void TearDown() override {
        ResetArchives();
        SetBeforeBoxHook(nullptr);
        std::filesystem::remove_all(root_);
    }

    // Gives a disk path in UTF-8; comparing it with a path from the engine needs DiskPathToEngine
    // first.
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // Reads exactly the extent that the open reports. An archive hit is a stream on the whole
    // archive, so reading to the end of the stream would run past the entry.
    static std::string ReadData(const std::string& name) {
        int64_t extent = -1;
        FILE* file = OpenDataFile(name.c_str(), "rb", &extent);
        if (!file) return "<missing>";
        std::string data(static_cast<size_t>(extent), '\0');
        size_t got = std::fread(data.data(), 1, data.size(), file);
        std::fclose(file);
        // A short read shrinks the string, so the comparison fails on the data instead of hiding
        // the gap behind zero bytes.
        data.resize(got);
        return data;
    }

    // Gives the path in the engine's encoding, or the same marker as ReadData, so one expected
    // value serves for both kinds of miss.
    static std::string Located(const std::string& name) {
        char buffer[kDataFilePathSize];
        return LocateDataFile(name.c_str(), buffer) ? buffer : "<missing>";
    }

    std::string root_;
    // The data folder lies one level below root_, so a name that climbs with ".." and comes back
    // reaches a real file, and only the lookup's own rule can refuse it.
    std::string folder_;
};

TEST_F(DataFilesTest, DataFolderNamedWithATrailByte5CFindsItsLooseFiles) {
    // "表" ends in byte 0x5C in Shift-JIS: the folder still gets its separator.
    const std::string folder = root_ + "/ゲーム表";
    // A check on the last byte alone would take 0x5C for a separator, join folder and file name
    // without one and find nothing.
    ASSERT_TRUE(WriteDataFolder(folder, {{"lumeto.env", "TITLEBAR x"}}));
    SetDataDir(folder.c_str());
    EXPECT_TRUE(DataFileExists("lumeto.env"));
    EXPECT_EQ(ReadData("LUMETO.ENV"), "TITLEBAR x");
}

// Four containers registered in this order, each holding some of the names,
// plus loose files in the data folder.
TEST_F(DataFilesTest, LookupOrder) {
    // Each of these names checks one rule: plain.png and music.ogg are also in the first archive,
    // lonely.wav is in no container, and sub\deep.png has a bare namesake there.
    ASSERT_TRUE(WriteDataFolder(folder_, {{"plain.png", "loose"},
                                          {"music.ogg", "loose ogg"},
                                          {"lonely.wav", "loose wav"},
                                          {"sub\\deep.png", "loose deep"}}));
    ASSERT_TRUE(WriteArchive(Path("first.arc"), TPackFormat::kV1,
                             {{"plain.png", "v1 plain"},
                              {"music.ogg", "v1 ogg"},
                              {"shared.bmp", "v1 shared"},
                              {"deep.png", "v1 deep"},
                              {"hidden.png", "v1 hidden"}}));
    // shared.bmp is in all four containers, while Late.WAV competes only with late.wav in the
    // fourth, which is registered later.
    ASSERT_TRUE(WriteDataFolder(Path("second"), {{"shared.bmp", "folder shared"},
                                                 {"a\\b\\nested.jpg", "folder nested"},
                                                 {"Late.WAV", "folder wav"}}));
    ASSERT_TRUE(
        WriteArchive(Path("third.arc"), TPackFormat::kV3,
                     {{"bg01.png", "v3 bg01"}, {"shared.bmp", "v3 shared"}, {"v3only.dat", "v3 only"}}));
    ASSERT_TRUE(
        WriteArchive(Path("fourth.arc"), TPackFormat::kV2,
                     {{"v2only.dat", "v2 only"}, {"late.wav", "v2 wav"}, {"shared.bmp", "v2 shared"}}));
    // Registration order is search order, so these four calls must keep their sequence. The name
    // is given without an extension, and the result tells what was found; the first two archive
    // formats share one result code.
    ASSERT_EQ(RegisterArchive("first", 0), kArchiveV1V2);
    ASSERT_EQ(RegisterArchive("second", 0), kArchiveFolder);
    ASSERT_EQ(RegisterArchive("third", 0), kArchiveV3);
    ASSERT_EQ(RegisterArchive("fourth", 0), kArchiveV1V2);

    // An archive hit is located as the archive file itself, not as a path to the entry, so all
    // rows served by one archive expect the same string.
    const std::string arc1 = platform::DiskPathToEngine(Path("first.arc"));
    const std::string arc3 = platform::DiskPathToEngine(Path("third.arc"));
    const std::string arc4 = platform::DiskPathToEngine(Path("fourth.arc"));
    struct Case {
        std::string name;
        std::string data;
        std::string located;
        // Decides two checks below: whether located is already in engine form, and whether the
        // file has a time.
        bool inArchive;
        const char* why;
    } cases[] = {
        {"plain.png", "loose", Path("plain.png"), false, "a loose non-audio file comes first"},
        {"PLAIN.PNG", "loose", Path("plain.png"), false, "loose names match in any case"},
        {"music.ogg", "v1 ogg", arc1, true, "an audio name tries the archives before the loose file"},
        {"lonely.wav", "loose wav", Path("lonely.wav"), false,
         "an audio name in no archive is tried loose last"},
        {"sub\\deep.png", "loose deep", Path("sub/deep.png"), false,
         "a name with a folder part is found loose"},
        {"SUB\\Deep.PNG", "loose deep", Path("sub/deep.png"), false,
         "backslashes and any case reach the real file"},
        {"sub/deep.png", "loose deep", Path("sub/deep.png"), false, "a forward slash is a separator too"},
        {"deep.png", "v1 deep", arc1, true, "the bare name is searched in the archives"},
        {"sub\\hidden.png", "<missing>", "<missing>", false, "a folder part is never searched in archives"},
        {"shared.bmp", "v1 shared", arc1, true, "the first registered container holding a name wins"},
        {"SHARED.BMP", "v1 shared", arc1, true, "CRC-32 keys are of the lower-cased name too"},
        {"Music.OGG", "v1 ogg", arc1, true, "audio extensions are recognised in any case"},
        {"nested.jpg", "folder nested", Path("second/a/b/nested.jpg"), false,
         "data folders are scanned recursively"},
        {"late.wav", "folder wav", Path("second/Late.WAV"), false, "a data folder entry matches in any case"},
        {"BG01.PNG", "v3 bg01", arc3, true, "an upper-case name finds the key of its lower-case form"},
        {"v3only.dat", "v3 only", arc3, true, "newest format"},
        {"v2only.dat", "v2 only", arc4, true, "second format after the others"},
        {"nothere.png", "<missing>", "<missing>", false, "missing everywhere"},
        {"..\\game\\plain.png", "<missing>", "<missing>", false,
         "a name may not climb out of the data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.why);
        EXPECT_EQ(ReadData(c.name), c.data);
        // The data column doubles as the flag for a miss: "<missing>" there means that existence
        // is false, and size and time are 0.
        bool found = c.data != "<missing>";
        EXPECT_EQ(DataFileExists(c.name.c_str()), found);
        EXPECT_EQ(GetDataFileSize(c.name.c_str()), found ? static_cast<int64_t>(c.data.size()) : 0);
        // The condition groups as (inArchive or not found), so archive paths and the marker are
        // compared as they stand and only loose disk paths are converted.
        EXPECT_EQ(Located(c.name), c.inArchive || !found ? c.located : platform::DiskPathToEngine(c.located));
        // Archive hits have no file time of their own.
        EXPECT_EQ(GetDataFileTime(c.name.c_str()) != 0, found && !c.inArchive);
    }
}

// The caller gets a stream that already stands at the entry's first byte. Its position is checked
// against a second build of the same archive in memory, which must come out byte for byte like the
// one on disk.
TEST_F(DataFilesTest, ArchiveHitIsTheArchivePositionedAtTheEntry) {
    std::vector<TPackFile> files = {{"a.txt", "AAAA"}, {"b.txt", "BBBBBB"}, {"c.txt", "CC"}};
    ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV2, files));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV1V2);
    std::string whole = BuildArchive(TPackFormat::kV2, files);
    for (const TPackFile& file : files) {
        // Even a write mode gets the archive read-only.
        FILE* f = Ffopen(file.name.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        long offset = std::ftell(f);
        // For b.txt this takes 6 bytes at the reported offset and expects BBBBBB; an offset that
        // is one byte off would pull in a neighbouring byte.
        EXPECT_EQ(whole.substr(static_cast<size_t>(offset), file.data.size()), file.data);
        // Writing to a stream opened for reading fails with EOF, so this shows the requested "r+b"
        // was not honoured for the archive.
        EXPECT_EQ(std::fputc('x', f), EOF) << "archive opened for writing";
        std::fclose(f);
    }
    EXPECT_EQ(ReadData("b.txt"), "BBBBBB");
}

TEST_F(DataFilesTest, ShiftJisNamesAndTrailBackslashes) {
    // 表 and ソ end in the byte 0x5C, the backslash: it must not split the name.
    const std::string hyou = Sjis("表.png");
    const std::string so = Sjis("ソ.png");
    const std::string haikei = Sjis("背景\\夜.png");
    // Guards the premise: if the conversion gave another second byte, the checks below would pass
    // without testing anything.
    ASSERT_EQ(hyou[1], '\\');
    ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV3, {{hyou, "in archive"}}));
    ASSERT_TRUE(WriteDataFolder(Path("dev"), {{so, "in folder"}}));
    // This name has a real backslash between two Japanese parts, the counterpart to the trail
    // bytes above.
    ASSERT_TRUE(WriteDataFolder(folder_, {{haikei, "loose"}}));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV3);
    ASSERT_EQ(RegisterArchive("dev", 0), kArchiveFolder);
    EXPECT_EQ(ReadData(hyou), "in archive");
    EXPECT_EQ(ReadData(so), "in folder");
    EXPECT_EQ(ReadData(haikei), "loose");
    // The Shift-JIS name with a backslash leads to a disk file whose path is UTF-8 with a forward
    // slash.
    EXPECT_EQ(Located(haikei), platform::DiskPathToEngine(Path("背景/夜.png")));
    EXPECT_FALSE(HasFolderPart(hyou.c_str()));
    EXPECT_TRUE(HasFolderPart(haikei.c_str()));
    // Shift-JIS trail bytes start at 0x40 and the slash is 0x2F, so 0x81 cannot pair with it and
    // the slash still separates.
    EXPECT_TRUE(HasFolderPart("\x81/x.png")) << "a lead byte takes no separator with it";
}

TEST_F(DataFilesTest, DataFolderSkipRules) {
    ASSERT_TRUE(WriteDataFolder(Path("dev"), {
                                                 {"keep\\ok.png", "ok"},
                                                 {"keep\\readme.txt", "txt"},
                                                 {"debuginfo\\s1.png", "x"},
                                                 {"DebugInfo\\s2.png", "x"},
                                                 {"MDB\\s3.png", "x"},
                                                 {"old.backup2\\s4.png", "x"},
                                                 {"MyBackUp\\s5.png", "x"},
                                                 {"ends.\\s6.png", "x"},
                                                 {".hidden\\s7.png", "x"},
                                                 {".s8.png", "x"},
                                                 {"tool.EXE", "x"},
                                                 {"link.lnk", "x"},
                                                 {"run.log", "x"},
                                                 {"x.dll", "x"},
                                                 {"x.com", "x"},
                                                 {"x.sue", "x"},
                                                 {"x.vix", "x"},
                                                 {"x.mdb", "x"},
                                                 {"x.lmh", "x"},
                                                 {"thumbs.db", "x"},
                                                 {"go.bat", "x"},
                                                 {"x.batch", "kept"},
                                             }));
    // A link back up the tree is followed once, not round and round.
    ASSERT_EQ(symlink("..", Path("dev/keep/again").c_str()), 0);
    // The link's target is relative to the folder that holds it, so ".." inside dev/keep is dev
    // itself, and a scan without a guard would enter keep again through it.
    ASSERT_EQ(RegisterArchive("dev", 0), kArchiveFolder);
    const TArchive* record = GetArchiveList()[0];
    // Three also proves that the link added no second copies of the kept files.
    EXPECT_EQ(record->folderEntries.size(), 3u);
    // A picture listed twice raises a warning box, so an empty list confirms that ok.png was
    // entered once.
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
    for (const char* name : {"ok.png", "readme.txt", "x.batch"}) EXPECT_TRUE(DataFileExists(name)) << name;
    for (const char* name :
         {"s1.png", "s2.png", "s3.png", "s4.png", "s5.png", "s6.png", "s7.png", ".s8.png", "tool.exe",
          "link.lnk", "run.log", "x.dll", "x.com", "x.sue", "x.vix", "x.mdb", "x.lmh", "thumbs.db", "go.bat"})
        EXPECT_FALSE(DataFileExists(name)) << name;
}

// The underscore is 0x5F, between "A" at 0x41 and "a" at 0x61. Upper-cased, A.PNG sorts before
// _OLD; with lower-case letters the folder would come first and its copy would win.
TEST_F(DataFilesTest, FoldersAreListedAsWindowsListsThem) {
    // Upper-cased order: the file "a.png" comes before the folder "_old";
    // desktop.ini is a system file there and stays out.
    ASSERT_TRUE(WriteDataFolder(Path("dev"), {{"_old\\a.png", "old"}, {"a.png", "top"}, {"desktop.ini", "x"}}));
    platform::HeadlessPushBoxAnswer(kBoxRetry);  // the duplicate name's warning
    ASSERT_EQ(RegisterArchive("dev", 0), kArchiveFolder);
    // Both files share one key, so the first one scanned is the one opened.
    EXPECT_EQ(ReadData("a.png"), "top");
    EXPECT_FALSE(DataFileExists("desktop.ini"));
    // A folder holding nothing but desktop.ini holds no data.
    ASSERT_TRUE(WriteDataFolder(Path("fastdata"), {{"Desktop.ini", "x"}}));
    EXPECT_EQ(RegisterArchive("fastdata", 0), -1);
}

// The current directory belongs to the whole process, so the results are collected first, the
// directory is restored, and only then are they asserted. A fatal assertion in between would leave
// later tests running in a folder that TearDown deletes.
TEST_F(DataFilesTest, FolderFoundFromTheCurrentDirectoryIsNamedFromTheRoot) {
    ASSERT_TRUE(WriteDataFolder(Path("update"), {{"x.png", "x"}}));
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    SetDataDir("");  // as in the update pass, before the data folder is known
    const int result = RegisterArchive("update", 0);
    const std::string located = Located("x.png");
    ASSERT_EQ(chdir(before), 0);
    ASSERT_EQ(result, kArchiveFolder);
    // The located path is complete, not the relative update/x.png, so it stays valid after the
    // directory has changed back.
    EXPECT_EQ(located, platform::DiskPathToEngine(Path("update/x.png")));
}

// Folder a is scanned before b, so its file is tried first. A shared name does not replace the
// earlier entry: both stay listed, and the second serves as a fallback.
TEST_F(DataFilesTest, NameInTwoDataFolderPlacesWarnsAndIsTriedInScanOrder) {
    ASSERT_TRUE(WriteDataFolder(Path("dev"), {{"a\\same.png", "from a"},
                                              {"b\\SAME.png", "from b"},
                                              {"a\\x.TXT", "text a"},
                                              {"b\\x.txt", "text b"}}));
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    ASSERT_EQ(RegisterArchive("dev", 0), kArchiveFolder);
    // One box for the picture, none for the text file.
    std::vector<std::string> boxes = platform::HeadlessShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box spells the name as the later file has it and gives the folders in scan order.
    EXPECT_EQ(boxes[0],
              "ファイル[ SAME.png ]が[ " + Path("dev/a") + " ]と[ " + Path("dev/b") + " ]に存在します");
    // All four files are entries, including the text pair that raised no box.
    EXPECT_EQ(GetArchiveList()[0]->folderEntries.size(), 4u);

    EXPECT_EQ(ReadData("same.png"), "from a");
    // When the first entry's file is gone, the next entry with the key opens.
    ASSERT_EQ(std::remove(Path("dev/a/same.png").c_str()), 0);
    // The folder is not registered again, so the entry for dev/a still exists; its open fails and
    // the lookup moves on to dev/b.
    EXPECT_EQ(ReadData("same.png"), "from b");
}

// The second argument of RegisterArchive, 1 here, marks the folder as audio-only. Only
// GetDataFileSize heeds it, and only for names without an audio extension.
TEST_F(DataFilesTest, AudioOnlyFoldersAreSkippedOnlyBySizeQueriesOfOtherNames) {
    ASSERT_TRUE(WriteDataFolder(Path("voice"), {{"v001.ogg", "voice"}, {"pic.png", "picture"}}));
    ASSERT_EQ(RegisterArchive("voice", 1), kArchiveFolder);
    EXPECT_EQ(GetDataFileSize("v001.ogg"), 5);
    // Zero is also the answer for a missing file, so a size of 0 alone does not prove absence, as
    // the next line shows.
    EXPECT_EQ(GetDataFileSize("pic.png"), 0);
    EXPECT_TRUE(DataFileExists("pic.png"));
    EXPECT_EQ(ReadData("pic.png"), "picture") << "the open gives the extent of the file it opened";
}

// A Windows file time counts 100-nanosecond steps from 1601, and 11644473600 seconds lie between
// 1601 and 1970. The stamp is 12644473600 * 10000000 + 1234500 = 126444736001234500; the last
// term, 0.12345 seconds, shows that fractions of a second survive.
TEST_F(DataFilesTest, FileTimeIsTheLooseFilesLastWriteAsAWindowsFileTime) {
    ASSERT_TRUE(WriteDataFolder(folder_, {{"start.lmo", "x"}}));
    ASSERT_TRUE(WriteDataFolder(Path("dev"), {{"other.lmo", "y"}}));
    ASSERT_EQ(RegisterArchive("dev", 0), kArchiveFolder);
    // 2001-09-09 01:46:40 UTC, 1e9 seconds after 1970.
    const uint64_t stamp = (1000000000ull + 11644473600ull) * 10000000ull + 1234500;
    ASSERT_TRUE(platform::SetFileWriteTime(Path("start.lmo"), stamp));
    // One second later than the first file, so a time taken from the wrong file would be noticed.
    ASSERT_TRUE(platform::SetFileWriteTime(Path("dev/other.lmo"), stamp + 10000000));
    EXPECT_EQ(GetDataFileTime("START.LMO"), stamp);
    EXPECT_EQ(GetDataFileTime("other.lmo"), stamp + 10000000);
}

// The text after the last dot is compared as a whole. The extension may be given with or without
// its dot, so "ogg" matches a.Ogg, but "gg" does not match the tail of a.ogg. A name without a dot
// has no extension, and "a." matches a bare dot.
TEST_F(DataFilesTest, HasExtensionLooksAtTheLastDotIgnoringCase) {
    struct Case {
        const char* name;
        const char* extension;
        bool expected;
    } cases[] = {
        {"a.ogg", ".ogg", true},     {"A.OGG", ".ogg", true}, {"a.ogg.png", ".ogg", false},
        {"a.png.ogg", ".OGG", true}, {"ogg", ".ogg", false},  {"a.oggx", ".ogg", false},
        {"a.Ogg", "ogg", true},      {"a.ogg", "gg", false},  {"a.", ".", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasExtension(c.name, c.extension), c.expected) << c.name;
}

// The error hook runs before every error box: here it supplies the file, as
// a player would before pressing Retry.
std::string gFileToCreate;
// The hook takes no arguments, so the path comes through gFileToCreate, which has to be set before
// the hook is installed.
void CreateMissingFile() {
    WriteWholeFile(gFileToCreate, "arrived");
}

// The first open fails, the hook writes the file, the queued Retry answers the box and the second
// open succeeds. Without the hook the retry would fail again and the next box would find no queued
// answer.
TEST_F(DataFilesTest, FfopenRetriesUntilTheFileOpens) {
    gFileToCreate = Path("late.png");
    SetBeforeBoxHook(CreateMissingFile);
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    FILE* file = Ffopen("late.png", "rb");
    ASSERT_NE(file, nullptr);
    char data[16] = {};
    // Sixteen bytes are asked for and 7 arrive, the length of "arrived"; the zero-filled buffer
    // then ends the string for the comparison below.
    EXPECT_EQ(std::fread(data, 1, sizeof data, file), 7u);
    std::fclose(file);
    EXPECT_STREQ(data, "arrived");
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "Ffopen : ファイル[late.png]の読み込みで失敗しました");
}

using DataFilesDeathTest = DataFilesTest;

// EXPECT_EXIT runs the block in a child process, so neither the exit nor the queued answers reach
// the other tests. The text is a pattern matched against the child's stderr, hence the escaped
// brackets and dot.
TEST_F(DataFilesDeathTest, FfopenCancelEndsTheProgram) {
    EXPECT_EXIT(
        {
            platform::HeadlessPushBoxAnswer(kBoxRetry);
            platform::HeadlessPushBoxAnswer(kBoxRetry);
            Ffopen("never.png", "rb");  // the third box takes the default, Cancel
        },
        ::testing::ExitedWithCode(255), "Ffopen : ファイル\\[never\\.png\\]の読み込みで失敗しました");
}

TEST_F(DataFilesTest, ArchiveLockExcludesOtherThreadsAndIsRecursive) {
    ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV3, {{"a.png", "a"}}));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV3);
    std::atomic<bool> done{false};
    // Declared outside the locked block so that the join can come after the lock is released.
    // Joining inside would deadlock, because the thread waits for that lock.
    std::thread other;
    {
        std::lock_guard<std::recursive_mutex> outer(ArchiveLock());
        // The same thread may look files up while it holds the lock.
        EXPECT_TRUE(DataFileExists("a.png"));
        other = std::thread([&] {
            EXPECT_TRUE(DataFileExists("a.png"));
            done = true;
        });
        // Gives the other thread time to start and block. On a slow machine the check may prove
        // less, but it cannot fail for that reason.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done) << "a lookup ran while another thread held the lock";
    }
    other.join();
    EXPECT_TRUE(done);
}

// One thread looks files up while another keeps changing the archive list. Every file holds its
// own number as text, so data from a wrong entry or a wrong offset is recognised.
TEST_F(DataFilesTest, LookupsFromAnotherThreadDuringRegistration) {
    std::vector<TPackFile> files;
    for (int i = 0; i < 300; ++i) files.push_back({"f" + std::to_string(i) + ".png", std::to_string(i)});
    ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV2, files));
    // The folder holds the same names and contents as the archive, so either source gives the
    // right answer at any moment.
    ASSERT_TRUE(WriteDataFolder(Path("dev"), files));
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        while (!stop) {
            // Steps of 37 visit nine names from f0 to f296, spread over the list, while keeping
            // each round short.
            for (int i = 0; i < 300; i += 37) {
                std::string name = "f" + std::to_string(i) + ".png";
                // Open and size under one hold, so both see the same registration.
                std::lock_guard<std::recursive_mutex> hold(ArchiveLock());
                std::string data = ReadData(name);
                // A miss is not counted, because the reader may start before the first
                // registration has finished.
                if (data != "<missing>" && data != std::to_string(i)) ++mismatches;
            }
        }
    });
    for (int round = 0; round < 5; ++round) {
        RegisterArchive("dev", 0);
        RegisterArchive("data", 0);
        // Only the archive is unloaded, so the source behind a name can change from round to
        // round.
        UnloadArchive("data");
    }
    // The reader loops until it sees this flag, so it must be set before the join.
    stop = true;
    reader.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
