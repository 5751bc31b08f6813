// Font faces by name through fontconfig (see font_faces.h).
#include "platform/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/text_codec.h"

namespace platform {
namespace {

// The system faces games name, and the installed families that stand in.
struct TFaceAlias {
    // FindFaceAlias folds this name at each comparison, so rows can keep the ordinary spelling.
    const char* name;    // UTF-8; compared without blanks, ASCII case folded
    const char* family;  // as fontconfig names it
};

// Shared by the alias table and GetFallbackFamily, so both ask fontconfig for the same spelling.
constexpr const char* kIpaGothic = "IPAGothic";
constexpr const char* kIpaPGothic = "IPAPGothic";
constexpr const char* kIpaMincho = "IPAMincho";
constexpr const char* kIpaPMincho = "IPAPMincho";
constexpr const char* kNanumGothic = "NanumGothic";
constexpr const char* kNanumGothicCoding = "NanumGothicCoding";
constexpr const char* kNanumMyeongjo = "NanumMyeongjo";

// Searched from the top, first match wins. Folding leaves full-width letters alone, so the
// full-width and the ASCII spelling of a face each need a row.
constexpr TFaceAlias kFaceAliases[] = {
    // Japanese: the fixed and the proportional Gothic and Mincho faces.
    {"ＭＳ ゴシック", kIpaGothic},
    {"MS Gothic", kIpaGothic},
    {"ＭＳ Ｐゴシック", kIpaPGothic},
    {"MS PGothic", kIpaPGothic},
    {"MS UI Gothic", kIpaPGothic},
    {"メイリオ", kIpaPGothic},
    {"Meiryo", kIpaPGothic},
    {"ＭＳ 明朝", kIpaMincho},
    {"MS Mincho", kIpaMincho},
    {"ＭＳ Ｐ明朝", kIpaPMincho},
    {"MS PMincho", kIpaPMincho},
    // Korean: the proportional Gothic faces, their fixed-pitch forms and
    // the Myeongjo faces (Nanum has no fixed-pitch Myeongjo).
    {"굴림", kNanumGothic},
    {"Gulim", kNanumGothic},
    {"돋움", kNanumGothic},
    {"Dotum", kNanumGothic},
    {"맑은 고딕", kNanumGothic},
    {"Malgun Gothic", kNanumGothic},
    {"굴림체", kNanumGothicCoding},
    {"GulimChe", kNanumGothicCoding},
    {"돋움체", kNanumGothicCoding},
    {"DotumChe", kNanumGothicCoding},
    {"바탕", kNanumMyeongjo},
    {"Batang", kNanumMyeongjo},
    {"바탕체", kNanumMyeongjo},
    {"BatangChe", kNanumMyeongjo},
    {"궁서", kNanumMyeongjo},
    {"Gungsuh", kNanumMyeongjo},
    {"궁서체", kNanumMyeongjo},
    {"GungsuhChe", kNanumMyeongjo},
};

// The name as compared: ASCII blanks and ideographic spaces (U+3000) left
// out, ASCII letters in lower case.
std::string FoldFaceName(std::string_view name) {
    std::string folded;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == ' ') continue;
        // U+3000 is the three bytes E3 80 80 in UTF-8. Skipping two here and one in the loop
        // header drops the whole character; the length test keeps a cut-off sequence from being
        // read past its end.
        if (c == 0xE3 && i + 2 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x80 &&
            static_cast<unsigned char>(name[i + 2]) == 0x80) {
            i += 2;
            continue;
        }
        // Working byte by byte is fine for UTF-8, since the bytes of multi-byte characters are all
        // 0x80 or above and can't be taken for a blank or a capital. "MS Gothic" becomes
        // "msgothic".
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    }
    return folded;
}

void FinishFontconfig() { FcFini(); }

bool FontconfigReady() {
    // The static runs the setup once and keeps its answer, so a failed FcInit isn't tried again
    // and FcFini is registered a single time.
    static const bool kReady = [] {
        if (FcInit() != FcTrue) return false;
        // fontconfig's own tables are let go at exit, so a leak check of
        // the process sees only the program's own memory.
        std::atexit(FinishFontconfig);
        return true;
    }();
    return kReady;
}

uint32_t Generation = 1;
// Answers by (folded name, pitch), dropped when the font set changes.
std::map<std::pair<std::string, int>, TFontFace> Answers;
// Starts out different from Generation. FindFontFace compares the two and empties Answers when
// they differ, so code that changes the font set only has to raise Generation.
uint32_t AnswersGeneration = 0;

// The best regular face of a pattern's family; with `exactFamily` only a
// face whose family is the asked one counts.
bool MatchPattern(FcPattern* pattern, const char* family, bool exactFamily, TFontFace* out) {
    // Adds to the caller's pattern, which the caller still owns and destroys. `out` is written
    // only when a face with a file is found, so a failed try leaves it ready for the next one.
    FcConfig* config = FcConfigGetCurrent();
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontMatch: they apply the user's configuration and
    // fill in the values the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match == nullptr) return false;
    // FcFontMatch returns the nearest font even when the family isn't installed, so a match alone
    // proves nothing about the name. With `exactFamily` it counts only once a family name agrees.
    bool found = !exactFamily;
    FcChar8* name = nullptr;
    const std::string asked = exactFamily ? FoldFaceName(family) : std::string();
    // A font can carry several family names, such as a native and an English one, so the loop
    // tries them in turn until one folds to the asked name.
    for (int n = 0; exactFamily && FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        if (name != nullptr && FoldFaceName(reinterpret_cast<const char*>(name)) == asked) {
            found = true;
            break;
        }
    }
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        // The strings belong to `match`, so they are copied before it is destroyed.
        out->file = reinterpret_cast<const char*>(file);
        int index = 0;
        // The index picks a face inside a collection file; without one, the first face is used.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        out->index = index;
        out->family.clear();
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
            out->family = reinterpret_cast<const char*>(name);
    } else {
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

bool MatchFamily(const std::string& family, TFontFace* out) {
    if (family.empty()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const bool found = MatchPattern(pattern, family.c_str(), true, out);
    FcPatternDestroy(pattern);
    return found;
}

// Any face for the language, when even the fallback family is missing.
bool MatchLanguage(int codePage, TFontFace* out) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(codePage == 949 ? "ko" : "ja"));
    // The family argument is read only for an exact match, so null is allowed here.
    const bool found = MatchPattern(pattern, nullptr, false, out);
    FcPatternDestroy(pattern);
    return found;
}

TFontFace LookUp(const std::string& name, int pitch) {
    TFontFace face;
    if (!FontconfigReady()) return face;
    if (MatchFamily(name, &face)) return face;
    const char* alias = FindFaceAlias(name);
    if (alias != nullptr && MatchFamily(alias, &face)) return face;
    // Set only after name and alias have both failed, so a face found by alias doesn't count as a
    // fallback. It stays set if the later tries fail too.
    face.fellBack = 1;
    if (MatchFamily(GetFallbackFamily(GetActiveCodePage(), pitch), &face)) return face;
    if (MatchLanguage(GetActiveCodePage(), &face)) return face;
    face.file.clear();
    face.family.clear();
    return face;
}

}  // namespace

// The result points at a constant string and needs no freeing; null means the table has no such
// face.
const char* FindFaceAlias(std::string_view faceUtf8) {
    const std::string folded = FoldFaceName(faceUtf8);
    for (const TFaceAlias& alias : kFaceAliases)
        if (FoldFaceName(alias.name) == folded) return alias.family;
    return nullptr;
}

const char* GetFallbackFamily(int codePage, int pitch) {
    // The two branches treat a pitch that is neither fixed nor variable differently: Korean then
    // gets the proportional family, Japanese the fixed one.
    if (codePage == 949) return pitch == kPitchFixed ? kNanumGothicCoding : kNanumGothic;
    return pitch == kPitchVariable ? kIpaPGothic : kIpaGothic;
}

TFontFace FindFontFace(std::string_view faceUtf8, int pitch) {
    std::string name(faceUtf8.substr(0, kFaceNameMax));
    // A name cut inside a character would never match; drop the broken end.
    while (!name.empty() && !IsValidUtf8(name)) name.pop_back();
    if (AnswersGeneration != Generation) {
        Answers.clear();
        AnswersGeneration = Generation;
    }
    // The code page is part of the key because the fallback depends on it: "Gulim" under 949 is
    // stored as "gulim", a line break and "949".
    const auto key = std::make_pair(FoldFaceName(name) + "\n" + std::to_string(GetActiveCodePage()), pitch);
    const auto known = Answers.find(key);
    if (known != Answers.end()) return known->second;
    TFontFace face = LookUp(name, pitch);
    // Failed lookups are stored as well, so a missing face isn't searched for again until the font
    // set changes.
    Answers.emplace(key, face);
    return face;
}

bool AddApplicationFont(const std::string& diskPath) {
    if (!FontconfigReady() || diskPath.empty()) return false;
    const bool added =
        FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(diskPath.c_str())) == FcTrue;
    // Raised only when a font was really added, so a failed call leaves the stored answers usable.
    if (added) ++Generation;
    return added;
}

void RemoveApplicationFonts() {
    if (!FontconfigReady()) return;
    FcConfigAppFontClear(FcConfigGetCurrent());
    ++Generation;
}

std::vector<TFontFamily> ListFontFamilies() {
    std::vector<TFontFamily> families;
    if (!FontconfigReady()) return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_SCALABLE, FC_LANG, nullptr);
    // If a step above failed, `fonts` is null: the loop is skipped, and the cleanup below still
    // frees what was made.
    FcFontSet* fonts = pattern != nullptr && wanted != nullptr ? FcFontList(nullptr, pattern, wanted) : nullptr;
    FcLangSet* korean = FcLangSetCreate();
    if (korean != nullptr) FcLangSetAdd(korean, reinterpret_cast<const FcChar8*>("ko"));
    std::map<std::string, TFontFamily> byName;
    for (int k = 0; fonts != nullptr && k < fonts->nfont; ++k) {
        FcPattern* font = fonts->fonts[k];
        FcChar8* name = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch || name == nullptr) continue;
        // The default stands when the font gives no spacing, so such a face counts as
        // proportional.
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        FcBool scalable = FcTrue;
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
        FcLangSet* languages = nullptr;
        // The language set still belongs to the font, so it isn't destroyed here, unlike `korean`.
        const bool coversKorean = korean != nullptr && FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                                  FcLangSetContains(languages, korean) == FcTrue;
        const std::string family = reinterpret_cast<const char*>(name);
        auto [entry, isNew] = byName.try_emplace(family);
        TFontFamily& f = entry->second;
        if (isNew) {
            f.name = family;
            // FC_CHARCELL is larger than FC_MONO, so the comparison takes in both kinds of fixed
            // pitch.
            f.fixedPitch = spacing >= FC_MONO;
            f.scalable = scalable == FcTrue;
            f.korean = coversKorean;
        } else {
            // The family as a whole: fixed only when every face is, and
            // Korean or scalable when any face is.
            f.fixedPitch = f.fixedPitch && spacing >= FC_MONO;
            f.scalable = f.scalable || scalable == FcTrue;
            f.korean = f.korean || coversKorean;
        }
    }
    if (korean != nullptr) FcLangSetDestroy(korean);
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    if (wanted != nullptr) FcObjectSetDestroy(wanted);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    // The map hands the families over in byte order of their names, one entry per family.
    for (auto& [name, family] : byName) families.push_back(std::move(family));
    return families;
}

uint32_t GetFontSetGeneration() { return Generation; }

}  // namespace platform
