// Menu variants as models, and the start-up pruning rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "shell/menu_pruning.h"
#include "shell/services/main_menu.h"

namespace {

// Adds the item itself and then everything below it, so copies at different depths land in one
// total. An empty list returns 0, which ends the recursion.
int CountCommand(const std::vector<TMenuItem>& items, int id) {
    int count = 0;
    for (const TMenuItem& item : items) {
        if (item.id == id) ++count;
        count += CountCommand(item.children, id);
    }
    return count;
}

// The rows fill TMenuVariantKeys by position, so reordering its fields would silently change what
// each row tests. In {0, 2, 1, 0, 1, 1} the first key is zero and the second is the first non-zero
// one, so the later keys have no say.
TEST(MenuModelTest, FirstSetKeyChoosesTheVariant) {
    struct TCase {
        TMenuVariantKeys keys;
        const char* variant;
    };
    const TCase cases[] = {
        {{}, "LUMETO_MAIN"},
        {{1, 0, 0, 0, 0, 0}, "LUMETO_MAIN_FERN"},
        {{0, 1, 0, 0, 0, 0}, "LUMETO_MAIN_OPAL"},
        {{0, 0, 1, 0, 0, 0}, "LUMETO_MAIN_BRIG"},
        {{0, 0, 0, 1, 0, 0}, "LUMETO_MAIN_NINEFORD"},
        {{0, 0, 0, 0, 1, 0}, "LUMETO_MAIN_NOCONFIG"},
        {{0, 0, 0, 0, 0, 1}, "LUMETO_MAIN_EXTRAMENU"},
        {{0, 2, 1, 0, 1, 1}, "LUMETO_MAIN_OPAL"},   // OPALMENU comes before BRIGMENU
        {{-1, 0, 0, 0, 0, 1}, "LUMETO_MAIN_FERN"},  // any non-zero value counts
    };
    // EXPECT_STREQ compares the characters; comparing the two pointers would depend on where the
    // literals are stored.
    for (const TCase& row : cases) EXPECT_STREQ(ChooseMenuVariant(row.keys), row.variant);
}

// Each row pairs a command the variant must have with one it must lack, so a builder that returned
// the same menu for every name would fail.
TEST(MenuModelTest, VariantsHoldTheirOwnCommands) {
    struct TCase {
        const char* variant;
        int present;
        int absent;
    };
    const TCase cases[] = {
        {"LUMETO_MAIN", 40047, 40030},            {"LUMETO_MAIN_FERN", 40030, 40047},
        {"LUMETO_MAIN_FERN", 40022, 40045},       {"LUMETO_MAIN_OPAL", 40041, 40028},
        {"LUMETO_MAIN_BRIG", 40048, 40011},       {"LUMETO_MAIN_NINEFORD", 40045, 40011},
        {"LUMETO_MAIN_NOCONFIG", 40030, 40005},   {"LUMETO_MAIN_EXTRAMENU", 40050, 40052},
    };
    for (const TCase& row : cases) {
        const TMenuModel model = BuildMenuModel(row.variant);
        EXPECT_NE(FindMenuCommand(model, row.present), nullptr) << row.variant << " " << row.present;
        EXPECT_EQ(FindMenuCommand(model, row.absent), nullptr) << row.variant << " " << row.absent;
        EXPECT_NE(FindMenuCommand(model, 40001), nullptr) << row.variant << " has no exit command";
    }
    // An unknown name gives an empty model, not an error, so a misspelt variant shows up only as a
    // menu without items.
    EXPECT_TRUE(BuildMenuModel("NO_SUCH_MENU").items.empty());
}

TEST(MenuModelTest, RemoveReachesEveryCopyAndNestedPopups) {
    TMenuModel model = BuildMenuModel("LUMETO_MAIN_NINEFORD");
    // The two copies are asserted first, because the removal count below means nothing unless the
    // menu really starts with both.
    ASSERT_EQ(CountCommand(model.items, 40009), 2);  // in the file pop-up and on the bar
    EXPECT_EQ(RemoveMenuCommand(&model, 40009), 2);
    EXPECT_EQ(FindMenuCommand(model, 40009), nullptr);
    ASSERT_NE(FindMenuCommand(model, 40053), nullptr);  // inside the movie pop-up
    EXPECT_EQ(RemoveMenuCommand(&model, 40053), 1);
    EXPECT_EQ(FindMenuCommand(model, 40053), nullptr);
    // Removing a command that is already gone is allowed and reports 0.
    EXPECT_EQ(RemoveMenuCommand(&model, 40053), 0);
}

// Each row: one setting away from "nothing pruned" and what it does.
struct TPruneCase {
    const char* what;
    // Applied to a fresh copy of the keep-all input, so a row states only what differs.
    std::function<void(TMenuPruneInput*)> change;
    // Ids that must be missing from the model afterwards. A watched id in neither list must still
    // be there and not greyed.
    std::vector<int> removed;
    // Ids that must stay in the menu but be greyed.
    std::vector<int> greyed;
};

TEST(MenuModelTest, PruningRows) {
    // Everything kept: help file set, all optional commands enabled.
    TMenuPruneInput keepAll;
    // Has to be cleared by hand: a default input counts as having no help file, which would remove
    // 40028 in every row.
    keepAll.helpFileNone = false;
    keepAll.retLastSelEnable = 1;
    keepAll.fontSel = 1;
    keepAll.voiceSel = 1;
    keepAll.joyUse = 1;
    keepAll.wideModeMenu = 1;
    keepAll.releaseMode = false;
    const std::vector<TPruneCase> cases = {
        {"nothing", [](TMenuPruneInput*) {}, {}, {}},
        {"help none", [](TMenuPruneInput* in) { in->helpFileNone = true; }, {40028}, {}},
        {"load/save disabled", [](TMenuPruneInput* in) { in->loadSaveDisable = 1; }, {},
         {40009, 40011, 40010, 40012}},
        {"load/save 2 is not 1", [](TMenuPruneInput* in) { in->loadSaveDisable = 2; }, {}, {}},
        {"no save as", [](TMenuPruneInput* in) { in->noSaveAs = 1; }, {40011, 40012}, {}},
        {"no previous choice", [](TMenuPruneInput* in) { in->retLastSelEnable = 0; }, {40047}, {}},
        {"brig keeps previous choice",
         [](TMenuPruneInput* in) {
             in->retLastSelEnable = 0;
             // Same setting as the row before, but with brigMenu set 40047 stays.
             in->brigMenu = 1;
         },
         {},
         {}},
        {"no font", [](TMenuPruneInput* in) { in->fontSel = 0; }, {40035}, {}},
        {"no voice", [](TMenuPruneInput* in) { in->voiceSel = 0; }, {40038}, {}},
        {"no joystick", [](TMenuPruneInput* in) { in->joyUse = 0; }, {40039}, {}},
        {"capture disabled", [](TMenuPruneInput* in) { in->captureDisable = 1; }, {}, {40007}},
        {"capture disabled in full screen",
         [](TMenuPruneInput* in) {
             in->captureDisable = 1;
             // Full screen cancels the greying of 40007 that captureDisable alone causes.
             in->fullScreen = true;
         },
         {},
         {}},
        {"keys disabled", [](TMenuPruneInput* in) { in->fnDisable = 1; }, {40014, 40013, 40008}, {}},
        {"no wide mode", [](TMenuPruneInput* in) { in->wideModeMenu = 0; }, {40049}, {}},
        {"release mode", [](TMenuPruneInput* in) { in->releaseMode = true; }, {40037}, {}},
    };
    // The union of the ids named in the rows. An id added to a row but not here would never be
    // checked.
    const std::vector<int> watched = {40028, 40009, 40011, 40010, 40012, 40047, 40035, 40038,
                                      40039, 40007, 40014, 40013, 40008, 40049, 40037};
    for (const TPruneCase& row : cases) {
        TMenuPruneInput input = keepAll;
        row.change(&input);
        // PruneMenu edits the model in place, so each row needs a newly built one.
        TMenuModel model = BuildMenuModel("LUMETO_MAIN");
        PruneMenu(&model, input);
        for (int id : watched) {
            const bool removed = std::find(row.removed.begin(), row.removed.end(), id) != row.removed.end();
            const bool greyed = std::find(row.greyed.begin(), row.greyed.end(), id) != row.greyed.end();
            const TMenuItem* item = FindMenuCommand(model, id);
            // Checks both directions. For "no save as", 40011 must be gone, while 40009 must still
            // be found and, by the next check, not greyed.
            EXPECT_EQ(item == nullptr, removed) << row.what << ": " << id;
            if (item != nullptr) { EXPECT_EQ(item->greyed, greyed) << row.what << ": " << id; }
        }
    }
}

TEST(MenuModelTest, WideModeIsCheckedFromTheRegistryValue) {
    TMenuPruneInput input;
    // Keeps the wide mode command in the menu; with 0 it would be removed and there would be no
    // check mark to look at.
    input.wideModeMenu = 1;
    TMenuModel unchecked = BuildMenuModel("LUMETO_MAIN");
    PruneMenu(&unchecked, input);
    ASSERT_NE(FindMenuCommand(unchecked, 40049), nullptr);
    EXPECT_FALSE(FindMenuCommand(unchecked, 40049)->checked);
    // The only difference between the two inputs, so the check mark must come from this value.
    input.wideModeRegistry = 1;
    TMenuModel checked = BuildMenuModel("LUMETO_MAIN");
    PruneMenu(&checked, input);
    EXPECT_TRUE(FindMenuCommand(checked, 40049)->checked);
}

TEST(MenuModelTest, OpalHelpCommandGoesWithNoHelpFile) {
    TMenuModel model = BuildMenuModel("LUMETO_MAIN_OPAL");
    // Shows the command is there before pruning, so its absence at the end is the work of
    // PruneMenu.
    ASSERT_NE(FindMenuCommand(model, 40042), nullptr);
    TMenuPruneInput input;  // HELP_FILE "none"
    PruneMenu(&model, input);
    EXPECT_EQ(FindMenuCommand(model, 40042), nullptr);
}

}  // namespace
