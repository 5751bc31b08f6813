// The save files held against the tables of their layout: a save file
// written here by hand, word by word, is read into the machine, and the same
// machine state captured and written gives the same bytes; a damaged or
// short file is refused before anything changes; the slot files' names and
// operations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/interpreter.h"
#include "engine/user_data_path.h"
#include "engine/vm_reset.h"
#include "graphics/backlog.h"
#include "graphics/pages.h"
#include "shell/all_builtins.h"
#include "shell/save_files.h"
#include "shell/save_format.h"
#include "shell/save_point.h"
#include "shell/services/registry.h"
#include "shell/user_files.h"
#include "engine/dispatcher.h"
#include "tests/support/scratch.h"
#include "tests/support/vm_fixture.h"

namespace {

// Bytes put together the way the layout tables give them.
struct TBytes {
    // Grows as the calls are chained; each method returns the object itself, so a row of calls
    // reads in file order.
    std::string bytes;
    TBytes& Word(uint32_t value) {
        // Lowest byte first, whatever the machine's own byte order: 0x1234 becomes 34 12 00 00.
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>(value >> (8 * k)));
        return *this;
    }
    // A text in a field of `size` bytes, zero-padded.
    TBytes& Field(const char* text, size_t size) {
        std::string field(text);
        // Pads a short text and would cut a long one. A size one above the text's length keeps a
        // terminator, so Field(\"hi\", 3) gives the two letters and a zero.
        field.resize(size, '\0');
        bytes += field;
        return *this;
    }
    TBytes& Zeros(size_t size) {
        bytes.append(size, '\0');
        return *this;
    }
};

// Value records carry this hash in place of the variable's name.
uint32_t Hash(const char* name) { return Crc32String(name); }

// The object every save here resumes in: `resume` is the save_point call,
// after which the script waits for good.
constexpr char kGoldObject[] = R"(
.func helper
    PushIntConst 0
    ReturnFromFunction
.entry
resume:
    CallBuiltinDrop save_point 0
stop:
    PushIntConst -1
    CallBuiltinDrop wait 1
    Jump stop
)";

// Where each blob record of the golden file starts; their first words are
// reference counts, which a reader ignores and a writer may fill as it likes.
constexpr uint32_t kGoldBlobRecords[] = {0, 15, 47, 79};
// A string record is three words and its text: 12 + 3 = 15 bytes. Each array record here is eight
// words, 32 bytes. The records therefore start at 0, 15, 47 and 79 and end at 79 + 15 = 94.
constexpr uint32_t kGoldBlobSize = 94;

// The golden save: five globals (an int, a float, a string shared by two of
// them, an int array), one thread variable (a string array with one element
// without a string), and a value stack of two (slot 0 and the int array
// again), a 2 x 1 thumbnail and three bytes of backlog.
std::string GoldenSave(uint32_t resume) {
    // Built without the encoder under test, so a mistake made alike in writing and reading still
    // shows against these bytes.
    TBytes b;
    b.Field("LumetoSavV1.103", 16).Field("golden", 128);
    // In order: frame index 0, thumbnail 2 wide and 1 high, 5 globals, 1 thread variable, 2 stack
    // values, and the blob size. The sections behind the header have no lengths of their own, so
    // these counts alone tell where each one starts.
    b.Word(0).Word(2).Word(1).Word(5).Word(1).Word(2).Word(kGoldBlobSize);
    b.Zeros(1776);  // sound block: nothing playing
    b.Word(0);      // message window closed
    b.Field("abc", 40000);
    // The header adds up as 144 for magic and comment, 28 for the seven counts, 1776 for sound, 4
    // for the window and 40000 for the backlog.
    EXPECT_EQ(b.bytes.size(), 41952u);
    // The length is given explicitly, two pixels of three bytes each.
    b.bytes += std::string("\x01\x02\x03\x04\x05\x06", 6);
    // One frame record of 168 bytes: the object's name in 128, then ten words. The code offset
    // comes first, at 128, and the stack pointer is at 136; the five words of the next line are
    // its targets, all unset.
    b.Field("GOLD.LMO", 128).Word(resume).Word(1).Word(2).Word(0).Word(0);
    b.Word(0).Word(0).Word(0).Word(0).Word(0);
    // Value records: hash, type, scope or blob offset, payload.
    b.Word(Hash("@a@GLOBAL")).Word(0).Word(1).Word(42);
    b.Word(Hash("@f@GLOBAL")).Word(1).Word(1).Word(0x3FC00000);  // 1.5f
    // For strings and arrays the third word is a blob offset, so no scope is stored. Sharing shows
    // only as equal offsets: this value and @t@GLOBAL both name 0, while @n@GLOBAL and the second
    // stack slot both name 15.
    b.Word(Hash("@s@GLOBAL")).Word(2).Word(0).Word(0);
    b.Word(Hash("@n@GLOBAL")).Word(3).Word(15).Word(0);
    b.Word(Hash("@t@GLOBAL")).Word(2).Word(0).Word(0);
    b.Word(Hash("%names@GLOBAL")).Word(5).Word(47).Word(0);
    b.Word(0).Word(0).Word(3).Word(0);
    b.Word(0x1234).Word(3).Word(15).Word(0);
    // The blob: "hi", the int array {7, 8}, the string array {none, "yo"}
    // with its element right behind it.
    b.Word(1).Word(0).Word(3).Field("hi", 3);
    // Each record's second word repeats its own offset, then an array gives three dimensions. The
    // integers follow at byte 20 with a zero word after them; the string array has its zero word
    // first and its offsets from byte 24. 0xFFFFFFFF means no string.
    b.Word(2).Word(15).Word(1).Word(1).Word(2).Word(7).Word(8).Word(0);
    b.Word(1).Word(47).Word(1).Word(1).Word(2).Word(0).Word(0xFFFFFFFF).Word(79);
    b.Word(1).Word(79).Word(3).Field("yo", 3);
    return b.bytes;
}

// Header, thumbnail, one frame and eight value records of 16 bytes: 41952 + 6 + 168 + 128 = 42254.
// With its 94 bytes of blob the whole file has 42348.
size_t GoldBlobStart() { return 41952 + 6 + 168 + 8 * 16; }

// The golden bytes with the blob records' reference counts cleared.
std::string WithoutCounts(std::string bytes) {
    for (uint32_t record : kGoldBlobRecords) {
        const size_t at = GoldBlobStart() + record;
        // A record that would start too near the end of a short text is skipped, so the function
        // also takes files of unexpected length.
        if (at + 4 <= bytes.size()) bytes.replace(at, 4, 4, '\0');
    }
    return bytes;
}

// Starts from an empty save point and ends by giving up every value it holds. Tests come at the
// format from both sides: BuildGoldenState sets up live values for the writer, and PutSave places
// prepared bytes on disk for the reader.
class SaveFilesTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        // The table is emptied first, so the full set is registered on a clean one.
        ClearBuiltins();
        RegisterAllBuiltins();
        folder_ = UserDataDir();
        ResetSaveFiles();
        ResetSavePoint();
        ReleaseSavePointGlobals();
        // Every header byte is written to the file, so leftovers of another test would break the
        // comparison with the golden bytes. The zeroing also wipes the magic, which is put back at
        // once.
        std::memset(&GetSavePointHeader(), 0, sizeof(TSaveHeader));
        std::memcpy(GetSavePointHeader().magic, kSaveMagic, 16);
        GetSaveThumbnail().clear();
        ClearBacklog();
        SetSaveMenuEnabled(true);
        SetSavePointEnabled(true);
        SetLoadRequested(false);
    }
    void TearDown() override {
        // The save point's values are released while the machine still stands, before the base
        // fixture takes it down.
        ReleaseSavePointGlobals();
        ReleaseSavePointThreadGlobals();
        ReleaseSavePointLocals();
        ResetSaveFiles();
        SetVmState(0);
        ClearBuiltins();
        VmFixture::TearDown();
    }

    TScriptObject* LoadGold() {
        // EXPECT and not ASSERT, because a function that returns a value can't contain ASSERT.
        // Callers check the returned pointer instead. The object loaded as \"gold\" is the one
        // that the save names \"GOLD.LMO\".
        EXPECT_TRUE(Assemble(kGoldObject, &gold_)) << gold_.error;
        std::vector<uint8_t> bytes = BuildPlainObjectBytes(gold_);
        return LoadScriptObjectFromBytes("gold", bytes.data(), bytes.size());
    }
    // Valid only after LoadGold has assembled the script; before that the label is absent and at()
    // throws.
    uint32_t Resume() const { return gold_.labels.at("resume"); }

    std::string Disk(const std::string& name) const { return folder_ + "/savedata/" + name; }
    void PutSave(const std::string& name, const std::string& bytes) {
        // Creates the folder when needed, as a test may place a file before anything was saved. A
        // failed ASSERT below leaves only this helper, not the calling test.
        std::filesystem::create_directories(folder_ + "/savedata");
        ASSERT_TRUE(WriteWholeFile(Disk(name), bytes));
    }

    // The live state of the golden file, on thread 0 paused at `resume`.
    void BuildGoldenState(TScriptObject* object) {
        // Globals are appended in the order in which the golden file lists them; another order
        // would move both the value records and the blob records.
        TVariableTable* globals = GetGlobalVars();
        TScriptValue* a = AppendVariable(globals, Hash("@a@GLOBAL"));
        a->type = kTypeInt, a->scope = kScopeGlobal, a->i = 42;
        TScriptValue* f = AppendVariable(globals, Hash("@f@GLOBAL"));
        f->type = kTypeFloat, f->scope = kScopeGlobal, f->f = 1.5f;
        TScriptValue* s = AppendVariable(globals, Hash("@s@GLOBAL"));
        s->type = kTypeString, s->scope = kScopeGlobal, s->str = NewScriptStringZ("hi");
        TScriptValue* n = AppendVariable(globals, Hash("@n@GLOBAL"));
        n->type = kTypeIntArray, n->scope = kScopeGlobal, n->arr = NewScriptArray(kTypeInt, 1, 1, 2);
        ArrayElements(n->arr)[0].i = 7;
        ArrayElements(n->arr)[1].i = 8;
        TScriptValue* t = AppendVariable(globals, Hash("@t@GLOBAL"));
        // Index 2 is @s@GLOBAL. The copy shares its string and not just the text, which is why the
        // file needs a single string record. It takes the hash over as well, so that is set again
        // below.
        CopyValue(t, &globals->values[2]);
        t->hash = Hash("@t@GLOBAL");
        TScriptThread* thread = main_thread;
        TScriptValue& names = thread->vars[0];
        names = TScriptValue{};
        names.hash = Hash("%names@GLOBAL"), names.type = kTypeStringArray, names.scope = kScopeThread;
        names.arr = NewScriptArray(kTypeString, 1, 1, 2);
        // Element 0 stays without a string, which is the case stored as 0xFFFFFFFF.
        ArrayElements(names.arr)[1].str = NewScriptStringZ("yo");
        thread->varCount = 1;
        TScriptValue& slot = thread->stack[1];
        // Index 3 is @n@GLOBAL, so global and stack slot hold one array. Hash and scope come with
        // the copy and are replaced by those of a local.
        CopyValue(&slot, &globals->values[3]);
        slot.hash = 0x1234, slot.scope = kScopeLocal;
        // Makes slots 0 and 1 live; what lies at or above the stack pointer isn't saved.
        thread->frames[0].stackPointer = 2;
        // Execution starts at the save_point call, so the next pass captures exactly this state
        // before the script goes into its wait.
        thread->frames[0].code = object->code + Resume();
        SetSavePointComment("golden");
        GetSaveThumbnail() = {1, 2, 3, 4, 5, 6};
        GetSavePointHeader().thumbnailWidth = 2;
        GetSavePointHeader().thumbnailHeight = 1;
        // Three characters without a terminator: the buffer was cleared in SetUp, so zeros follow
        // already.
        std::memcpy(GetBacklogBuffer(), "abc", 3);
    }

    std::string folder_;
    TAssembly gold_;
};

TEST_F(SaveFilesTest, CapturedStateIsWrittenAsTheLayoutTablesGiveIt) {
    TScriptObject* object = LoadGold();
    ASSERT_NE(object, nullptr);
    BuildGoldenState(object);
    // The live state must be captured before writing, as WriteSaveFile takes the values from the
    // save point and not from the running machine.
    RunPasses(1);
    ASSERT_EQ(BoxCount(), 0);
    // The save point resumes at the call itself.
    EXPECT_EQ(GetSavePointFrames()[0].codeOffset, static_cast<int32_t>(Resume()));
    ASSERT_TRUE(WriteSaveFile(SlotFilePath(1).c_str()));
    const std::string written = ReadWholeFileText(Disk("lumeto_0001.sav"));
    const std::string golden = GoldenSave(Resume());
    // Equal sizes are asserted first, because the loop below indexes both texts with one counter.
    ASSERT_EQ(written.size(), golden.size());
    // Compared as a truth value, so a failure doesn't print two texts of 42 KB; the loop then
    // names only the first differing byte.
    EXPECT_TRUE(WithoutCounts(written) == WithoutCounts(golden));
    for (size_t k = 0; k < golden.size(); ++k)
        if (WithoutCounts(written)[k] != WithoutCounts(golden)[k]) {
            ADD_FAILURE() << "first difference at byte " << k;
            break;
        }
}

TEST_F(SaveFilesTest, GoldenFileIsReadIntoTheMachine) {
    TScriptObject* object = LoadGold();
    ASSERT_NE(object, nullptr);
    PutSave("lumeto_0001.sav", GoldenSave(Resume()));
    // Starts as true so that the false checked below must have been set by PrepareLoad.
    bool missing = true;
    // PrepareLoad reads and checks the file and keeps the result; only ApplyLoad puts it into the
    // machine.
    ASSERT_TRUE(PrepareLoad(SlotFilePath(1).c_str(), &missing));
    EXPECT_FALSE(missing);
    // Both are switched off in between, so finding them on at the end shows that ApplyLoad enables
    // them.
    SetSaveMenuEnabled(false);
    SetSavePointEnabled(false);
    ASSERT_EQ(ApplyLoad(), 1);

    EXPECT_EQ(GlobalInt("@a@GLOBAL"), 42);
    EXPECT_EQ(Global("@f@GLOBAL")->f, 1.5f);
    TScriptValue* s = Global("@s@GLOBAL");
    TScriptValue* t = Global("@t@GLOBAL");
    ASSERT_TRUE(s && t);
    // One string record serves both values, one array both its holders.
    EXPECT_EQ(s->str, t->str);
    // The file says 1 for this record, yet two values hold it. The count is thus taken from the
    // actual holders and not from the file.
    EXPECT_EQ(s->str->refs, 2);
    EXPECT_STREQ(ValueText(s), "hi");
    TScriptValue* n = Global("@n@GLOBAL");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->arr, main_thread->stack[1].arr);
    EXPECT_EQ(n->arr->refs, 2);
    EXPECT_EQ(ArrayElements(n->arr)[1].i, 8);
    // Value records of arrays store no scope, so it must follow from the section they were read
    // from: local for the stack here, thread for the thread variable below.
    EXPECT_EQ(main_thread->stack[1].scope, kScopeLocal);
    ASSERT_EQ(main_thread->varCount, 1);
    TScriptArray* names = main_thread->vars[0].arr;
    EXPECT_EQ(main_thread->vars[0].scope, kScopeThread);
    // The element stored without a string comes back as an empty one.
    ASSERT_NE(ArrayElements(names)[0].str, nullptr);
    EXPECT_STREQ(StringText(ArrayElements(names)[0].str), "");
    EXPECT_STREQ(StringText(ArrayElements(names)[1].str), "yo");

    EXPECT_EQ(CurrentThread, main_thread);
    EXPECT_EQ(main_thread->frameIndex, 0);
    EXPECT_EQ(main_thread->frames[0].code, object->code + Resume());
    EXPECT_EQ(main_thread->frames[0].stackPointer, 2);
    EXPECT_EQ(GetSaveThumbnail(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_STREQ(GetSavePointHeader().comment, "golden");
    // Four bytes, so the zero after the text is compared too.
    EXPECT_EQ(std::memcmp(GetBacklogBuffer(), "abc", 4), 0);
    EXPECT_EQ(IsAlreadyRead(), 1);
    EXPECT_TRUE(IsSaveMenuEnabled() && IsSavePointEnabled());
    // The save point is empty until the resumed call captures again.
    EXPECT_TRUE(GetSavedGlobals().empty());
    // The code offset points at the save_point call itself, so this pass runs it again and fills
    // the save point with the five globals and two stack values.
    RunPasses(1);
    EXPECT_EQ(GetSavedGlobals().size(), 5u);
    EXPECT_EQ(GetSavedLocals().size(), 2u);
    EXPECT_EQ(BoxCount(), 0);
}

// The machine as a save keeps it: values (sharing shown by record
// numbers; a string-array element without a string reads as an empty one),
// thread 0's frames as object offsets, and the backlog.
std::string DumpMachine() {
    std::ostringstream out;
    std::map<const void*, int> ids;
    // Numbers records in the order in which they are first met, since addresses differ after a
    // load. The first string gets 0 and keeps it wherever it turns up again; the size is read
    // before the insertion, and emplace leaves an existing entry alone.
    auto id = [&](const void* record) { return ids.emplace(record, static_cast<int>(ids.size())).first->second; };
    auto value = [&](const TScriptValue& v) {
        out << std::hex << v.hash << std::dec << ":" << v.type << ":";
        if (v.type == kTypeInt) out << v.i;
        else if (v.type == kTypeFloat) out << v.f;
        else if (v.type == kTypeString) out << "s" << id(v.str) << "'" << ValueText(&v) << "'";
        else {
            out << "a" << id(v.arr) << "[" << v.arr->dimA << "," << v.arr->dimB << "," << v.arr->dimC << "]";
            for (int64_t k = 0; k < ArrayElementCount(v.arr); ++k) {
                const TArrayElement& e = ArrayElements(v.arr)[k];
                // A missing string prints like an empty one because loading turns the first into
                // the second, and the two dumps must agree.
                if (v.type == kTypeStringArray) out << " '" << (e.str != nullptr ? StringText(e.str) : "") << "'";
                else out << " " << e.i;
            }
        }
        out << "\n";
    };
    const TVariableTable* globals = GetGlobalVars();
    for (int k = 0; k < globals->count; ++k) value(globals->values[k]);
    const TScriptThread* thread = CurrentThread;
    out << "thread " << thread->id << "\n";
    for (int k = 0; k < thread->varCount; ++k) value(thread->vars[k]);
    // The topmost frame's stack pointer bounds the live part of the stack for all frames together.
    for (int k = 0; k < thread->frames[thread->frameIndex].stackPointer; ++k) value(thread->stack[k]);
    for (int k = 0; k <= thread->frameIndex; ++k) {
        const TCallFrame& f = thread->frames[k];
        const TScriptObject* object = FindObjectByCode(f.code);
        // Code pointers become offsets into the object, with -1 for an unset target. It may be
        // called only when the object was found; the lines below test for that and print -2
        // otherwise.
        auto at = [&](const uint8_t* target) { return target != nullptr ? target - object->code : -1; };
        out << "frame " << (object != nullptr ? object->name : "?") << " " << (object ? at(f.code) : -2) << " "
            << f.localsBase << " " << f.stackPointer << " " << f.discardResult << " " << f.currentLine;
        if (object != nullptr)
            out << " " << at(f.eventTargetA) << " " << at(f.eventTargetB) << " " << at(f.eventTargetC) << " "
                << at(f.unwindTarget) << " " << at(f.returnHook);
        out << "\n";
    }
    // A checksum of the whole buffer stands for the backlog, so bytes behind the text count too.
    out << "backlog " << std::hex << Crc32Bytes(GetBacklogBuffer(), kBacklogBufferSize) << "\n";
    return out.str();
}

// Each function parks in a wait right after its save_point call.
constexpr char kStatesObject[] = R"(
.func flat
    PushIntConst 5
    PushStringConst "kept on the stack"
    CallBuiltinDrop save_point 0
flat_park:
    PushIntConst -1
    CallBuiltinDrop wait 1
    Jump flat_park
.func nested
    SetLineNumber 4
    SetEventTargetA on_a
    SetEventTargetC on_c
    PushIntConst 1
    CallScriptFunctionDrop inner 0
    ReturnFromFunction
on_a:
    ReturnFromFunction
on_c:
    ReturnFromFunction
.func inner
    SetLineNumber 9
    SetEventTargetB on_b
    PushStringConst "deep"
    PushFloatConst 2.5
    CallBuiltinDrop save_point 0
inner_park:
    PushIntConst -1
    CallBuiltinDrop wait 1
    Jump inner_park
on_b:
    ReturnFromFunction
)";

// Sets only type and scope; the caller fills in the value through the returned pointer. The type
// must match the field it writes, since the dump and the save choose the field by it.
TScriptValue* AddGlobal(const char* name, int type) {
    TScriptValue* v = AppendVariable(GetGlobalVars(), Crc32String(name));
    v->type = static_cast<int16_t>(type);
    v->scope = kScopeGlobal;
    return v;
}

// Strings and arrays of every kind, shared between globals, a thread
// variable and the stack.
void EveryKindShared(TScriptThread* thread) {
    AddGlobal("@i@GLOBAL", kTypeInt)->i = -7;
    AddGlobal("@f@GLOBAL", kTypeFloat)->f = 0.25f;
    TScriptValue* s = AddGlobal("@s@GLOBAL", kTypeString);
    s->str = NewScriptStringZ("shared text");
    CopyValue(AddGlobal("@s2@GLOBAL", kTypeString), s);
    TScriptValue* n = AddGlobal("@n@GLOBAL", kTypeIntArray);
    // 2 * 3 * 4 = 24 elements, holding 0 up to 23 * 23 = 529. Three different dimensions show up a
    // swapped pair.
    n->arr = NewScriptArray(kTypeInt, 2, 3, 4);
    for (int k = 0; k < 24; ++k) ArrayElements(n->arr)[k].i = k * k;
    CopyValue(AddGlobal("@n2@GLOBAL", kTypeIntArray), n);
    TScriptValue* r = AddGlobal("@r@GLOBAL", kTypeFloatArray);
    r->arr = NewScriptArray(kTypeFloat, 1, 1, 3);
    ArrayElements(r->arr)[2].f = 1.5f;
    TScriptValue* t = AddGlobal("@t@GLOBAL", kTypeStringArray);
    // 1 * 2 * 2 = 4 elements, of which 1 and 2 stay without a string.
    t->arr = NewScriptArray(kTypeString, 1, 2, 2);
    ArrayElements(t->arr)[0].str = NewScriptStringZ("one");
    ArrayElements(t->arr)[3].str = NewScriptStringZ("four");
    thread->vars[0] = TScriptValue{};
    // The array is now held by two globals and this thread variable, and the string by as many.
    // The copied hash is replaced so that each variable keeps its own name.
    CopyValue(&thread->vars[0], n);
    thread->vars[0].hash = Crc32String("%mine@GLOBAL");
    thread->vars[1] = TScriptValue{};
    CopyValue(&thread->vars[1], s);
    thread->vars[1].hash = Crc32String("%text@GLOBAL");
    thread->varCount = 2;
}

// Enough globals to grow every table past its first capacity, and a
// backlog of records.
void ManyGlobalsAndABacklog(TScriptThread*) {
    for (int k = 0; k < 2000; ++k) {
        // Every third one is a string with its own text, 667 of the 2000, so the blob grows along
        // with the value table.
        const std::string name = "@g" + std::to_string(k) + "@GLOBAL";
        if (k % 3 == 0) AddGlobal(name.c_str(), kTypeString)->str = NewScriptStringZ(name.c_str());
        else AddGlobal(name.c_str(), kTypeInt)->i = k;
    }
    for (int k = 0; k < 300; ++k) {
        AppendBacklogText(("line " + std::to_string(k)).c_str());
        AppendBacklogCode("w");
    }
}

TEST_F(SaveFilesTest, LoadGivesBackTheSavedMachine) {
    TAssembly assembly;
    ASSERT_TRUE(Assemble(kStatesObject, &assembly)) << assembly.error;
    std::vector<uint8_t> bytes = BuildPlainObjectBytes(assembly);
    ASSERT_NE(LoadScriptObjectFromBytes("states", bytes.data(), bytes.size()), nullptr);
    const struct {
        // `values` may be null, which leaves the machine with only what the function itself puts
        // on the stack.
        const char* what;
        const char* function;
        void (*values)(TScriptThread*);
    } states[] = {
        {"nothing but the stack of one frame", "flat", nullptr},
        {"every kind of value, shared", "flat", EveryKindShared},
        {"nested calls with event targets and typed temporaries", "nested", EveryKindShared},
        {"2,000 globals and a backlog", "nested", ManyGlobalsAndABacklog},
    };
    for (const auto& row : states) {
        SCOPED_TRACE(row.what);
        // Clears what the previous row left behind. The loaded object remains and is looked up by
        // its name, \"states\" in capitals with \".LMO\" added.
        InitExec();
        TScriptObject* object = FindObjectByName("STATES.LMO");
        ASSERT_NE(object, nullptr);
        SetSaveMenuEnabled(true);
        SetSavePointEnabled(true);
        if (row.values != nullptr) row.values(CurrentThread);
        CurrentThread->frames[0].code = Function(object, row.function);
        // Enough passes for the function to get past save_point and into its wait; for \"nested\"
        // that includes the call of inner, so two frames are live.
        RunPasses(3);
        ASSERT_EQ(BoxCount(), 0);
        // Taken while the script is parked in the wait, although the save resumes at the
        // save_point call before it. The loaded machine gets one pass below to reach the same
        // place before it is dumped.
        const std::string saved = DumpMachine();
        ASSERT_TRUE(WriteSaveFile(SlotFilePath(1).c_str()));
        // The rest of the game changes things; the load is a reset and the
        // saved machine rebuilt.
        AddGlobal("@later@GLOBAL", kTypeInt)->i = 1;
        AppendBacklogText("said after the save");
        // Reads and checks the file and sets the state to kVmLoadSave. The reset comes after this
        // and before ApplyLoad, which needs an empty machine to build on.
        ASSERT_TRUE(RequestLoad(SlotFilePath(1).c_str()));
        InitExec();
        ASSERT_EQ(ApplyLoad(), 1);
        // ApplyLoad is called directly here, so the state is set back to running by hand before
        // the next pass.
        SetVmState(0);
        RunPasses(1);
        // Compared line by line, so a difference names itself.
        std::istringstream before(saved), after(DumpMachine());
        std::string wanted, got;
        int line = 0;
        while (std::getline(before, wanted)) {
            ++line;
            // A loaded dump that ends early fails at its first absent line; one that goes on too
            // long is caught after the loop.
            if (!std::getline(after, got)) got = "<missing>";
            if (got != wanted) {
                ADD_FAILURE() << "line " << line << ": saved " << wanted << ", loaded " << got;
                break;
            }
        }
        EXPECT_FALSE(std::getline(after, got)) << "loaded more: " << got;
        EXPECT_EQ(BoxCount(), 0);
    }
    ExecOut();
}

TEST_F(SaveFilesTest, HeaderFieldsLieAtTheirOffsets) {
    // Starts from zeros, so only the fields set below can show up in the bytes.
    TSaveHeader header{};
    std::memcpy(header.magic, kSaveMagic, 16);
    // Each number is different, so two exchanged fields can't pass for each other.
    header.frameIndex = 0x11, header.thumbnailWidth = 0x12, header.thumbnailHeight = 0x13;
    header.globalCount = 0x14, header.threadVarCount = 0x15, header.localCount = 0x16, header.blobSize = 0x17;
    std::strcpy(header.sound.musicFile, "bgm");
    std::strcpy(header.sound.musicLoopFile, "bgmloop");
    std::strcpy(header.sound.effects[0].file, "se1");
    std::strcpy(header.sound.effects[0].loopFile, "se1loop");
    // The first and last of the four effects fix the spacing. An entry is two names of 128 bytes,
    // so the last starts at 684 + 3 * 256 = 1452 and its loop name at 1580.
    std::strcpy(header.sound.effects[3].file, "se4");
    std::strcpy(header.sound.effects[3].loopFile, "se4loop");
    header.sound.musicFactor = 0x21, header.sound.musicLoopFlag = 0x22, header.sound.voiceFactor = 0x23;
    // Consecutive words: the fourth factor, 0x34, lies at 1844 + 3 * 4 = 1856.
    for (int k = 0; k < 4; ++k) header.sound.effectFactors[k] = 0x31 + k;
    header.windowFlag = 1;
    header.backlog[0] = 0x5C;
    // The backlog's last byte is also the header's last: 1952 + 39999 = 41951.
    header.backlog[39999] = 0x77;
    std::string bytes;
    EncodeSaveHeader(header, &bytes);
    ASSERT_EQ(bytes.size(), 41952u);
    auto word = [&](size_t at) { return LoadLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at); };
    // Reads up to the first zero, so a name that lacked its terminator would come out too long.
    auto text = [&](size_t at) { return std::string(bytes.c_str() + at); };
    const struct {
        size_t offset;
        uint32_t value;
    } words[] = {{144, 0x11}, {148, 0x12},  {152, 0x13},  {156, 0x14},  {160, 0x15},  {164, 0x16},
                 {168, 0x17}, {1708, 0x21}, {1716, 0x22}, {1740, 0x23}, {1844, 0x31}, {1856, 0x34},
                 {1948, 1}};
    for (const auto& row : words) EXPECT_EQ(word(row.offset), row.value) << "offset " << row.offset;
    const struct {
        size_t offset;
        const char* text;
    } texts[] = {{0, "LumetoSavV1.103"}, {172, "bgm"}, {428, "bgmloop"}, {684, "se1"},
                 {812, "se1loop"},       {1452, "se4"}, {1580, "se4loop"}};
    for (const auto& row : texts) EXPECT_EQ(text(row.offset), row.text) << "offset " << row.offset;
    EXPECT_EQ(bytes[1952], 0x5C);
    EXPECT_EQ(bytes[41951], 0x77);
    // The structures aren't compared directly. Encoding the decoded header again and comparing
    // bytes shows that no stored field is lost on the way.
    TSaveHeader back{};
    DecodeSaveHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &back);
    std::string again;
    EncodeSaveHeader(back, &again);
    EXPECT_TRUE(again == bytes);
}

// Each damage of the golden file: it is refused whole, with a box, and the
// machine is left as it was.
TEST_F(SaveFilesTest, DamagedFilesAreRefusedBeforeAnythingChanges) {
    TScriptObject* object = LoadGold();
    ASSERT_NE(object, nullptr);
    const std::string golden = GoldenSave(Resume());
    // The sections of the golden file start at 41958 for the frame, 42126 for the value records
    // and 42254 for the blob.
    const size_t frame = 41952 + 6;
    const size_t records = frame + 168;
    const size_t blob = GoldBlobStart();
    // Works on its own copy, so each row starts from the intact file, and calls can be nested to
    // damage several words at once.
    auto patchWord = [](std::string bytes, size_t at, uint32_t value) {
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k));
        return bytes;
    };
    auto patchText = [](std::string bytes, size_t at, const char* text, size_t size) {
        std::string field(text);
        // The whole field is replaced, so no end of the old text remains behind a shorter one.
        field.resize(size, '\0');
        return bytes.replace(at, size, field);
    };
    // Raised counts make the sections need more bytes than the file has: a sixth global alone asks
    // for 16 more. The wrapping case sets all three dimensions to 0x40000000, whose product 2^90
    // becomes 0 in 32 or 64 bits and would look like an empty array. Offset 200 lies beyond the 94
    // bytes of blob, while 15 lies inside but names an array where a string belongs.
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"another magic", patchText(golden, 0, "LumetoSavV1.102", 16)},
        {"frame index raised", patchWord(golden, 144, 1)},
        {"frame index 256", patchWord(golden, 144, 256)},
        {"frame index negative", patchWord(golden, 144, 0xFFFFFFFF)},
        {"thumbnail width raised", patchWord(golden, 148, 3)},
        {"thumbnail height huge", patchWord(golden, 152, 0x7FFFFFFF)},
        {"global count raised", patchWord(golden, 156, 6)},
        {"thread-variable count raised", patchWord(golden, 160, 2)},
        {"local count raised", patchWord(golden, 164, 3)},
        {"local count negative", patchWord(golden, 164, 0x80000000)},
        {"blob size raised", patchWord(golden, 168, kGoldBlobSize + 1)},
        {"object name with a folder", patchText(golden, frame, "..\\GOLD.LMO", 128)},
        {"object name of no object", patchText(golden, frame, "NOSUCH.LMO", 128)},
        {"code offset past the code", patchWord(golden, frame + 128, 100000)},
        {"stack pointer past the locals", patchWord(golden, frame + 136, 3)},
        {"event target past the code", patchWord(golden, frame + 148, 100000)},
        {"blob offset past the blob", patchWord(golden, records + 2 * 16 + 8, 200)},
        {"string offset naming the array", patchWord(golden, records + 2 * 16 + 8, 15)},
        {"value type 6", patchWord(golden, records + 4, 6)},
        {"array larger than the blob", patchWord(golden, blob + 15 + 16, 30)},
        {"array dimensions wrapping around", patchWord(patchWord(patchWord(golden, blob + 15 + 8, 0x40000000),
                                                                 blob + 15 + 12, 0x40000000),
                                                       blob + 15 + 16, 0x40000000)},
        {"string length past the blob", patchWord(golden, blob + 79 + 8, 100)},
        {"string-array element past the blob", patchWord(golden, blob + 47 + 28, 500)},
    };
    for (const auto& row : damaged) {
        // Cleared for every row, so exactly one box must come from the row at hand.
        platform::HeadlessClearShownBoxes();
        PutSave("lumeto_0002.sav", row.bytes);
        bool missing = true;
        EXPECT_FALSE(PrepareLoad(SlotFilePath(2).c_str(), &missing)) << row.what;
        EXPECT_FALSE(missing) << row.what;
        EXPECT_EQ(BoxCount(), 1) << row.what;
        // Nothing may stay prepared after a refusal: ApplyLoad finds no load and leaves the table
        // without globals.
        EXPECT_EQ(ApplyLoad(), 0) << row.what;
        EXPECT_EQ(GetGlobalVars()->count, 0) << row.what;
    }
    // A file cut short anywhere: every length of the sections after the
    // header, and the header's own edges.
    std::vector<size_t> lengths = {0, 1, 15, 16, 143, 144, 1000, 41951};
    // From a bare header up to one byte less than the whole, 396 lengths in all, so every field of
    // every section is cut at each of its bytes.
    for (size_t length = 41952; length < golden.size(); ++length) lengths.push_back(length);
    for (size_t length : lengths) {
        PutSave("lumeto_0002.sav", golden.substr(0, length));
        bool missing = true;
        EXPECT_FALSE(PrepareLoad(SlotFilePath(2).c_str(), &missing)) << "cut at " << length;
    }
    EXPECT_EQ(ApplyLoad(), 0);
    EXPECT_EQ(GetGlobalVars()->count, 0);
    // The whole file still loads.
    PutSave("lumeto_0002.sav", golden);
    // The untouched file loading from the same slot shows that the refusals came from the damage
    // and not from the slot or the setup.
    bool missing = true;
    EXPECT_TRUE(PrepareLoad(SlotFilePath(2).c_str(), &missing));
}

TEST_F(SaveFilesTest, DoLoadOfAMissingOrDamagedSlotLeavesTheGameRunning) {
    TScriptObject* object = LoadGold();
    ASSERT_NE(object, nullptr);
    // A missing file is an ordinary answer and opens no box, while a file that is there but can't
    // be read opens one.
    EXPECT_FALSE(RequestLoad(SlotFilePath(7).c_str()));
    EXPECT_EQ(BoxCount(), 0);  // a missing slot is only -1
    // 42000 bytes end 42 bytes into the frame record, so the header is whole and only what follows
    // is cut.
    PutSave("lumeto_0007.sav", GoldenSave(Resume()).substr(0, 42000));
    EXPECT_FALSE(RequestLoad(SlotFilePath(7).c_str()));
    EXPECT_EQ(BoxCount(), 1);
    EXPECT_EQ(VmState, 0);
    EXPECT_FALSE(IsLoadRequested());
    PutSave("lumeto_0007.sav", GoldenSave(Resume()));
    // Turned off so the last check can show that a request that succeeds enables it already,
    // before the load is applied.
    SetSaveMenuEnabled(false);
    EXPECT_TRUE(RequestLoad(SlotFilePath(7).c_str()));
    EXPECT_EQ(VmState, kVmLoadSave);
    EXPECT_TRUE(IsLoadRequested() && IsSaveMenuEnabled() && IsSavePointEnabled());
}

TEST(SaveSlotTest, SlotNumbersNameTheirFiles) {
    TScratchSettings settings;
    WriteProgramRegInt("QuickNum", 3);
    // The quick slots agree with one rule: take QuickNum minus the distance from 10003, modulo 8.
    // With 3, slot 10004 gives 2, 10010 gives 3 - 7 = -4 and so 4, and 10011 comes round to 3
    // again. Negative numbers and 10001 name the last-play save instead.
    const struct {
        int slot;
        const char* file;
    } rows[] = {
        {-5, "savedata\\lumeto_last.sav"},     {10001, "savedata\\lumeto_last.sav"},
        {0, "savedata\\lumeto_0000.sav"},      {42, "savedata\\lumeto_0042.sav"},
        {9999, "savedata\\lumeto_9999.sav"},   {10011, "savedata\\lumeto_quick3.sav"},
        {10003, "savedata\\lumeto_quick3.sav"}, {10004, "savedata\\lumeto_quick2.sav"},
        {10010, "savedata\\lumeto_quick4.sav"}, {10015, "savedata\\lumeto_quick7.sav"},
        {10000, "savedata\\lumeto_quick6.sav"}, {2147483647, "savedata\\lumeto_quick7.sav"},
    };
    for (const auto& row : rows) EXPECT_EQ(SlotFilePath(row.slot), row.file) << row.slot;
    // delete_save and copy_save take the number as given.
    EXPECT_EQ(NumberedSlotPath(-1), "savedata\\lumeto_-001.sav");
    EXPECT_EQ(NumberedSlotPath(12345), "savedata\\lumeto_12345.sav");
}

TEST_F(SaveFilesTest, SlotFileOperations) {
    TScriptObject* object = LoadGold();
    ASSERT_NE(object, nullptr);
    const std::string golden = GoldenSave(Resume());
    PutSave("lumeto_0003.sav", golden);
    PutSave("lumeto_-001.sav", golden);
    PutSave("lumeto_last.sav", golden);
    PutSave("lumeto_0009.sav", "not a save at all");
    const uint64_t time = 0x01D9000000000000ull;
    // A fixed time is set so that the later checks can tell a kept time from the moment of
    // rewriting.
    ASSERT_TRUE(SetUserFileTime("savedata\\lumeto_0003.sav", time));
    // Copied into a string of its own, so later calls for other slots can't change what is
    // compared.
    const std::string date = GetSlotDate(3);
    EXPECT_EQ(date.size(), 17u);
    EXPECT_STREQ(GetSlotComment(3), "golden");
    EXPECT_STREQ(GetSlotComment(9), "");
    EXPECT_STREQ(GetSlotDate(9), "");
    EXPECT_STREQ(GetSlotComment(8), "");

    // A new comment is cut to 127 bytes and keeps the file's time.
    SetSlotComment(3, std::string(200, 'x').c_str());
    // The comment field has 128 bytes, and the last one is left for the terminator.
    EXPECT_EQ(std::string(GetSlotComment(3)), std::string(127, 'x'));
    EXPECT_EQ(GetSlotDate(3), date);
    // Bytes from 144 on are unchanged, so the comment was replaced in place without encoding the
    // save anew.
    EXPECT_EQ(ReadWholeFileText(Disk("lumeto_0003.sav")).substr(144), golden.substr(144));
    SetSlotComment(9, "ignored");
    // A file that isn't a save is left alone and not turned into one.
    EXPECT_EQ(ReadWholeFileText(Disk("lumeto_0009.sav")), "not a save at all");

    // copy_save onto itself, from a missing slot, and for real.
    CopySave(3, 3);
    EXPECT_EQ(GetSlotDate(3), date);
    // Slot 5 doesn't exist; the target must keep its contents and not be emptied first.
    CopySave(5, 9);
    EXPECT_EQ(ReadWholeFileText(Disk("lumeto_0009.sav")), "not a save at all");
    CopySave(3, 4);
    EXPECT_TRUE(ReadWholeFileText(Disk("lumeto_0004.sav")) == ReadWholeFileText(Disk("lumeto_0003.sav")));
    EXPECT_EQ(GetSlotDate(4), date);

    // delete_save -1 is the numbered file "-001", not the last-play save.
    DeleteSave(-1);
    EXPECT_FALSE(std::filesystem::exists(Disk("lumeto_-001.sav")));
    EXPECT_TRUE(std::filesystem::exists(Disk("lumeto_last.sav")));

    // copy_thumbnail: the 2 x 1 thumbnail lands in a live page, clipped.
    TPage* page = NewPage(4, 4, 0);
    ASSERT_NE(page, nullptr);
    // Of the two pixels only the left one fits at column 3 of a page 4 wide, so bytes 1, 2, 3
    // arrive and the second pixel is cut off.
    EXPECT_EQ(CopySlotThumbnail(3, page, 3, 1), 0);
    EXPECT_EQ(PagePixel(page, 3, 1)[0], 1);
    EXPECT_EQ(PagePixel(page, 3, 1)[2], 3);
    EXPECT_EQ(CopySlotThumbnail(3, page, 4, 0), -1);  // nothing left after clipping
    EXPECT_EQ(CopySlotThumbnail(9, page, 0, 0), -1);
    EXPECT_EQ(CopySlotThumbnail(3, nullptr, 0, 0), -1);
    FreePage(page, 1);
}

TEST_F(SaveFilesTest, DoSaveOnTheLastPlaySlotSkipsTheFirstAfterALoad) {
    TScriptObject* object = LoadGold();
    ASSERT_NE(object, nullptr);
    BuildGoldenState(object);
    // Captures a save point, without which do_save would have no state to write.
    RunPasses(1);
    // Calls the builtin as a script would: the argument goes onto the stack, then the dispatcher
    // runs it with one argument.
    auto doSave = [&](int slot) {
        PushInt(slot);
        bool retry = false;
        DispatchBuiltin(BuiltinSelector("do_save"), 1, 1, &retry);
    };
    // The flag left by a load makes the next save to the last-play slot do nothing except clear
    // it. The second call therefore writes, and only the pair shows that the skip happens once.
    SetLoadRequested(true);
    doSave(-1);
    EXPECT_FALSE(std::filesystem::exists(Disk("lumeto_last.sav")));
    EXPECT_FALSE(IsLoadRequested());
    doSave(-1);
    EXPECT_TRUE(std::filesystem::exists(Disk("lumeto_last.sav")));
    // Ordinary slots depend on this switch: while it is off, do_save leaves no file.
    SetSaveMenuEnabled(false);
    doSave(5);
    EXPECT_FALSE(std::filesystem::exists(Disk("lumeto_0005.sav")));
}

TEST_F(SaveFilesTest, SavePointWhileSavingIsDisabledTakesOnlyTheComment) {
    TScriptObject* object = LoadGold();
    ASSERT_NE(object, nullptr);
    // The state is built but no pass runs, so the save point is still empty when the builtin is
    // called below.
    BuildGoldenState(object);
    SetSavePointEnabled(false);
    // Pushing the argument raises the stack pointer from 2 to 3; the last check finds it back at
    // 2. The text is longer than the field, so the cut to 127 bytes is seen here too.
    PushString(std::string(200, 'c').c_str());
    bool retry = false;
    DispatchBuiltin(BuiltinSelector("save_point"), 1, 1, &retry);
    EXPECT_EQ(std::string(GetSavePointHeader().comment), std::string(127, 'c'));
    EXPECT_TRUE(GetSavedGlobals().empty());
    EXPECT_EQ(main_thread->frames[0].stackPointer, 2);  // the argument went, no result stayed
}

// The thumbnail samples four points of each cell, as integers.
TEST_F(SaveFilesTest, ThumbnailSamplesFourPointsPerCell) {
    TPage* page = NewPage(10, 10, 0);
    ASSERT_NE(page, nullptr);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* pixel = PagePixel(page, x, y);
            // Each place gets its own value, up to 99, so the expected sums name exact sampling
            // points. The constant third channel plays no part in the checks.
            pixel[0] = static_cast<uint8_t>(x + 10 * y);
            pixel[1] = static_cast<uint8_t>(2 * x);
            pixel[2] = 200;
        }
    // Two cells across ten pixels make each cell 5 by 5, and four cells of three bytes make the 12
    // checked next.
    CaptureThumbnail(2, 2, page);
    ASSERT_EQ(GetSaveThumbnail().size(), 12u);
    // Cell (0, 0) of 5 x 5: points (1, 1), (2, 3), (3, 4), (4, 2).
    EXPECT_EQ(GetSaveThumbnail()[0], (11 + 32 + 43 + 24) >> 2);
    // The sum is divided by shifting, which drops the remainder: 20 >> 2 is exactly 5, while the
    // first channel's 110 >> 2 gives 27.
    EXPECT_EQ(GetSaveThumbnail()[1], (2 + 4 + 6 + 8) >> 2);
    // Cell (1, 1) starts at (5, 5).
    EXPECT_EQ(GetSaveThumbnail()[9], (66 + 87 + 98 + 79) >> 2);
    EXPECT_EQ(GetSavePointHeader().thumbnailWidth, 2);
    // A size of 0 by 0 asks for no thumbnail: the pixels of the previous capture and the width in
    // the header both go.
    CaptureThumbnail(0, 0, page);
    EXPECT_TRUE(GetSaveThumbnail().empty());
    EXPECT_EQ(GetSavePointHeader().thumbnailWidth, 0);
    FreePage(page, 1);
}

}  // namespace
