// The connection to the game server: sockets, pings, verification and dispatch.
#pragma once
#include <cstdint>
#include <ctime>

#include "net/nl.h"
#include "common/wire.h"

extern NLsocket tcp_client;
extern NLsocket udp_client;
extern NLaddress server_address;  // valid once the name lookup has finished
extern bool connected;            // a login is under way or the link is up
extern bool reconnect;            // the stream is still being established
extern unsigned char login_packet[LOGIN_PACKET_SIZE];
extern bool login_packet_sent;
extern bool udp_try_connection;   // verification datagrams are due
extern int32_t verification_code;
extern int connection_attempt_count;
extern long last_connection_attempt;  // wall-clock seconds
extern long last_ping_time;           // wall-clock seconds
extern long last_udp_time;            // wall-clock seconds
extern bool network_disabled;         // a map change is under way: nothing read or sent
extern NLtime last_ping_nltime;
extern int current_ping;              // last round trip, milliseconds
// The server's ports, from the configuration's [network] tcp_port and udp_port
// (read by network_init; the protocol's 7777 and 7778 by default).
extern int network_tcp_port, network_udp_port;

// The seconds clock behind every connection timer; the standard library's time by
// default. Tests put their own clock here.
extern time_t (*network_seconds)();
// Pauses the main thread around closing and reopening the sockets (milliseconds).
extern void (*network_pause)(int ms);

void network_init();
void network_login(const char *ip, const char *login, const char *password);
void network_update();
void network_notify_disconnect();
void network_cleanup();
void network_send_message(const char *msg, int length);
void network_send_packet(const unsigned char *pack, int length);
// aura: the three aura values of the local player.
void network_send_position(int x, int y, const signed char aura[3]);
int time_diff(const NLtime *a, const NLtime *b);
void open_sockets();
