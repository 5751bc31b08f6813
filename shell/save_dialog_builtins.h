// The built-ins of the save and load dialogs: loadsave_dialog,
// save_as_dialog and load_by_name_dialog; the thumbnail built-ins
// make_thumbnail and draw_current_thumbnail; get_date_time$,
// get_save_comment$; and the name marks kept in the system file
// (set_name_mark, is_name_marked).
#pragma once

void RegisterSaveDialogBuiltins();
