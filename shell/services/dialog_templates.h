// Dialog templates made from the dialogs' layouts in resources/, for the
// in-window dialogs of the shell and the graphics layer.
#pragma once
#include "platform/dialog.h"
#include "resources/save_dialogs.h"

// The layout as a dialog template; `caption` and `okText` (the OK button's
// text), when given, take the place of the layout's own.
platform::TDialogTemplate MakeDialogTemplate(const TDialogResource& resource, const char* caption = nullptr,
                                             const char* okText = nullptr);
