// Font faces by name, through fontconfig: the faces a game names (GDI face
// names such as "ＭＳ ゴシック") are found among the installed fonts and the
// fonts added at run time, through an alias table for the Japanese and
// Korean system faces, and else through the Gothic fallback of the active
// code page. Knows nothing of pages or drawing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The pitch a face is asked for, as GDI's DEFAULT_PITCH, FIXED_PITCH and
// VARIABLE_PITCH. It decides only which fallback stands in for a face that
// is not found.
enum TFontPitch : int {
    kPitchDefault = 0,
    kPitchFixed = 1,
    kPitchVariable = 2,
};

// Longest face name looked up (bytes of UTF-8); a longer name is cut.
inline constexpr size_t kFaceNameMax = 255;

// A face found: its file and the face's index inside the file.
struct TFontFace {
    std::string file;    // empty when no face at all could be found
    int index = 0;
    std::string family;  // the family that was found (UTF-8)
    // 1 when the name itself was not found and a fallback stands in.
    int fellBack = 0;
};

// Looks a face up by name (UTF-8), in this order: a font whose family is
// the name (case and blanks ignored, as GDI compares face names), among the
// installed and the added fonts; the family the alias table gives for the
// name; the Gothic fallback (proportional when the pitch is variable) of
// the active code page; any font fontconfig offers for that language. The
// answer is remembered until fonts are added or removed.
TFontFace FindFontFace(std::string_view faceUtf8, int pitch);

// The installed family the alias table gives for a face name (UTF-8), or
// null when the name is not an alias.
const char* FindFaceAlias(std::string_view faceUtf8);

// The family that stands in for a face not found, by code page and pitch.
const char* GetFallbackFamily(int codePage, int pitch);

// Adds a font file (a disk path) for the rest of the run, as fontconfig's
// application fonts; false when fontconfig could not take it.
bool AddApplicationFont(const std::string& diskPath);
// Removes every font added at run time.
void RemoveApplicationFonts();

// An installed (or added) font family as a font list offers it.
struct TFontFamily {
    std::string name;          // the family name (UTF-8)
    bool fixedPitch = false;   // every face of it is monospaced
    bool scalable = true;      // false for bitmap-only families
    bool korean = false;       // it covers the Korean language
};
// Every family, sorted by name, each once.
std::vector<TFontFamily> ListFontFamilies();

// Changes whenever fonts are added or removed, so that users of a face
// found earlier can look again.
uint32_t GetFontSetGeneration();

}  // namespace platform
