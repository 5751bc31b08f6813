// The built-ins that bracket a script's handling of a system request:
// system_request_begin and system_request_end.
#pragma once

void RegisterSystemRequestBuiltins();
