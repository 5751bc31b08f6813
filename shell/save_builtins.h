// The built-ins on save slots: save_point, do_save, do_load, delete_save,
// copy_save, get_save_info$, set_save_info, get_save_time$,
// capture_thumbnail and copy_thumbnail; and the switches that allow saving
// (save_enable, save_disable, save_menu_enable, save_menu_disable,
// is_save_menu_disable).
#pragma once

void RegisterSaveBuiltins();
