// System-request state.
#include "shell/system_requests.h"

#include "shell/services/mouse_state.h"

namespace {

int CurrentRequest;
int AcceptedRequest;
int ActiveRequest;
int PendingRequest;

}  // namespace

void ClearSystemRequests() {
    CurrentRequest = 0;
    AcceptedRequest = 0;
    ActiveRequest = 0;
    PendingRequest = 0;
}

int GetPendingSystemRequest() {
    return PendingRequest;
}

int GetCurrentSystemRequest() {
    return CurrentRequest;
}

int AcceptSystemRequest(int code) {
    if (code == ActiveRequest) return 0;
    AcceptedRequest = 1;
    return 1;
}

void PostSystemRequest(int code) {
    const bool screenOrClose = code >= 92 && code <= 95;
    if (screenOrClose || IsMouseDisabled() == 0) PendingRequest = code;
}
