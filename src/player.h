// Player characters: sprite sets, remote players and the local player.
#pragma once
void player_init();
