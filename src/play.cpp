// The play state: one world tick and one world frame.
#include "play.h"
#include "main.h"
void play_init() {}
void play_run_logic() {}
void play_draw_all() { clear_to_color(buf, 0); }
void play_cleanup() {}
