// The connection to the game server: sockets, pings, verification and dispatch.
#include "network.h"
bool network_disabled = false;
void network_init() {}
void network_update() {}
void network_cleanup() {}
