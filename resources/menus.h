// The main window's menu as data: the menu variants with their command ids
// and texts, and the grey, check and remove operations on a model. Backends
// draw the model; nothing here draws.
#pragma once
#include <string>
#include <vector>

// One entry: a command (id > 0), a separator (id 0, no text) or a pop-up
// (id -1, with children). Texts are UTF-8 (they only go to the screen).
struct TMenuItem {
    int id = 0;
    std::string text;
    bool greyed = false;
    bool checked = false;
    std::vector<TMenuItem> children;
};

struct TMenuModel {
    std::string variant;  // the resource name, e.g. "LUMETO_MAIN"
    std::vector<TMenuItem> items;
};

inline constexpr int kMenuSeparator = 0;
inline constexpr int kMenuPopup = -1;

// The variant chosen by the first non-zero of FERNMENU, OPALMENU, BRIGMENU,
// NINEFORDMENU, NOCONFIG and USEEXTRASETUP; "LUMETO_MAIN" when none is set.
struct TMenuVariantKeys {
    int fernMenu = 0;
    int opalMenu = 0;
    int brigMenu = 0;
    int nineFordMenu = 0;
    int noConfig = 0;
    int useExtraSetup = 0;
};
const char* ChooseMenuVariant(const TMenuVariantKeys& keys);

// The model of a variant by resource name; an unknown name gives an empty
// model (a resource that does not exist has no menu).
TMenuModel BuildMenuModel(const char* variant);

// Operations by command id over the whole model (a variant may hold a
// command twice). Each returns the number of entries it changed.
int RemoveMenuCommand(TMenuModel* model, int id);
int GreyMenuCommand(TMenuModel* model, int id, bool greyed);
int CheckMenuCommand(TMenuModel* model, int id, bool checked);
// The first entry with that command id, or null.
const TMenuItem* FindMenuCommand(const TMenuModel& model, int id);
