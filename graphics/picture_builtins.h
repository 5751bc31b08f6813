// Registration of the picture built-ins (pic_is_exist, pic_len_x,
// pic_len_y, pic_key_set, pic_unpack).
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterPictureBuiltins();
// The table RegisterPictureBuiltins registers (tests).
const TBuiltinEntry* GetPictureBuiltins(size_t* count);
