// The play state: one world tick and one world frame.
#pragma once

extern bool combat_mode;  // Space toggles it
extern bool menu_active;  // the main menu is open

void play_init();
void play_run_logic();
void play_draw_all();
// The F2 ping, drawn after the horizon blend.
void play_draw_hud();
void play_cleanup();
// The world in depth order: layers and object passes interleaved, into buf.
void play_draw_world();
