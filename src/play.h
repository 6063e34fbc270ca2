// The play state: one world tick and one world frame.
#pragma once
void play_init();
void play_run_logic();
void play_draw_all();
void play_cleanup();
