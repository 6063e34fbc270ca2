// The play state: one world tick and one world frame.
#include "play.h"
#include "main.h"

bool menu_active = false;
unsigned char current_time = 128;

void play_init() { menu_active = false; }
void play_run_logic() {}
void play_draw_all() { clear_to_color(buf, 0); }
void play_cleanup() {}
