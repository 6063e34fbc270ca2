// Player characters: sprite sets, remote players and the local player.
#include "player.h"
void player_init() {}
