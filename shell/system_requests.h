// System requests: the player's menu and key actions carried out between
// interpreter passes. The requests themselves come with their module; here is
// the state every reset of the virtual machine clears. Nothing posts a
// request yet, so none is ever pending (GetPendingSystemRequest answers 0).
#pragma once

// Clears the current, accepted, active and pending request.
void ClearSystemRequests();
int GetPendingSystemRequest();
// The request carried out last, until a script takes it over (0 none).
int GetCurrentSystemRequest();
