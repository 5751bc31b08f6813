; A second thread that waits in a loop while the first waits too.
.func worker
    PushIntConst 3
    AssignIntPop thread int %n@GLOBAL
loop:
    PushIntConst 10
    CallBuiltinDrop wait 1
    PushVariable thread int %n@GLOBAL inc=predec
    JumpIfTrue loop
    ReturnFromFunction
.func main
.entry
    PushIntConst 0x9fb2bf62   ; hash of "worker"
    CallBuiltinDrop thread_begin 1
    PushIntConst 30
    CallBuiltinDrop wait 1
    ReturnFromFunction
