// The play state: set-up and tear-down, the keys that belong to no single module
// (combat mode, chord requests, the aura balance), one world tick and one frame.
#include "states/play.h"


#include "actors/monster.h"
#include "actors/player.h"
#include "common/protocol.h"
#include "core/main.h"
#include "core/system.h"
#include "effects/damage.h"
#include "gui/bars.h"
#include "gui/console.h"
#include "gui/gui.h"
#include "gui/help.h"
#include "gui/menu.h"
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
const int HUD_COLOR = 255;
// Menu and display panels: how they leave and come back (speeds in pixels a tick).
const int PANEL_HIDE_X = 1, PANEL_HIDE_Y = 2;
const int MENU_HIDE_X = 5, MENU_HIDE_Y = 1;
const int ITEM_HIDE_X = 1, ITEM_HIDE_Y = 4;

void _send(const unsigned char *out, int n) { network_send_packet(out, n); }

// The local player as the GUI shows it.
bool _gui_player(GuiPlayer *out) {
  Player *p = player_local();
  if (!p) return false;
  out->name = p->name;
  out->login_name = player_login_name;
  out->front = p->get_front_sprite();
  out->head = p->get_head();
  out->obj_num = p->obj_num;
  out->level = &p->level;
  out->stat = p->stat;
  out->free_statpoints = &free_statpoints;
  out->hp = &p->hp;
  out->mhp = &p->mhp;
  out->mp = &p->mp;
  out->mmp = &p->mmp;
  out->st = &p->st;
  out->aura_target = aura_target;
  out->aura_current = aura_current;
  out->energy = &energy;
  return true;
}

void _gui_links() {
  GuiLinks l = {};
  l.keys.up = keymap[KEYMAP_UP];
  l.keys.down = keymap[KEYMAP_DOWN];
  l.keys.a = keymap[KEYMAP_A];
  l.keys.x = keymap[KEYMAP_X];
  l.keys.y = keymap[KEYMAP_Y];
  l.combat_mode = &combat_mode;
  l.menu_active = &menu_active;
  l.player = _gui_player;
  l.send_packet = _send;
  l.send_chat = network_send_message;
  l.spend_statpoints = player_spend_statpoints;
  l.raise_stat = player_raise_stat;
  gui_set_links(l);
}

}  // namespace

void play_init() {
  set_palette(black_palette);
  BITMAP *next = conf_triplebuffer ? page[1 - current_page] : screen;
  if (next) clear_to_color(next, 0);
  console_init();
  map_init();  // no map shown yet: the first map change loads at once
  damage_init();
  gui_init();
  monster_init();
  help_init();
  menu_active = false;
  combat_mode = false;
  hold_b = false;
  _gui_links();
  gui_hp_display();
  main_drop_missed_ticks();  // loading time is not caught up
  item_delay = 0;
}

namespace {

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

void _close_menu() {
  gui_hide(DIALOG_MENU, GUI_RIGHT, true, MENU_HIDE_X, MENU_HIDE_Y);
  gui_hide(DIALOG_STATUS, GUI_LEFT, true, MENU_HIDE_X, MENU_HIDE_Y);
  gui_hide(DIALOG_ITEM_LIST, GUI_UP, true, ITEM_HIDE_X, ITEM_HIDE_Y);
  gui_hide(DIALOG_ITEM_DESC, GUI_DOWN, true, ITEM_HIDE_X, ITEM_HIDE_Y);
  gui_hide(DIALOG_HOTKEY, GUI_DOWN, true, ITEM_HIDE_X, ITEM_HIDE_Y);
  gui_hide(DIALOG_LOOT, GUI_DOWN, true, ITEM_HIDE_X, ITEM_HIDE_Y);
  if (hp_display_on) gui_unhide(DIALOG_HP);
  if (skill_display_on) gui_unhide(DIALOG_SKILL);
  menu_active = false;
}

void _hide_panel(int dialog) { gui_hide(dialog, GUI_UP, false, PANEL_HIDE_X, PANEL_HIDE_Y); }

void _open_menu() {
  gui_menu();
  if (hp_display_on) _hide_panel(DIALOG_HP);
  if (skill_display_on) _hide_panel(DIALOG_SKILL);
  menu_active = true;
}

void _toggle_panel(int dialog, bool *on) {
  if (*on)
    _hide_panel(dialog);
  else
    gui_unhide(dialog);
  *on = !*on;
}

}  // namespace

PlayKeyResult play_handle_key(int k) {
  int s = k >> 8;
  if (s == KEY_F1) help_active = true;
  if (menu_active) {
    if (_is(s, KEYMAP_B) && !combat_mode) _close_menu();
    gui_handle_keypress(s);
  } else {
    bool acted = true;
    if (_is(s, KEYMAP_B) && !combat_mode && !keymap_held(KEYMAP_L)) {
      _open_menu();
    } else if (s == KEY_F5) {
      long now = system_seconds();
      if (now - last_pvp_request > PVP_REQUEST_SECONDS) {
        unsigned char out[1];
        _send(out, pvp_request_encode(out));
        last_pvp_request = now;
        return PLAY_KEY_END_TICK;
      }
    } else if (s == KEY_F6) {
      _toggle_panel(DIALOG_HP, &hp_display_on);
    } else if (s == KEY_F7) {
      _toggle_panel(DIALOG_SKILL, &skill_display_on);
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

void play_run_logic() {
  if (help_active && keypressed()) {
    // The key that closes the help is left for the chat console.
    help_active = false;
  } else if (keypressed() && !console_active) {
    int scancode = 0;
    int c = ureadkey(&scancode);
    play_key = scancode << 8 | (c <= 0xff ? c : '^');
    PlayKeyResult r = play_handle_key(play_key);
    if (r == PLAY_KEY_LEAVE) {
      main_set_state(GAME_LOGIN);
      return;  // nothing of the play state runs after its cleanup
    }
    if (r == PLAY_KEY_END_TICK) return;
    // The chat console sees the same key later in this tick. It is handed over
    // rather than put back into the buffer, so the keys typed behind it keep their
    // places and none is lost.
    console_give_key(c, scancode);
  }

  play_shift_aura();
  player_follow_aura();
  if (item_delay != 0) item_delay--;

  if (hold_b && !keymap_held(KEYMAP_B)) {
    if (!menu_active && combat_mode) _send_hotkey(1);
    hold_b = false;
  }

  camera_think();
  console_think();
  map_think();
  player_set_gates(combat_mode, menu_active, console_active);
  object_list_think();
  gui_think();
  help_think();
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
  // The interface lies over the horizon blend, which would otherwise grey the top
  // rows of the panels and of the help page.
  console_draw();
  gui_draw();
  help_draw();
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
  console_cleanup();
  map_cleanup();
  damage_cleanup();
  object_list_cleanup();  // the local player goes with the other objects
  monster_cleanup();
  gui_cleanup();
  player_unload_sprite_sets();
  // The session's state goes too: leaving during a map change's fade-out abandons
  // the change, so its end never loads the old session's map later.
  player_reset();
  map_reset();
  palette_reset();
}
