// Face lookup by name: the alias table of the system faces games name, the
// Gothic fallback for a missing face, and fonts added at run time.
#include "platform/font_faces.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_codec.h"
#include "support/scratch.h"
#include "test_font_file.h"

namespace {

// Looks faces up by name and checks three outcomes: a name the alias table or the installed fonts
// know, a missing name replaced by a Gothic, and a font file added at run time. FindFontFace tells
// a hit from a substitute through fellBack, 0 or 1, beside the family and file it chose. The
// active code page is shared state that steers the substitute, so the test that changes it sets
// 932 again for lookups that expect IPAGothic.
TEST(FontFacesTest, SystemFacesFindTheirInstalledStandIns) {
    struct Case {
        const char* name;
        const char* family;  // what the alias table and the lookup give
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ　ゴシック", "IPAGothic"},  // ideographic space
        {"ms gothic", "IPAGothic"},      // ASCII case ignored
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"굴림", "NanumGothic"},
        {"굴림체", "NanumGothicCoding"},
        {"바탕", "NanumMyeongjo"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(platform::FindFaceAlias(c.name), nullptr) << c.name;
        EXPECT_STREQ(platform::FindFaceAlias(c.name), c.family) << c.name;
        // An aliased face counts as a hit: fellBack stays 0 although the family differs from the
        // name asked for.
        const platform::TFontFace face = platform::FindFontFace(c.name, platform::kPitchDefault);
        EXPECT_EQ(face.family, c.family) << c.name;
        EXPECT_EQ(face.fellBack, 0) << c.name;
        EXPECT_FALSE(face.file.empty()) << c.name;
    }
    EXPECT_EQ(platform::FindFaceAlias("Arial"), nullptr);
    // An installed family is found by its own name too.
    EXPECT_EQ(platform::FindFontFace("IPAMincho", platform::kPitchDefault).fellBack, 0);
}

TEST(FontFacesTest, MissingFacesFallBackToTheGothicOfTheCodePage) {
    struct Case {
        int codePage;
        int pitch;
        const char* family;
    } cases[] = {
        {932, platform::kPitchDefault, "IPAGothic"},
        {932, platform::kPitchFixed, "IPAGothic"},
        {932, platform::kPitchVariable, "IPAPGothic"},
        {949, platform::kPitchDefault, "NanumGothic"},
        {949, platform::kPitchFixed, "NanumGothicCoding"},
    };
    for (const Case& c : cases) {
        // Both the code page and the pitch pick the substitute, so the page is set before each
        // lookup. Fixed pitch gives IPAGothic under 932 but NanumGothicCoding under 949.
        platform::SetActiveCodePage(c.codePage);
        const platform::TFontFace face = platform::FindFontFace("No Such Face Anywhere", c.pitch);
        EXPECT_EQ(face.fellBack, 1) << c.family;
        EXPECT_EQ(face.family, c.family) << c.codePage << " " << c.pitch;
        EXPECT_FALSE(face.file.empty());
    }
    // The two lookups below run under 932 as well; the first expects its default Gothic.
    platform::SetActiveCodePage(932);
    // Names far beyond any face name, and names cut inside a character.
    const std::string longName(600, 'x');
    EXPECT_EQ(platform::FindFontFace(longName, platform::kPitchDefault).family, "IPAGothic");
    // In UTF-8 the kanji takes three bytes, 255 to 257 of this name, so a limit of 255 or 256
    // bytes falls inside it.
    const std::string cutJapanese = std::string(254, 'a') + "明";
    EXPECT_EQ(platform::FindFontFace(cutJapanese, platform::kPitchDefault).fellBack, 1);
}

TEST(FontFacesTest, ApplicationFontsAreFoundUntilRemoved) {
    const std::string folder = MakeScratchFolder("fonts");
    const std::string path = folder + "/boxes.ttf";
    ASSERT_TRUE(WriteWholeFile(path, BuildTestFont(BoxesFontLayout("Lumeto Faces Test"))));
    ASSERT_TRUE(WriteWholeFile(folder + "/not-a-font.ttf", std::string(64, 'z')));

    // The fallback before adding shows that the later hit comes from the added file and not from
    // an installed font.
    EXPECT_EQ(platform::FindFontFace("Lumeto Faces Test", platform::kPitchDefault).fellBack, 1) << "not added yet";
    const uint32_t before = platform::GetFontSetGeneration();
    ASSERT_TRUE(platform::AddApplicationFont(path));
    // Only a change of the number is required, not a direction or a step.
    EXPECT_NE(platform::GetFontSetGeneration(), before);
    platform::TFontFace face = platform::FindFontFace("Lumeto Faces Test", platform::kPitchDefault);
    EXPECT_EQ(face.fellBack, 0);
    EXPECT_EQ(face.file, path);
    EXPECT_EQ(platform::FindFontFace("lumetofacestest", platform::kPitchDefault).file, path)
        << "blanks and case are ignored, as GDI and fontconfig compare";

    EXPECT_FALSE(platform::AddApplicationFont(folder + "/not-a-font.ttf"));
    EXPECT_FALSE(platform::AddApplicationFont(folder + "/missing.ttf"));

    // After the removal the same name must fall back again, to IPAGothic because the page is 932
    // and the pitch is the default.
    platform::RemoveApplicationFonts();
    face = platform::FindFontFace("Lumeto Faces Test", platform::kPitchDefault);
    EXPECT_EQ(face.fellBack, 1);
    EXPECT_EQ(face.family, "IPAGothic");
}

}  // namespace
