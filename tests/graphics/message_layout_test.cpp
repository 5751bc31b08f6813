// Laying text out in the message window with fixed advances (single-byte
// characters 10 pixels, double-byte 20, half-width 10 unless a row says
// otherwise): where each text breaks into lines by the kinsoku type and the
// line-start and line-end sets, the hanging indent of quotations, SPACEINDENT
// and INDENTOFFSET, the speaker's name, the bracket marks, overflow below the
// window, and where the cursor and indent are left. Scripts of text opcodes
// run on the interpreter; every drawn line and raised event is recorded.
#include <gtest/gtest.h>

#include "message_fixture.h"

namespace {

using message_test::Code;
using message_test::Int;
using message_test::Str;
using message_test::Text;
using message_test::TStep;

using MessageLayoutTest = MessageFixture;

// One row of the table: the loop below sets the window up from the fields down to halfWidth, runs
// the steps as a script, then compares what was drawn and the state left behind. The window starts
// at 0,0 with font size 20 and pitch 25 in each row, so line tops fall on multiples of 25 until a
// clear sends the text back to the top.
struct TLayoutCase {
    const char* what;
    int codePage;
    const char* env;
    // halfWidth goes into the font state, but the fixed backend ignores it, so it moves the
    // kinsoku margins and not the characters. With 5, three letters in an area of 40 leave 10
    // pixels, two half-widths, and the K 1 row breaks before 。 there. With 10, the first K 2 row
    // holds back 4 * 10 of its 100 pixels and breaks after six letters.
    int areaWidth, areaHeight, halfWidth;
    std::vector<TStep> steps;
    // Lines are joined by one blank, so a drawn line that itself begins with a blank shows two in
    // a row, as in the row where SPACEINDENT 0 keeps them.
    const char* lines;   // each drawn line as text@x,y
    // TEXT_DISP reads as x, y, width, height and the no-wait flag: (30,0,20,20,0) is two letters
    // drawn at x 30.
    const char* events;  // in order (TEXT_DISP without its page); null: not checked
    // The cursor stays behind the last line drawn: "ij" at 0,50 leaves 20,50.
    int cursorX, cursorY, indent;
};

TEST_F(MessageLayoutTest, LinesCursorIndentAndEventsByTheRules) {
    // Text steps hold UTF-8 until the program is assembled, so each row's own code page applies to
    // them. Str converts while this table is built, under the page SetUp chose, which makes no
    // difference for an ASCII text like "x". In the last row the line broken early has a forced
    // width, which the backend returns plus 1: an area of 40 gives 41, while "ef" ends the text
    // and keeps its plain 20.
    const TLayoutCase cases[] = {
        {"a text that fits leaves the cursor behind it; the next text goes on on that line", 932, "", 100, 100, 10,
         {Text("abc"), Text("de")}, "abc@0,0 de@30,0", "TEXT_DISP(0,0,30,20,0) TEXT_DISP(30,0,20,20,0)", 50, 0, 0},
        {"a text of three lines raises three events, one per line", 932, "", 40, 100, 10, {Text("abcdefghij")},
         "abcd@0,0 efgh@0,25 ij@0,50", "TEXT_DISP(0,0,40,20,0) TEXT_DISP(0,25,40,20,0) TEXT_DISP(0,50,20,20,0)", 20, 50,
         0},
        {"K 0: a line-start character at the edge pulls the previous character along", 932, "", 40, 100, 10,
         {Text("abc。de")}, "ab@0,0 c。d@0,25 e@0,50", nullptr, 10, 50, 0},
        {"K 0: a line-end character at the edge moves to the next line", 932, "", 40, 100, 10, {Text("ab「cd")},
         "ab@0,0 「cd@0,25", nullptr, 40, 25, 0},
        {"K 0: with two line-end characters at the edge the line breaks before the next", 932, "", 50, 100, 10,
         {Text("a「（b")}, "a「（@0,0 b@0,25", nullptr, 10, 25, 0},
        {"K 1: two line-end characters at the edge both move", 932, "KINSOKU_TYPE 1\n", 50, 100, 10, {Text("a「（b")},
         "a@0,0 「（b@0,25", nullptr, 50, 25, 0},
        {"K 1: a full line gives up its last character", 932, "KINSOKU_TYPE 1\n", 40, 100, 10, {Text("abcdef")},
         "abc@0,0 def@0,25", nullptr, 30, 25, 0},
        {"K 1: with two half-widths of room left the line ends before a line-start character", 932,
         "KINSOKU_TYPE 1\n", 40, 100, 5, {Text("abc。d")}, "abc@0,0 。d@0,25", nullptr, 30, 25, 0},
        {"K 2: the line breaks four half-widths before the edge", 932, "KINSOKU_TYPE 2\n", 100, 100, 10,
         {Text("abcdefghij")}, "abcdef@0,0 ghij@0,25", nullptr, 40, 25, 0},
        {"K 2: a line-start character may go into the last four half-widths", 932, "KINSOKU_TYPE 2\n", 100, 100, 10,
         {Text("abcdef。gh")}, "abcdef。@0,0 gh@0,25", nullptr, 20, 25, 0},
        {"the line-start set comes from GYOUTOUKINSOKU", 932, "GYOUTOUKINSOKU d\n", 30, 100, 10, {Text("abcde")},
         "ab@0,0 cde@0,25", nullptr, 30, 25, 0},
        {"「 indents the following lines to behind itself, 」 ends the indent", 949, "", 60, 200, 10,
         {Text("「abcdefgh」")}, "「abcd@0,0 efg@20,25 h」@20,50", nullptr, 50, 50, 0},
        {"a bracket that leaves the line again takes its indent along", 949, "NAMEPOPUP 0\n", 40, 200, 10, {Text("ab「cd")},
         "ab@0,0 「cd@0,25", nullptr, 40, 25, 20},
        {"INDENTOFFSET adds to the indent", 949, "INDENTOFFSET 5\n", 60, 200, 10, {Text("「abcdefgh")},
         "「abcd@0,0 efg@25,25 h@25,50", nullptr, 35, 50, 25},
        {"SPACEINDENT 0: no indent", 949, "SPACEINDENT 0\nINDENTOFFSET 5\n", 60, 200, 10, {Text("「abcdefgh")},
         "「abcd@0,0 efgh@0,25", nullptr, 40, 25, 0},
        {"blanks at an indented line start are dropped", 949, "", 40, 200, 10, {Text("「ab  cd")},
         "「ab@0,0 cd@20,25", nullptr, 40, 25, 20},
        {"SPACEINDENT 0 keeps them", 949, "SPACEINDENT 0\n", 40, 200, 10, {Text("「ab cd")}, "「ab@0,0  cd@0,25",
         nullptr, 30, 25, 0},
        {"a name before 「 goes to NAME_DISP once; the text then starts with the bracket", 949, "", 100, 100, 10,
         {Text("Ann「hi」")}, "「hi」@0,0", "NAME_DISP(Ann) TEXT_DISP(0,0,60,20,0)", 60, 0, 0},
        {"NAMEPOPUP 0: the name stays in the text", 949, "NAMEPOPUP 0\n", 100, 100, 10, {Text("Ann「hi」")},
         "Ann「hi」@0,0", "TEXT_DISP(0,0,90,20,0)", 90, 0, 0},
        {"paired brackets lose their outer marks and indent, for every line of the text", 949, "", 60, 200, 10,
         {Text("「（abcdef）」")}, "（abcd@0,0 ef）@20,25", nullptr, 60, 25, 0},
        {"NAMEPOPUP 0: the marks stay and only 「 and 」 steer the indent", 949, "NAMEPOPUP 0\n", 60, 200, 10,
         {Text("「（abcdef）」")}, "「（ab@0,0 cde@20,25 f@20,50 ）」@20,75", nullptr, 60, 75, 0},
        {"the doubled 「「 and 」」 are removed whole", 932, "", 100, 100, 10, {Text("「「ab」」")}, "ab@0,0", nullptr,
         20, 0, 0},
        {"| draws a blank and the space mark a full-width space", 932, "", 100, 100, 10, {Text("a|b‰")},
         "a b　@0,0", nullptr, 50, 0, 0},
        {"text below the window is reported, the window cleared and the text goes on at the top", 932, "", 40, 50,
         10, {Text("abcdefghijkl")}, "abcd@0,0 efgh@0,25 ijkl@0,0",
         "TEXT_DISP(0,0,40,20,0) TEXT_DISP(0,25,40,20,0) CONSOLE_CLS TEXT_DISP(0,0,40,20,0)", 40, 0, 0},
        {"an area narrower than a character holds one character a line", 932, "", 15, 200, 10, {Text("あい")},
         "あ@0,0 い@0,25", nullptr, 20, 25, 0},
        {"a window lower than the font draws at its top instead of clearing forever", 932, "", 100, 10, 10,
         {Text("abc"), Code("n"), Text("de")}, "abc@0,0 de@0,0", "TEXT_DISP(0,0,30,20,0) CRLF CONSOLE_CLS TEXT_DISP(0,0,20,20,0)",
         20, 0, 0},
        {"a proportional line broken early reaches the edge of the area", 932, "", 40, 100, 10,
         {Int(20), Int(10), Int(25), Str("x"), Int(1), Code("f"), Text("abcdef")}, "abcd@0,0 ef@0,25",
         "TEXT_DISP(0,0,41,20,0) TEXT_DISP(0,25,20,20,0)", 20, 25, 0},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // RunSteps leaves the window's state alone, so without this reset a row would inherit what
        // the row before left.
        ResetMessageWindowState();
        SetMessageTextBackend(&message_test::kFixedBackend);
        // The code page has to be set before the environment, because UseEnv converts the UTF-8
        // settings with the active page.
        CodePage(c.codePage);
        UseEnv(c.env);
        Area(0, 0, c.areaWidth, c.areaHeight, 20, c.halfWidth);
        // With the window already open, the first text raises no CONSOLE_ON that would have to
        // stand in each expected event list.
        SetConsoleOn(1);
        // False when the program does not load or still runs after 200 passes. The assertion
        // leaves the whole test, so later rows are not tried.
        ASSERT_TRUE(RunSteps(c.steps));
        EXPECT_EQ(DrawnText(), c.lines);
        if (c.events != nullptr) {
            EXPECT_EQ(EventText(), c.events);
        }
        const TFontState& s = *GetMessageState();
        EXPECT_EQ(s.cursorX, c.cursorX);
        EXPECT_EQ(s.cursorY, c.cursorY);
        EXPECT_EQ(s.indent, c.indent);
        EXPECT_EQ(GetPendingText(), nullptr) << "every text is used up";
    }
    // Reports add up over the whole table. In one row the third line would start at y 50 in a
    // window 50 high; in the other the n code moves the cursor to 25 in a window 10 high.
    EXPECT_EQ(BoxesContaining("message : ページからはみ出しました"), 2) << "only the two overflow rows report";
}

}  // namespace
