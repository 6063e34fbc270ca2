// The connection to the game server: sockets, pings, verification and dispatch.
#pragma once
#include <cstdint>

#include "common/wire.h"
#include "net/nl.h"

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
// The local player's record from the last login acceptance (the play state makes the
// player from it).
extern unsigned char login_record[PLAYER_RECORD_SIZE];

void network_init();
void network_login(const char *ip, const char *login, const char *password);
void network_update();
// The link failed or the server ended it: while connecting, the next connection
// attempt; after the link was up, the end of the connection with the loss shown.
void network_notify_disconnect();
// The user leaves (Escape in play, quitting): ends the link or the attempt without
// calling it a loss and without a new attempt, then network_reset(). True when a
// login was under way or the link was up.
bool network_leave();
// Forgets the session: verification, the map change's pause, the stream's tail,
// the ping. Called when the play state ends (by network_leave).
void network_reset();
void network_cleanup();
void network_send_message(const char *msg, int length);
void network_send_packet(const unsigned char *pack, int length);
// aura: the three aura values of the local player.
void network_send_position(int x, int y, const signed char aura[3]);
int time_diff(const NLtime *a, const NLtime *b);
void open_sockets();

// The dispatcher's calls for the messages that concern the connection.
void network_login_accepted(int32_t code, const unsigned char *record);
void network_udp_confirmed();
void network_ping_reply();
// A map change fades out: nothing is read or sent until it has run.
void network_pause_for_map_change();
