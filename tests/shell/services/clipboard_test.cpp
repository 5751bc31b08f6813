// The clipboard helpers' append rule and the engine-text edge.
#include "shell/services/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"
#include "platform/clipboard.h"

namespace {

// Tests the flag that links the two text setters: SetClipboardText arms it, and the next
// PutClipboardText uses it up, appending when both texts fit in 4095 bytes together and replacing
// otherwise. The results are read back through the platform clipboard of the headless backend. The
// flag outlives a test, so set-up runs a put before it clears the clipboard.
class ClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SwitchBackend(platform::kHeadlessBackend);
        PutClipboardText("");  // disarms the append flag
        platform::WriteClipboardText("");
    }
};

struct TAppendCase {
    const char* name;
    size_t copied;  // bytes given to SetClipboardText ('c')
    size_t added;   // bytes given to PutClipboardText ('e')
    bool together;
};

TEST_F(ClipboardTest, PutAppendsToAJustCopiedTextOnlyWhenBothFit) {
    // The limit counts both texts: 3000 + 1095 = 4095 still fits, while 3000 + 1096 = 4096 leaves
    // the added text alone.
    const TAppendCase cases[] = {
        {"short copy, error behind it", 100, 700, true},
        {"long copy: error alone", 3500, 700, false},
        {"exactly 4095 together", 3000, 1095, true},
        {"4096 together is too long", 3000, 1096, false},
    };
    for (const TAppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetClipboardText(std::string(c.copied, 'c').c_str()), 0);
        ASSERT_EQ(PutClipboardText(std::string(c.added, 'e').c_str()), 0);
        const std::string expected = c.together ? std::string(c.copied, 'c') + std::string(c.added, 'e')
                                                : std::string(c.added, 'e');
        EXPECT_EQ(platform::ReadClipboardText(), expected);
    }
}

TEST_F(ClipboardTest, PutWithoutACopyBeforeReplacesAndTheFlagLastsForOnePut) {
    // Written below the helpers, so the flag stays off and the put replaces this text.
    platform::WriteClipboardText("someone else's text");
    PutClipboardText("first");
    EXPECT_EQ(platform::ReadClipboardText(), "first");

    SetClipboardText("copied|");
    PutClipboardText("one");
    PutClipboardText("two");  // the flag was cleared by the first put
    EXPECT_EQ(platform::ReadClipboardText(), "two");
}

TEST_F(ClipboardTest, AnOverlongTextAfterACopyIsCutTo4095Bytes) {
    SetClipboardText("x");
    // 1 + 5000 bytes do not fit, so the copied "x" goes, and the new text alone is cut at the
    // limit.
    PutClipboardText(std::string(5000, 'e').c_str());
    EXPECT_EQ(platform::ReadClipboardText(), std::string(4095, 'e'));
}

TEST_F(ClipboardTest, EngineTextTravelsAsUtf8) {
    // "文字" in Shift-JIS.
    SetClipboardText("\x95\xB6\x8E\x9A");
    std::string utf8;
    // Asks the backend directly to see the UTF-8 it holds; ReadClipboardText turns it back into
    // Shift-JIS.
    ASSERT_TRUE(platform::GetBackend().getClipboardText(&utf8));
    EXPECT_EQ(utf8, "文字");
    EXPECT_EQ(platform::ReadClipboardText(), "\x95\xB6\x8E\x9A");
}

}  // namespace
