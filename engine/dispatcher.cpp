// The built-in registry (two tables sorted by selector: frame-managing
// built-ins, then all others) and CallBuiltin with its stack clean-up.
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

namespace {

// Size of the call record behind the opcode word, and of the whole call.
constexpr int kCallRecordSize = 6;
constexpr int kCallSize = 8;

std::vector<TRegisteredBuiltin> FrameBuiltins;
std::vector<TRegisteredBuiltin> OtherBuiltins;

bool BySelector(const TRegisteredBuiltin& a, const TRegisteredBuiltin& b) { return a.selector < b.selector; }

const TRegisteredBuiltin* Search(const std::vector<TRegisteredBuiltin>& table, uint32_t selector) {
    auto it = std::lower_bound(table.begin(), table.end(), selector,
                               [](const TRegisteredBuiltin& row, uint32_t s) { return row.selector < s; });
    return it != table.end() && it->selector == selector ? &*it : nullptr;
}

void RemoveSelector(std::vector<TRegisteredBuiltin>* table, uint32_t selector) {
    table->erase(std::remove_if(table->begin(), table->end(),
                                [&](const TRegisteredBuiltin& row) { return row.selector == selector; }),
                 table->end());
}

void AddRow(const TBuiltinEntry& entry, uint32_t selector) {
    RemoveSelector(&FrameBuiltins, selector);
    RemoveSelector(&OtherBuiltins, selector);
    TRegisteredBuiltin row{selector, entry.kind, entry.handler, entry.frame_handler, entry.name};
    std::vector<TRegisteredBuiltin>& table = entry.kind == kBuiltinFrame ? FrameBuiltins : OtherBuiltins;
    table.insert(std::upper_bound(table.begin(), table.end(), row, BySelector), row);
}

// The code block bounds of the current frame, looked up when the frame has
// not been entered through the dispatch loop.
bool CurrentCodeHas(const uint8_t* address, size_t size) {
    const TCallFrame* f = CurrentFrame;
    const uint8_t* begin = f->code_begin;
    const uint8_t* end = f->code_end;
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
            DebugLog(("built-in outside the agreed name table: " + std::string(entry.name)).c_str());
        }
        uint32_t selectors[2];
        const int n = GetBuiltinSelectors(entry.name, selectors);
        for (int k = 0; k < n; ++k) AddRow(entry, selectors[k]);
    }
}

const TRegisteredBuiltin* FindBuiltin(uint32_t selector) {
    if (const TRegisteredBuiltin* row = Search(FrameBuiltins, selector)) return row;
    return Search(OtherBuiltins, selector);
}

size_t GetRegisteredBuiltinCount() { return FrameBuiltins.size() + OtherBuiltins.size(); }

const TRegisteredBuiltin* GetRegisteredBuiltin(size_t index) {
    if (index < FrameBuiltins.size()) return &FrameBuiltins[index];
    index -= FrameBuiltins.size();
    return index < OtherBuiltins.size() ? &OtherBuiltins[index] : nullptr;
}

void ClearBuiltins() {
    FrameBuiltins.clear();
    OtherBuiltins.clear();
}

void CleanUpBuiltinStack(int base, int discard) {
    TScriptThread* thread = CurrentThread;
    TCallFrame* frame = CurrentFrame;
    if (base < 1) base = 1;  // slot 0 belongs to the thread
    // A handler that left no result still leaves one slot for a kept call.
    if (frame->stack_pointer <= base) {
        if (discard) return;
        PushInt(0);
        frame = CurrentFrame;
    }
    TScriptValue* stack = thread->stack;
    const int top = frame->stack_pointer - 1;
    if (discard) {
        for (int k = base; k <= top; ++k) ReleaseValue(&stack[k]);
        frame->stack_pointer = base;
        return;
    }
    for (int k = base; k < top; ++k) ReleaseValue(&stack[k]);
    if (top != base) stack[base] = stack[top];  // the reference moves with the value
    frame->stack_pointer = base + 1;
}

void DispatchBuiltin(uint32_t selector, int argumentCount, int discard, bool* retry) {
    *retry = false;
    const int base = CurrentFrame->stack_pointer - argumentCount;
    if (const TRegisteredBuiltin* row = Search(FrameBuiltins, selector)) {
        row->frame_handler(argumentCount, discard);
        return;
    }
    const TRegisteredBuiltin* row = Search(OtherBuiltins, selector);
    if (row == nullptr) {
        ReportScriptError("組み込み関数[%08X]は定義されていません", selector);
        PushInt(0);
        CleanUpBuiltinStack(base, discard);
        return;
    }
    const int again = row->handler(argumentCount);
    if (row->kind == kBuiltinWaiting && again != 0) {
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
    if (argumentCount < 0 || frame->stack_pointer - argumentCount < 1) {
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
    RegisterInputScreenBuiltins();
}
