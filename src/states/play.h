// The play state: set-up and tear-down, the keys that belong to no single module
// (combat mode, chord requests, the aura balance), one world tick and one frame.
#pragma once

extern bool combat_mode;            // Space toggles it
extern bool menu_active;            // the main menu is open
extern bool hold_b;                 // b went down outside the menu chord; its release is pending
extern long last_pvp_request;       // wall-clock seconds of the last PvP request
extern bool hp_display_on;          // the HP/MP display is meant to be shown
extern bool skill_display_on;       // the hotkey delay display is meant to be shown
extern int play_key;                // the last key read: scancode * 256 + character

void play_init();
void play_run_logic();
void play_draw_all();
// What lies over the top rows, drawn after the horizon blend: the item-delay icon
// and the F2 ping.
void play_draw_hud();
void play_cleanup();
// The world in depth order: layers and object passes interleaved, into buf.
void play_draw_world();

// What the rest of the tick does after a key was handled.
enum PlayKeyResult {
  PLAY_KEY_PUT_BACK,  // the key goes back for the chat console; the tick goes on
  PLAY_KEY_END_TICK,  // nothing else of this tick runs (a PvP request went out)
  PLAY_KEY_LEAVE,     // Escape: back to the login screen
};
PlayKeyResult play_handle_key(int k);
// While l is held, a, x or b shift the aura target (2 points from each other component).
void play_shift_aura();
bool play_direction_held();
