// The built-in that ends the program from a script (system_end).
#pragma once

void RegisterProgramBuiltins();
