// Variables by name: the decorated name, reads across the persistent,
// global and thread tables and groups, the scope set_variable picks from
// the first character, its refusals, and a record variable set to a word.
#include "engine/variable_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/hash.h"
#include "engine/variables.h"
#include "tests/engine/builtin_call_fixture.h"

namespace {

class VariableBuiltinsTest : public BuiltinCallFixture {
protected:
    void SetUp() override {
        BuiltinCallFixture::SetUp();
        // CallInt is given built-ins by name, so they have to be registered before a test body
        // runs; the base fixture is set up first.
        RegisterVariableBuiltins();
    }

    // Stores an int (or float bits) variable in the scope of its sigil.
    static TScriptValue* Store(const std::string& decorated, int scope, int16_t type, int32_t word) {
        TScriptValue v{};
        v.hash = Crc32String(decorated.c_str());
        v.type = type;
        v.scope = static_cast<int16_t>(scope);
        v.i = word;
        // Hands back the table's own entry rather than v, so a test can retype or rewrite the
        // variable through the pointer.
        return StoreVariable(&v, nullptr);
    }
    // Hashes the text as given: the name must already carry its group, and the result is null when
    // the scope holds no such variable.
    static TScriptValue* Find(const std::string& decorated, int scope) {
        return FindVariable(Crc32String(decorated.c_str()), scope, nullptr);
    }
    static bool ShownBoxContains(const std::string& utf8) {
        // Boxes pile up until HeadlessClearShownBoxes, so a match may come from an earlier call of
        // the same test.
        for (const std::string& box : platform::HeadlessShownBoxes())
            if (box.find(utf8) != std::string::npos) return true;
        return false;
    }
};

TEST_F(VariableBuiltinsTest, NamesAreDecoratedWithTheGlobalGroupUnlessTheyHaveOne) {
    // 3001 bytes, expected to come out at exactly kDecoratedNameMax: the cut leaves 7 bytes for
    // "@GLOBAL".
    const std::string longName = "@" + std::string(3000, 'n');
    // 2103 bytes with the group's '@' at offset 2001; since the group is there already, no suffix
    // is appended and the cut is plain.
    const std::string grouped = "@" + std::string(2000, 'n') + "@G" + std::string(100, 'x');
    struct Case {
        std::string name;
        std::string expected;
        const char* shows;
    };
    const Case cases[] = {
        {"@score", "@score@GLOBAL", "the global sigil is not a group"},
        {"#flag@CONFIG", "#flag@CONFIG", "a name with its group stays"},
        {"%count", "%count@GLOBAL", "per-thread names get the group too"},
        {"@", "@@GLOBAL", "the sigil alone"},
        {"@" + Sj("名前　"), "@" + Sj("名前　") + "@GLOBAL",
         "a trail byte 0x40 (the full-width blank) is no '@'"},
        {longName, longName.substr(0, kDecoratedNameMax - 7) + "@GLOBAL", "a long name is cut before the group"},
        {grouped, grouped.substr(0, kDecoratedNameMax), "a long name with its group is cut to the limit"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecorateVariableName(c.name), c.expected) << c.shows;
}

TEST_F(VariableBuiltinsTest, GetVariableFindsEveryScopeAndGroup) {
    Store("#flag@CONFIG", kScopePersistent, kTypeInt, 11);
    Store("@score@GLOBAL", kScopeGlobal, kTypeInt, 22);
    Store("%step@GLOBAL", kScopeThread, kTypeInt, 33);
    TScriptValue* rate = Store("@rate@GLOBAL", kScopeGlobal, kTypeFloat, 0);
    rate->f = 1.5f;
    TScriptValue* text = Store("@title$@GLOBAL", kScopeGlobal, kTypeInt, 0);
    // The entry is still an int here, so no record is let go; its type must be string before
    // InitValue, which makes the default that type calls for.
    ReleaseValue(text);
    text->type = kTypeString;
    InitValue(text);
    struct Case {
        const char* name;
        int32_t expected;
        const char* shows;
    };
    int32_t rateBits = 0;
    static_assert(sizeof rateBits == sizeof(float));
    const float oneAndHalf = 1.5f;
    // Copies the bits of 1.5f (0x3FC00000) instead of converting, which would give 1, because
    // get_variable returns the word as it stands.
    std::memcpy(&rateBits, &oneAndHalf, sizeof rateBits);
    const Case cases[] = {
        {"#flag@CONFIG", 11, "a persistent variable of its own group"},
        {"@score", 22, "a global variable, decorated"},
        {"%step", 33, "the current thread's variable"},
        {"@rate", rateBits, "a float gives its bits"},
        {"@title$", 1, "a string gives a number of no meaning, not its address"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallInt("get_variable", {Text(c.name)}), c.expected) << c.shows;
        EXPECT_EQ(CallInt("get_variable_quiet", {Text(c.name)}), c.expected) << c.shows;
    }

    // Another thread has its own table: its %step is not this one.
    TScriptThread* other = NewThread(-1);
    TScriptThread* previous = SwitchThread(other);
    // The quiet form is needed: %step is missing from this thread's table, and a reported miss
    // would spoil the empty box list checked below.
    EXPECT_EQ(CallInt("get_variable_quiet", {Text("%step")}), 0);
    SwitchThread(previous);
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
}

TEST_F(VariableBuiltinsTest, AMissingVariableIsReportedUnlessQuiet) {
    // Runs before the reporting call, as the box list can be seen empty only while nothing has
    // been shown.
    EXPECT_EQ(CallInt("get_variable_quiet", {Text("@nowhere")}), 0);
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
    EXPECT_EQ(CallInt("get_variable", {Text("@nowhere")}), 0);
    EXPECT_TRUE(ShownBoxContains("get_variable : 変数[ @nowhere@GLOBAL ]は存在しません"));
    // Unlike the push opcodes, which append a variable they do not find.
    EXPECT_EQ(Find("@nowhere@GLOBAL", kScopeGlobal), nullptr) << "a read creates nothing";
}

TEST_F(VariableBuiltinsTest, SetVariableStoresInTheScopeOfTheFirstCharacter) {
    struct Case {
        const char* name;
        const char* decorated;
        int scope;
        const char* shows;
    };
    const Case cases[] = {
        {"#seen", "#seen@GLOBAL", kScopePersistent, "'#' persistent"},
        {"@score", "@score@GLOBAL", kScopeGlobal, "'@' global"},
        {"%step", "%step@GLOBAL", kScopeThread, "'%' the current thread"},
        {"#flag@CONFIG", "#flag@CONFIG", kScopePersistent, "a group of its own"},
    };
    int32_t value = 100;
    for (const Case& c : cases) {
        EXPECT_EQ(CallInt("set_variable", {Text(c.name), Int(value)}), 0) << c.shows;
        const TScriptValue* v = Find(c.decorated, c.scope);
        ASSERT_NE(v, nullptr) << c.shows;
        EXPECT_EQ(v->type, kTypeInt) << c.shows;
        EXPECT_EQ(v->i, value) << c.shows;
        // A second set replaces the word of the same variable.
        CallInt("set_variable", {Text(c.name), Int(value + 1)});
        // The same pointer means the entry was rewritten in place; a second entry with the same
        // hash would leave v at the old value.
        EXPECT_EQ(Find(c.decorated, c.scope), v) << c.shows;
        EXPECT_EQ(v->i, value + 1) << c.shows;
        EXPECT_EQ(CallInt("get_variable", {Text(c.name)}), value + 1) << c.shows;
        // Distinct values (100, 110, 120, 130) keep a read from the wrong scope from matching by
        // chance.
        value += 10;
    }
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
}

TEST_F(VariableBuiltinsTest, SetVariableRefusesLocalsAndNamesWithoutAScope) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"_local", "set_variable : [ _local@GLOBAL ]ローカル変数は設定できません"},
        {"score", "set_variable : [ score@GLOBAL ]変数名が間違っています"},
    };
    for (const Case& c : cases) {
        platform::HeadlessClearShownBoxes();
        // Both refusals return 0, as a successful set does, so the box and the unchanged table
        // counts are what show that nothing was stored.
        const int globals = GetGlobalVars()->count;
        const int eternals = GetEternalVars()->count;
        EXPECT_EQ(CallInt("set_variable", {Text(c.name), Int(5)}), 0) << c.name;
        EXPECT_TRUE(ShownBoxContains(c.message)) << c.name;
        EXPECT_EQ(GetGlobalVars()->count, globals) << c.name;
        EXPECT_EQ(GetEternalVars()->count, eternals) << c.name;
    }
}

TEST_F(VariableBuiltinsTest, SetVariableKeepsAFloatsBitsAndTurnsARecordVariableIntoAnInt) {
    TScriptValue* rate = Store("@rate@GLOBAL", kScopeGlobal, kTypeFloat, 0);
    // The float variable takes the word unconverted: 0x3FC00000 is 1.5f bit for bit, while
    // converting the integer would give 1069547520.
    CallInt("set_variable", {Text("@rate"), Int(0x3FC00000)});
    EXPECT_EQ(rate->type, kTypeFloat);
    EXPECT_EQ(rate->f, 1.5f);

    TScriptValue* text = Store("@title$@GLOBAL", kScopeGlobal, kTypeInt, 0);
    text->type = kTypeString;
    // Overwrites the word without a release, which holds because the entry was stored as an int 0.
    text->str = NewScriptStringZ("held");
    TScriptString* record = text->str;
    RetainString(record);  // the test's own reference, to see the variable let go
    ASSERT_EQ(record->refs, 2);
    CallInt("set_variable", {Text("@title$"), Int(7)});
    // The release has to come before the word is replaced, since afterwards the record's pointer
    // is gone; the count falls from 2 to 1.
    EXPECT_EQ(text->type, kTypeInt);
    EXPECT_EQ(text->i, 7);
    EXPECT_EQ(record->refs, 1) << "the variable's reference is released";
    ReleaseString(record);

    // A string argument has no word: the variable gets 0, not an address.
    CallInt("set_variable", {Text("@score"), Text("not a number")});
    // @score did not exist before, so the call also creates it.
    EXPECT_EQ(Find("@score@GLOBAL", kScopeGlobal)->i, 0);
}

}  // namespace
