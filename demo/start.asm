; The demo game: a short scene in three screens.
;
;   1. A morning park (bg_park.png) with Mina (mina.png, its alpha channel
;      gives her soft edges), music (bgm_intro.ogg once, then bgm_loop.ogg
;      looping) and two lines in the message window (window.bmp is its
;      frame), the first with her voice (mina_01.ogg).
;   2. A choice of two, made of click areas; a chime (chime.wav) sounds when
;      one is taken.
;   3. The evening path (bg_evening.jpg) or the café (bg_cafe.png), two more
;      lines, and the end ("おしまい"), which calls system_end.
;
; The scene starts in auto mode: every line stays for kAutoWait, and a
; choice left alone takes the first entry after kChoiceTimeout, so the demo
; runs to its end by itself (as it does headless and in the tests). A click on the
; picture shows the next line at once and ends auto mode, so the player
; reads on at their own pace (the window's menu turns auto mode on again).
; The buttons in the top right corner open the scene's own save and load
; screens (three slots); the window's menu and F2 / F3 ask for the same
; screens through the save-screen and load-screen events.
;
; How to read this file:
; - Built-in arguments are pushed last first: the first argument is on top.
;   "grp_boxfill(page, x, y, w, h, colour)" pushes colour, h, w, y, x, page.
; - Our own functions get their arguments the other way round, in the order
;   they were pushed: the last one pushed is slot -2, the one before it
;   slot -3, and so on (slot -1 holds the count). Locals made by AllocLocals
;   are slots 0, 1, ...
; - Colours are r | g << 8 | b << 16.
; - Texts are written in UTF-8 and stored as Shift-JIS (.encoding cp932).
; - Macros (.macro ... .endm) stand for the lines they hold; their
;   parameters are in capitals, so they never take the place of a word such
;   as a built-in's name.
; - Everything the scene shows is made by $make_screen@GLOBAL when a run
;   starts: the pages and the sprites that show them, bottom to top. What a
;   screen shows lives in global variables (@bg@GLOBAL, ...), which a save
;   keeps, so after a load $restore_screen@GLOBAL draws it again.
; - debugout writes the scene's progress to debugout.log (development mode:
;   the scripts ship in the "update" data folder).

.encoding cp932

; Timing (ms) and layout. The tests that watch the demo know these too.
.const kFadeStep 32                     ; transparency levels per frame of a fade
.const kAutoWait 1000
.const kChoiceTimeout 2000
.const kFace "ＭＳ ゴシック"
.const kCharaX 400
.const kCharaY 120
.const kWindowX 20
.const kWindowY 340
.const kPlateX 32
.const kPlateY 304
.const kButtonsX 482
.const kButtonsY 8
.const kMenuX 140
.const kMenuY 150
.const kPanelX 120
.const kPanelY 90
.const kAway -9999

; Colours.
.const kWhite 0xFFFFFF
.const kBlack 0x000000
.const kBorder 0xF5DCD2                 ; (210, 220, 245)
.const kFill 0x643228                   ; (40, 50, 100)
.const kHover 0xBE6E5A                  ; (90, 110, 190)
.const kPanelFill 0x3C1E19              ; (25, 30, 60)

; Click-area ids: the menu's entries, the corner buttons, the save slots and
; the save screen's back button.
.const kEntryWalk 1
.const kEntryCafe 2
.const kSaveButton 11
.const kLoadButton 12
.const kFirstSlot 21
.const kBackButton 29

; Events the engine raises by the CRC-32 of their names: the start of every
; run, and the player's requests for the save and the load screen (the
; names are made to hash to 0x38579896, 0x7CE76169 and 0xAAF02220).
.const kStartEvent "START_EVENT_\xE9\xF4\x11 "
.const kSaveScreenEvent "SAVE_SCREEN_425_cyzH"
.const kLoadScreenEvent "LOAD_SCREEN_466_GRiO"

; move SPRITE X Y: places a sprite (a global holding its handle).
.macro move SPRITE X Y
    PushIntConst Y
    PushIntConst X
    PushVariable global int SPRITE
    CallBuiltinDrop sprite_move 3
.endm

; hide SPRITE: moves it out of the picture.
.macro hide SPRITE
    move SPRITE kAway kAway
.endm

; make_sprite PAGE SPRITE: a sprite showing the whole page on the display.
.macro make_sprite PAGE SPRITE
    PushVariable global int PAGE
    CallBuiltin sprite_create 1
    AssignIntPop global int SPRITE
.endm

; area ID X Y W H CLICK: a click area that lights up under the pointer
; and calls CLICK (a hash(...) of a function) when it is clicked.
.macro area ID X Y W H CLICK
    PushIntConst CLICK
    PushIntConst hash($area_leave@GLOBAL)
    PushIntConst hash($area_enter@GLOBAL)
    PushIntConst H
    PushIntConst W
    PushIntConst Y
    PushIntConst X
    PushIntConst ID
    CallBuiltinDrop clickarea_add 8
.endm

; set VARIABLE N: a global int.
.macro set VARIABLE VALUE
    PushIntConst VALUE
    AssignIntPop global int VARIABLE
.endm

; log TEXT: one entry of debugout.log.
.macro log TEXT
    PushStringConst TEXT
    CallBuiltinDrop debugout 1
.endm

; fade LEVEL: the black curtain over everything goes to LEVEL (0 black,
; 255 gone), and the script waits for it.
.macro fade LEVEL
    PushIntConst LEVEL
    CallScriptFunctionDrop $fade_to@GLOBAL 1
.endm

; box PAGE X Y W H FILL: a box with a light border.
.macro box PAGE X Y W H FILL
    PushVariable global int PAGE
    PushIntConst X
    PushIntConst Y
    PushIntConst W
    PushIntConst H
    PushIntConst FILL
    CallScriptFunctionDrop $draw_box@GLOBAL 6
.endm

; label PAGE X Y W H SIZE TEXT: white text centred in a box.
.macro label PAGE X Y W H SIZE TEXT
    PushVariable global int PAGE
    PushIntConst X
    PushIntConst Y
    PushIntConst W
    PushIntConst H
    PushIntConst SIZE
    PushStringConst TEXT
    CallScriptFunctionDrop $draw_label@GLOBAL 7
.endm

; say LINE NAME TEXT: one line of the story. A save point first (a save
; made while the line shows comes back to this point), then the speaker's
; name plate (none for an empty name), the text in the message window, and
; the wait for a click or the auto time. LINE numbers the line for the
; debug log and the read marks.
.macro say LINE NAME TEXT
    SetLineNumber LINE
    PushVariable global string @chapter@GLOBAL
    CallBuiltinDrop save_point 1
    PushStringConst NAME
    CallScriptFunctionDrop $show_speaker@GLOBAL 1
    AddPendingText TEXT
    message
    PushIntConst LINE
    CallScriptFunctionDrop $wait_line@GLOBAL 1
.endm

; say_voiced LINE NAME VOICE TEXT: the same with a voice file.
.macro say_voiced LINE NAME VOICE TEXT
    SetLineNumber LINE
    PushVariable global string @chapter@GLOBAL
    CallBuiltinDrop save_point 1
    PushStringConst NAME
    CallScriptFunctionDrop $show_speaker@GLOBAL 1
    PushStringConst VOICE
    CallBuiltinDrop voice 1
    AddPendingText TEXT
    message
    PushIntConst LINE
    CallScriptFunctionDrop $wait_line@GLOBAL 1
.endm

; --------------------------------------------------------------------------
; Set-up, once per start of the program: the event handlers.

.func $init@GLOBAL
    SetLineNumber 1
    PushIntConst hash($on_start@GLOBAL)
    PushStringConst kStartEvent
    CallBuiltinDrop event_hook 2
    PushIntConst hash($on_save_request@GLOBAL)
    PushStringConst kSaveScreenEvent
    CallBuiltinDrop event_hook 2
    PushIntConst hash($on_load_request@GLOBAL)
    PushStringConst kLoadScreenEvent
    CallBuiltinDrop event_hook 2

    log "init"
    PushIntConst 0
    ReturnFromFunction

; --------------------------------------------------------------------------
; The story.

.entry
    SetLineNumber 10
    CallBuiltinDrop save_menu_enable 0      ; saving from the menu and keys
    CallBuiltinDrop save_enable 0           ; save points are taken
    CallBuiltinDrop set_auto_mode 0
    log "start"

    ; Screen 1: the park in the morning.
    PushStringConst "朝の公園"
    AssignStringPop global string @chapter@GLOBAL
    PushStringConst "bg_park"
    AssignStringPop global string @bg@GLOBAL
    set @chara_shown@GLOBAL 1
    CallScriptFunctionDrop $show_scene@GLOBAL 0
    PushStringConst "bgm_loop"
    PushStringConst "bgm_intro"
    CallBuiltinDrop music_with_loop_file 2
    say_voiced 11 "ミナ" "mina_01" "「おはよう！　今日はいい天気だね。」"
    say 12 "ミナ" "「ねえ、これからどうしようか？」"

    ; Screen 2: the choice.
    SetLineNumber 13
    CallScriptFunction $choose@GLOBAL 0
    PushIntConst kEntryCafe
    EqualInt
    JumpIfTrue cafe

    ; Screen 3, first way: the path in the evening.
    SetLineNumber 20
    PushStringConst "夕暮れの道"
    AssignStringPop global string @chapter@GLOBAL
    PushStringConst "bg_evening"
    AssignStringPop global string @bg@GLOBAL
    CallScriptFunctionDrop $show_scene@GLOBAL 0
    say 21 "ミナ" "「歩いていたら、もう夕方だね。」"
    say 22 "" "二人は夕焼けの中をゆっくり歩いた。"
    Jump ending

    ; Screen 3, second way: the café.
cafe:
    SetLineNumber 30
    PushStringConst "喫茶店"
    AssignStringPop global string @chapter@GLOBAL
    PushStringConst "bg_cafe"
    AssignStringPop global string @bg@GLOBAL
    CallScriptFunctionDrop $show_scene@GLOBAL 0
    say 31 "ミナ" "「ここのケーキ、おいしいんだよ。」"
    say 32 "" "窓の外を眺めながら、のんびり過ごした。"

    ; The end: a black screen with "おしまい", the music fades, and
    ; system_end ends the program with exit code 0.
ending:
    SetLineNumber 90
    CallBuiltinDrop clickarea_clear 0
    fade 0
    hide @chara_sprite@GLOBAL
    hide @window_sprite@GLOBAL
    hide @plate_sprite@GLOBAL
    hide @buttons_sprite@GLOBAL
    PushIntConst kBlack
    PushIntConst 480
    PushIntConst 640
    PushIntConst 0
    PushIntConst 0
    PushVariable global int @bg_page@GLOBAL
    CallBuiltinDrop grp_boxfill 6
    label @bg_page@GLOBAL 0 180 640 60 40 "おしまい"
    label @bg_page@GLOBAL 0 250 640 30 20 "Lumeto demo"
    fade 255
    log "end"
    PushIntConst 1000
    CallBuiltinDrop music_fadeout 1
    PushIntConst 1500
    CallBuiltinDrop wait 1
    CallBuiltinDrop system_end 0
    PushIntConst 0
    ReturnFromFunction

; --------------------------------------------------------------------------
; Screens.

; The pages and the sprites that show them, bottom to top, made at the start
; of every run (a run begins with fresh global variables, and the reset
; before it frees what the last run made), and the message window's text
; area, font and colour.
.func $make_screen@GLOBAL
    ; The background: a page the screens draw their pictures into.
    PushIntConst 480
    PushIntConst 640
    CallBuiltin page_create 2
    AssignIntPop global int @bg_page@GLOBAL
    make_sprite @bg_page@GLOBAL @bg_sprite@GLOBAL
    ; Mina: mina.png with its alpha channel as the page's alpha page.
    PushStringConst "mina"
    CallBuiltin page_create_file_withalfa 1
    AssignIntPop global int @chara_page@GLOBAL
    make_sprite @chara_page@GLOBAL @chara_sprite@GLOBAL
    ; The message window: its frame (window.bmp) is copied into it before
    ; every line.
    PushStringConst "window"
    CallBuiltin page_create_file 1
    AssignIntPop global int @frame_page@GLOBAL
    PushIntConst 130
    PushIntConst 600
    CallBuiltin page_create 2
    AssignIntPop global int @window_page@GLOBAL
    make_sprite @window_page@GLOBAL @window_sprite@GLOBAL
    ; The speaker's name plate.
    PushIntConst 34
    PushIntConst 180
    CallBuiltin page_create 2
    AssignIntPop global int @plate_page@GLOBAL
    make_sprite @plate_page@GLOBAL @plate_sprite@GLOBAL
    ; The two buttons in the corner, the six columns between them
    ; transparent.
    PushIntConst 28
    PushIntConst 150
    CallBuiltin page_create_withalfa 2
    AssignIntPop global int @buttons_page@GLOBAL
    PushIntConst 255
    PushIntConst 28
    PushIntConst 6
    PushIntConst 0
    PushIntConst 72
    PushVariable global int @buttons_page@GLOBAL
    CallBuiltin get_alfapage 1
    CallBuiltinDrop grp_boxfill 6
    make_sprite @buttons_page@GLOBAL @buttons_sprite@GLOBAL
    PushIntConst kSaveButton
    PushIntConst 0
    CallScriptFunctionDrop $draw_button@GLOBAL 2
    PushIntConst kLoadButton
    PushIntConst 0
    CallScriptFunctionDrop $draw_button@GLOBAL 2
    ; The choice menu: two entries on one page, the rows between them
    ; transparent in its alpha page (0 opaque, 255 transparent), and the
    ; save and load screen.
    PushIntConst 112
    PushIntConst 360
    CallBuiltin page_create_withalfa 2
    AssignIntPop global int @menu_page@GLOBAL
    PushIntConst 255
    PushIntConst 16
    PushIntConst 360
    PushIntConst 48
    PushIntConst 0
    PushVariable global int @menu_page@GLOBAL
    CallBuiltin get_alfapage 1
    CallBuiltinDrop grp_boxfill 6
    make_sprite @menu_page@GLOBAL @menu_sprite@GLOBAL
    PushIntConst 300
    PushIntConst 400
    CallBuiltin page_create 2
    AssignIntPop global int @panel_page@GLOBAL
    make_sprite @panel_page@GLOBAL @panel_sprite@GLOBAL
    ; The curtain: black over everything, faded out to show a screen.
    PushIntConst 480
    PushIntConst 640
    CallBuiltin page_create 2
    AssignIntPop global int @curtain_page@GLOBAL
    make_sprite @curtain_page@GLOBAL @curtain@GLOBAL
    set @curtain_level@GLOBAL 0
    PushIntConst 100
    PushIntConst 552
    PushIntConst 18
    PushIntConst 24
    PushVariable global int @window_page@GLOBAL
    CallBuiltinDrop console_set 5
    PushIntConst 22
    PushStringConst kFace
    CallBuiltinDrop console_font 2
    PushIntConst -1                         ; no edge
    PushIntConst kWhite
    CallBuiltinDrop console_color 2
    PushIntConst 0
    ReturnFromFunction

; Draws the screen the globals describe: @bg@GLOBAL into the background,
; Mina when @chara_shown@GLOBAL, an empty message window, the buttons; the
; menu, the save screen and the name plate stay away.
.func $draw_scene@GLOBAL
    PushIntConst 0
    PushIntConst 0
    PushVariable global string @bg@GLOBAL
    PushVariable global int @bg_page@GLOBAL
    CallBuiltinDrop pic_unpack 4
    move @bg_sprite@GLOBAL 0 0
    hide @chara_sprite@GLOBAL
    PushVariable global int @chara_shown@GLOBAL
    JumpIfFalse no_chara
    move @chara_sprite@GLOBAL kCharaX kCharaY
no_chara:
    CallScriptFunctionDrop $clear_window@GLOBAL 0
    move @window_sprite@GLOBAL kWindowX kWindowY
    hide @plate_sprite@GLOBAL
    move @buttons_sprite@GLOBAL kButtonsX kButtonsY
    hide @menu_sprite@GLOBAL
    hide @panel_sprite@GLOBAL
    move @curtain@GLOBAL 0 0
    PushIntConst 0
    ReturnFromFunction

; A new screen: fade to black, draw it, fade in.
.func $show_scene@GLOBAL
    fade 0
    CallScriptFunctionDrop $draw_scene@GLOBAL 0
    set @rebuild@GLOBAL 1                   ; the line waits make their click areas anew
    fade 255
    PushVariable global string @bg@GLOBAL
    PushStringConst "scene"
    CallBuiltinDrop debugout 2
    PushIntConst 0
    ReturnFromFunction

; (level): the curtain's transparency goes to the level one step every
; 30 ms (@curtain_level@GLOBAL holds where it stands).
.func $fade_to@GLOBAL
fade_loop:
    PushVariable global int @curtain_level@GLOBAL
    PushVariable local int _level slot=-2
    EqualInt
    JumpIfTrue fade_done
    PushVariable global int @curtain_level@GLOBAL
    PushVariable local int _level slot=-2
    LessInt
    JumpIfTrue fade_up
    PushVariable global int @curtain_level@GLOBAL     ; down: no lower than the level
    PushIntConst kFadeStep
    SubInt
    PushVariable local int _level slot=-2
    CallBuiltin max 2
    AssignIntPop global int @curtain_level@GLOBAL
    Jump fade_show
fade_up:
    PushVariable global int @curtain_level@GLOBAL     ; up: no higher than the level
    PushIntConst kFadeStep
    AddInt
    PushVariable local int _level slot=-2
    CallBuiltin min 2
    AssignIntPop global int @curtain_level@GLOBAL
fade_show:
    PushVariable global int @curtain_level@GLOBAL
    PushVariable global int @curtain@GLOBAL
    CallBuiltinDrop sprite_alfa_set 2
    PushIntConst 30
    CallBuiltinDrop wait 1
    Jump fade_loop
fade_done:
    PushIntConst 0
    ReturnFromFunction

; After a load: the saved globals say what the screen showed.
.func $restore_screen@GLOBAL
    CallScriptFunctionDrop $draw_scene@GLOBAL 0
    set @curtain_level@GLOBAL 255
    PushIntConst 255
    PushVariable global int @curtain@GLOBAL
    CallBuiltinDrop sprite_alfa_set 2
    set @rebuild@GLOBAL 1
    PushIntConst 0
    ReturnFromFunction

; The message window's frame again, and the text cursor back to its start.
.func $clear_window@GLOBAL
    PushIntConst 0
    PushIntConst 0
    PushVariable global int @window_page@GLOBAL
    PushIntConst 130
    PushIntConst 600
    PushIntConst 0
    PushIntConst 0
    PushVariable global int @frame_page@GLOBAL
    CallBuiltinDrop grp_copy 8
    CallBuiltinDrop console_cls 0
    PushIntConst 0
    ReturnFromFunction

; Before a line: an empty window and the speaker's name (slot -2) on the
; plate; no plate for an empty name.
.func $show_speaker@GLOBAL
    CallScriptFunctionDrop $clear_window@GLOBAL 0
    PushVariable local string _name slot=-2
    CallBuiltin strlen 1
    JumpIfTrue named
    hide @plate_sprite@GLOBAL
    PushIntConst 0
    ReturnFromFunction
named:
    box @plate_page@GLOBAL 0 0 180 34 kFill
    PushVariable global int @plate_page@GLOBAL
    PushIntConst 0
    PushIntConst 0
    PushIntConst 180
    PushIntConst 34
    PushIntConst 20
    PushVariable local string _name slot=-2
    CallScriptFunctionDrop $draw_label@GLOBAL 7
    move @plate_sprite@GLOBAL kPlateX kPlateY
    PushIntConst 0
    ReturnFromFunction

; After a line (its number in slot -2): waits for a click on the picture, or
; in auto mode kAutoWait; while skipping, not at all. The
; corner buttons work meanwhile.
.func $wait_line@GLOBAL
    AllocLocals int                         ; slot 0: when the line was shown
    PushVariable local int _line slot=-2
    PushStringConst "line"
    CallBuiltinDrop debugout 2
    CallBuiltin timer 0
    AssignIntPop local int _shown slot=0
    set @advance@GLOBAL 0
    ; A click on no area ends the wait (the decide fallback of this frame).
    PushIntConst hash($on_advance@GLOBAL)
    CallBuiltinDrop clickarea_set_fallbacks 1
line_loop:
    PushVariable global int @rebuild@GLOBAL
    JumpIfFalse polling
    CallScriptFunctionDrop $corner_areas@GLOBAL 0
    set @rebuild@GLOBAL 0
polling:
    CallBuiltinDrop clickarea_poll 0
    CallBuiltin is_fast_mode 0
    JumpIfTrue line_done
    PushIntConst 10
    CallBuiltinDrop wait 1
    PushVariable global int @advance@GLOBAL
    JumpIfTrue line_clicked
    CallBuiltin is_auto_mode 0
    JumpIfFalse line_loop
    CallBuiltin timer 0
    PushVariable local int _shown slot=0
    SubInt
    PushIntConst kAutoWait
    LessInt
    JumpIfTrue line_loop
    Jump line_done
line_clicked:
    CallBuiltinDrop reset_fast_mode 0       ; a click ends auto mode
line_done:
    PushIntConst 0
    ReturnFromFunction

; The corner buttons' click areas, made anew. clickarea_clear also ends
; auto mode, which these areas should not, so it is put back.
.func $corner_areas@GLOBAL
    AllocLocals int                         ; slot 0: auto mode was on
    CallBuiltin is_auto_mode 0
    AssignIntPop local int _auto slot=0
    CallBuiltinDrop clickarea_clear 0
    PushVariable local int _auto slot=0
    JumpIfFalse corner_add
    CallBuiltinDrop set_auto_mode 0
corner_add:
    area kSaveButton kButtonsX kButtonsY 72 28 hash($on_save_button@GLOBAL)
    area kLoadButton 560 kButtonsY 72 28 hash($on_load_button@GLOBAL)   ; kButtonsX + 78
    PushIntConst 0
    ReturnFromFunction

; The choice: two entries; the result is the id of the one taken. In auto
; mode the first is taken after kChoiceTimeout.
.func $choose@GLOBAL
    AllocLocals int int                     ; slot 0: when the menu showed; 1: auto mode was on
    CallBuiltin is_auto_mode 0
    AssignIntPop local int _auto slot=1
    set @choice@GLOBAL 0
    PushIntConst kEntryWalk
    PushIntConst 0
    CallScriptFunctionDrop $draw_entry@GLOBAL 2
    PushIntConst kEntryCafe
    PushIntConst 0
    CallScriptFunctionDrop $draw_entry@GLOBAL 2
    move @menu_sprite@GLOBAL kMenuX kMenuY
    log "menu"
    CallBuiltin timer 0
    AssignIntPop local int _shown slot=0
    set @rebuild@GLOBAL 1
menu_loop:
    PushVariable global int @rebuild@GLOBAL
    JumpIfFalse menu_poll
    CallScriptFunctionDrop $menu_areas@GLOBAL 0
    set @rebuild@GLOBAL 0
menu_poll:
    CallBuiltinDrop clickarea_poll 0
    CallBuiltin is_fast_mode 0              ; skipping stops at a choice
    JumpIfFalse menu_wait
    CallBuiltinDrop reset_fast_mode 0
menu_wait:
    PushIntConst 10
    CallBuiltinDrop wait 1
    PushVariable global int @choice@GLOBAL
    JumpIfTrue menu_chosen
    PushVariable local int _auto slot=1
    JumpIfFalse menu_loop
    CallBuiltin timer 0
    PushVariable local int _shown slot=0
    SubInt
    PushIntConst kChoiceTimeout
    LessInt
    JumpIfTrue menu_loop
    set @choice@GLOBAL kEntryWalk
menu_chosen:
    PushStringConst "chime"
    CallBuiltinDrop sound 1
    hide @menu_sprite@GLOBAL
    CallBuiltinDrop clickarea_clear 0
    PushVariable local int _auto slot=1
    JumpIfFalse menu_end
    CallBuiltinDrop set_auto_mode 0
menu_end:
    set @rebuild@GLOBAL 1
    PushVariable global int @choice@GLOBAL
    PushStringConst "choice"
    CallBuiltinDrop debugout 2
    PushVariable global int @choice@GLOBAL
    ReturnFromFunction

; The menu's two entries and the corner buttons.
.func $menu_areas@GLOBAL
    CallScriptFunctionDrop $corner_areas@GLOBAL 0
    area kEntryWalk kMenuX kMenuY 360 48 hash($menu_pick@GLOBAL)
    area kEntryCafe kMenuX 214 360 48 hash($menu_pick@GLOBAL)   ; kMenuY + 64
    PushIntConst 0
    ReturnFromFunction

; The save screen (mode 1 in slot -2) or the load screen (mode 2): three
; slots and a back button; a right click goes back too.
.func $slot_screen@GLOBAL
    PushVariable local int _mode slot=-2
    AssignIntPop global int @screen_mode@GLOBAL
    CallBuiltin is_auto_mode 0
    AssignIntPop global int @screen_auto@GLOBAL
    PushVariable global int @screen_mode@GLOBAL
    PushStringConst "slot screen"
    CallBuiltinDrop debugout 2
    box @panel_page@GLOBAL 0 0 400 300 kPanelFill
    PushVariable global int @screen_mode@GLOBAL
    PushIntConst 1
    EqualInt
    JumpIfFalse load_title
    label @panel_page@GLOBAL 0 6 400 40 24 "セーブ"
    Jump titled
load_title:
    label @panel_page@GLOBAL 0 6 400 40 24 "ロード"
titled:
    PushIntConst kFirstSlot
    PushIntConst 0
    CallScriptFunctionDrop $draw_slot@GLOBAL 2
    PushIntConst 22                         ; kFirstSlot + 1
    PushIntConst 0
    CallScriptFunctionDrop $draw_slot@GLOBAL 2
    PushIntConst 23
    PushIntConst 0
    CallScriptFunctionDrop $draw_slot@GLOBAL 2
    PushIntConst kBackButton
    PushIntConst 0
    CallScriptFunctionDrop $draw_back@GLOBAL 2
    move @panel_sprite@GLOBAL kPanelX kPanelY
    set @screen_done@GLOBAL 0
    CallScriptFunctionDrop $slot_areas@GLOBAL 0
    PushIntConst hash($slot_back@GLOBAL)    ; cancel: back
    PushIntConst 0                          ; decide on no area: nothing
    CallBuiltinDrop clickarea_set_fallbacks 2
screen_loop:
    CallBuiltinDrop clickarea_poll 0
    CallBuiltin is_fast_mode 0
    JumpIfFalse screen_wait
    CallBuiltinDrop reset_fast_mode 0
screen_wait:
    PushIntConst 10
    CallBuiltinDrop wait 1
    PushVariable global int @screen_done@GLOBAL
    JumpIfFalse screen_loop
    hide @panel_sprite@GLOBAL
    CallBuiltinDrop clickarea_clear 0
    PushVariable global int @screen_auto@GLOBAL
    JumpIfFalse screen_end
    CallBuiltinDrop set_auto_mode 0
screen_end:
    set @rebuild@GLOBAL 1                   ; the screen's areas replaced the caller's
    log "slot screen closed"
    PushIntConst 0
    ReturnFromFunction

; The save screen's areas: the three slots on the panel, then the back button.
.func $slot_areas@GLOBAL
    CallBuiltinDrop clickarea_clear 0
    area kFirstSlot 140 140 360 54 hash($slot_pick@GLOBAL)   ; kPanelX + 20, kPanelY + 50
    area 22 140 202 360 54 hash($slot_pick@GLOBAL)
    area 23 140 264 360 54 hash($slot_pick@GLOBAL)
    area kBackButton 260 334 120 40 hash($slot_back@GLOBAL)   ; kPanelX + 140, kPanelY + 244
    PushIntConst 0
    ReturnFromFunction

; --------------------------------------------------------------------------
; Click-area handlers: (id, x, y, w, h) with the id in slot -2; fallbacks
; get (x, y) with x in slot -2.

.func $on_advance@GLOBAL
    set @advance@GLOBAL 1
    PushIntConst 0
    ReturnFromFunction

.func $menu_pick@GLOBAL
    PushVariable local int _id slot=-2
    AssignIntPop global int @choice@GLOBAL
    PushIntConst 0
    ReturnFromFunction

.func $on_save_button@GLOBAL
    PushIntConst 1
    CallScriptFunctionDrop $slot_screen@GLOBAL 1
    PushIntConst 0
    ReturnFromFunction

.func $on_load_button@GLOBAL
    PushIntConst 2
    CallScriptFunctionDrop $slot_screen@GLOBAL 1
    PushIntConst 0
    ReturnFromFunction

.func $slot_back@GLOBAL
    set @screen_done@GLOBAL 1
    PushIntConst 0
    ReturnFromFunction

; A slot taken: the save screen saves there and closes; the load screen
; loads a slot that holds a save (the run then starts again from the
; slot's save point) and ignores an empty one.
.func $slot_pick@GLOBAL
    AllocLocals int                         ; slot 0: the slot number
    PushVariable local int _id slot=-2
    PushIntConst 20                         ; kFirstSlot - 1
    SubInt
    AssignIntPop local int _slot slot=0
    PushVariable global int @screen_mode@GLOBAL
    PushIntConst 1
    EqualInt
    JumpIfFalse pick_load
    PushVariable local int _slot slot=0
    CallBuiltinDrop do_save 1
    PushVariable local int _slot slot=0
    PushStringConst "saved"
    CallBuiltinDrop debugout 2
    PushVariable local int _id slot=-2
    PushIntConst 1
    CallScriptFunctionDrop $draw_slot@GLOBAL 2
    PushIntConst 400
    CallBuiltinDrop wait 1
    set @screen_done@GLOBAL 1
    PushIntConst 0
    ReturnFromFunction
pick_load:
    PushVariable local int _slot slot=0
    CallBuiltin get_save_time$ 1
    CallBuiltin strlen 1
    JumpIfTrue pick_saved
    PushIntConst 0
    ReturnFromFunction
pick_saved:
    ; Auto mode is part of no save; a persistent variable carries it over
    ; the load to the start event.
    PushVariable global int @screen_auto@GLOBAL
    AssignIntPop persistent int #resume_auto@GLOBAL
    PushVariable local int _slot slot=0
    PushStringConst "load"
    CallBuiltinDrop debugout 2
    PushVariable local int _slot slot=0
    CallBuiltinDrop do_load 1
    PushIntConst 0
    ReturnFromFunction

; The pointer entering or leaving an area lights it up or puts it back.
.func $area_enter@GLOBAL
    PushVariable local int _id slot=-2
    PushIntConst 1
    CallScriptFunctionDrop $draw_area@GLOBAL 2
    PushIntConst 0
    ReturnFromFunction

.func $area_leave@GLOBAL
    PushVariable local int _id slot=-2
    PushIntConst 0
    CallScriptFunctionDrop $draw_area@GLOBAL 2
    PushIntConst 0
    ReturnFromFunction

; --------------------------------------------------------------------------
; Events.

; The start event of every run: (message-window flag, text, came from a
; load), the last in slot -2. It runs before the entry, or before the
; loaded save goes on from its save point.
.func $on_start@GLOBAL
    CallScriptFunctionDrop $make_screen@GLOBAL 0
    PushVariable local int _from_load slot=-2
    JumpIfFalse fresh_start
    log "loaded"
    CallScriptFunctionDrop $restore_screen@GLOBAL 0
    PushVariable persistent int #resume_auto@GLOBAL
    JumpIfFalse fresh_start
    CallBuiltinDrop set_auto_mode 0
fresh_start:
    PushIntConst 0
    AssignIntPop persistent int #resume_auto@GLOBAL
    PushIntConst 0
    ReturnFromFunction

; The player asked for the save or the load screen through the window's
; menu or F2 / F3. system_request_begin and _end keep a second request of
; the same kind out while the screen is open and put the click areas of
; the screen below back afterwards.
.func $on_save_request@GLOBAL
    CallBuiltinDrop system_request_begin 0
    PushIntConst 1
    CallScriptFunctionDrop $slot_screen@GLOBAL 1
    CallBuiltinDrop system_request_end 0
    PushIntConst 0
    ReturnFromFunction

.func $on_load_request@GLOBAL
    CallBuiltinDrop system_request_begin 0
    PushIntConst 2
    CallScriptFunctionDrop $slot_screen@GLOBAL 1
    CallBuiltinDrop system_request_end 0
    PushIntConst 0
    ReturnFromFunction

; --------------------------------------------------------------------------
; Drawing.

; (page, x, y, w, h, fill): a box with a two-pixel light border.
.func $draw_box@GLOBAL
    PushIntConst kBorder
    PushVariable local int _h slot=-3
    PushVariable local int _w slot=-4
    PushVariable local int _y slot=-5
    PushVariable local int _x slot=-6
    PushVariable local int _page slot=-7
    CallBuiltinDrop grp_boxfill 6
    PushVariable local int _fill slot=-2
    PushVariable local int _h slot=-3
    PushIntConst 4
    SubInt
    PushVariable local int _w slot=-4
    PushIntConst 4
    SubInt
    PushVariable local int _y slot=-5
    PushIntConst 2
    AddInt
    PushVariable local int _x slot=-6
    PushIntConst 2
    AddInt
    PushVariable local int _page slot=-7
    CallBuiltinDrop grp_boxfill 6
    PushIntConst 0
    ReturnFromFunction

; (page, x, y, w, h, size, text): white text centred in the box.
.func $draw_label@GLOBAL
    PushVariable local int _y slot=-6
    PushVariable local int _x slot=-7
    PushVariable local int _page slot=-8
    CallBuiltinDrop fontout_locate 3
    PushVariable local int _size slot=-3
    PushStringConst kFace
    CallBuiltinDrop fontout_font 2
    PushIntConst kWhite
    CallBuiltinDrop fontout_color 1
    PushVariable local int _h slot=-4
    PushVariable local int _w slot=-5
    PushVariable local string _text slot=-2
    CallBuiltinDrop fontout 3
    PushIntConst 0
    ReturnFromFunction

; (id, lit): an area drawn plain or lit, whichever kind it is.
.func $draw_area@GLOBAL
    PushVariable local int _id slot=-3
    PushIntConst kSaveButton
    LessInt
    JumpIfTrue area_entry
    PushVariable local int _id slot=-3
    PushIntConst kFirstSlot
    LessInt
    JumpIfTrue area_button
    PushVariable local int _id slot=-3
    PushIntConst kBackButton
    LessInt
    JumpIfTrue area_slot
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunctionDrop $draw_back@GLOBAL 2
    Jump area_drawn
area_entry:
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunctionDrop $draw_entry@GLOBAL 2
    Jump area_drawn
area_button:
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunctionDrop $draw_button@GLOBAL 2
    Jump area_drawn
area_slot:
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunctionDrop $draw_slot@GLOBAL 2
area_drawn:
    PushIntConst 0
    ReturnFromFunction

; (id, lit): the box colour of an area.
.func $area_fill@GLOBAL
    PushVariable local int _lit slot=-2
    JumpIfTrue lit
    PushIntConst kFill
    ReturnFromFunction
lit:
    PushIntConst kHover
    ReturnFromFunction

; (id, lit): one of the menu's two entries, 360 x 48, 64 pixels apart.
.func $draw_entry@GLOBAL
    AllocLocals int                         ; slot 0: its top on the menu page
    PushVariable local int _id slot=-3
    PushIntConst 1
    SubInt
    PushIntConst 64
    MulInt
    AssignIntPop local int _top slot=0
    PushVariable global int @menu_page@GLOBAL
    PushIntConst 0
    PushVariable local int _top slot=0
    PushIntConst 360
    PushIntConst 48
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunction $area_fill@GLOBAL 2
    CallScriptFunctionDrop $draw_box@GLOBAL 6
    PushVariable global int @menu_page@GLOBAL
    PushIntConst 0
    PushVariable local int _top slot=0
    PushIntConst 360
    PushIntConst 48
    PushIntConst 22
    PushVariable local int _id slot=-3
    PushIntConst kEntryWalk
    EqualInt
    JumpIfFalse cafe_text
    PushStringConst "公園を散歩する"
    Jump entry_text
cafe_text:
    PushStringConst "喫茶店で休む"
entry_text:
    CallScriptFunctionDrop $draw_label@GLOBAL 7
    PushIntConst 0
    ReturnFromFunction

; (id, lit): a corner button, 72 x 28: セーブ on the left, ロード right.
.func $draw_button@GLOBAL
    AllocLocals int                         ; slot 0: its left on the buttons page
    PushIntConst 0
    AssignIntPop local int _left slot=0
    PushVariable local int _id slot=-3
    PushIntConst kSaveButton
    EqualInt
    JumpIfTrue button_place
    PushIntConst 78
    AssignIntPop local int _left slot=0
button_place:
    PushVariable global int @buttons_page@GLOBAL
    PushVariable local int _left slot=0
    PushIntConst 0
    PushIntConst 72
    PushIntConst 28
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunction $area_fill@GLOBAL 2
    CallScriptFunctionDrop $draw_box@GLOBAL 6
    PushVariable global int @buttons_page@GLOBAL
    PushVariable local int _left slot=0
    PushIntConst 0
    PushIntConst 72
    PushIntConst 28
    PushIntConst 16
    PushVariable local int _id slot=-3
    PushIntConst kSaveButton
    EqualInt
    JumpIfFalse load_text
    PushStringConst "セーブ"
    Jump button_text
load_text:
    PushStringConst "ロード"
button_text:
    CallScriptFunctionDrop $draw_label@GLOBAL 7
    PushIntConst 0
    ReturnFromFunction

; (id, lit): a save slot on the panel, 360 x 54, 62 pixels apart: its
; number, and the chapter and time of the save it holds, or that it is
; empty.
.func $draw_slot@GLOBAL
    AllocLocals int int                     ; slot 0: its top; 1: the slot number
    PushVariable local int _id slot=-3
    PushIntConst kFirstSlot
    SubInt
    PushIntConst 62
    MulInt
    PushIntConst 50
    AddInt
    AssignIntPop local int _top slot=0
    PushVariable local int _id slot=-3
    PushIntConst 20
    SubInt
    AssignIntPop local int _slot slot=1
    PushVariable global int @panel_page@GLOBAL
    PushIntConst 20
    PushVariable local int _top slot=0
    PushIntConst 360
    PushIntConst 54
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunction $area_fill@GLOBAL 2
    CallScriptFunctionDrop $draw_box@GLOBAL 6
    ; fontout draws at the pen and moves it on: "No." and the number.
    PushVariable local int _top slot=0
    PushIntConst 16
    AddInt
    PushIntConst 34
    PushVariable global int @panel_page@GLOBAL
    CallBuiltinDrop fontout_locate 3
    PushIntConst 20
    PushStringConst kFace
    CallBuiltinDrop fontout_font 2
    PushIntConst kWhite
    CallBuiltinDrop fontout_color 1
    PushStringConst "No."
    CallBuiltinDrop fontout 1
    PushVariable local int _slot slot=1
    CallBuiltin itoa$ 1
    CallBuiltinDrop fontout 1
    PushVariable local int _slot slot=1
    CallBuiltin get_save_time$ 1
    CallBuiltin strlen 1
    JumpIfTrue slot_used
    PushVariable local int _top slot=0
    PushIntConst 16
    AddInt
    PushIntConst 120
    PushVariable global int @panel_page@GLOBAL
    CallBuiltinDrop fontout_locate 3
    PushStringConst "―― 空き ――"
    CallBuiltinDrop fontout 1
    PushIntConst 0
    ReturnFromFunction
slot_used:
    PushVariable local int _top slot=0
    PushIntConst 6
    AddInt
    PushIntConst 120
    PushVariable global int @panel_page@GLOBAL
    CallBuiltinDrop fontout_locate 3
    PushVariable local int _slot slot=1
    CallBuiltin get_save_info$ 1
    CallBuiltinDrop fontout 1
    PushVariable local int _top slot=0
    PushIntConst 30
    AddInt
    PushIntConst 120
    PushVariable global int @panel_page@GLOBAL
    CallBuiltinDrop fontout_locate 3
    PushIntConst 16
    PushStringConst kFace
    CallBuiltinDrop fontout_font 2
    PushVariable local int _slot slot=1
    CallBuiltin get_save_time$ 1
    CallBuiltinDrop fontout 1
    PushIntConst 0
    ReturnFromFunction

; (id, lit): the save screen's back button.
.func $draw_back@GLOBAL
    PushVariable global int @panel_page@GLOBAL
    PushIntConst 140
    PushIntConst 244
    PushIntConst 120
    PushIntConst 40
    PushVariable local int _id slot=-3
    PushVariable local int _lit slot=-2
    CallScriptFunction $area_fill@GLOBAL 2
    CallScriptFunctionDrop $draw_box@GLOBAL 6
    label @panel_page@GLOBAL 140 244 120 40 20 "戻る"
    PushIntConst 0
    ReturnFromFunction
