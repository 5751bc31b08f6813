; Event targets, an unwind target and a call that unwinds to it.
.func inner
    UnwindToTarget
    PushIntConst 1
    AssignIntPop global int @inner@GLOBAL
    ReturnFromFunction
.func main
.entry
    SetEventTargets fired
    SetEventTargetB fired
    SetUnwindTarget resume
    CallScriptFunctionDrop inner 0
    PushIntConst 5
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
resume:
    PushIntConst 7
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
fired:
    PushIntConst 2
    AssignIntPop global int @r@GLOBAL
    ReturnFromFunction
