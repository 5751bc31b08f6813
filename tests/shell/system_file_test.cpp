// The system file (persistent variables and name marks, with its kept copy)
// and the read-mark file with the list linked to each loaded object.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/user_data_path.h"
#include "shell/read_marks.h"
#include "shell/save_files.h"
#include "shell/save_format.h"
#include "shell/services/config_getters.h"
#include "shell/services/env_file.h"
#include "shell/system_file.h"
#include "tests/support/scratch.h"
#include "tests/support/vm_fixture.h"

namespace {

uint32_t Word(const std::string& bytes, size_t at) {
    return LoadLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

class SystemFileTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        folder_ = UserDataDir();
        ResetSystemFile();
        ResetReadMarks();
    }
    void TearDown() override {
        ResetReadMarks();
        ResetSystemFile();
        FreeEnvFile();
        ResetConfigGetters();
        VmFixture::TearDown();
    }

    // Persistent values: an int, a string and an int array holding `n`.
    static void SetPersistent(int n) {
        TVariableTable* persistent = GetEternalVars();
        ClearVariableTable(persistent);
        ReserveEternalVars(0);
        TScriptValue* flag = AppendVariable(persistent, Crc32String("#flag@GLOBAL"));
        flag->type = kTypeInt, flag->i = n;
        TScriptValue* name = AppendVariable(persistent, Crc32String("#name@GLOBAL"));
        name->type = kTypeString, name->str = NewScriptStringZ("kept");
        TScriptValue* seen = AppendVariable(persistent, Crc32String("#seen@GLOBAL"));
        seen->type = kTypeIntArray, seen->arr = NewScriptArray(kTypeInt, 1, 1, 3);
        ArrayElements(seen->arr)[2].i = n;
    }
    static int PersistentFlag() {
        TScriptValue* flag = FindVariable(Crc32String("#flag@GLOBAL"), kScopePersistent, nullptr);
        return flag != nullptr ? flag->i : -1;
    }
    // What the next process start reads.
    static bool ReadAsANewProcess() {
        FreeVariableTable(GetEternalVars());
        ResetSystemFile();
        return ReadSystemFile();
    }
    std::string Disk(const char* name) const { return folder_ + "/savedata/" + name; }

    std::string folder_;
};

TEST_F(SystemFileTest, PersistentVariablesAndNameMarksComeBack) {
    SetPersistent(7);
    GetNameMarks()[0] = 0xCAFEF00D;
    GetNameMarks()[9999] = 0x12345678;
    WriteSystemFile();
    const std::string bytes = ReadWholeFileText(Disk("lumeto_system.lss"));
    // Header: magic, count, blob size, then the name marks.
    ASSERT_GE(bytes.size(), kSystemHeaderSize + 3 * 16);
    EXPECT_EQ(std::string(bytes.c_str()), "LumetoSysV1.100");
    EXPECT_EQ(Word(bytes, 16), 3u);
    EXPECT_EQ(Word(bytes, 20), bytes.size() - kSystemHeaderSize - 3 * 16);
    EXPECT_EQ(Word(bytes, 24), 0xCAFEF00Du);
    EXPECT_EQ(Word(bytes, 24 + 9999 * 4), 0x12345678u);
    // The first record: the int, scope 0 (persistent).
    EXPECT_EQ(Word(bytes, 40024), Crc32String("#flag@GLOBAL"));
    EXPECT_EQ(Word(bytes, 40024 + 12), 7u);

    ASSERT_TRUE(ReadAsANewProcess());
    EXPECT_EQ(PersistentFlag(), 7);
    TScriptValue* name = FindVariable(Crc32String("#name@GLOBAL"), kScopePersistent, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(ValueText(name), "kept");
    EXPECT_EQ(name->scope, kScopePersistent);
    TScriptValue* seen = FindVariable(Crc32String("#seen@GLOBAL"), kScopePersistent, nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(ArrayElements(seen->arr)[2].i, 7);
    EXPECT_EQ(GetNameMarks()[9999], 0x12345678u);
    EXPECT_TRUE(EncodeSystemFile() == bytes);
}

TEST_F(SystemFileTest, DamagedFileFallsBackToTheLastGoodCopyAndNeverReplacesIt) {
    SetPersistent(1);
    WriteSystemFile();
    SetPersistent(2);
    WriteSystemFile();  // the copy now holds 1
    const std::string good = ReadWholeFileText(Disk("lumeto_system.lss"));
    const std::string copy = ReadWholeFileText(Disk("lumeto_system.bak"));
    ASSERT_FALSE(copy.empty());

    // Cut short: the kept copy is read, and a write after it keeps the copy.
    ASSERT_TRUE(WriteWholeFile(Disk("lumeto_system.lss"), good.substr(0, good.size() - 1)));
    ASSERT_TRUE(ReadAsANewProcess());
    EXPECT_EQ(PersistentFlag(), 1);
    SetPersistent(3);
    WriteSystemFile();
    EXPECT_TRUE(ReadWholeFileText(Disk("lumeto_system.bak")) == copy);
    ASSERT_TRUE(ReadAsANewProcess());
    EXPECT_EQ(PersistentFlag(), 3);

    // Both damaged: the table starts empty, nothing is written over them.
    ASSERT_TRUE(WriteWholeFile(Disk("lumeto_system.lss"), "LumetoSysV1.100"));
    ASSERT_TRUE(WriteWholeFile(Disk("lumeto_system.bak"), "LumetoSysV1.100"));
    EXPECT_FALSE(ReadAsANewProcess());
    EXPECT_EQ(GetEternalVars()->count, 0);
    EXPECT_NE(GetEternalVars()->values, nullptr);
    // A missing file is no damage.
    std::filesystem::remove_all(folder_ + "/savedata");
    EXPECT_FALSE(ReadAsANewProcess());
    EXPECT_EQ(GetEternalVars()->count, 0);
}

TEST_F(SystemFileTest, NothingIsWrittenWithoutPersistentVariablesOrWhileSavingIsDisabled) {
    ReserveEternalVars(0);
    WriteSystemFile();
    EXPECT_FALSE(std::filesystem::exists(Disk("lumeto_system.lss")));
    const char env[] = "LOADSAVEDISABLE 1\n";
    ParseEnvText(env, sizeof env - 1);
    ResetConfigGetters();
    SetPersistent(5);
    WriteSystemFile();
    Load("marked", ".entry\n SetLineNumber 1\n PushIntConst 0\n ReturnFromFunction\n", 4);
    SaveReadMarks();
    EXPECT_FALSE(WriteSaveFile("savedata\\lumeto_0001.sav"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/savedata"));
}

// A script object with `lines` lines, linked to the list as it loads.
constexpr char kMarkedObject[] = R"(
.entry
    SetLineNumber 1
    SetLineNumber 3
    PushIntConst -1
    CallBuiltinDrop wait 1
)";

TEST_F(SystemFileTest, ReadMarksFollowTheObjectsAndSurviveTheFile) {
    LoadReadMarks();
    TScriptObject* object = Load("marked", kMarkedObject, 10);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->readMark, nullptr);
    main_thread->frames[0].code = GetObjectEntry(object);
    RunPasses(1);
    EXPECT_EQ(IsAlreadyRead(), 0);  // first sight of line 3
    // The record: name, bitmap size, line count, reserved, bitmap.
    std::string bytes = EncodeReadMarks();
    ASSERT_EQ(bytes.size(), 148u + 18u);
    EXPECT_EQ(std::string(bytes.c_str()), "MARKED.LMO");
    EXPECT_EQ(Word(bytes, 128), 18u);  // (10 + 7) / 8 + 16
    EXPECT_EQ(Word(bytes, 132), 10u);
    EXPECT_EQ(Word(bytes, 136) | Word(bytes, 140) | Word(bytes, 144), 0u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[148]), 0x0Au);  // lines 1 and 3

    // A second process reads the marks back; lines shown before read as read.
    SaveReadMarks();
    ASSERT_TRUE(std::filesystem::exists(folder_ + "/savedata/lumeto_readmark.lss"));
    FreeAllObjects();
    ResetReadMarks();
    LoadReadMarks();
    EXPECT_TRUE(HasReadMark("marked.lmo"));
    object = Load("marked", kMarkedObject, 10);
    FreeAllThreads();
    main_thread = NewThread(0);
    SwitchThread(main_thread);
    main_thread->frames[0].code = GetObjectEntry(object);
    RunPasses(1);
    EXPECT_EQ(IsAlreadyRead(), 1);

    // Compiled again with another line count: a cleared record replaces it.
    object = Load("marked", kMarkedObject, 30);
    bytes = EncodeReadMarks();
    ASSERT_EQ(bytes.size(), 148u + 20u);  // (30 + 7) / 8 + 16
    EXPECT_EQ(Word(bytes, 132), 30u);
    EXPECT_EQ(bytes[148], 0);
    // An object without lines gets no record, and loses the one it had.
    Load("marked", kMarkedObject, 0);
    EXPECT_FALSE(HasReadMark("MARKED.LMO"));
    EXPECT_EQ(EncodeReadMarks(), "");
}

TEST_F(SystemFileTest, ReadMarkFileCutInsideARecordKeepsTheRecordsBefore) {
    auto record = [](const char* name, uint32_t lines, uint8_t firstByte) {
        std::string bytes(name);
        bytes.resize(128, '\0');
        const uint32_t size = (lines + 7) / 8 + 16;
        for (uint32_t word : {size, lines, 0u, 0u, 0u})
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>(word >> (8 * k)));
        std::string bitmap(size, '\0');
        bitmap[0] = static_cast<char>(firstByte);
        return bytes + bitmap;
    };
    const std::string file = record("A.LMO", 8, 1) + record("B.LMO", 16, 2) + record("C.LMO", 8, 3);
    const struct {
        const char* what;
        size_t length;
        const char* kept;
    } rows[] = {
        {"whole", file.size(), "ABC"},
        {"cut in the last bitmap", file.size() - 1, "AB"},
        {"cut in the last head", file.size() - 24 - 100, "AB"},
        {"cut in the first head", 20, ""},
    };
    for (const auto& row : rows) {
        ResetReadMarks();
        std::filesystem::create_directories(folder_ + "/savedata");
        ASSERT_TRUE(WriteWholeFile(folder_ + "/savedata/lumeto_readmark.lss", file.substr(0, row.length)));
        LoadReadMarks();
        std::string kept;
        for (const char* name : {"A.LMO", "B.LMO", "C.LMO"})
            if (HasReadMark(name)) kept += name[0];
        EXPECT_EQ(kept, row.kept) << row.what;
    }
    // Read newest first: written back, the order turns round.
    ResetReadMarks();
    ASSERT_TRUE(WriteWholeFile(folder_ + "/savedata/lumeto_readmark.lss", file));
    LoadReadMarks();
    EXPECT_TRUE(EncodeReadMarks() == record("C.LMO", 8, 3) + record("B.LMO", 16, 2) + record("A.LMO", 8, 1));
}

}  // namespace
