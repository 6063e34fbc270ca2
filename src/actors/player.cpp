// Player characters: sprite sets, remote players and the local player.
#include "actors/player.h"

#include <allegro.h>

int keymap[10] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_S, KEY_Q, KEY_Z, KEY_X, KEY_W};

namespace {
const char *const KEYMAP_NAMES[10] = {"up", "down", "left", "right", "a", "b", "l", "x", "y", "r"};
const int KEYMAP_DEFAULTS[10] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_S, KEY_Q, KEY_Z, KEY_X, KEY_W};
}  // namespace

void player_init() {
  for (int i = 0; i < 10; i++) keymap[i] = get_config_int("keymap", KEYMAP_NAMES[i], KEYMAP_DEFAULTS[i]);
}

// The local player's class comes with the actors; until then there is none.
void create_player(const unsigned char * /*playerdata*/, int /*length*/) {}

bool keymap_held(int slot) {
  if (slot < 0 || slot >= 10) return false;
  int k = keymap[slot];
  return k > 0 && k < KEY_MAX && key[k];
}
