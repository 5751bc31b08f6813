// The built-in name table: every written-out selector against its
// name, every other name's selector by the CRC-32 rule (checked with zlib),
// unique names and selectors, and the engine's registrations agreeing with
// the table's kinds.
#include "engine/builtin_names.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/dispatcher.h"

namespace {

// One name paired with one selector it must answer to. A name that answers to two selectors takes
// two rows, so the row count is higher than the count of names. The first test groups the rows
// into a set per name, and the second uses only the distinct names, to work out how many table
// rows must follow the rule instead.
struct TWrittenSelector {
    const char* name;
    uint32_t selector;
};

// Selectors that do not follow the rule, as compiled scripts hold them.
const TWrittenSelector kWrittenSelectors[] = {
    {"event_hook_first", 0x1295BBDA},
    {"enable_next_choice", 0x8FE5D6E7},
    {"enable_prev_choice", 0xC68C011A},
    {"get_any_trigger", 0x892E9B20},
    {"get_next_choice", 0x45ACD4A7},
    {"get_prev_choice", 0x86E933D1},
    {"is_already_read", 0xF6416E87},
    {"is_fast_forward", 0x38721A26},
    {"jump_next_choice", 0xC102BCC3},
    {"mouse_set_pos", 0xB84C9953},
    {"set_always_read", 0x7547C477},
    {"set_restart_func", 0x461EA516},
    {"set_timer_speed", 0x806261CE},
    {"stop_fast_forward", 0xF3D276F1},
    {"timer_drop_lag", 0x42F6FDDF},
    {"wait_any_trigger", 0x008ACBC0},
    {"wait_input_release", 0x1204D7E8},
    {"rand_float%", 0x46B18379},
    {"get_variable_quiet", 0xF9A3B675},
    {"is_debug", 0x6E6C641A},
    {"open_url", 0xDACA10AF},
    {"reserved_zero", 0x87A631A6},
    {"system_request_begin", 0xC438BA98},
    {"system_request_end", 0x3378635D},
    {"builtin_nop", 0x50846AD3},
    {"builtin_nop", 0xD08A57F8},
    {"is_font_anti", 0x3513EE87},
    {"is_font_bold", 0xF4F00701},
    {"is_font_shadow", 0x735C88F1},
    {"is_fuchidori", 0x22C23FA2},
    {"register_font_face", 0x321717D1},
    {"set_font_always_listed", 0xCD111B0E},
    {"get_async_key_state", 0xD34E9B28},
    {"get_input_event_count", 0xF65AA4C0},
    {"is_mouse_in_view", 0x3670B283},
    {"set_click_filter", 0xB7E3E81C},
    {"draw_current_thumbnail", 0x89CE8C53},
    {"get_date_time$", 0x8CD709F9},
    {"get_save_comment$", 0x4C99B0EA},
    {"is_name_marked", 0x99A5DE25},
    {"load_by_name_dialog", 0x3CBA6309},
    {"loadsave_dialog", 0x9AF10167},
    {"save_as_dialog", 0x8F874E29},
    {"set_name_mark", 0xEB5CC468},
    {"clickarea_add", 0xF8D18340},
    {"clickarea_clear", 0x4E1EB9D0},
    {"clickarea_poll", 0x3A3BFB29},
    {"clickarea_set_fallbacks", 0xA7C6E918},
    {"mouse_button_state", 0x2075C300},
    {"mouse_x", 0xEFD49BC9},
    {"mouse_y", 0x72DB7ABF},
    {"caret_abs_x", 0x0E42730D},
    {"caret_abs_y", 0x934D927B},
    {"console_nowait_off", 0x5C9ED743},
    {"console_nowait_on", 0x30FA2A29},
    {"console_set_caret", 0xF1F8A206},
    {"console_skip_top_newline", 0x0542E1B7},
    {"console_hist_clear", 0xE6A97E70},
    {"console_hist_resume", 0x4133D7A9},
    {"console_hist_suspend", 0xD4066E31},
    {"console_hist_trim", 0x8D8D8817},
    {"console_next_page", 0x6E080825},
    {"console_num_block", 0x3F401BBD},
    {"console_prev_page", 0x0C6D0129},
    {"console_voice_bottom", 0x824D124F},
    {"console_voice_count", 0xB0CE081A},
    {"console_voice_file$", 0x25D92502},
    {"console_voice_more$", 0xBBF35806},
    {"console_voice_top", 0x507F22C6},
    {"music_replace_with_loop_file", 0x844D2028},
    {"music_with_loop_file", 0x0DC634C4},
    {"sound2_with_loop_file", 0xDE1E2ED0},
    {"sound3_with_loop_file", 0x4311CFA6},
    {"sound4_with_loop_file", 0x26DC6566},
    {"sound_with_loop_file", 0xB268F04F},
    {"MahjongDealPlayerHand", 0xF5E5BE93},
    {"MahjongDraw", 0x62442EC6},
    {"MahjongReturnTile", 0xDA60F137},
    {"MahjongComChi", 0xFB7FB744},
    {"MahjongComPon", 0xCA5C98F2},
    {"MahjongAddDora", 0x2E99E98C},
    {"MahjongComResetHand", 0xBB9D7A7F},
    // The save switches answer to the selectors compiled games call and to
    // the rule's.
    {"is_save_menu_disable", 0x4FFAB7C4}, {"is_save_menu_disable", 0x08F7AD08},
    {"save_disable", 0x7C3B36C5}, {"save_disable", 0x3B362C09},
    {"save_enable", 0x1BB47604}, {"save_enable", 0x5CB96CC8},
    {"save_menu_disable", 0x44B5C4ED}, {"save_menu_disable", 0x03B8DE21},
    {"save_menu_enable", 0x4D849AA6}, {"save_menu_enable", 0x0A89806A},
    // So do the setting accessors and the mahjong built-ins whose selectors
    // are written out.
    {"voice_setup", 0xB3FFDFFA}, {"voice_setup", 0xF4F2C536},
    {"voice_text_setup", 0x15D07DF8}, {"voice_text_setup", 0x52DD6734},
    {"get_voice_setup", 0x1F9F3D5A}, {"get_voice_setup", 0x58922796},
    {"get_effectspeed", 0x111BD910}, {"get_effectspeed", 0x5616C3DC},
    {"get_mojispeed", 0xE5C70196}, {"get_mojispeed", 0xA2CA1B5A},
    {"get_autospeed", 0xEE154520}, {"get_autospeed", 0xA9185FEC},
    {"is_talk_male", 0x02026AC6}, {"is_talk_male", 0x450F700A},
    {"is_talk_female", 0x97BD691D}, {"is_talk_female", 0xD0B073D1},
    {"set_effectspeed", 0x0C93FCB4}, {"set_effectspeed", 0x4B9EE678},
    {"set_mojispeed", 0x6501CC30}, {"set_mojispeed", 0x220CD6FC},
    {"set_autospeed", 0x6ED38886}, {"set_autospeed", 0x29DE924A},
    {"set_soundvolume", 0x072E738C}, {"set_soundvolume", 0x40236940},
    {"set_voicevolume", 0x6EAEC2A0}, {"set_voicevolume", 0x29A3D86C},
    {"set_musicvolume", 0x0C7A0E97}, {"set_musicvolume", 0x4B77145B},
    {"is_voice_continue", 0xE5DCEF92}, {"is_voice_continue", 0xA2D1F55E},
    {"is_voice_panning", 0x13C305DA}, {"is_voice_panning", 0x54CE1F16},
    {"is_voice_musicdown", 0xC692BE76}, {"is_voice_musicdown", 0x819FA4BA},
    {"voice_musicdown_vol", 0xBFA74901}, {"voice_musicdown_vol", 0xF8AA53CD},
    {"is_quickload_failsafe", 0x68BA0964}, {"is_quickload_failsafe", 0x2FB713A8},
    {"is_quicksave_failsafe", 0xDDD25909}, {"is_quicksave_failsafe", 0x9ADF43C5},
    {"set_quickload_failsafe", 0x6FCB7185}, {"set_quickload_failsafe", 0x28C66B49},
    {"set_quicksave_failsafe", 0xDAA321E8}, {"set_quicksave_failsafe", 0x9DAE3B24},
    {"font_dialog$", 0x95FF28F2}, {"font_dialog$", 0xD2F2323E},
    {"set_font_name", 0x1EC3C6BB}, {"set_font_name", 0x59CEDC77},
    {"get_font_name$", 0xC5270429}, {"get_font_name$", 0x822A1EE5},
    {"pi_kakimaze", 0xFAF17B1C}, {"pi_kakimaze", 0xBDFC61D0},
    {"pi_get", 0x1CD5BCA8}, {"pi_get", 0x5BD8A664},
    {"kaze_set", 0x1F5A14D4}, {"kaze_set", 0x58570E18},
    {"pi_sort", 0xEBB5886C}, {"pi_sort", 0xACB892A0},
    {"get_player_can_reach", 0x2C18D5A9}, {"get_player_can_reach", 0x6B15CF65},
    {"get_player_can_kan", 0xB758AC4E}, {"get_player_can_kan", 0xF055B682},
    {"get_player_can_agari", 0x5C9761C5}, {"get_player_can_agari", 0x1B9A7B09},
    {"is_furiten", 0x6DDEB30E}, {"is_furiten", 0x2AD3A9C2},
    {"chk_is_tenpai", 0x23D5D11D}, {"chk_is_tenpai", 0x64D8CBD1},
    {"chk_yaku_hantei", 0xAEFC64DA}, {"chk_yaku_hantei", 0xE9F17E16},
    {"get_yaku_stat", 0xE316A8F2}, {"get_yaku_stat", 0xA41BB23E},
    {"score_chg_noten", 0x50CD2DCA}, {"score_chg_noten", 0x17C03706},
    {"pi_kan", 0x850EECF4}, {"pi_kan", 0xC203F638},
    {"pi_pon", 0xD481E1A2}, {"pi_pon", 0x938CFB6E},
    {"pi_chi", 0xE5A2CE14}, {"pi_chi", 0xA2AFD4D8},
    {"think_com_sute", 0xF0FD9886}, {"think_com_sute", 0xB7F0824A},
    {"get_sutepos", 0x45E32EA6}, {"get_sutepos", 0x02EE346A},
    {"com_set_tenpai", 0xBEF4EDFA}, {"com_set_tenpai", 0xF9F9F736},
    {"com_set_agari", 0x0D36E2A7}, {"com_set_agari", 0x4A3BF86B},
    {"get_player_pi", 0xD583668C}, {"get_player_pi", 0x928E7C40},
    {"set_com_end", 0x269BDA78}, {"set_com_end", 0x6196C0B4},
    {"get_nanido", 0x0692314A}, {"get_nanido", 0x419F2B86},
    {"get_game_speed", 0x140C298E}, {"get_game_speed", 0x53013342},
};

// Computes the rule's selector with zlib, so the engine's own result is compared with an
// independent one. The CRC starts from 0 and covers the decorated text without its terminating
// zero.
uint32_t ZlibRule(const std::string& name) {
    // The name goes in unchanged between the prefix and the suffix: "mouse_x" is hashed as
    // "$mouse_x@LUMETO_INTER". A type mark at the end of a name is part of it, so "open" and
    // "open$" would get different selectors.
    const std::string decorated = "$" + name + "@LUMETO_INTER";
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(decorated.data()), decorated.size()));
}

// Checks both directions: each written name gives exactly its listed selectors, and the table
// marks exactly these names as having explicit ones. A selector added to the table therefore needs
// a row in the list above too.
TEST(BuiltinNamesTest, EveryWrittenOutSelectorAnswersForItsName) {
    std::map<std::string, std::set<uint32_t>> expected;
    // Rows with the same name fall into one set, so the two "builtin_nop" rows become one entry
    // holding two selectors. A row repeated by mistake would collapse here and not raise the
    // expected count.
    for (const TWrittenSelector& row : kWrittenSelectors) expected[row.name].insert(row.selector);
    for (const auto& [name, selectors] : expected) {
        SCOPED_TRACE(name);
        uint32_t got[2] = {0, 0};
        const int n = GetBuiltinSelectors(name.c_str(), got);
        // This has to stop the test on a mismatch, because the returned count sets the range read
        // from the two-element array on the next line.
        ASSERT_EQ(n, static_cast<int>(selectors.size()));
        // Comparing as sets leaves the order of the two selectors free. The same selector returned
        // twice would shrink to one element and fail against a set of two.
        EXPECT_EQ(std::set<uint32_t>(got, got + n), selectors);
    }
    uint32_t nop[2];
    EXPECT_EQ(GetBuiltinSelectors("builtin_nop", nop), 2);
    // No other row of the table writes a selector out.
    size_t count = 0;
    const TBuiltinName* names = GetBuiltinNames(&count);
    for (size_t i = 0; i < count; ++i) {
        // The two sides must agree for each row: an explicit selector without a listed name fails,
        // and so does a listed name whose row has no explicit selector.
        EXPECT_EQ(names[i].explicitCount > 0, expected.count(names[i].name) == 1) << names[i].name;
    }
}

TEST(BuiltinNamesTest, EveryOtherNameFollowsTheCrcRule) {
    size_t count = 0;
    const TBuiltinName* names = GetBuiltinNames(&count);
    // A lower bound, not the exact size, so that names can be added freely. Without it an empty or
    // badly shortened table would pass the loop below with hardly a check made.
    EXPECT_GT(count, 480u);
    int ruled = 0;
    for (size_t i = 0; i < count; ++i) {
        // Names with explicit selectors are covered by the first test. Some of them answer to the
        // rule's selector as well, but as one of two, which the count of 1 asserted below would
        // reject.
        if (names[i].explicitCount > 0) continue;
        uint32_t got[2];
        // A ruled name fills only the first element. The second stays uninitialised, so nothing
        // after this line may read it.
        ASSERT_EQ(GetBuiltinSelectors(names[i].name, got), 1) << names[i].name;
        EXPECT_EQ(got[0], ZlibRule(names[i].name)) << names[i].name;
        ++ruled;
    }
    std::set<std::string> written;
    for (const TWrittenSelector& row : kWrittenSelectors) written.insert(row.name);
    // Each distinct written name accounts for one skipped row. If a written name had no row in the
    // table, one row fewer would be skipped and the ruled count would come out one too high.
    EXPECT_EQ(ruled, static_cast<int>(count - written.size()));
    // A name outside the table follows the rule too.
    uint32_t got[2];
    // The lookup does not need the name to be in the table: an unknown one still gets a single
    // computed selector. A positive count therefore does not prove that a built-in of that name
    // exists.
    EXPECT_EQ(GetBuiltinSelectors("not_a_builtin$", got), 1);
    EXPECT_EQ(got[0], ZlibRule("not_a_builtin$"));
}

// Selectors are checked across the whole table, computed and explicit ones together, because a
// script call carries only the number and two names on one number could not be told apart.
TEST(BuiltinNamesTest, NamesAndSelectorsAreUnique) {
    size_t count = 0;
    const TBuiltinName* names = GetBuiltinNames(&count);
    std::set<std::string> seenNames;
    std::map<uint32_t, std::string> seenSelectors;
    for (size_t i = 0; i < count; ++i) {
        // The second member of the insert result is false when the name was already in the set,
        // which is how a repeated row shows up.
        EXPECT_TRUE(seenNames.insert(names[i].name).second) << "twice: " << names[i].name;
        uint32_t got[2];
        const int n = GetBuiltinSelectors(names[i].name, got);
        for (int k = 0; k < n; ++k) {
            // The first owner of a selector stays in the map when the emplace fails, so the
            // message can name both sides of the clash. A name that returned the same selector
            // twice would fail here too, reported against itself.
            auto [it, fresh] = seenSelectors.emplace(got[k], names[i].name);
            EXPECT_TRUE(fresh) << names[i].name << " and " << it->second << " share a selector";
        }
    }
}

// Works on the registry that the other tests also use. It is emptied first so that only the core
// registrations are examined, and emptied again at the end so that none of them reach a later
// test.
TEST(BuiltinNamesTest, EngineRegistrationsUseTheTableKindsAndSelectors) {
    ClearBuiltins();
    RegisterEngineCoreBuiltins();
    // Guards against a registration call that adds nothing, with which the loop would check no
    // rows and the test would pass.
    ASSERT_GT(GetRegisteredBuiltinCount(), 40u);
    for (size_t i = 0; i < GetRegisteredBuiltinCount(); ++i) {
        const TRegisteredBuiltin* row = GetRegisteredBuiltin(i);
        SCOPED_TRACE(row->name);
        const TBuiltinName* named = FindBuiltinName(row->name);
        // Stops here when the registered name is not in the table, since the kind is read through
        // this pointer next.
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(row->kind, named->kind);
        uint32_t selectors[2];
        const int n = GetBuiltinSelectors(row->name, selectors);
        // A row is registered under one selector, and either of the name's two will do. The second
        // element is compared only when two were returned, because otherwise it was never written.
        EXPECT_TRUE(row->selector == selectors[0] || (n == 2 && row->selector == selectors[1]));
        // Compares addresses, not contents: looking up the selector must lead back to this very
        // row. If two rows shared a selector, at least one of them would fail here.
        EXPECT_EQ(FindBuiltin(row->selector), row);
    }
    ClearBuiltins();
}


}  // namespace
