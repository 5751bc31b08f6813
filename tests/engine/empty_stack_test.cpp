// Opcodes run on a stack that holds fewer values than they take: each one
// reports the missing values and the thread goes on, never reading below
// the stack.
#include <string>

#include "engine/dispatcher.h"
#include "tests/support/vm_fixture.h"

namespace {

class EmptyStackTest : public VmFixture {
protected:
    void SetUp() override {
        VmFixture::SetUp();
        ClearBuiltins();
        RegisterEngineCoreBuiltins();
    }
    void TearDown() override {
        VmFixture::TearDown();
        ClearBuiltins();
    }
};

TEST_F(EmptyStackTest, OpcodesReportMissingValuesAndTheThreadGoesOn) {
    // Each body runs first thing in a fresh thread, whose stack holds only
    // the argument count.
    const char* bodies[] = {
        "PushArrayElement global int @a@GLOBAL idx=2",
        "PushArrayElement thread string %a@GLOBAL idx=3",
    };
    for (const char* body : bodies) {
        SetUp();
        std::string text = std::string(".func main\n    ") + body +
                           "\n    PushIntConst 7\n    AssignIntPop global int @after@GLOBAL\n    ReturnFromFunction\n";
        TScriptObject* object = Load("empty", text);
        ASSERT_NE(object, nullptr) << body;
        main_thread->frames[0].code = Function(object, "main");
        RunPasses(1);
        EXPECT_GE(BoxesContaining("スタックに値がありません"), 1) << body;
        EXPECT_EQ(GlobalInt("@after@GLOBAL"), 7) << body << ": the thread goes on behind the report";
        TearDown();
    }
}

}  // namespace
