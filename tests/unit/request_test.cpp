// The requests and datagrams the client writes, byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "net/packet_handling.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs a builder that needs only an output buffer into 64 stack bytes and keeps just the count it
// returns, so each such builder must write at most 64 bytes.
Bytes _built(int (*build)(unsigned char *)) {
  unsigned char out[64];
  int n = build(out);
  return Bytes(out, out + n);
}

// Multi-byte fields go out low byte first: 0x1234 is sent as 0x34, 0x12.
TEST(Requests, EachBuilderWritesItsWireLayout) {
  unsigned char out[64];
  auto bytes = [&](int n) { return Bytes(out, out + n); };
  const signed char aura[3] = {33, 33, 34};
  const signed char odd_aura[3] = {-5, 100, 0};

  EXPECT_EQ(_built(build_ping), (Bytes{0}));
  EXPECT_EQ(_built(build_disconnect), (Bytes{9}));
  EXPECT_EQ(_built(build_pvp_request), (Bytes{10}));
  EXPECT_EQ(_built(build_sit_request), (Bytes{21}));
  EXPECT_EQ(_built(build_regen_request), (Bytes{22}));
  EXPECT_EQ(bytes(build_login(out, "abc", "xyz")), (Bytes{1, 'a', 'b', 'c', 32, 'x', 'y', 'z', 0}));
  EXPECT_EQ(bytes(build_attack_request(out, true, 200)), (Bytes{11, 1, 200}));
  EXPECT_EQ(bytes(build_attack_request(out, false, 3)), (Bytes{11, 0, 3}));
  EXPECT_EQ(bytes(build_raise_stat(out, 5)), (Bytes{20, 5}));
  EXPECT_EQ(bytes(build_use_item(out, 0x1234)), (Bytes{27, 0x34, 0x12}));
  EXPECT_EQ(bytes(build_take_loot(out, 0x0102, 0xBEEF)), (Bytes{29, 0x02, 0x01, 0xEF, 0xBE}));
  EXPECT_EQ(bytes(build_use_hotkey(out, use_hotkey_slot(2, true))), (Bytes{33, 6}));
  EXPECT_EQ(bytes(build_set_hotkey(out, 15, 0x0304)), (Bytes{34, 15, 1, 0x04, 0x03}));
  // Copying stops at the embedded NUL, and the rest of the five-byte field is sent as zeros.
  EXPECT_EQ(bytes(build_chat_line(out, "hi\0zz", 5)), (Bytes{2, 'h', 'i', 0, 0, 0}));
  EXPECT_EQ(bytes(build_verification(out, (int32_t)0x80FF01FE)), (Bytes{1, 0xFE, 0x01, 0xFF, 0x80}));
  // Each coordinate is offset by 8 and split into tile and fine part: 108 = 6*16+12 and 45 =
  // 2*16+13, so the shared byte packs y's 13 high and x's 12 low, giving 0xDC.
  EXPECT_EQ(bytes(build_position(out, 100, 37, aura)), (Bytes{4, 6, 2, 0xDC, 33, 33, 34}));
  // Aura bytes are sent as their raw two's-complement value, so -5 becomes 0xFB.
  EXPECT_EQ(bytes(build_position(out, 0, 0, odd_aura)), (Bytes{4, 0, 0, 0x88, 0xFB, 100, 0}));
}

TEST(Requests, LoginFieldsAreCutAtSixteenCharacters) {
  unsigned char out[LOGIN_PACKET_SIZE];
  int n = build_login(out, "abcdefghijklmnopqrstuvwxyz", "0123456789ABCDEFGHIJ");
  ASSERT_EQ(n, LOGIN_PACKET_SIZE);
  // The opcode is at 0 and the name fills 1..16, so the space separator lands at 17 and the
  // password's sixteenth character, 'F', at 33.
  EXPECT_EQ(out[17], 32);
  EXPECT_EQ(out[34], 0);
  EXPECT_EQ(out[33], 'F');
}

// The server decodes a position as tile * 16 + fine - 8: the client's encoding must
// give back the pixel it started from.
TEST(Requests, PositionEncodingRoundTrips) {
  const signed char aura[3] = {0, 0, 0};
  unsigned char out[7];
  // 4087 + 8 = 4095 = 255*16 + 15, the largest value whose tile still fits one byte.
  for (int x : {-8, -1, 0, 7, 8, 15, 16, 1000, 4087}) {
    for (int y : {-8, 0, 9, 23, 4087}) {
      build_position(out, x, y, aura);
      EXPECT_EQ(out[1] * 16 + (out[3] & 15) - 8, x);
      EXPECT_EQ(out[2] * 16 + (out[3] >> 4) - 8, y);
    }
  }
}

}  // namespace
