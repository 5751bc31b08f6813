// The built-ins that read and set the player's speed, volume, voice and
// font settings, open the stand-alone setting dialogs (font_dialog$,
// volume_setup_dialog, speed_setup_dialog) and give the voice names,
// labels and registered faces.
#pragma once
#include <cstddef>

struct TBuiltinEntry;

void RegisterSettingAccessorBuiltins();
const TBuiltinEntry* GetSettingAccessorBuiltins(size_t* count);
