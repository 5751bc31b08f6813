// Allocation wrappers for the engine's records.
#include "engine/memory.h"

#include <cstdint>
#include <cstdlib>

#include "platform/exit.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace {

// Sizes beyond this cannot be a real request; treating them as failed keeps
// them away from the allocator (and from the sanitizers' size limits).
constexpr size_t kLargestRequest = static_cast<size_t>(PTRDIFF_MAX) - kMemorySlack;

[[noreturn]] void FailAllocation(const char* caption) {
    // The box has no owner: memory may be short because the window is
    // half made.
    static const std::string kText = platform::FromUtf8("メモリ容量が不足しています。処理を中断します。");
    platform::ShowMessageBox(kText, caption, platform::TBoxButtons::kButtonsOk, platform::TBoxIcon::kIconStop, false);
    // Returning null into records that are used unchecked would crash later
    // at some unrelated place; end here instead.
    platform::ExitProgram(-1);
}

}  // namespace

void* MemTryAlloc(size_t size) {
    if (size > kLargestRequest) return nullptr;
    return std::malloc(size + kMemorySlack);
}

void* MemAlloc(size_t size) {
    void* block = MemTryAlloc(size);
    if (!block) FailAllocation("malloc");
    return block;
}

void* MemRealloc(void* block, size_t size) {
    void* resized = size > kLargestRequest ? nullptr : std::realloc(block, size + kMemorySlack);
    if (!resized) FailAllocation("realloc");
    return resized;
}
