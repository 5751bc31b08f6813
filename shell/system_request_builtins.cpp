// system_request_begin and system_request_end (see system_request_builtins.h).
#include "shell/system_request_builtins.h"

#include "engine/dispatcher.h"
#include "engine/values.h"
#include "shell/system_requests.h"

namespace {

// Exposes the request bracket to scripts through two table-registered wrappers that ignore their
// argument, change the shared request state, then push 0.
int SystemRequestBeginBuiltin(int) {
    BeginSystemRequest();
    PushInt(0);
    return 0;
}

int SystemRequestEndBuiltin(int) {
    // Until this clears the active request, ProcessSystemRequest returns 0 at once and a pending
    // request waits.
    EndSystemRequest();
    PushInt(0);
    return 0;
}

constexpr TBuiltinEntry kSystemRequestBuiltins[] = {
    PlainBuiltin("system_request_begin", SystemRequestBeginBuiltin),
    PlainBuiltin("system_request_end", SystemRequestEndBuiltin),
};

}  // namespace

void RegisterSystemRequestBuiltins() { RegisterBuiltins(kSystemRequestBuiltins); }
