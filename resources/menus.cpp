// The menu variants as data and the operations on a menu model.
#include "resources/menus.h"

#include <cstring>
#include <utility>

namespace {

TMenuItem Command(int id, const char* text) {
    TMenuItem item;
    item.id = id;
    item.text = text;
    return item;
}

TMenuItem Separator() { return TMenuItem{}; }

TMenuItem Popup(const char* text, std::vector<TMenuItem> children) {
    TMenuItem item;
    item.id = kMenuPopup;
    item.text = text;
    item.children = std::move(children);
    return item;
}

TMenuItem MoviePopup() {
    return Popup("ムービー設定(&S)", {Command(40053, "DirectShowで再生(&S)"), Command(40052, "MCIで再生(&M)"),
                                       Command(40040, "ムービー禁止(&D)")});
}

TMenuItem DefaultScreenPopup() {
    return Popup("画面設定(&S)", {Command(40002, "フルスクリーン(&F)\tF4"), Command(40003, "ウインドウ(&W)\tAlt+Enter"),
                                  Command(40049, "ワイドモード(&M)"), MoviePopup(),
                                  Command(40034, "スクリーン詳細設定(&O)...")});
}

TMenuItem DefaultHelpPopup() {
    return Popup("ヘルプ(&H)", {Command(40028, "ヘルプ(&H)"), Command(40004, "バージョン情報(&A)..."),
                                Command(40037, "エラーログを開く(&E)")});
}

// The default file pop-up; `extra` adds the extended-settings command and
// the movie switch that the extra variant carries here.
TMenuItem DefaultFilePopup(bool extra) {
    std::vector<TMenuItem> items = {Command(40009, "セーブ(&S)\tF2"),
                                    Command(40011, "名前を付けてセーブ(&A)\tAlt+F2"),
                                    Command(40010, "ロード(&O)\tF3"),
                                    Command(40012, "名前で指定してロード(&L)\tAlt+F3"),
                                    Separator(),
                                    Command(40007, "画面の保存(&T)...\tF5"),
                                    Command(40039, "ジョイスティック使用(&J)")};
    if (extra) items.push_back(Command(40040, "ムービーを禁止(&M)"));
    items.push_back(Separator());
    items.push_back(Command(40005, "スピード設定(&P)..."));
    items.push_back(Command(40006, "サウンド設定(&V)..."));
    items.push_back(Command(40038, "音声個別設定(&C)..."));
    items.push_back(Command(40035, "フォント設定(&F)..."));
    if (extra) items.push_back(Command(40050, "拡張設定(&E)"));
    items.push_back(Separator());
    items.push_back(Command(40017, "タイトルへ戻る(&B)"));
    items.push_back(Command(40001, "終了(&X)\tAlt+F4"));
    return Popup("ファイル/設定(&F)", std::move(items));
}

std::vector<TMenuItem> DefaultMenu() {
    return {DefaultFilePopup(false), DefaultScreenPopup(), Command(40014, "オートプレイ(F6)"),
            Command(40013, "既読スキップ(F7)"), Command(40008, "強制スキップ(F8)"),
            Command(40047, "前の選択に戻る(&P)"), DefaultHelpPopup()};
}

std::vector<TMenuItem> FernMenu() {
    return {DefaultFilePopup(false),
            DefaultScreenPopup(),
            Command(40014, "オートプレイ(F6)"),
            Command(40013, "既読スキップ(F7)"),
            Command(40008, "強制スキップ(F8)"),
            Command(40030, "設定(F9)"),
            Popup("ゲームスピード(&G)", {Command(40023, "ゆっくり(&0)"), Command(40024, "普通(&1)"),
                                         Command(40025, "せっかち(&2)"), Command(40026, "瞬時(&3)")}),
            Popup("難易度(&D)", {Command(40018, "普通(&0)"), Command(40019, "ピリ辛(&1)"), Command(40020, "大辛(&2)"),
                                 Command(40021, "激辛(&3)"), Command(40022, "新宿歌舞伎町(&4)")}),
            DefaultHelpPopup()};
}

std::vector<TMenuItem> OpalMenu() {
    return {Popup("ファイル/設定(&F)", {Command(40009, "セーブ(&S)\tF4"), Command(40010, "ロード(&O)\tF5"),
                                        Command(40007, "画面の保存(&T)...\tF5"),
                                        Command(40039, "ジョイスティック使用(&J)"), Separator(),
                                        Command(40017, "タイトルへ戻る(&B)"), Command(40001, "終了(&X)\tAlt+F4")}),
            Popup("画面設定(&S)", {Command(40002, "フルスクリーン(&F)\tF2"), Command(40003, "ウインドウ(&W)\tAlt+Enter"),
                                   Command(40049, "ワイドモード(&M)"), MoviePopup(),
                                   Command(40034, "スクリーン詳細設定(&O)...")}),
            Command(40035, "フォント(&O)"),
            Command(40030, "コンフィグ(F3)"),
            Command(40014, "オートモード(F6)"),
            Command(40013, "スキップ(F7)"),
            Popup("ヘルプ(&H)", {Command(40042, "ヘルプ(&H)\tF1"), Command(40004, "バージョン情報(&A)..."),
                                 Command(40041, "ユーザーサポート(&U)..."), Command(40037, "エラーログを開く(&E)")})};
}

std::vector<TMenuItem> BrigMenu() {
    return {Popup("ファイル/設定(&F)", {Command(40009, "セーブ(&S)\tF2"), Command(40010, "ロード(&O)\tF3"),
                                        Command(40014, "オートプレイ(F6)"), Command(40030, "コンフィグ(&F)...\tF9"),
                                        Separator(), Command(40007, "画面の保存(&T)...\tF5"),
                                        Command(40039, "ジョイスティック使用(&J)"),
                                        Command(40040, "ムービーを禁止(&M)"), Separator(),
                                        Command(40017, "タイトルへ戻る(&B)"), Command(40001, "終了(&X)\tAlt+F4")}),
            Command(40045, "Qセーブ(&S)"),
            Command(40046, "Qロード(&L)"),
            Command(40013, "既読スキップ(F7)"),
            Command(40008, "強制スキップ(F8)"),
            Command(40047, "前の選択に戻る(&P)"),
            Command(40048, "次の選択に飛ぶ(&N)"),
            DefaultHelpPopup()};
}

std::vector<TMenuItem> NineFordMenu() {
    return {Popup("ファイル/設定(&F)", {Command(40009, "セーブ(&S)\tF2"), Command(40010, "ロード(&O)\tF3"),
                                        Command(40007, "画面の保存(&T)...\tF5"),
                                        Command(40039, "ジョイスティック使用(&J)"), MoviePopup(), Separator(),
                                        Command(40017, "タイトルへ戻る(&B)"), Command(40001, "終了(&X)\tAlt+F4")}),
            Command(40045, "Qセーブ(&S)"),
            Command(40046, "Qロード(&L)"),
            Command(40009, "セーブ(F2)"),
            Command(40010, "ロード(F3)"),
            Command(40014, "オートプレイ(F6)"),
            Command(40013, "既読スキップ(F7)"),
            Command(40008, "強制スキップ(F8)"),
            Command(40030, "コンフィグ(F9)..."),
            DefaultHelpPopup()};
}

// The Korean variant (no settings dialogs).
std::vector<TMenuItem> NoConfigMenu() {
    return {Popup("파일/설정(&F)", {Command(40009, "저장하기(&S)\tF2"), Command(40011, "이름을 붙여 저장하기(&A)\tAlt+F2"),
                                    Command(40010, "불러오기(&O)\tF3"),
                                    Command(40012, "이름으로 지정해 불러오기(&L)\tAlt+F3"), Separator(),
                                    Command(40007, "화면 저장(&T)...\tF5"), Command(40039, "조이스틱 사용(&J)"),
                                    Separator(), Command(40017, "타이틀로 돌아가기(&B)"),
                                    Command(40001, "종료(&X)\tAlt+F4")}),
            Popup("화면 설정(&S)", {Command(40002, "전체 화면(&F)\tF4"), Command(40003, "창 모드(&W)\tAlt+Enter"),
                                    Command(40049, "와이드 모드(&M)"),
                                    Popup("동영상 설정(&S)", {Command(40053, "DirectShow로 재생(&S)"),
                                                              Command(40052, "MCI로 재생(&M)"),
                                                              Command(40040, "동영상 금지(&D)")}),
                                    Command(40034, "화면 상세 설정(&O)...")}),
            Command(40035, "글꼴 설정(&O)"),
            Command(40014, "자동 진행(F6)"),
            Command(40013, "읽은 글 건너뛰기(F7)"),
            Command(40008, "강제 건너뛰기(F8)"),
            Command(40030, "설정(F9)"),
            Command(40047, "이전 선택지로 돌아가기(&P)"),
            Popup("도움말(&H)", {Command(40028, "도움말(&H)"), Command(40004, "버전 정보(&A)..."),
                                 Command(40037, "에러 로그 열기(&E)")})};
}

std::vector<TMenuItem> ExtraMenu() {
    return {DefaultFilePopup(true),
            Popup("画面設定(&S)", {Command(40002, "フルスクリーン(&F)\tF4"), Command(40003, "ウインドウ(&W)\tAlt+Enter"),
                                   Command(40049, "ワイドモード(&M)"), Command(40034, "スクリーン詳細設定(&O)...")}),
            Command(40014, "オートプレイ(F6)"),
            Command(40013, "既読スキップ(F7)"),
            Command(40008, "強制スキップ(F8)"),
            Command(40047, "前の選択に戻る(&P)"),
            DefaultHelpPopup()};
}

struct TVariantEntry {
    const char* name;
    std::vector<TMenuItem> (*build)();
};

const TVariantEntry kVariants[] = {
    {"LUMETO_MAIN", DefaultMenu},          {"LUMETO_MAIN_FERN", FernMenu},
    {"LUMETO_MAIN_OPAL", OpalMenu},        {"LUMETO_MAIN_BRIG", BrigMenu},
    {"LUMETO_MAIN_NINEFORD", NineFordMenu}, {"LUMETO_MAIN_NOCONFIG", NoConfigMenu},
    {"LUMETO_MAIN_EXTRAMENU", ExtraMenu},
};

int RemoveFrom(std::vector<TMenuItem>* items, int id) {
    int changed = 0;
    for (auto it = items->begin(); it != items->end();) {
        if (it->id == id) {
            it = items->erase(it);
            ++changed;
            continue;
        }
        changed += RemoveFrom(&it->children, id);
        ++it;
    }
    return changed;
}

template <typename Change>
int ChangeIn(std::vector<TMenuItem>* items, int id, Change change) {
    int changed = 0;
    for (TMenuItem& item : *items) {
        if (item.id == id) {
            change(&item);
            ++changed;
        }
        changed += ChangeIn(&item.children, id, change);
    }
    return changed;
}

const TMenuItem* FindIn(const std::vector<TMenuItem>& items, int id) {
    for (const TMenuItem& item : items) {
        if (item.id == id) return &item;
        if (const TMenuItem* found = FindIn(item.children, id)) return found;
    }
    return nullptr;
}

}  // namespace

const char* ChooseMenuVariant(const TMenuVariantKeys& keys) {
    if (keys.fernMenu != 0) return "LUMETO_MAIN_FERN";
    if (keys.opalMenu != 0) return "LUMETO_MAIN_OPAL";
    if (keys.brigMenu != 0) return "LUMETO_MAIN_BRIG";
    if (keys.nineFordMenu != 0) return "LUMETO_MAIN_NINEFORD";
    if (keys.noConfig != 0) return "LUMETO_MAIN_NOCONFIG";
    if (keys.useExtraSetup != 0) return "LUMETO_MAIN_EXTRAMENU";
    return "LUMETO_MAIN";
}

TMenuModel BuildMenuModel(const char* variant) {
    TMenuModel model;
    model.variant = variant != nullptr ? variant : "";
    for (const TVariantEntry& entry : kVariants) {
        if (model.variant == entry.name) model.items = entry.build();
    }
    return model;
}

int RemoveMenuCommand(TMenuModel* model, int id) { return RemoveFrom(&model->items, id); }

int GreyMenuCommand(TMenuModel* model, int id, bool greyed) {
    return ChangeIn(&model->items, id, [greyed](TMenuItem* item) { item->greyed = greyed; });
}

int CheckMenuCommand(TMenuModel* model, int id, bool checked) {
    return ChangeIn(&model->items, id, [checked](TMenuItem* item) { item->checked = checked; });
}

const TMenuItem* FindMenuCommand(const TMenuModel& model, int id) { return FindIn(model.items, id); }
