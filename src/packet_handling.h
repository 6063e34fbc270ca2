// The server's message stream: the received chunk, framing, dispatch and the packet log.
#pragma once
#include <cstdint>

// One received chunk with a read position.
struct Packet {
  unsigned char _data[5000];  // the bytes as read, from index 0
  unsigned char *data;        // read position: first byte of the next message
  int length;                 // bytes left from data to the end of what was read
  int orig_length;            // bytes read into _data
};

// Message types from the server, on the stream.
enum ServerMessage {
  SMSG_PING_REPLY = 0,
  SMSG_LOGIN_ACCEPTED = 1,
  SMSG_TEXT = 2,  // login refused on the login screen, server text in play
  SMSG_CHAT = 3,
  SMSG_PLAYER_ARRIVES = 5,
  SMSG_MAP_CHANGE = 6,
  SMSG_OBJECT_REMOVED = 7,
  SMSG_UDP_CONFIRMED = 8,
  SMSG_DISCONNECT = 9,
  SMSG_PVP_MODE = 10,
  SMSG_ATTACK = 11,
  SMSG_SOFT_DELAY = 12,
  SMSG_DEATH_TOGGLE = 13,
  SMSG_HEALTH = 14,
  SMSG_HEALTH_MAX = 15,
  SMSG_RUNE = 16,
  SMSG_MONSTER_ARRIVES = 17,
  SMSG_LEVEL_UP = 18,
  SMSG_APPEARANCE = 19,
  SMSG_SIT = 21,
  SMSG_REGENERATION = 22,
  SMSG_ENERGY = 23,
  SMSG_TIME_OF_DAY = 24,
  SMSG_INVENTORY = 25,
  SMSG_ITEM_DELAY = 26,
  SMSG_USE_ITEM_GAINED = 27,
  SMSG_ETC_ITEM_GAINED = 28,
  SMSG_LOOT_GAINED = 29,
  SMSG_ITEM_LOST = 30,
  SMSG_ITEM_USED = 31,
  SMSG_HOTKEY_DELAY = 33,
  SMSG_HOTKEY_LIST = 34,
  SMSG_LOOT_DROP = 35,
};

// Requests the client writes on the stream, and datagram types.
enum ClientMessage {
  CMSG_PING = 0,
  CMSG_LOGIN = 1,
  CMSG_CHAT = 2,
  CMSG_DISCONNECT = 9,
  CMSG_PVP = 10,
  CMSG_ATTACK = 11,
  CMSG_RAISE_STAT = 20,
  CMSG_SIT = 21,
  CMSG_REGENERATE = 22,
  CMSG_USE_ITEM = 27,
  CMSG_TAKE_LOOT = 29,
  CMSG_USE_HOTKEY = 33,
  CMSG_SET_HOTKEY = 34,
};
const int DGRAM_VERIFY = 1;
const int DGRAM_POSITION = 4;

const int LOGIN_FIELD_MAX = 16;    // characters of a login name or a password
const int LOGIN_PACKET_SIZE = 35;  // type, name, space, password, zero
const int PLAYER_RECORD_SIZE = 41;

extern int security_counter;  // dispatcher calls at the current read position
// Set by handle_tcp_packet when the bytes at the read position are the start of a
// message whose tail has not arrived yet; the caller keeps them for the next read.
extern bool packet_waiting;
// Called with every message the dispatcher takes off the stream (tests, diagnosis).
extern void (*packet_observer)(const unsigned char *msg, int size);

// Size of the whole message at msg in the current game state, read from at most
// `avail` bytes: > 0 the size; 0 more bytes are needed to know or to complete it;
// -1 the type is not accepted in this state.
int packet_message_size(const unsigned char *msg, int avail);

void handle_tcp_packet(Packet *p);
// Handles every whole message of a chunk: p->_data holds p->orig_length bytes (an
// earlier tail and what the last read returned). An unfinished message at the end
// is moved to the start of _data; returns its size (0: nothing kept).
int handle_tcp_chunk(Packet *p);
void handle_udp_packet(Packet *p);
void save_packet(Packet *p);

// Request builders: each fills `out` and returns the number of bytes to write.
int build_ping(unsigned char *out);
int build_disconnect(unsigned char *out);
// name and password are cut at 16 characters each; out holds 35 bytes.
int build_login(unsigned char *out, const char *name, const char *password);
// length + 1 bytes: type 2, then msg copied up to a zero byte and zero-filled.
int build_chat_line(unsigned char *out, const char *msg, int length);
int build_pvp_request(unsigned char *out);
int build_attack_request(unsigned char *out, bool a_key, int target);
int build_raise_stat(unsigned char *out, int stat);
int build_sit_request(unsigned char *out);
int build_regen_request(unsigned char *out);
int build_use_item(unsigned char *out, int item_id);
int build_take_loot(unsigned char *out, int item_id, int quantity);
int build_use_hotkey(unsigned char *out, int slot);
int build_set_hotkey(unsigned char *out, int slot, int item_id);
// The requested slot: base 0 a, 1 b alone, 2 x, 3 y; 4 more while a direction key is held.
int use_hotkey_slot(int base, bool direction_held);
int build_verification(unsigned char *out, int32_t code);
// Pixel position to tile and fine nibbles; aura: the three aura values.
int build_position(unsigned char *out, int x, int y, const signed char aura[3]);
