// Registration of the rotate-and-scale built-in (grp_modify_copy).
#pragma once

void RegisterModifyCopyBuiltins();
