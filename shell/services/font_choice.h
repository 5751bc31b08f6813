// The player's font choice: the selected face and its pitch, the face the
// font list always offers, and the faces the scripts registered as their
// own (drawn at the pitch asked for, listed first in the font dialog).
// Faces are engine text of at most 31 bytes; none of it is saved.
#pragma once
#include <string>

inline constexpr int kFontFaceNameSize = 32;
inline constexpr int kRegisteredFontFaceMax = 16;

struct TSelectedFontFace {
    char face[kFontFaceNameSize] = {};
    int proportional = 0;  // 0 fixed pitch, else proportional
};

const TSelectedFontFace& GetSelectedFontFace();
void SetSelectedFontFace(const char* face, int proportional);

const char* GetAlwaysListedFontFace();
void SetAlwaysListedFontFace(const char* face);

// Appends a face; beyond 16 faces a registration is ignored.
void RegisterFontFace(const char* face);
int GetRegisteredFontFaceCount();
const char* GetRegisteredFontFace(int index);  // "" outside the list
// 1 when the face is registered (exact bytes), else 0.
int IsFontRegistered(const char* face);
// The same ignoring letter case, as the font dialog compares faces.
bool IsFontRegisteredNoCase(const std::string& face);
// Forgets every face (tests).
void ResetFontChoice();
