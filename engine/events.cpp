// The event-handler list and raising events: each matching handler becomes
// a nested call pushed onto a script thread, its result dropped on return.
#include "engine/events.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/memory.h"
#include "engine/threads.h"
#include "engine/values.h"

namespace {

// Keeps the event handlers in one doubly linked list and turns a raised event into frames on
// script threads. Raising first takes the arguments off the current stack, then gives every
// handler it calls its own copies in a new frame, switches back to the raising thread and finally
// releases the originals. The handlers' code does not run here: the frames wait for the
// interpreter. Removals and purges go through one filtered delete that respects the lock, while
// raising may itself drop an entry whose owner thread is gone.
struct TEventHandlerList {
    TEventHandler* head = nullptr;
    TEventHandler* tail = nullptr;
    int count = 0;
    int locked = 0;
};
TEventHandlerList Handlers;

// Checks neither the lock nor the kept mark, so callers must do so first. The entry is freed, and
// its links must not be read afterwards.
void Unlink(TEventHandler* entry) {
    if (entry->prev) entry->prev->next = entry->next;
    else Handlers.head = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    else Handlers.tail = entry->prev;
    --Handlers.count;
    std::free(entry);
}

// Deletes every entry the predicate selects, unless the list is locked.
template <typename TPredicate>
int DeleteWhere(TPredicate selects) {
    if (Handlers.locked) return 0;
    int deleted = 0;
    for (TEventHandler* e = Handlers.head; e != nullptr;) {
        // Read before Unlink can free the entry.
        TEventHandler* next = e->next;
        if (selects(*e)) {
            Unlink(e);
            ++deleted;
        }
        e = next;
    }
    return deleted;
}

// Pushes the handler as a nested call onto `thread` with copies of the
// arguments (deepest first) and their count.
void PushHandlerCall(TScriptThread* thread, uint8_t* handler, const std::vector<TScriptValue>& arguments) {
    SwitchThread(thread);
    // Set before PushFrame, so the mark lands on the frame the handler interrupts, not on the
    // handler's own.
    CurrentFrame->discardResult = 1;
    PushFrame(thread);
    for (const TScriptValue& value : arguments) {
        TScriptValue copy;
        CopyValue(&copy, &value);
        PushValue(&copy);
    }
    PushInt(static_cast<int32_t>(arguments.size()));
    // Taken after the count is pushed, so the arguments and their count lie below the handler's
    // locals.
    CurrentFrame->localsBase = CurrentFrame->stackPointer;
    CurrentFrame->code = handler;
    // The interpreter finds the handler's code block when the frame runs.
    CurrentFrame->codeBegin = nullptr;
    CurrentFrame->codeEnd = nullptr;
}

}  // namespace

// Raising begins here: the top n values move off the stack (deepest first)
// without being released; the optional result takes their place.
std::vector<TScriptValue> TakeArguments(int argumentCount, int resultFlag) {
    std::vector<TScriptValue> arguments;
    if (CurrentThread == nullptr || CurrentFrame == nullptr) return arguments;
    int n = argumentCount > 0 ? argumentCount : 0;
    // Slot 0 is never taken. With stackPointer 4 and argumentCount 5, n becomes 3, base 1, and
    // slots 1 to 3 are moved out.
    if (n > CurrentFrame->stackPointer - 1) n = CurrentFrame->stackPointer - 1;
    const int base = CurrentFrame->stackPointer - n;
    arguments.assign(CurrentThread->stack + base, CurrentThread->stack + base + n);
    CurrentFrame->stackPointer = base;
    if (resultFlag) PushInt(0);
    return arguments;
}

namespace {

void ReleaseArguments(std::vector<TScriptValue>* arguments) {
    for (TScriptValue& value : *arguments) ReleaseValue(&value);
}

}  // namespace

void RaiseEvent(uint32_t key, int argumentCount, int resultFlag) {
    std::vector<TScriptValue> arguments = TakeArguments(argumentCount, resultFlag);
    TScriptThread* raising = CurrentThread;
    for (TEventHandler* e = Handlers.head; e != nullptr;) {
        TEventHandler* next = e->next;
        if (e->key == key) {
            if (TScriptThread* owner = FindThread(e->ownerThreadId)) {
                PushHandlerCall(owner, e->handler, arguments);
                // The caller and the next round expect the raising thread to be current again.
                SwitchThread(raising);
            } else if (!Handlers.locked && !e->inUse) {
                // The owner no longer exists, so the entry is dropped as its key comes up; a
                // locked or kept one is just passed over.
                Unlink(e);
            }
        }
        e = next;
    }
    // Runs even when no handler matched, so the arguments are consumed either way.
    ReleaseArguments(&arguments);
}

void RaiseEventOnThread(uint32_t key, int threadId, int argumentCount, int resultFlag) {
    std::vector<TScriptValue> arguments = TakeArguments(argumentCount, resultFlag);
    TScriptThread* raising = CurrentThread;
    // Walks backwards because the last frame pushed runs first: the entry nearest the head ends up
    // on top.
    for (TEventHandler* e = Handlers.tail; e != nullptr; e = e->prev) {
        if (e->key != key) continue;
        TScriptThread* target = FindThread(threadId);
        // Unlike RaiseEvent, a missing thread deletes no entry here.
        if (target == nullptr) continue;
        PushHandlerCall(target, e->handler, arguments);
        SwitchThread(raising);
    }
    ReleaseArguments(&arguments);
}

// Duplicates are not checked: adding the same key and handler twice makes both entries run. The
// zeroed memory leaves the new entry not kept, with null links.
TEventHandler* AddEventHandler(uint32_t key, uint8_t* handler, int ownerThreadId, bool atHead) {
    auto* entry = static_cast<TEventHandler*>(std::memset(MemAlloc(sizeof(TEventHandler)), 0, sizeof(TEventHandler)));
    entry->ownerThreadId = ownerThreadId;
    entry->key = key;
    entry->handler = handler;
    if (atHead) {
        entry->next = Handlers.head;
        if (Handlers.head) Handlers.head->prev = entry;
        else Handlers.tail = entry;
        Handlers.head = entry;
    } else {
        entry->prev = Handlers.tail;
        if (Handlers.tail) Handlers.tail->next = entry;
        else Handlers.head = entry;
        Handlers.tail = entry;
    }
    ++Handlers.count;
    return entry;
}

int RemoveEventHandler(uint32_t key, const uint8_t* handler, int ownerThreadId) {
    return DeleteWhere([&](const TEventHandler& e) {
        return e.key == key && e.handler == handler && e.ownerThreadId == ownerThreadId && !e.inUse;
    });
}

// A plain flag, not a counter: a single call with 0 unlocks, however many calls locked.
void LockEventHandlers(int flag) { Handlers.locked = flag; }

// Marks only the entries present now; later ones start unmarked and can be purged.
void MarkEventHandlersInUse() {
    for (TEventHandler* e = Handlers.head; e != nullptr; e = e->next) e->inUse = 1;
}

void PurgeEventHandlers() {
    DeleteWhere([](const TEventHandler& e) { return !e.inUse; });
}

void ReleaseEventAll() {
    // The marks are cleared even while the list is locked, so entries that survive lose their
    // protection from later purges.
    for (TEventHandler* e = Handlers.head; e != nullptr; e = e->next) e->inUse = 0;
    DeleteWhere([](const TEventHandler&) { return true; });
}

void PurgeThreadEventHandlers(int threadId) {
    DeleteWhere([&](const TEventHandler& e) { return e.ownerThreadId == threadId && !e.inUse; });
}

TEventHandler* GetEventHandlerListHead() { return Handlers.head; }

int GetEventHandlerCount() { return Handlers.count; }

bool AnyEventHandlerInCode(const uint8_t* begin, const uint8_t* end) {
    for (TEventHandler* e = Handlers.head; e != nullptr; e = e->next) {
        if (e->handler >= begin && e->handler < end) return true;
    }
    return false;
}
