// Wire values of the game protocol and the sizes of its messages, shared by the client and the server.
#pragma once
#include <cstddef>
#include <cstdint>

const int TCP_PORT = 7777;  // the message stream
const int UDP_PORT = 7778;  // verification and position datagrams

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
const int OTHER_PLAYER_RECORD_FIXED = 11;  // bytes of the other-player record before the name
const int PLAYER_NAME_MAX = 16;            // characters of a name in the other-player record
const int CHAT_MAX_CHARS = 98;             // characters of the client's chat input line
const int CONSOLE_MAX_CHARS = 149;         // longest line the client's console keeps
const int HOTKEY_SLOTS = 16;
const int STAT_COUNT = 6;

const int VERIFY_DATAGRAM_SIZE = 5;
const int POSITION_DATAGRAM_SIZE = 7;   // client to server
const int POSITIONS_HEADER_SIZE = 3;    // server to client: type and map number...
const int POSITIONS_ENTRY_SIZE = 4;     // ...then one entry per object
const int POSITIONS_MAX_ENTRIES = 256;  // one per object number

// Size of a client request whose size follows from its type: 1 to 5. 0 for the
// login and the chat line, whose ends are found in their bytes; -1 for a type
// the client never sends.
int wire_request_size(int type);

// Size of the server message at `m`, of which `avail` bytes are at hand: > 0
// its size; 0 when more bytes are needed to tell or to complete it; -1 for a
// type the server never sends on the stream. `local_obj` is the local player's
// object number: its level-up carries two more bytes.
int wire_message_size(const uint8_t *m, size_t avail, int local_obj);
