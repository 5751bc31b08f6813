; A switch table, string compares and string assignments.
.func main
.entry
    AllocLocals int string float[]
    PushIntConst 1
    SwitchJump e0 e1 e2
e0:
    PushIntConst 10
    Jump done
e1:
    PushStringConst "abc"
    PushStringConst "ABC"
    CaseJumpUnlessEqual e2
    PushIntConst 11
    Jump done
e2:
    PushIntConst 12
done:
    AssignIntPop global int @r@GLOBAL
    PushStringConst "text"
    AssignStringPop global string @s@GLOBAL
    PushVariable local float[] _f slot=2
    AssignFloatArrayPop global float[] @f@GLOBAL
    ReturnFromFunction
