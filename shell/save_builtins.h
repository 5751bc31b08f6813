// The built-ins on save slots: save_point, do_save, do_load, delete_save,
// copy_save, get_save_info$, set_save_info, get_save_time$,
// capture_thumbnail and copy_thumbnail.
#pragma once

void RegisterSaveBuiltins();
