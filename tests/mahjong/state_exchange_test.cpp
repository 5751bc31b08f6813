// The exchange of the engine copy with the script variables: every field
// loaded and stored under its name and scope, the element counts of script
// arrays, missing and mistyped variables, and the result fields.
#include <cstring>

#include "tests/mahjong/mahjong_fixture.h"

namespace {

using StateExchangeTest = MahjongFixture;

// A value that tells variable, element and pass apart.
int32_t Mark(size_t variable, int element, int pass) {
    return static_cast<int32_t>(pass * 100000 + static_cast<int>(variable) * 100 + element + 1);
}

TEST_F(StateExchangeTest, EveryFieldIsLoadedAndStoredUnderItsOwnName) {
    const std::vector<TVarShape>& shapes = MahjongVarShapes();
    // Scripts write every variable; the load brings each into its field.
    for (size_t v = 0; v < shapes.size(); ++v) {
        const TVarShape& s = shapes[v];
        if (s.rows == 0) {
            Int(s.name) = Mark(v, 0, 1);
        } else {
            for (int k = 0; k < s.rows * s.columns; ++k) Element(s.name, k) = Mark(v, k, 1);
        }
    }
    MahjongLoadVars();
    TMahjongState& state = GetMahjongState();
    for (size_t v = 0; v < shapes.size(); ++v) {
        const TVarShape& s = shapes[v];
        const int32_t* field = s.field(state);
        const int n = s.rows == 0 ? 1 : s.rows * s.columns;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(field[k], s.loaded ? Mark(v, k, 1) : 0) << s.name << "[" << k << "]";
    }
    // The engine changes every field; the store writes back exactly the
    // stored ones and leaves the rules and switches as the script set them.
    for (size_t v = 0; v < shapes.size(); ++v) {
        const TVarShape& s = shapes[v];
        int32_t* field = s.field(state);
        const int n = s.rows == 0 ? 1 : s.rows * s.columns;
        for (int k = 0; k < n; ++k) field[k] = Mark(v, k, 2);
    }
    MahjongStoreVars();
    for (size_t v = 0; v < shapes.size(); ++v) {
        const TVarShape& s = shapes[v];
        const int n = s.rows == 0 ? 1 : s.rows * s.columns;
        for (int k = 0; k < n; ++k) {
            const int32_t got = s.rows == 0 ? Int(s.name) : Element(s.name, k);
            EXPECT_EQ(got, Mark(v, k, s.stored ? 2 : 1)) << s.name << "[" << k << "]";
        }
    }
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(StateExchangeTest, TheEngineCopyStartsZeroWithEmptyDoraLists) {
    const TMahjongState& state = GetMahjongState();
    EXPECT_EQ(state.dora[0], -1);
    EXPECT_EQ(state.uraDora[0], -1);
    EXPECT_EQ(state.dora[1], 0);
    EXPECT_EQ(state.myScore, 0);
    EXPECT_EQ(state.scoreTotal, 0);
    // Before any load the store gives scripts the empty list.
    Element("@M_dora#@GLOBAL", 0) = 135;
    Remove("@M_dora_ura#@GLOBAL");
    MahjongStoreVars();
    EXPECT_EQ(Element("@M_dora#@GLOBAL", 0), -1);
    EXPECT_EQ(MissingBoxes("@M_dora_ura#@GLOBAL"), 1);
}

TEST_F(StateExchangeTest, ScriptArraysExchangeNoMoreThanTheyHoldOrTheFieldHolds) {
    TMahjongState& state = GetMahjongState();
    struct TCase {
        int dimA, dimB, dimC;
        int exchanged;
        const char* shows;
    };
    const TCase cases[] = {
        {1, 1, 20, 14, "a longer array: 14 elements, 14 to 19 never change"},
        {1, 1, 10, 10, "a shorter array: fields 10 to 13 keep their values"},
        {1, 2, 7, 14, "two dimensions count their product"},
        {3, 1, 5, 5, "the first dimension is not counted"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shows);
        DefineArray("@M_my_pre_te#@GLOBAL", c.dimA, c.dimB, c.dimC);
        const int total = c.dimA * c.dimB * c.dimC;
        for (int k = 0; k < total; ++k) Element("@M_my_pre_te#@GLOBAL", k) = 500 + k;
        for (int k = 0; k < 14; ++k) state.myHand[k] = -7;
        MahjongLoadVars();
        for (int k = 0; k < 14; ++k) EXPECT_EQ(state.myHand[k], k < c.exchanged ? 500 + k : -7) << k;
        for (int k = 0; k < 14; ++k) state.myHand[k] = 900 + k;
        MahjongStoreVars();
        for (int k = 0; k < total; ++k)
            EXPECT_EQ(Element("@M_my_pre_te#@GLOBAL", k), k < c.exchanged ? 900 + k : 500 + k) << k;
    }
    // A 2 x 3 x 14 array counts 42 elements: only its first 3 x 14 slice.
    DefineArray("@M_com_pre_te#@GLOBAL", 2, 3, 14);
    for (int k = 0; k < 84; ++k) Element("@M_com_pre_te#@GLOBAL", k) = k;
    MahjongLoadVars();
    for (int k = 0; k < 42; ++k) EXPECT_EQ(state.comHands[k], k);
    for (int k = 0; k < 42; ++k) state.comHands[k] = 1000;
    MahjongStoreVars();
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 41), 1000);
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 42), 42);
    EXPECT_EQ(Element("@M_com_pre_te#@GLOBAL", 83), 83);
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(StateExchangeTest, AMissingVariableIsReportedAtLoadAndStoreAndTheBuiltinGoesOn) {
    Remove("@O_is_quit@GLOBAL");
    GetMahjongState().quit = 5;
    Int("@M_maj_mode@GLOBAL") = 4;
    EXPECT_EQ(Call("pi_kakimaze"), 0);
    EXPECT_EQ(MissingBoxes("@O_is_quit@GLOBAL"), 2);
    EXPECT_EQ(BoxCount(), 2);
    EXPECT_EQ(Int("@M_pi_tumo_nokori@GLOBAL"), 70);
    EXPECT_EQ(GetMahjongWall().size, 136);
    // The field kept the value of the last exchange.
    EXPECT_EQ(GetMahjongState().quit, 5);
    // A rule is only loaded: one box per built-in.
    Remove("#kuitan@CONFIG");
    platform::HeadlessClearShownBoxes();
    EXPECT_NE(Call("MahjongDraw"), -1);
    EXPECT_EQ(MissingBoxes("#kuitan@CONFIG"), 1);
    EXPECT_EQ(MissingBoxes("@O_is_quit@GLOBAL"), 2);
}

TEST_F(StateExchangeTest, NamesAreLookedUpInTheirOwnScope) {
    // A rule is a persistent variable: a global of the same name is not it.
    Remove("#akau@CONFIG");
    TScriptValue global{};
    global.hash = Crc32String("#akau@CONFIG");
    global.type = kTypeInt;
    global.scope = kScopeGlobal;
    global.i = 1;
    StoreVariable(&global, nullptr);
    MahjongLoadVars();
    EXPECT_EQ(MissingBoxes("#akau@CONFIG"), 1);
    EXPECT_EQ(GetMahjongState().ruleRedFives, 0);
    // An array is global only.
    Remove("@M_my_sute#@GLOBAL");
    TScriptValue persistent{};
    persistent.hash = Crc32String("@M_my_sute#@GLOBAL");
    persistent.type = kTypeIntArray;
    persistent.scope = kScopePersistent;
    persistent.arr = NewScriptArray(kTypeInt, 1, 1, 40);
    StoreVariable(&persistent, nullptr);
    platform::HeadlessClearShownBoxes();
    MahjongLoadVars();
    EXPECT_EQ(MissingBoxes("@M_my_sute#@GLOBAL"), 1);
}

TEST_F(StateExchangeTest, VariablesOfTheWrongKindAreTreatedAsMissing) {
    // An int under an array name, and a string array, hold no words.
    DefineScalar("@M_my_sute#@GLOBAL", 3);
    DefineArray("@M_dora#@GLOBAL", 1, 1, 12, kTypeStringArray);
    // A string under a scalar name holds a record reference, not a word:
    // writing a word over it would lose the string.
    Remove("@M_my_score@GLOBAL");
    TScriptValue text{};
    text.hash = Crc32String("@M_my_score@GLOBAL");
    text.type = kTypeString;
    text.scope = kScopeGlobal;
    text.str = NewScriptStringZ("250");
    StoreVariable(&text, nullptr);
    GetMahjongState().myScore = 250;
    EXPECT_EQ(Call("pi_sort", {3}), 0);
    EXPECT_EQ(MissingBoxes("@M_my_sute#@GLOBAL"), 2);
    EXPECT_EQ(MissingBoxes("@M_dora#@GLOBAL"), 2);
    EXPECT_EQ(MissingBoxes("@M_my_score@GLOBAL"), 2);
    EXPECT_EQ(Int("@M_my_sute#@GLOBAL"), 3);
    EXPECT_STREQ(ValueText(Var("@M_my_score@GLOBAL")), "250");
    EXPECT_EQ(GetMahjongState().myScore, 250);
    EXPECT_EQ(GetMahjongState().dora[0], -1);
    // A float variable exchanges its payload bits and stays a float.
    DefineScalar("@M_my_luck@GLOBAL");
    Var("@M_my_luck@GLOBAL")->type = kTypeFloat;
    Var("@M_my_luck@GLOBAL")->f = 1.5f;
    MahjongLoadVars();
    float bits = 0;
    std::memcpy(&bits, &GetMahjongState().myLuck, sizeof bits);
    EXPECT_EQ(bits, 1.5f);
    GetMahjongState().myLuck = 7;
    MahjongStoreVars();
    EXPECT_EQ(Var("@M_my_luck@GLOBAL")->type, kTypeFloat);
    EXPECT_EQ(Var("@M_my_luck@GLOBAL")->i, 7);
}

TEST_F(StateExchangeTest, RulesTakeEffectAtTheNextBuiltinAndResultsAreRewritten) {
    Int("#kuitan@CONFIG") = 1;
    EXPECT_EQ(Call("kaze_set"), 0);
    EXPECT_EQ(GetMahjongState().ruleOpenTanyao, 1);
    Int("#kuitan@CONFIG") = 0;
    EXPECT_EQ(GetMahjongState().ruleOpenTanyao, 1);  // stale until the next load
    EXPECT_EQ(Call("MahjongDraw"), -1);
    EXPECT_EQ(GetMahjongState().ruleOpenTanyao, 0);
    // A script's write to a result is undone by the next storing built-in.
    GetMahjongState().scoreTotal = 80;
    GetMahjongState().yakuNumbers[0] = 3;
    Int("@M_yaku_score@GLOBAL") = 12345;
    Element("@M_yaku_no#@GLOBAL", 0) = 9;
    EXPECT_EQ(Call("MahjongReturnTile", {110}), 0);
    EXPECT_EQ(Int("@M_yaku_score@GLOBAL"), 80);
    EXPECT_EQ(Element("@M_yaku_no#@GLOBAL", 0), 3);
    EXPECT_EQ(GetMahjongState().scoreTotal, 80);  // never loaded
}

}  // namespace
