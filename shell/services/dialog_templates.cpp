// Dialog templates from the dialogs' layouts (see dialog_templates.h).
#include "shell/services/dialog_templates.h"

#include <utility>

namespace {

// Turns a constant dialog layout into the template the platform layer takes: MakeDialogTemplate
// copies the header fields, then walks the items in order, mapping each kind through ControlKind.
platform::TControlKind ControlKind(TDialogItemKind kind) {
    switch (kind) {
        case TDialogItemKind::kEdit: return platform::TControlKind::kEdit;
        case TDialogItemKind::kButton: return platform::TControlKind::kButton;
        case TDialogItemKind::kListView: return platform::TControlKind::kListView;
        case TDialogItemKind::kTab: return platform::TControlKind::kTab;
        case TDialogItemKind::kPicture: return platform::TControlKind::kPicture;
        // Shares the fallback return below with any value outside the enumeration.
        case TDialogItemKind::kStatic: break;
    }
    return platform::TControlKind::kStatic;
}

}  // namespace

platform::TDialogTemplate MakeDialogTemplate(const TDialogResource& resource, const char* caption,
                                             const char* okText) {
    platform::TDialogTemplate t;
    t.name = resource.name;
    // Only null falls back to the layout's caption; an empty string counts as given.
    t.caption = caption != nullptr ? caption : resource.caption;
    t.width = resource.width;
    t.height = resource.height;
    for (size_t k = 0; k < resource.itemCount; ++k) {
        const TDialogItem& item = resource.items[k];
        platform::TControlTemplate control;
        control.id = item.id;
        control.kind = ControlKind(item.kind);
        // The whole `&&` is the condition: with okText "Save", an item with id IDOK reads "Save"
        // and one with another id keeps its own text.
        control.text = item.id == platform::IDOK && okText != nullptr ? okText : item.text;
        control.rect = platform::TRect{item.left, item.top, item.right, item.bottom};
        control.flags = item.isDefault ? platform::kControlDefault : 0;
        t.controls.push_back(std::move(control));
    }
    return t;
}
