// Player characters: sprite sets, remote players and the local player.
#pragma once

class Object;

extern Object *player;   // the local player, also in object_list
extern int keymap[10];   // up, down, left, right, a, b, l, x, y, r (library key numbers)

void player_init();
void create_player();
// Puts the camera on the local player at once; nothing without a player.
void set_cam();
