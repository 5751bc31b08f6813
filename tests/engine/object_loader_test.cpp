// The object loader: objects loose, in each archive format and in a data
// folder, plain and scrambled; reuse while the file time is unchanged; the
// scenario archives registered again for a missing object; damaged objects
// refused; the Retry/Cancel loop; name rules; the read-mark link.
#include "tests/support/scratch.h"
#include "engine/object_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "engine/object_scramble.h"
#include "platform/path_resolver.h"
#include "platform/text_codec.h"
#include "tests/support/box_hook.h"
#include "tools/archive_packer.h"
#include "tools/object_writer.h"
#include "tests/support/vm_fixture.h"

namespace {

// The entry mark stands before the second function, so a loader that took the first function as
// the entry would be caught. The constants 1 and 2 tell the two bodies apart. Tests that compute
// offsets into the image rely on there being exactly two functions.
const char* kStartText = R"(
.func $init@GLOBAL
    PushIntConst 1
    ReturnFromFunction
.entry
.func $main@START
    PushIntConst 2
    ReturnFromFunction
)";

// Builds a whole object image in memory. A line count of 0 or more is stored as given, while -1
// makes the writer derive it from the line opcodes. Failures use EXPECT because ASSERT needs a
// function returning void. The string is built from a byte range, so zero bytes inside the image
// survive.
std::string ObjectBytes(const char* text, bool scrambled, int64_t lines = 9) {
    std::vector<uint8_t> bytes;
    std::string error;
    TObjectWriteOptions options;
    options.scrambled = scrambled;
    options.lineCount = lines;
    EXPECT_TRUE(AssembleObject(text, options, &bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// Gives the code alone, without header or function table. Tests compare loaded code with it and
// use its size to find where the code begins in an image.
std::vector<uint8_t> PlainCode(const char* text) {
    TAssembly assembly;
    EXPECT_TRUE(Assemble(text, &assembly)) << assembly.error;
    return assembly.code;
}

// A stand-in for a game's own code transform (none is built in): every
// byte XORed with a key stream, so scrambling and descrambling are one step.
void TestScramble(uint8_t* code, size_t size, bool /*forward*/) {
    // The stream starts from the code size, so both directions must be given the same size. A
    // block decoded with another length would get a different key stream.
    uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        code[i] ^= static_cast<uint8_t>(state >> 16);
    }
}

// Sets access and modification time to a chosen whole second, so reload tests do not depend on how
// fast they run. A failed ASSERT here leaves only this helper, and the calling test goes on.
void SetFileSeconds(const std::string& path, time_t seconds) {
    struct utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Gives each test an empty data folder of its own, no registered archives and a working scramble
// transform. Some tests call TearDown and SetUp by hand between cases, so the pair must bear
// repeating within one test and leave nothing behind for the next case.
class ObjectLoaderTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ResetArchives();
        // Installed before any test body runs, since tests both write and load scrambled objects.
        // Tests of the refusal take it out again themselves.
        SetObjectScrambleTransform(TestScramble);
        root_ = MakeScratchFolder("objects");
        ASSERT_FALSE(root_.empty());
        folder_ = root_ + "/game";
        // An empty file list is enough here: the call is made for the folder, which tests then
        // fill with loose files and archives.
        ASSERT_TRUE(WriteDataFolder(folder_, {}));
        SetDataDir(folder_.c_str());
    }
    // The hooks and the transform are set through free functions and outlast the fixture object,
    // so they are cleared here. ObjectScrambleTest relies on this when it runs in the same
    // process, as it expects no transform at all.
    void TearDown() override {
        SetBeforeBoxHook(nullptr);
        SetReadMarkHooks(TReadMarkHooks{nullptr, nullptr});
        SetObjectScrambleTransform(nullptr);
        VmFixture::TearDown();
        ResetArchives();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::string root_;
    std::string folder_;
};

// Where the object's bytes lie. Loose is a file directly in the data directory. DataFolder is a
// folder registered under a bare name, just as an archive is.
enum class TContainer { Loose, ArchiveV1, ArchiveV2, ArchiveV3, DataFolder };

TEST_F(ObjectLoaderTest, ObjectsLoadFromEveryKindOfContainerPlainAndScrambled) {
    const struct {
        TContainer container;
        const char* label;
    } containers[] = {{TContainer::Loose, "loose"},
                      {TContainer::ArchiveV1, "V1 archive"},
                      {TContainer::ArchiveV2, "V2 archive"},
                      {TContainer::ArchiveV3, "V3 archive"},
                      {TContainer::DataFolder, "data folder"}};
    // Assembled once and never scrambled. Comparing the loaded code with it in the scrambled
    // rounds too shows that the loader undid the transform.
    const std::vector<uint8_t> code = PlainCode(kStartText);
    for (const auto& c : containers) {
        for (bool scrambled : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (scrambled ? " scrambled" : " plain"));
            // Each of the ten combinations starts afresh; otherwise the object loaded in the round
            // before could be reused and the new container never read. The calls stay balanced,
            // because the framework's own final TearDown matches the last SetUp.
            TearDown();
            SetUp();
            const std::string bytes = ObjectBytes(kStartText, scrambled);
            // The second file means the loader has to pick the object by name and cannot simply
            // take the only entry.
            const std::vector<TPackFile> files = {{"start.lmo", bytes}, {"other.png", "x"}};
            switch (c.container) {
            case TContainer::Loose: ASSERT_TRUE(WriteWholeFile(Path("start.lmo"), bytes)); break;
            case TContainer::ArchiveV1: ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV1, files)); break;
            case TContainer::ArchiveV2: ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV2, files)); break;
            case TContainer::ArchiveV3: ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV3, files)); break;
            case TContainer::DataFolder: ASSERT_TRUE(WriteDataFolder(Path("data"), files)); break;
            }
            // A loose file is found without registration. For the others the result is the kind of
            // container, as the kArchiveV3 comparison in a later test shows, so this check only
            // asks that it is not negative.
            if (c.container != TContainer::Loose) { ASSERT_GE(RegisterArchive("data", 0), 0); }

            TScriptObject* o = LoadScriptObject("start");
            ASSERT_NE(o, nullptr);
            EXPECT_STREQ(o->name, "START.LMO");
            EXPECT_EQ(o->nameHash, Crc32String("START.LMO"));
            EXPECT_EQ(o->lineCount, 9u);
            // The size is asserted first because the next line copies that many bytes from the
            // code pointer.
            ASSERT_EQ(o->codeSize, code.size());
            EXPECT_EQ(std::vector<uint8_t>(o->code, o->code + o->codeSize), code);
            ASSERT_EQ(o->functionCount, 2u);
            // Functions are looked up by the CRC-32 of their name. Finding the entry at the same
            // address shows that table and entry offset agree.
            uint8_t* main = FindFunctionInObject(o, Crc32String("$main@START"));
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(GetObjectEntry(o), main);
            EXPECT_EQ(LoadLe32(main + 2), 2u);  // PushIntConst 2
            EXPECT_EQ(BoxCount(), 0);
        }
    }
}

// No transform is built in: a game's scrambled objects are refused until
// its own transform is installed, never decoded with a made-up key.
TEST(ObjectScrambleTest, NoTransformIsBuiltIn) {
    // This is a plain TEST because the loader fixture would install TestScramble in its SetUp.
    EXPECT_EQ(GetObjectScrambleTransform(), nullptr);
    uint8_t code[4] = {1, 2, 3, 4};
    EXPECT_FALSE(DescrambleObjectCode(code, sizeof code));
    EXPECT_EQ(code[0], 1);
}

TEST_F(ObjectLoaderTest, ScrambledBytesDifferFromTheCodeAndAreRefusedWithoutATransform) {
    const std::string plain = ObjectBytes(kStartText, false);
    const std::string scrambled = ObjectBytes(kStartText, true);
    // The transform works in place and keeps the length, so the same offsets can be used in both
    // images below.
    ASSERT_EQ(plain.size(), scrambled.size());
    // The length of 16 is given explicitly because the magic ends in a zero byte, which a string
    // built from the bare literal would drop.
    EXPECT_EQ(scrambled.substr(0, 16), std::string("LumetoObjX1.000\0", 16));
    // The code is the last part of the image, so its start is the total size minus the code size.
    // Here that is 28 header bytes, 16 table bytes and 4 for the code size, giving 48.
    const size_t codeAt = plain.size() - PlainCode(kStartText).size();
    EXPECT_EQ(plain.substr(16, codeAt - 16), scrambled.substr(16, codeAt - 16));  // header and table alike
    EXPECT_NE(plain.substr(codeAt), scrambled.substr(codeAt));

    // Removed only after both images were built, because building the scrambled one uses the
    // transform.
    SetObjectScrambleTransform(nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(scrambled.data());
    EXPECT_EQ(LoadScriptObjectFromBytes("start", bytes, scrambled.size()), nullptr);
    // The loader only answers with null. Reading the image directly shows that the reason is the
    // absent transform and not damage.
    TObjectImage image;
    EXPECT_EQ(ReadObjectImage(bytes, scrambled.size(), &image), kObjectUnknownScramble);
    // Plain objects need no transform.
    EXPECT_NE(LoadScriptObjectFromBytes("start", reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), nullptr);
}

TEST_F(ObjectLoaderTest, LooseObjectIsReusedWhileItsTimeIsUnchangedAndReloadedInPlaceAfter) {
    const std::string first = ObjectBytes(kStartText, false);
    ASSERT_TRUE(WriteWholeFile(Path("start.lmo"), first));
    SetFileSeconds(Path("start.lmo"), 1000000000);
    TScriptObject* o = LoadScriptObject("start");
    // Kept to compare addresses: the same pointer after the second load means the code block was
    // not replaced.
    uint8_t* code = o->code;

    // Other bytes, same time: not read again.
    const char* changed = ".entry\n.func $main@START\n    PushIntConst 77\n    ReturnFromFunction\n";
    // The time is set after the write because writing changes it. The new object has one function
    // where the old had two, so the function count tells which version is loaded.
    ASSERT_TRUE(WriteWholeFile(Path("start.lmo"), ObjectBytes(changed, false)));
    SetFileSeconds(Path("start.lmo"), 1000000000);
    // The upper-case spelling must reach the same record, as names are compared in their stored
    // form.
    EXPECT_EQ(LoadScriptObject("START"), o);
    EXPECT_EQ(o->code, code);
    EXPECT_EQ(o->functionCount, 2u);

    // A new time: the same record (same place in the list) gets the new code.
    SetFileSeconds(Path("start.lmo"), 1000000100);
    // Pointers to the record stay valid across a reload, but pointers into its code do not stay
    // current: the block is exchanged and the old one is counted as retired. Code that keeps an
    // address inside an object must look it up again after a load.
    EXPECT_EQ(LoadScriptObject("start"), o);
    EXPECT_EQ(GetObjectCount(), 1);
    EXPECT_EQ(o->functionCount, 1u);
    EXPECT_EQ(LoadLe32(GetObjectEntry(o) + 2), 77u);
    EXPECT_EQ(GetRetiredCodeCount(), 1);
}

TEST_F(ObjectLoaderTest, ObjectInAnArchiveIsNeverReadAgain) {
    ASSERT_TRUE(WriteArchive(Path("data.arc"), TPackFormat::kV3, {{"start.lmo", ObjectBytes(kStartText, false)}}));
    ASSERT_EQ(RegisterArchive("data", 0), kArchiveV3);
    TScriptObject* o = LoadScriptObject("start");
    // A file time of 0 goes with an object from an archive, so it has no loose file time whose
    // change could ask for a reload.
    EXPECT_EQ(o->fileTime, 0u);
    uint8_t* code = o->code;
    // The second load has to return the same record with the same code block, and with nothing
    // retired no replacement took place in between.
    EXPECT_EQ(LoadScriptObject("start"), o);
    EXPECT_EQ(o->code, code);
    EXPECT_EQ(GetRetiredCodeCount(), 0);
}

TEST_F(ObjectLoaderTest, MissingObjectIsFoundOnceTheScenarioContainersAreRegistered) {
    ASSERT_TRUE(WriteDataFolder(Path("scenario3"), {{"chapter.lmo", ObjectBytes(kStartText, false)}}));
    // Proves that the folder is not registered yet. Without this check the load could succeed for
    // the wrong reason.
    ASSERT_FALSE(DataFileExists("chapter.lmo"));
    TScriptObject* o = LoadScriptObject("chapter");
    EXPECT_STREQ(o->name, "CHAPTER.LMO");
    EXPECT_EQ(BoxCount(), 0);
    std::vector<std::string> registered;
    {
        // The list must not change while it is walked. The names are copied out, so the comparison
        // below runs after the lock is released.
        std::lock_guard<std::recursive_mutex> guard(ArchiveLock());
        for (const TArchive* a : GetArchiveList()) registered.push_back(a->name);
    }
    // Only the containers that exist stay registered.
    EXPECT_EQ(registered, std::vector<std::string>{"scenario3"});
}

// Damaged images: each is refused before anything runs.
TEST_F(ObjectLoaderTest, DamagedObjectsAreRefused) {
    const std::string good = ObjectBytes(kStartText, false);
    // Takes the image by value and returns the changed copy, so the good image stays intact for
    // the next row. Calls can be nested to patch several fields.
    auto patch32 = [](std::string bytes, size_t at, uint32_t value) {
        StoreLe32(reinterpret_cast<uint8_t*>(&bytes[at]), value);
        return bytes;
    };
    // The header takes 28 bytes and each of the two functions 8, so the code size stands at 44,
    // right before the code. A change to the number of functions in kStartText must be carried
    // over here.
    const size_t codeSizeAt = 28 + 2 * 8;
    const uint32_t codeSize = LoadLe32(reinterpret_cast<const uint8_t*>(good.data()) + codeSizeAt);
    // Each row damages one thing. The cut at 36 leaves one whole table entry of two. The count of
    // 0xFFFFFFFF asks for far more entries than the file holds. Patching offset 12 rewrites the
    // three digits with themselves and turns only the zero at offset 15 into a digit.
    const struct {
        const char* label;
        std::string bytes;
        TObjectReadError error;
    } cases[] = {
        {"empty", "", kObjectShortHeader},
        {"cut inside the magic", good.substr(0, 10), kObjectShortHeader},
        {"cut inside the header", good.substr(0, 22), kObjectShortHeader},
        {"cut inside the function table", good.substr(0, 36), kObjectShortHeader},
        {"function count past the file", patch32(good, 24, 0xFFFFFFFFu), kObjectShortHeader},
        {"wrong magic", "LumetoObjV2.000" + good.substr(15), kObjectBadMagic},
        {"magic without its padding", patch32(good, 12, 0x30303030u), kObjectBadMagic},
        {"code cut short", good.substr(0, good.size() - 1), kObjectShortCode},
        {"code size past the file", patch32(good, codeSizeAt, codeSize + 1), kObjectShortCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TObjectImage image;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        // The exact error matters, because a row refused for another reason would no longer test
        // the check it was written for.
        EXPECT_EQ(ReadObjectImage(bytes, c.bytes.size(), &image), c.error);
        EXPECT_EQ(image.code, nullptr);
        EXPECT_EQ(LoadScriptObjectFromBytes("bad", bytes, c.bytes.size()), nullptr);
        // A refused object must leave no half-filled record in the list. The loop never resets the
        // fixture, so a leftover from one row would also show up in the next ones.
        EXPECT_EQ(GetObjectCount(), 0);
    }
    // The entry may be absent (-1): such an object still loads.
    const std::string noEntry = patch32(good, 16, 0xFFFFFFFFu);
    TScriptObject* o = LoadScriptObjectFromBytes("ok", reinterpret_cast<const uint8_t*>(noEntry.data()), noEntry.size());
    ASSERT_NE(o, nullptr);
    // With no entry the object gives a null pointer, whereas an entry outside the code gives the
    // code's end, as the next test shows. Callers can tell the two apart.
    EXPECT_EQ(GetObjectEntry(o), nullptr);
    EXPECT_NE(FindFunctionInObject(o, Crc32String("$main@START")), nullptr);
}

// An entry or function offset at or past the code's end does not refuse the
// object: the other functions run, and a call that reaches the bad offset
// stops its thread with the out-of-range error.
TEST_F(ObjectLoaderTest, OffsetsPastTheCodeLoadAndStopOnlyWhatReachesThem) {
    // The first function stores 5 in a global, so the test can see that it really ran although its
    // neighbour's offset is bad.
    const char* text = R"(
.func $init@GLOBAL
    PushIntConst 5
    AssignIntPop global int @ran@GLOBAL
    ReturnFromFunction
.entry
.func $main@START
    PushIntConst 2
    ReturnFromFunction
)";
    const std::string good = ObjectBytes(text, false);
    const size_t codeSizeAt = 28 + 2 * 8;
    const uint32_t codeSize = LoadLe32(reinterpret_cast<const uint8_t*>(good.data()) + codeSizeAt);
    auto patch32 = [](std::string bytes, size_t at, uint32_t value) {
        StoreLe32(reinterpret_cast<uint8_t*>(&bytes[at]), value);
        return bytes;
    };
    // $main@START is the second table entry; the entry points at it too.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"entry and function at the code end", patch32(patch32(good, 16, codeSize), 28 + 12, codeSize)},
        {"entry and function far past the code",
         patch32(patch32(good, 16, 0xFFFFFFF0u), 28 + 12, 0x7FFFFFF0u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        TScriptObject* o =
            LoadScriptObjectFromBytes("start", reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ASSERT_NE(o, nullptr);
        // Any offset at or past the size is turned into this one address. Both rows, whether
        // exactly at the end or billions of bytes beyond, must therefore give the same pointer.
        uint8_t* const end = o->code + o->codeSize;
        EXPECT_EQ(GetObjectEntry(o), end);
        EXPECT_EQ(FindFunctionInObject(o, Crc32String("$main@START")), end);
        // The end belongs to no object, since an object's range covers its first byte up to but
        // not including its end. This is what lets execution there be recognised as outside the
        // code.
        EXPECT_EQ(FindObjectByCode(end), nullptr);
        // A good function still runs.
        main_thread->frames[0].code = FindFunctionInObject(o, Crc32String("$init@GLOBAL"));
        RunPasses(2);
        EXPECT_EQ(GlobalInt("@ran@GLOBAL"), 5);
        EXPECT_EQ(BoxCount(), 0);
        // The entry is reported when it runs, and the thread ends.
        TScriptThread* t = NewThread(1);
        t->frames[0].code = GetObjectEntry(o);
        RunPasses(2);
        EXPECT_EQ(BoxesContaining("コードの範囲外を実行しようとしました"), 1);
        EXPECT_FALSE(IsThreadValid(t));
    }
}

// RepairObject takes no arguments, so it finds the path and the good bytes in these two globals.
// They must be filled before the hook is installed.
std::string gRepairPath;
std::string gRepairBytes;
void RepairObject() { WriteWholeFile(gRepairPath, gRepairBytes); }

TEST_F(ObjectLoaderTest, DamagedFileIsShownAndRetriedUntilItReads) {
    ASSERT_TRUE(WriteWholeFile(Path("broken.lmo"), "LumetoObjV9.999"));
    gRepairPath = Path("broken.lmo");
    gRepairBytes = ObjectBytes(kStartText, false);
    SetBeforeBoxHook(RepairObject);  // the player mends the file before Retry
    // Queued answers are dropped first, so the single Retry is the one the first box receives. The
    // load then goes: damaged read, hook mends the file, Retry, good read. A second box would mean
    // the mended file was not read again.
    platform::HeadlessClearBoxAnswers();
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    TScriptObject* o = LoadScriptObject("Broken");
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->name, "BROKEN.LMO");
    ASSERT_EQ(BoxCount(), 1);
    const std::string shown = platform::HeadlessShownBoxes()[0];
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(shown.rfind("LumetoObj : ", 0), 0u) << shown;
    // The message shows the name as the caller wrote it, while the record holds the upper-case
    // stored form.
    EXPECT_NE(shown.find("[Broken]"), std::string::npos) << shown;
}

using ObjectLoaderDeathTest = ObjectLoaderTest;

TEST_F(ObjectLoaderDeathTest, MissingOrDamagedObjectWithCancelEndsTheProgram) {
    // Thirty bytes end two bytes into the function table, so this file is damaged, while "nowhere"
    // has no file at all.
    ASSERT_TRUE(WriteWholeFile(Path("short.lmo"), ObjectBytes(kStartText, false).substr(0, 30)));
    ASSERT_TRUE(WriteWholeFile(Path("scrambled.lmo"), ObjectBytes(kStartText, true)));
    for (const char* name : {"nowhere", "short", "scrambled"}) {
        // The statement runs in a child process, so removing the transform and using up the box
        // answers there does not affect the next name. The child answers Retry once, fails again,
        // and leaves with 255 at the second box. The brackets are escaped because the expected
        // text is a regular expression.
        EXPECT_EXIT(
            {
                // A scrambled object without its game's transform.
                SetObjectScrambleTransform(nullptr);
                platform::HeadlessClearBoxAnswers();
                platform::HeadlessPushBoxAnswer(kBoxRetry);
                LoadScriptObject(name);  // the second box takes the default, Cancel, and is logged
            },
            ::testing::ExitedWithCode(255), std::string("LumetoObj : .*\\[") + name + "\\]");
    }
}

TEST_F(ObjectLoaderTest, StoredNamesDropFolderAndExtensionAndUpperCaseSingleBytesOnly) {
    const std::string hyou = platform::FromUtf8("表");  // second byte is a backslash
    const struct {
        std::string given;
        std::string stored;
    } cases[] = {
        {"start", "START.LMO"},
        {"Start.lmo", "START.LMO"},
        {"scenario\\sub/Chapter1.txt", "CHAPTER1.LMO"},
        {"a.b.c", "A.B.LMO"},
        {hyou + "a", hyou + "A.LMO"},
        {"dir\\" + hyou + "b.lms", hyou + "B.LMO"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeStoredObjectName(c.given.c_str()), c.stored) << c.given;
    }
}

TEST_F(ObjectLoaderTest, TooLongNameIsReportedAndCutToTheNameField) {
    // The full stored name would be 130 letters plus .LMO, 134 in all. Cutting it to 127 leaves
    // only letters, so the extension is lost from the record. The file itself is still found under
    // its full name.
    const std::string base(130, 'q');
    ASSERT_TRUE(WriteWholeFile(Path(base + ".lmo"), ObjectBytes(kStartText, false)));
    TScriptObject* o = LoadScriptObject(base.c_str());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::strlen(o->name), kMaxObjectNameLength);
    EXPECT_EQ(std::string(o->name), std::string(127, 'Q'));
    EXPECT_EQ(BoxesContaining("が長すぎます127文字以内にしてください。"), 1);
}

std::vector<std::pair<std::string, uint32_t>> gLinked;
// Stands in for the read-mark list and notes what the loader asks for. The address it returns is
// only a recognisable non-null value and must not be read as a record. It is the address of the
// vector variable, which stays the same while the elements move as it grows.
TReadMark* RecordLink(const char* name, uint32_t lines) {
    gLinked.emplace_back(name, lines);
    return lines ? reinterpret_cast<TReadMark*>(&gLinked) : nullptr;
}

TEST_F(ObjectLoaderTest, EveryLoadAsksTheReadMarkListForItsRecord) {
    // The list is a global, so entries from an earlier run of this test in the same process would
    // upset the count below.
    gLinked.clear();
    SetReadMarkHooks(TReadMarkHooks{RecordLink, nullptr});
    const std::string twelve = ObjectBytes(kStartText, false, 12);
    const std::string none = ObjectBytes(kStartText, false, 0);
    TScriptObject* a = LoadScriptObjectFromBytes("start", reinterpret_cast<const uint8_t*>(twelve.data()), twelve.size());
    TScriptObject* b = LoadScriptObjectFromBytes("empty", reinterpret_cast<const uint8_t*>(none.data()), none.size());
    // Asserted before the elements are indexed. An object with no lines is still asked about, and
    // it is the hook that answers null.
    ASSERT_EQ(gLinked.size(), 2u);
    EXPECT_EQ(gLinked[0], std::make_pair(std::string("START.LMO"), 12u));
    EXPECT_EQ(gLinked[1], std::make_pair(std::string("EMPTY.LMO"), 0u));
    EXPECT_EQ(a->readMark, reinterpret_cast<TReadMark*>(&gLinked));
    EXPECT_EQ(b->readMark, nullptr);
    // Without an installed list no object gets a record.
    SetReadMarkHooks(TReadMarkHooks{nullptr, nullptr});
    // Loading "start" again replaces an object this frame is taken to be running, so the cached
    // pointer has to be reset by the load.
    main_thread->frames[0].readMark = a->readMark;  // a frame in the old code cached it
    EXPECT_EQ(LoadScriptObjectFromBytes("start", reinterpret_cast<const uint8_t*>(twelve.data()), twelve.size())->readMark,
              nullptr);
    // The relink may have freed the old record: the frame looks it up again.
    EXPECT_EQ(main_thread->frames[0].readMark, kReadMarkUnknown);
}

}  // namespace

namespace {

TEST_F(ObjectLoaderTest, WrittenObjectsCountTheirLinesFromTheLineOpcodes) {
    // The marks run 3, 17, 9 on purpose: the expected 17 is the highest, not the last and not the
    // number of marks. The string operand between them has to be stepped over to reach the later
    // marks.
    const char* text = ".entry\n.func $init@GLOBAL\n    SetLineNumber 3\n    PushStringConst \"a;b\"\n"
                       "    SetLineNumber 17\n    PopValue\n    SetLineNumber 9\n    ReturnFromFunction\n";
    for (bool scrambled : {false, true}) {
        // The -1 makes the writer count. With the helper's default the stored 9 would be returned
        // and nothing would be tested.
        const std::string bytes = ObjectBytes(text, scrambled, -1);
        TScriptObject* o =
            LoadScriptObjectFromBytes("lines", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->lineCount, 17u);
    }
    // Raw bytes in the middle hide no later line mark.
    const std::string raw = ObjectBytes(".entry\n    SetLineNumber 2\n    .bytes 0xFF 0xFF\n    SetLineNumber 40\n"
                                        "    ReturnFromFunction\n",
                                        false, -1);
    EXPECT_EQ(LoadScriptObjectFromBytes("raw", reinterpret_cast<const uint8_t*>(raw.data()), raw.size())->lineCount,
              40u);
    // kStartText has no line marks, so the count is 0. This is the case in which a read-mark list
    // may give no record.
    const std::string none = ObjectBytes(kStartText, false, -1);
    EXPECT_EQ(LoadScriptObjectFromBytes("none", reinterpret_cast<const uint8_t*>(none.data()), none.size())->lineCount,
              0u);
}

}  // namespace
