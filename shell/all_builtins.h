// The one place that registers every subsystem's built-in tables in the
// dispatcher: a new table is added here and nowhere else.
#pragma once

// Registers the built-ins of every subsystem; start-up calls it once.
void RegisterAllBuiltins();
