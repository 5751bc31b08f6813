; Recursion with a cached call target, arguments and a dropped result.
.func fact
    CheckArguments int
    PushVariable local int _n slot=-2
    PushIntConst 1
    LessEqualInt
    JumpIfFalse recurse
    PushIntConst 1
    ReturnFromFunction
recurse:
    PushVariable local int _n slot=-2
    PushVariable local int _n slot=-2
    PushIntConst 1
    SubInt
    CallScriptFunction fact 1
    MulInt
    ReturnFromFunction
.func main
.entry
    PushIntConst 5
    CallScriptFunction fact 1
    AssignIntPop global int @r@GLOBAL
    PushIntConst 3
    CallScriptFunctionDrop fact 1
    ReturnFromFunction
