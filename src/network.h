// The connection to the game server: sockets, pings, verification and dispatch.
#pragma once
extern bool network_disabled;
void network_init();
void network_update();
void network_cleanup();
