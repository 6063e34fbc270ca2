// The play state: one world tick and one world frame. This holds the world's part
// of the state (map, objects, camera, palette, leaving with Escape); the player
// controls, GUI, console and help join it with their modules.
#include "states/play.h"

#include "actors/player.h"
#include "core/main.h"
#include "gui/console.h"
#include "net/network.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

bool combat_mode = false;
bool menu_active = false;

namespace {
const int HUD_COLOR = 255;
}  // namespace

void play_init() {
  set_palette(black_palette);
  BITMAP *next = conf_triplebuffer ? page[1 - current_page] : screen;
  if (next) clear_to_color(next, 0);
  map_init();  // no map shown yet: the first map change loads at once
  menu_active = false;
  combat_mode = false;
  main_drop_missed_ticks();  // loading time is not caught up
}

void play_run_logic() {
  if (keypressed()) {
    int k = readkey();
    int s = k >> 8;
    if (s == KEY_ESC) {
      main_set_state(GAME_LOGIN);
      return;  // nothing of the play state runs after its cleanup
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
  // Names while the r key is held alone, outside the console and the menu.
  if (keymap_held(KEYMAP_R) && !keymap_held(KEYMAP_L) && !console_active && !menu_active) object_list_display_names();
}

void play_draw_all() {
  palette_draw();
  play_draw_world();
}

void play_draw_hud() {
  if (key[KEY_F2]) textprintf_right_ex(buf, font, buf->w, 0, HUD_COLOR, -1, "Ping %d", current_ping);
}

void play_cleanup() {
  if (screen) fade_from_range(current_palette, black_palette, 8, 0, 223);
  map_cleanup();
  object_list_cleanup();  // the local player goes with the other objects
  // The session's world state goes too: leaving during a map change's fade-out
  // abandons the change, so its end never loads the old session's map later.
  map_reset();
  palette_reset();
}
