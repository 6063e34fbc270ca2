// Player characters: sprite sets, remote players and the local player.
#pragma once

extern int keymap[10];   // up, down, left, right, a, b, l, x, y, r (library key numbers)

// Keymap slots by name.
enum KeymapSlot { KEYMAP_UP, KEYMAP_DOWN, KEYMAP_LEFT, KEYMAP_RIGHT, KEYMAP_A, KEYMAP_B, KEYMAP_L, KEYMAP_X, KEYMAP_Y, KEYMAP_R };

void player_init();
// Makes the local player from the server's record (length bytes; none for the
// editor) and makes it the world's `player`.
void create_player(const unsigned char *playerdata, int length);
// Whether the configured key of a slot is held (a configured number outside the
// library's key array never is).
bool keymap_held(int slot);
