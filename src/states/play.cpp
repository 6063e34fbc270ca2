// The play state: one world tick and one world frame. This holds the world's part
// of the state (map, objects, camera, palette, leaving with Escape); the player
// controls, GUI, console and help join it with their modules.
#include "states/play.h"

#include "core/main.h"
#include "states/login.h"
#include "world/map.h"
#include "net/network.h"
#include "world/object.h"
#include "world/palette.h"

bool combat_mode = false;
bool menu_active = false;
unsigned char current_time = 128;

void play_init() {
  set_palette(black_palette);
  BITMAP *next = conf_triplebuffer ? page[1 - current_page] : screen;
  if (next) clear_to_color(next, 0);
  map_init();
  map_loaded = false;
  menu_active = false;
  combat_mode = false;
  timer.store(0);  // loading time is not caught up
}

void play_run_logic() {
  if (keypressed()) {
    int k = readkey();
    int s = k >> 8;
    if (s == KEY_ESC) {
      play_cleanup();
      game_state = GAME_LOGIN;
      network_notify_disconnect();
      login_init();
      return;
    }
    if (s == KEY_SPACE) combat_mode = !combat_mode;
  }
  camera_think();
  map_think();
  object_list_think();
}

void play_draw_world() {
  clear_to_color(buf, 0);
  map_draw_lower();
  object_list_draw_lower();
  map_draw_mid();
  object_list_draw_upper();
  map_draw_upper();
  object_list_draw_top();
}

void play_draw_all() {
  palette_draw();
  play_draw_world();
  if (key[KEY_F2]) textprintf_right_ex(buf, font, buf->w, 0, 255, -1, "Ping %d", current_ping);
}

void play_cleanup() {
  if (screen) fade_from_range(current_palette, black_palette, 8, 0, 223);
  map_cleanup();
  object_list_cleanup();  // the local player goes with the other objects
  // Leaving during a map change's fade-out abandons the change: without this the
  // network would stay paused for the next login and the fade's end would load
  // the old session's map later.
  fade_counter = 0;
  event_func = nullptr;
  network_disabled = false;
}
