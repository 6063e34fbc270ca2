// Wire values of the client protocol and the framing of the client's stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvar {

constexpr int kTcpPort = 7777;
constexpr int kUdpPort = 7778;

// Client requests on the stream.
enum ClientMsg : uint8_t {
  CMSG_PING = 0,
  CMSG_LOGIN = 1,
  CMSG_CHAT = 2,
  CMSG_DISCONNECT = 9,
  CMSG_PVP = 10,
  CMSG_ATTACK = 11,
  CMSG_RAISE_STAT = 20,
  CMSG_SIT = 21,
  CMSG_REGEN = 22,
  CMSG_USE_ITEM = 27,
  CMSG_TAKE_LOOT = 29,
  CMSG_USE_HOTKEY = 33,
  CMSG_SET_HOTKEY = 34,
};

// Server messages on the stream.
enum ServerMsg : uint8_t {
  SMSG_PING_REPLY = 0,
  SMSG_LOGIN_ACCEPTED = 1,
  SMSG_TEXT = 2,
  SMSG_CHAT = 3,
  SMSG_PLAYER_ARRIVES = 5,
  SMSG_MAP_CHANGE = 6,
  SMSG_OBJECT_REMOVED = 7,
  SMSG_UDP_CONFIRMED = 8,
  SMSG_DISCONNECT = 9,
  SMSG_TIME_OF_DAY = 24,
};

// Datagrams, both directions.
enum DatagramType : uint8_t {
  DGRAM_VERIFY = 1,
  DGRAM_POSITION = 4,
};

constexpr size_t kLoginMaxBytes = 35;      // type, 16 name, space, 16 password, zero
constexpr size_t kNameMaxChars = 16;
constexpr size_t kChatMaxChars = 98;        // the client's input line holds at most 98
constexpr size_t kConsoleMaxChars = 149;    // longest line the client's console keeps
constexpr size_t kPlayerRecordBytes = 41;
constexpr size_t kVerifyDatagramBytes = 5;
constexpr size_t kPositionDatagramBytes = 7;

enum class ParseStatus { Complete, NeedMore, Malformed };

struct ParseResult {
  ParseStatus status;
  size_t length;       // bytes of the message when Complete
  std::string error;   // why, when Malformed
};

// Frames the next client message at the front of `data`. Chat lines carry no
// length and no terminator: the text runs while bytes are printable (or tab)
// and ends at a control byte that starts the next message; at the end of the
// received bytes it stays open (NeedMore) unless `final` says no more is coming
// soon, in which case it ends there.
ParseResult parse_client_message(const uint8_t *data, size_t size, bool final);

// Splits a login request (already framed) into name and password. False when
// there is no space or the name is empty or too long.
bool split_login(const uint8_t *msg, size_t length, std::string &name, std::string &password);

// True for a login name the server accepts: 1 to 16 printable ASCII characters
// without spaces.
bool valid_login_name(const std::string &name);

// Little helpers for building messages.
inline void put_u8(std::vector<uint8_t> &b, unsigned v) { b.push_back((uint8_t)v); }
inline void put_u16(std::vector<uint8_t> &b, unsigned v) {
  b.push_back((uint8_t)(v & 0xff));
  b.push_back((uint8_t)((v >> 8) & 0xff));
}
inline void put_u32(std::vector<uint8_t> &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
inline unsigned get_u16(const uint8_t *p) { return p[0] | (p[1] << 8); }
inline uint32_t get_u32(const uint8_t *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Message 2: a server text, cut to what the client's console keeps.
std::vector<uint8_t> msg_text(const std::string &text);

// Pixel position <-> tile and fine nibbles, as the client encodes it: the tile
// holds the player's centre, (x + 8) / 16.
struct WirePos {
  uint8_t tx, ty, fine;
};
WirePos encode_position(int x, int y);
void decode_position(uint8_t tx, uint8_t ty, uint8_t fine, int &x, int &y);

}  // namespace tolvar
