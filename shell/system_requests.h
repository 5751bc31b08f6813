// System requests: the player's menu and key actions carried out between
// interpreter passes. Here are the state every reset of the virtual machine
// clears, and the posting that menus and keys go through; carrying the
// requests out comes with their module.
#pragma once

// Clears the current, accepted, active and pending request.
void ClearSystemRequests();
int GetPendingSystemRequest();
// The first step of every post: 0 when the code is the request whose
// handling is active (nothing to do), else the accepted flag is set and 1.
int AcceptSystemRequest(int code);
// Makes the code the pending request (a newer post replaces an older one)
// when it is 92 to 95, which come from the screen and the close box, or
// when the mouse is not disabled; otherwise the code is dropped.
void PostSystemRequest(int code);
// The request carried out last, until a script takes it over (0 none).
int GetCurrentSystemRequest();
