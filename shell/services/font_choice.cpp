// The player's font choice and the registered faces (see font_choice.h).
#include "shell/services/font_choice.h"

#include <cstring>

#include "platform/code_page_text.h"

namespace {

// Keeps the font choice in static storage: a selected face, an always-listed face and a fixed
// table whose first RegisteredFontFaceCount rows are in use. Setters copy names in, but a face
// handed out is no copy, so a later set or reset can change it under the caller.
TSelectedFontFace SelectedFontFace;
char AlwaysListedFontFace[kFontFaceNameSize] = {};
char RegisteredFontFaces[kRegisteredFontFaceMax][kFontFaceNameSize] = {};
int RegisteredFontFaceCount = 0;

}  // namespace

const TSelectedFontFace& GetSelectedFontFace() { return SelectedFontFace; }

void SetSelectedFontFace(const char* face, int proportional) {
    platform::CopyTextBounded(SelectedFontFace.face, sizeof SelectedFontFace.face, face);
    SelectedFontFace.proportional = proportional;
}

const char* GetAlwaysListedFontFace() { return AlwaysListedFontFace; }

void SetAlwaysListedFontFace(const char* face) {
    platform::CopyTextBounded(AlwaysListedFontFace, sizeof AlwaysListedFontFace, face);
}

void RegisterFontFace(const char* face) {
    if (RegisteredFontFaceCount >= kRegisteredFontFaceMax) return;
    // The count is also the index of the first free row, so it goes up only after the copy. A face
    // registered twice takes two rows.
    platform::CopyTextBounded(RegisteredFontFaces[RegisteredFontFaceCount], kFontFaceNameSize, face);
    ++RegisteredFontFaceCount;
}

int GetRegisteredFontFaceCount() { return RegisteredFontFaceCount; }

const char* GetRegisteredFontFace(int index) {
    return index >= 0 && index < RegisteredFontFaceCount ? RegisteredFontFaces[index] : "";
}

int IsFontRegistered(const char* face) {
    if (face == nullptr) return 0;
    for (int k = 0; k < RegisteredFontFaceCount; ++k)
        if (std::strcmp(RegisteredFontFaces[k], face) == 0) return 1;
    return 0;
}

bool IsFontRegisteredNoCase(const std::string& face) {
    for (int k = 0; k < RegisteredFontFaceCount; ++k)
        if (platform::CompareTextNoCase(RegisteredFontFaces[k], face) == 0) return true;
    return false;
}

void ResetFontChoice() {
    SelectedFontFace = TSelectedFontFace{};
    AlwaysListedFontFace[0] = '\0';
    // Zeroing the count is enough: the lookups stop at it, and new registrations overwrite the old
    // rows from index 0.
    RegisteredFontFaceCount = 0;
}
