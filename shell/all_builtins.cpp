// Registration of every subsystem's built-in tables (see all_builtins.h).
#include "shell/all_builtins.h"

#include "engine/array_builtins.h"
#include "engine/dispatcher.h"
#include "engine/number_builtins.h"
#include "engine/string_builtins.h"
#include "engine/system_query_builtins.h"
#include "engine/text_file_builtins.h"
#include "engine/variable_builtins.h"
#include "graphics/backlog_builtins.h"
#include "graphics/blit_builtins.h"
#include "graphics/display_builtins.h"
#include "graphics/font_builtins.h"
#include "graphics/full_screen_builtins.h"
#include "graphics/glyph_cache_builtins.h"
#include "graphics/message_builtins.h"
#include "graphics/modify_copy_builtins.h"
#include "graphics/page_builtins.h"
#include "graphics/picture_builtins.h"
#include "graphics/sprite_builtins.h"
#include "graphics/stretch_builtins.h"
#include "mahjong/call_builtins.h"
#include "mahjong/check_builtins.h"
#include "mahjong/com_player_builtins.h"
#include "mahjong/opponent_builtins.h"
#include "mahjong/scoring_builtins.h"
#include "mahjong/tile_builtins.h"
#include "shell/all_setup_dialog.h"
#include "shell/input_builtins.h"
#include "shell/mouse_builtins.h"
#include "shell/program_builtins.h"
#include "shell/save_builtins.h"
#include "shell/save_dialog_builtins.h"
#include "shell/services/desktop_builtins.h"
#include "shell/services/dialog_builtins.h"
#include "shell/services/input_layer_builtins.h"
#include "shell/services/settings_builtins.h"
#include "shell/services/text_dialog_builtins.h"
#include "shell/setting_accessor_builtins.h"
#include "shell/system_request_builtins.h"
#include "sound/channel_builtins.h"
#include "sound/movie_builtins.h"
#include "sound/music_builtins.h"
#include "sound/sound_effect_builtins.h"
#include "sound/voice_builtins.h"

void RegisterAllBuiltins() {
    // Script engine: cross-object calls and events, threads and waits, skip
    // and read state.
    RegisterEngineCoreBuiltins();
    // The debug log and the message boxes.
    RegisterDebugBuiltins();
    // Numbers, arrays and strings.
    RegisterNumberBuiltins();
    RegisterArrayBuiltins();
    RegisterStringBuiltins();
    // Text files, variables by name, the registry, system queries and the
    // desktop.
    RegisterTextFileBuiltins();
    RegisterVariableBuiltins();
    RegisterSystemQueryBuiltins();
    RegisterSettingsBuiltins();
    RegisterDesktopBuiltins();
    RegisterTextDialogBuiltins();
    // The player's speed, volume, voice and font settings and their dialogs.
    RegisterSettingAccessorBuiltins();
    RegisterAllSetupBuiltins();
    // Input waits, the mouse switches and the screen mode; system_end.
    RegisterInputScreenBuiltins();
    // The input layer: click filter, keyboard lock, key and CapsLock state,
    // joysticks.
    RegisterInputLayerBuiltins();
    // The mouse: queries, click areas and gesture mode.
    RegisterMouseBuiltins();
    RegisterProgramBuiltins();
    // Graphics: pages, rectangles, the blitters, the rotate-and-scale copy
    // and pictures.
    RegisterPageBuiltins();
    RegisterBlitBuiltins();
    RegisterModifyCopyBuiltins();
    RegisterPictureBuiltins();
    // The stretch, the effect copy and the mosaic.
    RegisterStretchBuiltins();
    // Free text: fontout and its companions, load_font, set_anti_use.
    RegisterFontBuiltins();
    // The glyph cache open for drawing: set_font_cache.
    RegisterGlyphCacheBuiltins();
    // The message window: console_ calls, carets, the last message.
    RegisterMessageBuiltins();
    // The backlog: history counts and positions, the replay, the voice log.
    RegisterBacklogBuiltins();
    // Sprites: creation, placing, priorities, queries, definitions and waits.
    RegisterSpriteBuiltins();
    // The display page, its zoom and client view, the screen's home.
    RegisterDisplayBuiltins();
    // Full screen: the window reduction, the client display window and the
    // full-screen mode size.
    RegisterFullScreenBuiltins();
    // Save slots: the save point, saving, loading and the slot files.
    RegisterSaveBuiltins();
    // The save and load dialogs, thumbnails, the date text and name marks.
    RegisterSaveDialogBuiltins();
    // The bracket around a script's handling of a system request.
    RegisterSystemRequestBuiltins();
    // Sound: music, voice and the sound-effect slots; the channel banks.
    RegisterMusicBuiltins();
    RegisterVoiceBuiltins();
    RegisterSoundEffectBuiltins();
    RegisterChannelBuiltins();
    RegisterMovieBuiltins();
    // Mahjong: the wall, draws, seat winds, sorting and the human's deal.
    RegisterMahjongTileBuiltins();
    // Mahjong: the computer players' target hands and the calls.
    RegisterMahjongOpponentBuiltins();
    RegisterMahjongCallBuiltins();
    // Mahjong: hand checks and scoring.
    RegisterMahjongCheckBuiltins();
    RegisterMahjongScoringBuiltins();
    // Mahjong: the computer players' turns, the human's draw and the dora.
    RegisterMahjongComPlayerBuiltins();
}
