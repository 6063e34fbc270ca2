// Framing of the client's stream and the server's own limits; wire values are in wire.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/wire.h"

namespace tolvar {

constexpr size_t kChatMaxChars = 98;        // the client's input line holds at most 98
constexpr size_t kConsoleMaxChars = 149;    // longest line the client's console keeps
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
