// The built-in map editor.
#pragma once
void edit_init();
void edit_run_logic();
void edit_draw_all();
void edit_cleanup();
