// System-request state.
#include "shell/system_requests.h"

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
