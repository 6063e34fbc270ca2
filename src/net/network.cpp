// The connection to the game server: sockets, pings, verification and dispatch.
#include "net/network.h"

#include <cstdio>
#include <cstring>

#include "common/protocol.h"
#include "core/main.h"
#include "net/packet_handling.h"
#include "world/map.h"

NLsocket tcp_client = NL_INVALID;
NLsocket udp_client = NL_INVALID;
NLaddress server_address;
bool connected = false;
bool reconnect = false;
unsigned char login_packet[LOGIN_PACKET_SIZE];
bool login_packet_sent = false;
bool udp_try_connection = false;
int32_t verification_code = 0;
int connection_attempt_count = 1;
long last_connection_attempt = 0;
long last_ping_time = 0;
long last_udp_time = 0;
bool network_disabled = false;
NLtime last_ping_nltime;
int current_ping = 0;
int network_tcp_port = TCP_PORT;
int network_udp_port = UDP_PORT;
unsigned char login_record[PLAYER_RECORD_SIZE];

namespace {

const int RECONNECT_PAUSE_MS = 200;  // before the sockets are closed and opened again
const int CLEANUP_PAUSE_MS = 100;    // lets the goodbye leave before the library shuts down
const int ATTEMPT_INTERVAL = 5;      // seconds between connection attempts
const int PING_INTERVAL = 3;         // a ping when more seconds than this have passed

// One buffer per socket: the stream's keeps the unfinished tail of a message between
// reads, so a datagram must not land on top of it.
Packet tcp_packet;
Packet udp_packet;
int tcp_tail = 0;  // bytes at the start of tcp_packet._data kept from the last read
// Counts socket reopenings, so that a tail cut from an old stream is never joined to
// the bytes of a new one.
unsigned stream_generation = 0;

void _drop_stream_tail() {
  tcp_tail = 0;
  stream_generation++;
}

void _status(const char *text) { main_show_status(text, (int)strlen(text)); }

void _reopen_sockets() {
  nlClose(tcp_client);
  nlClose(udp_client);
  _drop_stream_tail();
  open_sockets();
}

int _config_port(const char *key, int fallback) {
  int port = get_config_int("network", key, fallback);
  return port >= 1 && port <= 65535 ? port : fallback;
}

void _connection_attempt() {
  long now = system_seconds();
  if (!server_address.valid.load()) {
    // Try as soon as the lookup is done.
    last_connection_attempt = now - ATTEMPT_INTERVAL;
    return;
  }
  if (now - last_connection_attempt < ATTEMPT_INTERVAL) return;
  nlSetAddrPort(&server_address, (NLushort)network_tcp_port);
  system_pause(RECONNECT_PAUSE_MS);
  _reopen_sockets();
  if (nlConnect(tcp_client, &server_address)) connected = true;
  nlSetAddrPort(&server_address, (NLushort)network_udp_port);
  char text[100];
  snprintf(text, sizeof text, "Connection attempt #%d... (%c)", connection_attempt_count++, connected ? 'O' : 'X');
  _status(text);
  last_connection_attempt = system_seconds();
}

// Says goodbye on the stream and starts over with fresh sockets.
void _close_link() {
  unsigned char bye[1];
  nlWrite(tcp_client, bye, disconnect_request_encode(bye));
  system_pause(RECONNECT_PAUSE_MS);
  _reopen_sockets();
  connected = false;
  login_packet_sent = false;
}

void _end_connection() {
  _status(game_state == GAME_PLAY ? "### Disconnected from server." : "Connection to server lost.");
  _close_link();
}

void _read_stream() {
  Packet *p = &tcp_packet;
  int n = nlRead(tcp_client, p->_data + tcp_tail, (int)sizeof p->_data - tcp_tail);
  if (n <= 0) return;
  p->orig_length = tcp_tail + n;
  unsigned generation = stream_generation;
  int tail = handle_tcp_chunk(p);
  // A tail cut from a stream that ended under this chunk belongs to no later stream.
  tcp_tail = generation == stream_generation ? tail : 0;
}

void _read_datagram() {
  Packet *p = &udp_packet;
  int n = nlRead(udp_client, p->_data, (int)sizeof p->_data);
  if (n <= 0) return;
  // Only the server's datagram port may move objects.
  NLaddress from, expected(server_address);
  nlSetAddrPort(&expected, (NLushort)network_udp_port);
  if (!expected.valid.load() || !nlGetSourceAddr(udp_client, &from) || !nlAddrCompare(&from, &expected)) return;
  p->orig_length = p->length = n;
  p->data = p->_data;
  handle_udp_packet(p);
}

// The end of a map change's fade-out: the map change, then the network resumes.
void _finish_map_change() {
  map_change();
  network_disabled = false;
}

}  // namespace

int time_diff(const NLtime *a, const NLtime *b) {
  return (int)((a->seconds - b->seconds) * 1000 + a->mseconds - b->mseconds);
}

void open_sockets() {
  udp_client = nlOpen(0, NL_UNRELIABLE);
  tcp_client = nlOpen(0, NL_RELIABLE);
  if (tcp_client == NL_INVALID) message_box("Couldn't open TCP socket.");
  if (udp_client == NL_INVALID) message_box("Couldn't open UDP socket.");
}

void network_init() {
  network_tcp_port = _config_port("tcp_port", TCP_PORT);
  network_udp_port = _config_port("udp_port", UDP_PORT);
  nlInit();
  nlSelectNetwork(NL_IP);
  nlDisable(NL_BLOCKING_IO);
  open_sockets();
  login_packet_sent = false;
  connected = false;
}

void network_login(const char *ip, const char *login, const char *password) {
  char text[256];
  snprintf(text, sizeof text, "Connecting to %s...", ip);
  _status(text);
  login_packet_sent = false;
  reconnect = true;
  connected = true;
  connection_attempt_count = 1;
  login_request_encode(login_packet, login, password);
  nlGetAddrFromNameAsync(ip, &server_address);
  last_ping_time = 0;
  last_connection_attempt = system_seconds() - ATTEMPT_INTERVAL;
}

void network_notify_disconnect() {
  if (reconnect)
    _connection_attempt();
  else
    _end_connection();
}

bool network_leave() {
  bool was = connected;
  if (connected && !reconnect) {
    _close_link();
  } else if (connected) {
    // An attempt under way: a fresh socket drops the connect in flight.
    _reopen_sockets();
  }
  connected = false;
  reconnect = false;
  login_packet_sent = false;
  network_reset();
  return was;
}

void network_reset() {
  udp_try_connection = false;
  verification_code = 0;
  network_disabled = false;
  current_ping = 0;
  _drop_stream_tail();
  packet_reset();
}

void network_cleanup() {
  // The goodbye, if a link is up, and no new attempt or fresh sockets at exit.
  if (connected && !reconnect) {
    unsigned char bye[1];
    nlWrite(tcp_client, bye, disconnect_request_encode(bye));
    system_pause(CLEANUP_PAUSE_MS);
  }
  connected = reconnect = login_packet_sent = false;
  network_reset();
  nlClose(tcp_client);
  nlClose(udp_client);
  tcp_client = udp_client = NL_INVALID;
  nlShutdown();
}

void network_send_message(const char *msg, int length) {
  if (!connected || network_disabled || length < 0) return;
  unsigned char out[1 + 256];
  if (length > 256) length = 256;  // a console line is far shorter
  nlWrite(tcp_client, out, chat_request_encode(out, msg, length));
}

void network_send_packet(const unsigned char *pack, int length) {
  if (network_disabled) return;
  nlWrite(tcp_client, pack, length);
}

void network_send_position(int x, int y, const signed char aura[3]) {
  if (network_disabled) return;
  unsigned char out[POSITION_DATAGRAM_SIZE];
  nlWrite(udp_client, out, position_datagram_encode(out, x, y, aura));
}

void network_login_accepted(int32_t code, const unsigned char *record) {
  verification_code = code;
  udp_try_connection = true;
  memcpy(login_record, record, PLAYER_RECORD_SIZE);
}

void network_udp_confirmed() { udp_try_connection = false; }

void network_ping_reply() {
  NLtime now;
  nlTime(&now);
  current_ping = time_diff(&now, &last_ping_nltime);
}

void network_pause_for_map_change() {
  network_disabled = true;
  map_begin_change(_finish_map_change);
}

void network_update() {
  if (network_disabled || !connected) return;
  long now = system_seconds();
  int ping_time = reconnect ? 0 : PING_INTERVAL;

  if (server_address.valid.load() && udp_try_connection && now - last_udp_time > 1) {
    nlSetAddrPort(&server_address, (NLushort)network_udp_port);
    nlSetRemoteAddr(udp_client, &server_address);
    unsigned char out[VERIFY_DATAGRAM_SIZE];
    nlWrite(udp_client, out, verify_datagram_encode(out, (uint32_t)verification_code));
    last_udp_time = now;
  }

  if (now - last_ping_time > ping_time) {
    unsigned char ping[1];
    if (nlWrite(tcp_client, ping, ping_request_encode(ping)) == -1) {
      network_notify_disconnect();
    } else {
      reconnect = false;
      nlTime(&last_ping_nltime);
      last_ping_time = now;
    }
  }

  // The login goes out on a stream whose ping got through, so it always follows it.
  if (connected && !reconnect && !login_packet_sent) {
    int len = (int)strnlen((const char *)login_packet, sizeof login_packet - 1) + 1;
    if (nlWrite(tcp_client, login_packet, len) == -1) {
      network_notify_disconnect();
    } else {
      login_packet_sent = true;
      reconnect = false;
      _status("Connected, waiting for character data...");
    }
  }

  if (!connected) return;
  _read_stream();
  _read_datagram();
}
