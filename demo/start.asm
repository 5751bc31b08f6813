; The demo's start object.
; "$init@GLOBAL" sets a global, registers the start-event handler, logs,
; draws the demo's picture into the display page (a background, a band and
; two squares), logs the page's size and shows the picture for half a second.
; Every run counts itself in a persistent variable, starts a worker thread,
; calls a function, waits for the worker, logs what it saw and ends; the
; engine then restarts from "start". The second run ends the game with
; system_end. (The debug log, debugout.log, is written in development mode:
; the demo ships its scripts in a data folder, which selects it.)
; Built-in arguments are pushed last first: the first argument is on top.

.func $init@GLOBAL
    SetLineNumber 1
    PushStringConst "Lumeto demo"
    AssignStringPop global string @title@GLOBAL
    PushIntConst 0x68CE33E1                 ; the handler: Crc32String("$on_start@GLOBAL")
    ; The start event's name; its CRC-32 is the start event key 0x38579896.
    PushStringConst "START_EVENT_\xE9\xF4\x11 "
    CallBuiltinDrop event_hook 2
    SetLineNumber 2
    PushVariable global string @title@GLOBAL
    PushStringConst "init"
    CallBuiltinDrop debugout 2
    SetLineNumber 3
    CallBuiltin get_frontbuffer 0
    AssignIntPop global int @screen@GLOBAL
    ; grp_boxfill: page, x, y, width, height, colour (r | g << 8 | b << 16).
    PushIntConst 0x603020                   ; dark blue
    PushIntConst 480
    PushIntConst 640
    PushIntConst 0
    PushIntConst 0
    PushVariable global int @screen@GLOBAL
    CallBuiltinDrop grp_boxfill 6
    PushIntConst 0x3040E0                   ; red
    PushIntConst 120
    PushIntConst 560
    PushIntConst 40
    PushIntConst 40
    PushVariable global int @screen@GLOBAL
    CallBuiltinDrop grp_boxfill 6
    PushIntConst 0x60C040                   ; green
    PushIntConst 160
    PushIntConst 160
    PushIntConst 240
    PushIntConst 80
    PushVariable global int @screen@GLOBAL
    CallBuiltinDrop grp_boxfill 6
    PushIntConst 0x40D0F0                   ; yellow
    PushIntConst 160
    PushIntConst 160
    PushIntConst 240
    PushIntConst 400
    PushVariable global int @screen@GLOBAL
    CallBuiltinDrop grp_boxfill 6
    PushVariable global int @screen@GLOBAL
    CallBuiltin page_len_y 1
    PushVariable global int @screen@GLOBAL
    CallBuiltin page_len_x 1
    PushStringConst "screen"
    CallBuiltinDrop debugout 3
    SetLineNumber 4
    PushIntConst 500
    CallBuiltinDrop wait 1
    PushIntConst 0
    ReturnFromFunction

; The start event: (came from a load, text, message-window flag).
.func $on_start@GLOBAL
    SetLineNumber 10
    PushVariable local int _from_load slot=-2
    PushVariable local string _text slot=-3
    PushVariable local int _window slot=-4
    PushStringConst "start event"
    CallBuiltinDrop debugout 4
    PushIntConst 0
    ReturnFromFunction

.entry
    SetLineNumber 20
    PushIntConst 1
    AddAssignIntPop persistent int #runs@GLOBAL
    PushIntConst 0
    AssignIntPop global int @count@GLOBAL
    PushIntConst 0x02CED9CD                 ; Crc32String("$worker@GLOBAL")
    CallBuiltinDrop thread_begin 1
    SetLineNumber 21
    PushIntConst 21
    CallScriptFunction $double@GLOBAL 1
    AssignIntPop global int @doubled@GLOBAL
wait_for_worker:
    SetLineNumber 22
    PushIntConst 10
    CallBuiltinDrop wait 1
    PushVariable global int @count@GLOBAL
    PushIntConst 3
    LessInt
    JumpIfTrue wait_for_worker
    SetLineNumber 23
    PushVariable global int @doubled@GLOBAL
    PushVariable global int @count@GLOBAL
    PushVariable persistent int #runs@GLOBAL
    PushStringConst "run"
    CallBuiltinDrop debugout 4
    PushVariable persistent int #runs@GLOBAL
    PushIntConst 2
    GreaterEqualInt
    JumpIfTrue finish
    PushIntConst 0
    ReturnFromFunction                      ; thread 0 ends: the next run starts
finish:
    SetLineNumber 24
    PushStringConst "end"
    CallBuiltinDrop debugout 1
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction

.func $worker@GLOBAL
worker_loop:
    SetLineNumber 30
    PushIntConst 1
    AddAssignIntPop global int @count@GLOBAL
    PushIntConst 5
    CallBuiltinDrop wait 1
    PushVariable global int @count@GLOBAL
    PushIntConst 3
    LessInt
    JumpIfTrue worker_loop
    PushIntConst 0
    ReturnFromFunction

.func $double@GLOBAL
    SetLineNumber 40
    CheckArguments int
    PushVariable local int _n slot=-2
    PushIntConst 2
    MulInt
    ReturnFromFunction
