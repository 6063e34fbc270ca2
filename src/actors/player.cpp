// Player characters: sprite sets, remote players and the local player.
#include "actors/player.h"

#include <allegro.h>

#include "core/main.h"
#include "world/object.h"
#include "world/palette.h"

Object *player = nullptr;
int keymap[10] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_S, KEY_Q, KEY_Z, KEY_X, KEY_W};

static const char *const KEYMAP_NAMES[10] = {"up", "down", "left", "right", "a", "b", "l", "x", "y", "r"};
static const int KEYMAP_DEFAULTS[10] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A,
                                        KEY_S,  KEY_Q,    KEY_Z,    KEY_X,     KEY_W};

void player_init() {
  for (int i = 0; i < 10; i++) keymap[i] = get_config_int("keymap", KEYMAP_NAMES[i], KEYMAP_DEFAULTS[i]);
}

void create_player() {}

void set_cam() {
  if (!player || !buf) return;
  cam_target_x = cam_x = player->x - buf->w / 2 + 8;
  cam_target_y = cam_y = player->y - buf->h / 2 + 8;
}
