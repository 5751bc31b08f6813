// Script events: handlers registered by script functions under the hash of
// an event name on a thread, and raising an event, which pushes each
// handler as a nested call onto a script thread.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/values.h"

struct TEventHandler {
    int32_t ownerThreadId;  // thread that registered it
    int32_t inUse;           // 1 = kept: survives purges
    uint32_t key;             // Crc32String of the event name (case sensitive)
    uint8_t* handler;         // code address of the handling function
    TEventHandler* prev;
    TEventHandler* next;
};

// Event key of the run loop's start event (three arguments).
inline constexpr uint32_t kStartEventKey = 0x38579896u;

// Raises an event on every matching handler's own thread, newest entry
// first in run order (entries are pushed head to tail, so the last pushed
// runs first). The top n values of the current stack are the arguments;
// they are taken off (and released after every handler got its own copy).
// With `resultFlag` an int 0 is pushed where the arguments began.
void RaiseEvent(uint32_t key, int argumentCount, int resultFlag);
// The same onto the one thread with that id, whoever registered the entry;
// the first registered handler runs first.
void RaiseEventOnThread(uint32_t key, int threadId, int argumentCount, int resultFlag);

// Moves the top n values (deepest first; at most what lies above slot 0)
// off the current stack without releasing them: the caller takes over their
// references. With `resultFlag` an int 0 takes their place.
std::vector<TScriptValue> TakeArguments(int argumentCount, int resultFlag);

// Registration (event_hook, event_hook_first).
TEventHandler* AddEventHandler(uint32_t key, uint8_t* handler, int ownerThreadId, bool atHead);
// Deletes the entries with that key and handler owned by the thread (unless
// locked or kept); returns how many were deleted.
int RemoveEventHandler(uint32_t key, const uint8_t* handler, int ownerThreadId);

// While locked no entry is deleted by any purge or removal.
void LockEventHandlers(int flag);
// Every entry becomes kept (start-up, after the start script).
void MarkEventHandlersInUse();
// Unless locked, deletes every entry that is not kept (every VM reset).
void PurgeEventHandlers();
// Clears every kept mark and, unless locked, deletes every entry.
void ReleaseEventAll();
// Unless locked, deletes the entries of that owner that are not kept
// (a thread reset).
void PurgeThreadEventHandlers(int threadId);

TEventHandler* GetEventHandlerListHead();
int GetEventHandlerCount();
// Whether any handler's code address lies in [begin, end).
bool AnyEventHandlerInCode(const uint8_t* begin, const uint8_t* end);
