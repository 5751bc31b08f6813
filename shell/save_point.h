// The save point a script captures before it saves: copies of thread 0's
// frames, its thread variables and value stack and the global variables, the
// sound block, the message-window flag and the backlog; the thumbnail; and
// the flags that allow capturing and saving.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/values.h"
#include "shell/save_format.h"

struct TPage;

inline constexpr int kSavePointFrameCount = 256;

// The captured header (after a load, the applied save's header).
TSaveHeader& GetSavePointHeader();
TSaveFrame* GetSavePointFrames();
// The three copy tables (counts are the header's).
std::vector<TScriptValue>& GetSavedGlobals();
std::vector<TScriptValue>& GetSavedThreadVars();
std::vector<TScriptValue>& GetSavedLocals();
// The current thumbnail's pixels: width x height x 3 bytes (b, g, r), rows
// top to bottom; empty for none.
std::vector<uint8_t>& GetSaveThumbnail();

// SaveMenuEnabled and SavePointEnabled (both needed to capture; the first
// also to save), and LoadRequested (the first last-play save after a load
// writes nothing).
void SetSaveMenuEnabled(bool on);
bool IsSaveMenuEnabled();
void SetSavePointEnabled(bool on);
bool IsSavePointEnabled();
void SetLoadRequested(bool on);
bool IsLoadRequested();

// save_point's work: the comment (at most 127 bytes) is stored, then, when
// both flags allow it, the save point is captured.
void SetSavePointComment(const char* text);
void CaptureSavePoint();
// capture_thumbnail's work: width x height samples of a 24-bit page; a size
// of 0 or below removes the thumbnail.
void CaptureThumbnail(int width, int height, const TPage* page);

// Reset: the save and load request flags are cleared.
void ClearSaveLoadFlags();
// Reset: the copies are released and their counts set to 0; the backlog
// bytes of the header and the live backlog are cleared. At the first reset
// the header is zeros and the magic.
void ResetSavePoint();
// Teardown stage "thumbnail": frees the current save thumbnail.
void FreeSaveThumbnail();
// Teardown stages "save_global", "save_threadglobal", "save_local": each
// releases and frees one copy table.
void ReleaseSavePointGlobals();
void ReleaseSavePointThreadGlobals();
void ReleaseSavePointLocals();
