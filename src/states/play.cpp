// The play state: set-up and tear-down, the keys that belong to no single module
// (combat mode, chord requests, the aura balance), one world tick and one frame.
#include "states/play.h"


#include "actors/monster.h"
#include "actors/player.h"
#include "common/protocol.h"
#include "core/main.h"
#include "core/system.h"
#include "effects/damage.h"
#include "gui/console.h"
#include "items/item.h"
#include "net/network.h"
#include "net/packet_handling.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

bool combat_mode = false;
bool menu_active = false;
bool hold_b = false;
long last_pvp_request = 0;
bool hp_display_on = true;
bool skill_display_on = true;
int play_key = 0;

namespace {
const int PVP_REQUEST_SECONDS = 5;  // a new request only after more than this
const int ITEM_DELAY_PICTURE = 8;   // object of gfx/main.dat
const bool CONSOLE_READS_KEYS = false;  // the chat console takes the key buffer each tick
const int HUD_COLOR = 255;
}  // namespace

void play_init() {
  set_palette(black_palette);
  BITMAP *next = conf_triplebuffer ? page[1 - current_page] : screen;
  if (next) clear_to_color(next, 0);
  map_init();  // no map shown yet: the first map change loads at once
  damage_init();
  monster_init();
  menu_active = false;
  combat_mode = false;
  hold_b = false;
  main_drop_missed_ticks();  // loading time is not caught up
  item_delay = 0;
}

namespace {

void _send(const unsigned char *out, int n) { network_send_packet(out, n); }

// The hotkey use request: base 0 for a, 1 for b released alone, 2 for x, 3 for y;
// 4 more while a direction key is held.
void _send_hotkey(int base) {
  unsigned char out[2];
  _send(out, use_hotkey_request_encode(out, base + (play_direction_held() ? 4 : 0)));
}

}  // namespace

bool play_direction_held() {
  return keymap_held(KEYMAP_UP) || keymap_held(KEYMAP_DOWN) || keymap_held(KEYMAP_LEFT) ||
         keymap_held(KEYMAP_RIGHT);
}

void play_shift_aura() {
  if (!keymap_held(KEYMAP_L)) return;
  if (keymap_held(KEYMAP_A))
    player_shift_aura(0);
  else if (keymap_held(KEYMAP_X))
    player_shift_aura(1);
  else if (keymap_held(KEYMAP_B))
    player_shift_aura(2);
}

namespace {

bool _is(int s, int entry) { return s == keymap[entry]; }

}  // namespace

PlayKeyResult play_handle_key(int k) {
  int s = k >> 8;
  if (menu_active) {
    if (_is(s, KEYMAP_B) && !combat_mode) menu_active = false;  // the GUI closes its dialogs then
  } else {
    bool acted = true;
    if (_is(s, KEYMAP_B) && !combat_mode && !keymap_held(KEYMAP_L)) {
      menu_active = true;  // the main menu opens with the GUI
    } else if (s == KEY_F5) {
      long now = system_seconds();
      if (now - last_pvp_request > PVP_REQUEST_SECONDS) {
        unsigned char out[1];
        _send(out, pvp_request_encode(out));
        last_pvp_request = now;
        return PLAY_KEY_END_TICK;
      }
    } else if (s == KEY_F6) {
      hp_display_on = !hp_display_on;
    } else if (s == KEY_F7) {
      skill_display_on = !skill_display_on;
    } else if (((_is(s, KEYMAP_L) && keymap_held(KEYMAP_R)) || (_is(s, KEYMAP_R) && keymap_held(KEYMAP_L))) &&
               !combat_mode) {
      unsigned char out[1];
      _send(out, sit_request_encode(out));
    } else if (_is(s, KEYMAP_Y) && keymap_held(KEYMAP_L)) {
      unsigned char out[1];
      _send(out, regen_request_encode(out));
    } else if (s == KEY_ESC) {
      return PLAY_KEY_LEAVE;
    } else {
      acted = false;
    }
    (void)acted;
    if (s == KEY_SPACE) combat_mode = !combat_mode;
    if (_is(s, KEYMAP_B) && !keymap_held(KEYMAP_L)) hold_b = true;
    Player *me = player_local();
    if (!menu_active && combat_mode && hold_b && me && me->hard_delay == 0) {
      int base = _is(s, KEYMAP_A) ? 0 : _is(s, KEYMAP_X) ? 2 : _is(s, KEYMAP_Y) ? 3 : -1;
      if (base >= 0) {
        _send_hotkey(base);
        hold_b = false;
      }
    }
  }
  return PLAY_KEY_PUT_BACK;
}

// Keys still waiting after the one the play state reads, in their order, so that
// the one read goes back in front of them and not behind.
namespace {

int _drain_keys(int *keys, int max) {
  int n = 0;
  while (n < max && keypressed()) keys[n++] = readkey();
  return n;
}

void _put_back(int first, const int *rest, int n) {
  if (first) simulate_keypress(first);
  for (int i = 0; i < n; i++) simulate_keypress(rest[i]);
}

}  // namespace

void play_run_logic() {
  if (keypressed() && !console_active) {
    play_key = readkey();
    int rest[64];
    int n = _drain_keys(rest, 64);
    PlayKeyResult r = play_handle_key(play_key);
    if (r == PLAY_KEY_LEAVE) {
      _put_back(0, rest, n);
      main_set_state(GAME_LOGIN);
      return;  // nothing of the play state runs after its cleanup
    }
    if (r == PLAY_KEY_END_TICK) {
      _put_back(0, rest, n);
      return;
    }
    // The chat console reads the buffer later in the tick and empties it; k goes
    // back in front of the waiting keys for it then. Until the console reads keys,
    // k stays taken, or the next tick would handle it again.
    _put_back(CONSOLE_READS_KEYS ? play_key : 0, rest, n);
  }

  play_shift_aura();
  player_follow_aura();
  if (item_delay != 0) item_delay--;

  if (hold_b && !keymap_held(KEYMAP_B)) {
    if (!menu_active && combat_mode) _send_hotkey(1);
    hold_b = false;
  }

  camera_think();
  map_think();
  player_set_gates(combat_mode, menu_active, console_active);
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
  if (item_delay != 0 && maindata) {
    int n = 0;
    while (maindata[n].type != DAT_END && n <= ITEM_DELAY_PICTURE) n++;
    if (n > ITEM_DELAY_PICTURE && maindata[ITEM_DELAY_PICTURE].type == DAT_BITMAP)
      draw_sprite(buf, (BITMAP *)maindata[ITEM_DELAY_PICTURE].dat, 308, 0);
  }
  if (key[KEY_F2]) textprintf_right_ex(buf, font, buf->w, 0, HUD_COLOR, -1, "Ping %d", current_ping);
}

void play_cleanup() {
  if (screen) fade_from_range(current_palette, black_palette, 8, 0, 223);
  map_cleanup();
  damage_cleanup();
  object_list_cleanup();  // the local player goes with the other objects
  monster_cleanup();
  player_unload_sprite_sets();
  // The session's state goes too: leaving during a map change's fade-out abandons
  // the change, so its end never loads the old session's map later.
  player_reset();
  map_reset();
  palette_reset();
}
