// The built-in registry (rows sorted by selector with a hashed index over
// them) and CallBuiltin with its stack clean-up.
#include "engine/dispatcher.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/builtin_names.h"
#include "engine/byte_reader.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/inline_builtins.h"
#include "engine/interpreter.h"
#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/values.h"

uint32_t BuiltinRegistryGeneration = 1;

namespace {

// Size of the call record behind the opcode word, and of the whole call.
constexpr int kCallRecordSize = 6;
constexpr int kCallSize = 8;

// The rows sorted by selector (enumeration, registration) and an
// open-addressing index over them that calls look up: selectors are CRC-32
// values, so their low bits spread evenly and a probe or two finds a row.
// The index is rebuilt at registration; a call never allocates.
std::vector<uint32_t> Keys;
std::vector<TRegisteredBuiltin> Rows;

// The kind and handler are copied into the slot so that a plain call reads
// one slot and nothing behind it.
struct TIndexSlot {
    uint32_t selector;
    TBuiltinKind kind;
    TBuiltinHandler handler;
    const TRegisteredBuiltin* row;  // null = empty; valid until the next registration
};
std::vector<TIndexSlot> Index;
size_t IndexMask = 0;

void RebuildIndex() {
    size_t size = 64;
    while (size < Rows.size() * 4) size *= 2;
    Index.assign(size, TIndexSlot{0, kBuiltinPlain, nullptr, nullptr});
    IndexMask = size - 1;
    for (const TRegisteredBuiltin& row : Rows) {
        size_t at = row.selector & IndexMask;
        while (Index[at].row != nullptr) at = (at + 1) & IndexMask;
        Index[at] = TIndexSlot{row.selector, row.kind, row.handler, &row};
    }
}

inline const TIndexSlot* SearchSlot(uint32_t selector) {
    if (Index.empty()) return nullptr;
    const TIndexSlot* slots = Index.data();
    for (size_t at = selector & IndexMask;; at = (at + 1) & IndexMask) {
        const TIndexSlot& slot = slots[at];
        if (slot.row == nullptr) return nullptr;
        if (slot.selector == selector) return &slot;
    }
}

inline const TRegisteredBuiltin* Search(uint32_t selector) {
    const TIndexSlot* slot = SearchSlot(selector);
    return slot ? slot->row : nullptr;
}


void AddRow(const TBuiltinEntry& entry, uint32_t selector) {
    TRegisteredBuiltin row{selector, entry.kind, entry.handler, entry.frameHandler, entry.name};
    auto at = std::lower_bound(Keys.begin(), Keys.end(), selector);
    const size_t index = static_cast<size_t>(at - Keys.begin());
    if (at != Keys.end() && *at == selector) {
        Rows[index] = row;
    } else {
        Keys.insert(at, selector);
        Rows.insert(Rows.begin() + static_cast<std::ptrdiff_t>(index), row);
    }
}

// The code block bounds of the current frame, looked up when the frame has
// not been entered through the dispatch loop.
bool CurrentCodeHas(const uint8_t* address, size_t size) {
    const TCallFrame* f = CurrentFrame;
    const uint8_t* begin = f->codeBegin;
    const uint8_t* end = f->codeEnd;
    if (begin == nullptr || address < begin || address >= end) {
        if (!FindCodeBlock(address, &begin, &end)) return false;
    }
    return address >= begin && static_cast<size_t>(end - address) >= size;
}

}  // namespace

void RegisterBuiltins(const TBuiltinEntry* table, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const TBuiltinEntry& entry = table[i];
        if (entry.name == nullptr) continue;
        if (FindBuiltinName(entry.name) == nullptr) {
            DebugLog(("built-in outside the name table: " + std::string(entry.name)).c_str());
        }
        uint32_t selectors[2];
        const int n = GetBuiltinSelectors(entry.name, selectors);
        for (int k = 0; k < n; ++k) AddRow(entry, selectors[k]);
    }
    RebuildIndex();
    if (++BuiltinRegistryGeneration == 0) BuiltinRegistryGeneration = 1;
}

const TRegisteredBuiltin* FindBuiltin(uint32_t selector) { return Search(selector); }

size_t GetRegisteredBuiltinCount() { return Rows.size(); }

const TRegisteredBuiltin* GetRegisteredBuiltin(size_t index) { return index < Rows.size() ? &Rows[index] : nullptr; }

void ClearBuiltins() {
    Keys.clear();
    Rows.clear();
    Index.clear();
    IndexMask = 0;
    if (++BuiltinRegistryGeneration == 0) BuiltinRegistryGeneration = 1;
}

void CleanUpShortBuiltinStack(int base, int discard) {
    TCallFrame* frame = CurrentFrame;
    if (base < 1) base = 1;
    RestoreStackTo(base);  // a handler that popped more than its arguments
    // A handler that left no result still leaves one slot for a kept call.
    if (frame->stackPointer <= base) {
        if (discard) return;
        PushInt(0);
        frame = CurrentFrame;
    }
    CleanUpBuiltinStack(base, discard);
}

void DispatchBuiltin(uint32_t selector, int argumentCount, int discard, bool* retry) {
    *retry = false;
    const int base = CurrentFrame->stackPointer - argumentCount;
    const TIndexSlot* slot = SearchSlot(selector);
    if (slot == nullptr) {
        ReportScriptError("組み込み関数[%08X]は定義されていません", selector);
        PushInt(0);
        CleanUpBuiltinStack(base, discard);
        return;
    }
    const TBuiltinKind kind = slot->kind;
    if (kind == kBuiltinFrame) {
        slot->row->frameHandler(argumentCount, discard);
        return;
    }
    const int again = slot->handler(argumentCount);
    if (kind == kBuiltinWaiting && again != 0) {
        *retry = true;
        return;
    }
    CleanUpBuiltinStack(base, discard);
}

void CallBuiltin(int discard) {
    TCallFrame* frame = CurrentFrame;
    uint8_t* record = frame->code;
    if (!CurrentCodeHas(record, kCallRecordSize)) {
        AbortCurrentCode("組み込み関数の呼び出しが途中で終わっています");
        return;
    }
    const uint32_t selector = LoadLe32(record);
    const int argumentCount = static_cast<int16_t>(LoadLe16(record + 4));
    frame->code = record + kCallRecordSize;
    if (argumentCount < 0 || frame->stackPointer - argumentCount < 1) {
        AbortCurrentCode("組み込み関数の引数がスタックにありません");
        return;
    }
    bool retry = false;
    DispatchBuiltin(selector, argumentCount, discard, &retry);
    if (retry) {
        // Same arguments, nothing pushed: the call runs again next pass.
        SetVmState(kVmYield);
        frame->code = record + kCallRecordSize - kCallSize;
    }
}

void RegisterEngineCoreBuiltins() {
    RegisterCrossCallBuiltins();
    RegisterThreadWaitBuiltins();
    RegisterSkipStateBuiltins();
}
