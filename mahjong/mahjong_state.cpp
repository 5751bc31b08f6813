// The engine copy of the mahjong script variables and its exchange with
// them (see mahjong_state.h).
#include "mahjong/mahjong_state.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "engine/hash.h"
#include "engine/message_boxes.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "platform/text_codec.h"

namespace {

// Every field 0, except the two dora lists, which start empty.
constexpr TMahjongState StartState() {
    // Everything starts at 0, but a dora list needs its end mark up front, or its zeros would be
    // read as indicators.
    TMahjongState state{};
    state.dora[0] = kEndOfList;
    state.uraDora[0] = kEndOfList;
    return state;
}

// The variable table below holds addresses inside this object, so it must stay where it is; a
// reset assigns over it.
TMahjongState State = StartState();

// Bit flags: an entry's mask may hold both bits, while one exchange runs in a single direction.
enum TExchangeDirection : int {
    kExchangeLoad = 1,
    kExchangeStore = 2,
    kExchangeBoth = 3,
};

// One variable: its decorated name, the engine field, the field's capacity
// (0 for a scalar) and the directions it is exchanged in.
struct TMahjongVariable {
    const char* name;
    // Points into State. The table is const, yet a load writes through this pointer.
    int32_t* field;
    // Also selects the exchange path: 0 goes through the scalar functions, anything else through
    // the array functions.
    int capacity;
    int directions;
};

// Taking the field by reference lets the compiler supply its length, so a resized array in the
// state keeps its capacity here correct without an edit to the table.
template <size_t N>
constexpr TMahjongVariable ArrayVariable(const char* name, int32_t (&field)[N], int directions = kExchangeBoth) {
    return TMahjongVariable{name, field, static_cast<int>(N), directions};
}
// Capacity 0 marks the entry as a scalar for ExchangeVars.
constexpr TMahjongVariable ScalarVariable(const char* name, int32_t* field, int directions = kExchangeBoth) {
    return TMahjongVariable{name, field, 0, directions};
}

// The exchange order. The store skips the rules and the two switches; the
// results, never loaded, come last.
const TMahjongVariable kMahjongVariables[] = {
    ScalarVariable("@M_my_score@GLOBAL", &State.myScore),
    ArrayVariable("@M_my_pre_te#@GLOBAL", State.myHand),
    ArrayVariable("@M_my_naki_flag#@GLOBAL", State.myMeldStates),
    ArrayVariable("@M_my_naki_flag2#@GLOBAL", State.myCalledFlags),
    ArrayVariable("@M_my_sute#@GLOBAL", State.myDiscards),
    ScalarVariable("@M_my_is_reach@GLOBAL", &State.myRiichi),
    ScalarVariable("@M_my_reach_cyokugo@GLOBAL", &State.myRiichiFirstRound),
    ScalarVariable("@M_my_kaze@GLOBAL", &State.myWind),
    ScalarVariable("@M_my_luck@GLOBAL", &State.myLuck),
    ScalarVariable("@M_my_unluck@GLOBAL", &State.myUnluck),
    ScalarVariable("@M_tatioya@GLOBAL", &State.firstDealer),
    ScalarVariable("@M_ba_kaze@GLOBAL", &State.roundWind),
    ScalarVariable("@M_ba_mawari@GLOBAL", &State.handCounter),
    ScalarVariable("@M_kan_kazu@GLOBAL", &State.kanCount),
    ScalarVariable("@M_ba_100ten@GLOBAL", &State.counterSticks),
    ScalarVariable("@M_ba_1000ten@GLOBAL", &State.riichiSticks),
    ArrayVariable("@M_dora#@GLOBAL", State.dora),
    ArrayVariable("@M_dora_ura#@GLOBAL", State.uraDora),
    ScalarVariable("@M_maj_mode@GLOBAL", &State.players),
    ScalarVariable("@M_pi_tumo_nokori@GLOBAL", &State.drawsLeft),
    ArrayVariable("@M_reach_sel_stat#@GLOBAL", State.readyDiscards),
    ArrayVariable("@M_com_end#@GLOBAL", State.comTargetKinds),
    ArrayVariable("@M_com_end2#@GLOBAL", State.comPreparedHands),
    ArrayVariable("@M_com_endnaki#@GLOBAL", State.comTargetMelds),
    ArrayVariable("@M_com_endnaki2#@GLOBAL", State.comPreparedMelds),
    ArrayVariable("@M_com_do_reach#@GLOBAL", State.comWantsRiichi),
    ArrayVariable("@M_com_do_naki#@GLOBAL", State.comCallMode),
    ArrayVariable("@M_com_te_susunda#@GLOBAL", State.comHandProgress),
    ArrayVariable("@M_com_is_tenpai#@GLOBAL", State.comReady),
    ScalarVariable("@M_com_yuusen@GLOBAL", &State.favouredCom),
    ArrayVariable("@M_com_sute#@GLOBAL", State.comDiscards),
    ArrayVariable("@M_com_score#@GLOBAL", State.comScores),
    ArrayVariable("@M_com_kaze#@GLOBAL", State.comWinds),
    ArrayVariable("@M_com_pre_te#@GLOBAL", State.comHands),
    ArrayVariable("@M_com_naki_flag#@GLOBAL", State.comMeldStates),
    ArrayVariable("@M_com_naki_flag2#@GLOBAL", State.comCalledFlags),
    ArrayVariable("@M_com_is_reach#@GLOBAL", State.comRiichi),
    ArrayVariable("@M_com_reach_cyokugo#@GLOBAL", State.comRiichiFirstRound),
    ArrayVariable("@com_id#@GLOBAL", State.comIds),
    ArrayVariable("@com_lvl#@GLOBAL", State.comLevels),
    ArrayVariable("@com_tuyosa#@GLOBAL", State.comStrength),
    ArrayVariable("@com_luck#@GLOBAL", State.comLuck),
    ArrayVariable("@com_unluck#@GLOBAL", State.comUnluck),
    ArrayVariable("@ply_luck_seed#@GLOBAL", State.playerLuckSeeds),
    ArrayVariable("@ply_unluck_seed#@GLOBAL", State.playerUnluckSeeds),
    ScalarVariable("@O_is_tumo_not_wait@GLOBAL", &State.tsumoNotWait),
    ScalarVariable("@O_is_quit@GLOBAL", &State.quit),
    ScalarVariable("@O_winner@GLOBAL", &State.winner),
    ScalarVariable("@O_is_tenho@GLOBAL", &State.firstTurnWin),
    ScalarVariable("@O_is_haitei@GLOBAL", &State.lastTile),
    ScalarVariable("@O_is_tumo@GLOBAL", &State.selfDraw),
    ScalarVariable("@O_is_kan_cyokugo@GLOBAL", &State.afterKan),
    ScalarVariable("@O_is_kandora_akero@GLOBAL", &State.kanDoraOpen),
    ScalarVariable("@M_last_sute@GLOBAL", &State.lastDiscard),
    ScalarVariable("@M_last_sute_pl@GLOBAL", &State.lastDiscardPlayer),
    ScalarVariable("#kuitan@CONFIG", &State.ruleOpenTanyao, kExchangeLoad),
    ScalarVariable("#tumopin@CONFIG", &State.ruleTsumoPinfu, kExchangeLoad),
    ScalarVariable("#uradora@CONFIG", &State.ruleUraDora, kExchangeLoad),
    ScalarVariable("#kandora@CONFIG", &State.ruleKanDora, kExchangeLoad),
    ScalarVariable("#akau@CONFIG", &State.ruleRedFives, kExchangeLoad),
    ScalarVariable("#dobon@CONFIG", &State.ruleDobon, kExchangeLoad),
    ScalarVariable("#tonnan@CONFIG", &State.ruleTonnan, kExchangeLoad),
    ScalarVariable("#syairi@CONFIG", &State.ruleSyairi, kExchangeLoad),
    ScalarVariable("#oyanagare@CONFIG", &State.ruleOyanagare, kExchangeLoad),
    ScalarVariable("@ConEn@GLOBAL", &State.rulesInForce, kExchangeLoad),
    ScalarVariable("@InSuv@GLOBAL", &State.specialMatch, kExchangeLoad),
    ArrayVariable("@M_yaku_no#@GLOBAL", State.yakuNumbers, kExchangeStore),
    ArrayVariable("@M_yaku_han#@GLOBAL", State.yakuHan, kExchangeStore),
    ScalarVariable("@M_yaku_fu_total@GLOBAL", &State.fuTotal, kExchangeStore),
    ScalarVariable("@M_yaku_han_total@GLOBAL", &State.hanTotal, kExchangeStore),
    ScalarVariable("@M_yaku_man_total@GLOBAL", &State.limitClass, kExchangeStore),
    ScalarVariable("@M_yaku_score@GLOBAL", &State.scoreTotal, kExchangeStore),
    ScalarVariable("@M_yaku_score_ko@GLOBAL", &State.scoreNonDealer, kExchangeStore),
    ScalarVariable("@M_yaku_score_oya@GLOBAL", &State.scoreDealer, kExchangeStore),
    ScalarVariable("@M_yaku_is_tumo@GLOBAL", &State.resultSelfDraw, kExchangeStore),
    ScalarVariable("@M_yaku_is_reach@GLOBAL", &State.resultRiichi, kExchangeStore),
    ScalarVariable("@M_yaku_my_kaze@GLOBAL", &State.resultWind, kExchangeStore),
};

// Only reports: the exchange goes on with the next variable. The text is converted once, on the
// first call, and the variable's name is filled in for %s.
void ReportMissing(const char* name) {
    static const std::string kMissing = platform::FromUtf8("item[%s]が発見できませんでした");
    ShowErrorBox(kMissing.c_str(), name);
}

// Scalars beginning with '@' are global, the others (the rules)
// persistent. A variable holding a string or an array has no word to
// exchange: its payload is a record reference.
TScriptValue* FindScalar(const char* name) {
    // The first character of the decorated name decides, so "@M_my_score@GLOBAL" is looked up as
    // global and "#kandora@CONFIG" as persistent.
    const int scope = name[0] == '@' ? kScopeGlobal : kScopePersistent;
    // The hash covers the whole decorated name, suffix included, so a table entry must match the
    // script's spelling exactly.
    TScriptValue* variable = FindVariable(Crc32String(name), scope, nullptr);
    // A wrong type is reported with the same message as a missing variable, and callers see null
    // for both.
    if (variable == nullptr || (variable->type != kTypeInt && variable->type != kTypeFloat)) {
        ReportMissing(name);
        return nullptr;
    }
    return variable;
}

// The elements an array exchange covers. Arrays are always global; only
// int and float arrays hold words. The count is the product of the last
// two dimensions, never more than the record holds nor than the field's
// capacity; none for a missing array.
std::span<TArrayElement> FindArrayElements(const char* name, int capacity) {
    TScriptValue* variable = FindVariable(Crc32String(name), kScopeGlobal, nullptr);
    // The type is checked before arr is touched, because for other types the payload is no array
    // record. Arrays of strings are turned away too, as their elements are not plain words.
    if (variable == nullptr || (variable->type != kTypeIntArray && variable->type != kTypeFloatArray) ||
        variable->arr == nullptr || variable->arr->elementType == kTypeString) {
        ReportMissing(name);
        // An empty span makes the callers' loops run zero times, so neither side changes.
        return {};
    }
    TScriptArray* array = variable->arr;
    // Multiplied in 64 bits, as two large 32-bit dimensions could overflow. A dimension of 0 or
    // less gives no elements.
    const int64_t lastTwo =
        array->dimB > 0 && array->dimC > 0 ? static_cast<int64_t>(array->dimB) * array->dimC : 0;
    // The smallest of three limits: dimensions 1 by 20 in a record of 20 elements, against a field
    // of 14, exchange 14. With a larger first dimension, only the elements at the start of the
    // record take part.
    const int64_t count = std::min<int64_t>(std::min(lastTwo, ArrayElementCount(array)), capacity);
    // Negative counts become 0 before the cast, which would otherwise turn them into a huge size.
    return {ArrayElements(array), static_cast<size_t>(std::max<int64_t>(count, 0))};
}

// Every variable of the direction, in the exchange order.
void ExchangeVars(TExchangeDirection direction) {
    // Pass load or store, not kExchangeBoth: whatever is not exactly kExchangeLoad takes the store
    // path, which would then write the rules too.
    for (const TMahjongVariable& v : kMahjongVariables) {
        if ((v.directions & direction) == 0) continue;
        if (direction == kExchangeLoad) {
            if (v.capacity == 0) {
                MahjongLoadScalar(v.name, v.field);
            } else {
                MahjongLoadArray(v.name, v.field, v.capacity);
            }
        } else if (v.capacity == 0) {
            MahjongStoreScalar(v.name, v.field);
        } else {
            MahjongStoreArray(v.name, v.field, v.capacity);
        }
    }
}

}  // namespace

// Gives the live object. Changes made through it reach the scripts only with a store, and the next
// load overwrites fields whose variables are found.
TMahjongState& GetMahjongState() { return State; }

// Clears the engine copy alone; the script variables keep their values until a store writes these
// start values over them.
void ResetMahjongState() {
    State = StartState();
}

void MahjongLoadScalar(const char* name, int32_t* field) {
    // Copies the payload word as it stands, so a float variable delivers its bits and not a
    // converted number. If the variable is missing, the field keeps its old value.
    if (const TScriptValue* variable = FindScalar(name)) *field = variable->i;
}

void MahjongStoreScalar(const char* name, const int32_t* field) {
    // The word goes into the payload; the type stays (a float variable
    // receives the int's bits, as its payload shares them).
    if (TScriptValue* variable = FindScalar(name)) {
        // Clears the payload before the word goes in, so nothing of the old value remains beside
        // it; in the reverse order this would wipe the new word.
        variable->raw = 0;
        variable->i = *field;
    }
}

void MahjongLoadArray(const char* name, int32_t* field, int capacity) {
    const std::span<TArrayElement> elements = FindArrayElements(name, capacity);
    // Field entries past the exchanged count keep what they held: a script array of 10 updates
    // only the first 10 of a 14-slot hand.
    for (size_t k = 0; k < elements.size(); ++k) field[k] = elements[k].i;
}

void MahjongStoreArray(const char* name, const int32_t* field, int capacity) {
    const std::span<TArrayElement> elements = FindArrayElements(name, capacity);
    // Script elements past the field's capacity are left alone, so a larger script array keeps its
    // tail.
    for (size_t k = 0; k < elements.size(); ++k) {
        elements[k].raw = 0;
        elements[k].i = field[k];
    }
}

// Run this before working on the state for a script call. The store writes back all two-way
// fields, including untouched ones, so skipping the load would put stale values over what the
// scripts changed.
void MahjongLoadVars() { ExchangeVars(kExchangeLoad); }

// Rules and switches are load-only, so changes to them in the engine copy never reach the scripts.
void MahjongStoreVars() { ExchangeVars(kExchangeStore); }

// Common ending for a builtin: the variables are stored before the result is pushed, so a script
// that reads the result finds the matching state.
int FinishMahjongBuiltin(int32_t result) {
    MahjongStoreVars();
    PushInt(result);
    return 0;
}
