// The protocol's codecs and rules: positions, logins, chat, requests, datagrams, records, message sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Each head value is cut to one byte; the tail's characters follow with no terminator.
Bytes text_bytes(std::initializer_list<int> head, const std::string &tail = "") {
  Bytes b;
  for (int v : head) b.push_back((uint8_t)v);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}
}  // namespace

// One rule on both sides: what the client encodes, the server decodes to the
// same pixel, and positions beyond the byte's reach land on its ends.
TEST(PositionRule, EncodesTheCentreCellClampedToWhatABytesSays) {
  // The wire value is x + 8, split into tile (value / 16) and fine (value mod 16): 0 gives tile 0,
  // fine 8; 8 gives 16, tile 1, fine 0. Decoding gives tile * 16 + fine - 8, so the reach is -8
  // (0, 0) to 4087 (255, 15).
  struct Case {
    int x;
    int tx, fine;  // on the wire
    int back;      // decoded
  } cases[] = {
      {0, 0, 8, 0},
      {7, 0, 15, 7},
      {8, 1, 0, 8},
      {-8, 0, 0, -8},       // the least a position can be
      {-9, 0, 0, -8},       // clamped, not wrapped to tile 255
      {-1000, 0, 0, -8},
      {4087, 255, 15, 4087},  // the most
      {4088, 255, 15, 4087},
      {1 << 20, 255, 15, 4087},
      {4072, 255, 0, 4072},  // the left edge of the last cell of a 255-cell map
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.x);
    WirePosition p = position_encode(k.x, k.x);
    EXPECT_EQ(p.tx, k.tx);
    EXPECT_EQ(p.ty, k.tx);
    // The fine byte packs both axes in its two nibbles; the datagram checks below show x is the
    // low one.
    EXPECT_EQ(p.fine, k.fine | k.fine << 4);
    int x, y;
    position_decode(p, x, y);
    EXPECT_EQ(x, k.back);
    EXPECT_EQ(y, k.back);
  }
  // Every representable position survives the trip.
  for (int x = POSITION_MIN; x <= POSITION_MAX; x++) {
    int bx, by;
    position_decode(position_encode(x, POSITION_MAX - x + POSITION_MIN), bx, by);
    ASSERT_EQ(bx, x);
    ASSERT_EQ(by, POSITION_MAX - x + POSITION_MIN);
  }
}

TEST(PositionRule, DatagramsBothWaysUseIt) {
  // Layout: type 4, tile x, tile y, fine byte, then the three aura bytes as signed values, -1
  // becoming 0xFF. Here -20 clamps to tile 0, fine 0 and 4100 to tile 255, fine 15, giving 0xF0.
  const signed char aura[3] = {33, -1, 34};
  uint8_t d[POSITION_DATAGRAM_SIZE];
  ASSERT_EQ(position_datagram_encode(d, -20, 4100, aura), POSITION_DATAGRAM_SIZE);
  EXPECT_EQ(Bytes(d, d + 7), (Bytes{4, 0, 255, 0xF0, 33, 0xFF, 34}));
  PositionDatagram got;
  ASSERT_TRUE(position_datagram_decode(d, sizeof d, got));
  EXPECT_EQ(got.x, -8);
  EXPECT_EQ(got.y, 4087);
  EXPECT_EQ(got.aura[1], -1);
  EXPECT_FALSE(position_datagram_decode(d, 6, got));

  // A 3-byte header (type 4, map as 16-bit little-endian) then 4 bytes per entry: object, tile x,
  // tile y, fine. The second entry's x clamps to -8 (tile 0, fine 0); its y of 50 becomes 58, tile
  // 3, fine 10, so the fine byte is 0xA0. 3 + 2 * 4 makes 11.
  PositionEntry entries[2] = {{3, 0, 0}, {200, -100, 50}};
  uint8_t out[POSITIONS_HEADER_SIZE + 2 * POSITIONS_ENTRY_SIZE + 3];
  size_t n = positions_datagram_encode(out, 0x1234, entries, 2);
  ASSERT_EQ(n, 11u);
  EXPECT_EQ(Bytes(out, out + n), (Bytes{4, 0x34, 0x12, 3, 0, 0, 0x88, 200, 0, 3, 0xA0}));
  // Trailing bytes short of a whole entry are ignored; a bare header has no entries.
  out[n] = 1, out[n + 1] = 2, out[n + 2] = 3;
  unsigned map = 0;
  PositionEntry back[POSITIONS_MAX_ENTRIES];
  ASSERT_EQ(positions_datagram_decode(out, n + 3, map, back), 2);
  EXPECT_EQ(map, 0x1234u);
  EXPECT_EQ(back[1].obj, 200);
  EXPECT_EQ(back[1].x, -8);
  EXPECT_EQ(back[1].y, 50);
  // A header alone decodes to no entries; two bytes, or a type byte other than 4, give -1.
  EXPECT_EQ(positions_datagram_decode(out, 3, map, back), 0);
  EXPECT_EQ(positions_datagram_decode(out, 2, map, back), -1);
  out[0] = 5;
  EXPECT_EQ(positions_datagram_decode(out, n, map, back), -1);
}

// The body is name, one space, password, then a zero. Names are 1 to 16 letters or digits;
// passwords 1 to 16 bytes from space to '~', so tab, DEL and bytes of multibyte characters are
// refused.
TEST(LoginRule, NamesAreLettersAndDigitsAndPasswordsPrintableAscii) {
  struct Case {
    std::string body;  // after the type byte, before the zero
    LoginCheck want;
  } cases[] = {
      {"ann secret", LOGIN_OK},
      {"Ann9 pass word!", LOGIN_OK},  // a password may hold spaces and punctuation
      {"abcdefghijklmnop 1234567890123456", LOGIN_OK},
      {"abcdefghijklmnopq x", LOGIN_BAD_NAME},  // 17 letters
      {" secret", LOGIN_BAD_NAME},              // empty name
      {"127.0.0.9 pw", LOGIN_BAD_NAME},
      {"a'--; pw", LOGIN_BAD_NAME},
      {"%s%n pw", LOGIN_BAD_NAME},
      {"ann\xc3\xa9 pw", LOGIN_BAD_NAME},
      {"ann", LOGIN_BAD_PASSWORD},  // no space, so no password
      {"ann ", LOGIN_BAD_PASSWORD},
      {"ann 12345678901234567", LOGIN_BAD_PASSWORD},
      {"ann caf\xc3\xa9", LOGIN_BAD_PASSWORD},
      {"ann tab\there", LOGIN_BAD_PASSWORD},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.body);
    Bytes msg = text_bytes({CMSG_LOGIN}, k.body);
    msg.push_back(0);
    LoginRequest req;
    EXPECT_EQ(login_request_decode(msg.data(), msg.size(), req), k.want);
  }
  // A login that never ends names the field that ran over.
  Bytes runaway = text_bytes({CMSG_LOGIN}, "ann " + std::string(30, 'x'));
  LoginRequest req;
  // With no zero inside LOGIN_PACKET_SIZE bytes, the field still open when the bytes run out is
  // the one reported: the password after "ann ", the name when no space comes.
  EXPECT_EQ(login_request_decode(runaway.data(), LOGIN_PACKET_SIZE, req), LOGIN_BAD_PASSWORD);
  Bytes long_name = text_bytes({CMSG_LOGIN}, std::string(40, 'x'));
  EXPECT_EQ(login_request_decode(long_name.data(), LOGIN_PACKET_SIZE, req), LOGIN_BAD_NAME);

  EXPECT_TRUE(login_name_valid("Zed42"));
  EXPECT_FALSE(login_name_valid(""));
  EXPECT_FALSE(login_name_valid("ann lee"));
  EXPECT_TRUE(login_password_valid("~ !"));
  EXPECT_FALSE(login_password_valid("\x7f"));
}

TEST(LoginRequest, ThreeAndThreeCharactersAreNineBytes) {
  uint8_t out[LOGIN_PACKET_SIZE];
  int n = login_request_encode(out, "abc", "xyz");
  // Type 1, the name, 32 (a space), the password, then the zero.
  EXPECT_EQ(Bytes(out, out + n), (Bytes{1, 'a', 'b', 'c', 32, 'x', 'y', 'z', 0}));
  LoginRequest req;
  ASSERT_EQ(login_request_decode(out, (size_t)n, req), LOGIN_OK);
  EXPECT_STREQ(req.name, "abc");
  EXPECT_STREQ(req.password, "xyz");
  // Fields are cut at 16 characters, so the whole message fits 35 bytes.
  n = login_request_encode(out, std::string(20, 'n').c_str(), std::string(20, 'p').c_str());
  EXPECT_EQ(n, LOGIN_PACKET_SIZE);
}

TEST(ChatRule, ALineIsTextUpToTheFirstControlByte) {
  // Chat accepts every byte from 32 up except 127, so bytes above 127 count as text here, unlike
  // in passwords.
  for (int c = 0; c < 256; c++) EXPECT_EQ(chat_text_byte((uint8_t)c), c >= 32 && c != 127) << c;
  uint8_t out[1 + CHAT_MAX_CHARS];
  // All five bytes are written, but from the first control byte on they come out as zeros.
  int n = chat_request_encode(out, "hi\0junk", 5);
  EXPECT_EQ(Bytes(out, out + n), (Bytes{2, 'h', 'i', 0, 0, 0}));
  ChatRequest chat;
  ASSERT_TRUE(chat_request_decode(out, 3, chat));
  EXPECT_EQ(std::string((const char *)chat.text, chat.length), "hi");
  EXPECT_FALSE(chat_request_decode(out, 4, chat));  // a zero is no text
  EXPECT_FALSE(chat_request_decode(out, 1, chat));  // nor is nothing
  Bytes longest = text_bytes({2}, std::string(CHAT_MAX_CHARS, 'a'));
  // A line of exactly CHAT_MAX_CHARS characters is accepted; one more is refused.
  EXPECT_TRUE(chat_request_decode(longest.data(), longest.size(), chat));
  longest.push_back('a');
  EXPECT_FALSE(chat_request_decode(longest.data(), longest.size(), chat));
}

TEST(Requests, EachEncodesItsBytesAndDecodesThemBack) {
  uint8_t out[8];
  // Attack is type 11, the key flag, the target; item ids and loot quantities are 16-bit
  // little-endian, so 513 is 1, 2 and 300 is 44, 1.
  EXPECT_EQ(Bytes(out, out + attack_request_encode(out, true, 7)), (Bytes{11, 1, 7}));
  AttackRequest attack;
  ASSERT_TRUE(attack_request_decode(out, 3, attack));
  EXPECT_TRUE(attack.a_key);
  EXPECT_EQ(attack.target, 7);

  EXPECT_EQ(Bytes(out, out + use_item_request_encode(out, 0x1234)), (Bytes{27, 0x34, 0x12}));
  int id = 0;
  ASSERT_TRUE(use_item_request_decode(out, 3, id));
  EXPECT_EQ(id, 0x1234);

  EXPECT_EQ(Bytes(out, out + take_loot_request_encode(out, 513, 2)), (Bytes{29, 1, 2, 2, 0}));
  TakeLootRequest loot;
  ASSERT_TRUE(take_loot_request_decode(out, 5, loot));
  EXPECT_EQ(loot.item_id, 513);
  EXPECT_EQ(loot.quantity, 2);

  EXPECT_EQ(Bytes(out, out + set_hotkey_request_encode(out, 15, 300)), (Bytes{34, 15, 1, 44, 1}));
  SetHotkeyRequest set;
  ASSERT_TRUE(set_hotkey_request_decode(out, 5, set));
  EXPECT_EQ(set.slot, 15);
  EXPECT_EQ(set.kind, 1);
  EXPECT_EQ(set.item_id, 300);

  // The same v receives each decode, so only the last, slot 6, is checked.
  int v = -1;
  EXPECT_EQ(Bytes(out, out + raise_stat_request_encode(out, 5)), (Bytes{20, 5}));
  EXPECT_TRUE(raise_stat_request_decode(out, 2, v));
  EXPECT_EQ(Bytes(out, out + use_hotkey_request_encode(out, 6)), (Bytes{33, 6}));
  EXPECT_TRUE(use_hotkey_request_decode(out, 2, v));
  EXPECT_EQ(v, 6);

  // Each of these requests is its type byte alone; bare_request_decode refuses any other length.
  int (*bare[])(uint8_t *) = {ping_request_encode, disconnect_request_encode, pvp_request_encode,
                              sit_request_encode, regen_request_encode};
  int types[] = {CMSG_PING, CMSG_DISCONNECT, CMSG_PVP, CMSG_SIT, CMSG_REGENERATE};
  for (int i = 0; i < 5; i++) {
    ASSERT_EQ(bare[i](out), 1);
    EXPECT_EQ(out[0], types[i]);
    EXPECT_TRUE(bare_request_decode(out, 1, types[i]));
    EXPECT_FALSE(bare_request_decode(out, 2, types[i]));
  }

  // Values out of range and wrong sizes are refused.
  struct Bad {
    Bytes msg;
  } bad[] = {{{20, 6}}, {{33, 16}}, {{34, 16, 1, 0, 0}}, {{11, 0}}, {{27, 1, 2, 3}}, {{29, 1, 2, 3}}};
  for (const Bad &b : bad) {
    SCOPED_TRACE(testing::PrintToString(b.msg));
    const uint8_t *m = b.msg.data();
    size_t n = b.msg.size();
    // The type byte picks the decoder that must refuse the message.
    switch (m[0]) {
      case 20: EXPECT_FALSE(raise_stat_request_decode(m, n, v)); break;
      case 33: EXPECT_FALSE(use_hotkey_request_decode(m, n, v)); break;
      case 34: EXPECT_FALSE(set_hotkey_request_decode(m, n, set)); break;
      case 11: EXPECT_FALSE(attack_request_decode(m, n, attack)); break;
      case 27: EXPECT_FALSE(use_item_request_decode(m, n, v)); break;
      case 29: EXPECT_FALSE(take_loot_request_decode(m, n, loot)); break;
    }
  }
}

TEST(Requests, VerificationCarriesTheCodeBytesExactly) {
  uint8_t out[VERIFY_DATAGRAM_SIZE];
  // Type 1, then the code as 32-bit little-endian, lowest byte first.
  ASSERT_EQ(verify_datagram_encode(out, 0xFF8001FEu), VERIFY_DATAGRAM_SIZE);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{1, 0xFE, 0x01, 0x80, 0xFF}));
  uint32_t code = 0;
  ASSERT_TRUE(verify_datagram_decode(out, 5, code));
  EXPECT_EQ(code, 0xFF8001FEu);
  EXPECT_FALSE(verify_datagram_decode(out, 4, code));
}

// The record follows the type byte, so record offset 21 is message byte 22, and its last byte,
// message byte 41, holds bits 8..15 of hotkey_delays.
TEST(Records, PlayerRecordsRoundTrip) {
  PlayerRecord r{};
  r.code = 0xA1B2C3D4;
  r.level = 7;
  r.body = 3, r.head = 4, r.headgear = 5;
  r.body_pal = 1, r.head_pal = 2, r.headgear_pal = 15;
  r.hp = 300, r.mhp = 301, r.mp = 40, r.mmp = 41, r.st = 99;
  r.tx = 23, r.ty = 18, r.speed = 10, r.energy = 77, r.free_statpoints = 513;
  for (int i = 0; i < STAT_COUNT; i++) r.stats[i] = 10 + i;
  r.hotkey_delays = 0x8001;
  uint8_t msg[1 + PLAYER_RECORD_SIZE];
  ASSERT_EQ(login_accepted_encode(msg, r), 42);
  EXPECT_EQ(msg[0], 1);
  EXPECT_EQ(msg[6], 0xF1);   // body palette low, headgear palette high
  EXPECT_EQ(msg[22], 23);    // tile x at record offset 21
  EXPECT_EQ(msg[41], 0x80);  // slot 15 in bit 7 of the last byte
  PlayerRecord back{};
  ASSERT_TRUE(player_record_decode(msg + 1, PLAYER_RECORD_SIZE, back));
  EXPECT_EQ(back.code, r.code);
  EXPECT_EQ(back.headgear_pal, 15);
  EXPECT_EQ(back.free_statpoints, 513);
  EXPECT_EQ(back.stats[5], 15);
  EXPECT_EQ(back.hotkey_delays, 0x8001);
  EXPECT_FALSE(player_record_decode(msg + 1, PLAYER_RECORD_SIZE - 1, back));

  // Type 5, the record length (11 fixed bytes plus 3 for the name), then the record: x of 32
  // becomes 40, tile 2, fine 8 on both axes, 0x88, and the name ends the record with no
  // terminator.
  OtherPlayerRecord o{};
  o.obj = 9, o.body = 2, o.speed = 10, o.x = 32, o.y = 32;
  snprintf(o.name, sizeof o.name, "ann");
  uint8_t arrive[2 + OTHER_PLAYER_RECORD_FIXED + PLAYER_NAME_MAX];
  int n = player_arrives_encode(arrive, o);
  EXPECT_EQ(Bytes(arrive, arrive + n), text_bytes({5, 14, 9, 2, 0, 0, 0, 10, 0, 0, 2, 2, 0x88}, "ann"));
  OtherPlayerRecord ob{};
  // arrive[1] is the length byte, so the decoder gets the record's exact size.
  ASSERT_TRUE(other_player_record_decode(arrive + 2, arrive[1], ob));
  EXPECT_STREQ(ob.name, "ann");
  EXPECT_EQ(ob.x, 32);
  // Exactly 11 bytes: a player with no name; a longer name than 16 is cut.
  ASSERT_TRUE(other_player_record_decode(arrive + 2, OTHER_PLAYER_RECORD_FIXED, ob));
  EXPECT_STREQ(ob.name, "");
  EXPECT_FALSE(other_player_record_decode(arrive + 2, OTHER_PLAYER_RECORD_FIXED - 1, ob));
  Bytes long_rec(arrive + 2, arrive + 2 + OTHER_PLAYER_RECORD_FIXED);
  long_rec.insert(long_rec.end(), 20, 'z');
  ASSERT_TRUE(other_player_record_decode(long_rec.data(), long_rec.size(), ob));
  EXPECT_EQ(std::string(ob.name), std::string(16, 'z'));
}

// For each server message, wire_message_size must return its exact length, and 0 when a byte is
// missing, which marks an incomplete message.
TEST(ServerMessages, EncodersAndTheSizeTableAgree) {
  uint8_t out[512];
  std::vector<Bytes> msgs;
  auto keep = [&](int n) { msgs.emplace_back(out, out + n); };
  keep(text_message_encode(out, "The server is full.", 19));
  keep(chat_message_encode(out, 4, (const uint8_t *)"hello", 5));
  keep(map_change_encode(out, MapChange{1, 0x0203, 4, 5, 1}));
  keep(object_removed_encode(out, 3));
  keep(time_of_day_encode(out, 128));
  PlayerRecord r{};
  keep(login_accepted_encode(out, r));
  OtherPlayerRecord o{};
  snprintf(o.name, sizeof o.name, "bob");
  keep(player_arrives_encode(out, o));
  // The map number goes out as 16-bit little-endian, 3 then 2.
  EXPECT_EQ(msgs[2], (Bytes{6, 1, 3, 2, 4, 5, 1}));
  for (const Bytes &m : msgs) {
    SCOPED_TRACE(testing::PrintToString(m));
    EXPECT_EQ(wire_message_size(m.data(), m.size(), 0), (int)m.size());
    EXPECT_EQ(wire_message_size(m.data(), m.size() - 1, 0), 0);
  }
  MapChange mc;
  ASSERT_TRUE(map_change_decode(msgs[2].data(), 7, mc));
  EXPECT_EQ(mc.map, 0x0203u);
  // Texts longer than the client's console are cut to what it keeps.
  std::string text(200, 't');
  // Two bytes of type and length precede the text.
  EXPECT_EQ(text_message_encode(out, text.c_str(), text.size()), 2 + CONSOLE_MAX_CHARS);
}

// Sizes that depend on content: a level-up is 4 bytes only when its object is local_obj; an attack
// report's byte 3 holds the strike count from bit 5 and a push-back at 0x10, and each strike set
// in the hit mask adds two bytes, so 5 + 2 + 2 * 2 makes 11. A -1 means the type has no size in
// the table.
TEST(ServerMessages, SizesOfTheCountedAndComputedMessages) {
  struct Case {
    Bytes msg;
    int local_obj;
    int want;
  } cases[] = {
      {{18, 4, 0, 3}, 4, 4},   // the local player's level-up carries stat points
      {{18, 3, 0, 3}, 4, 2},
      {{11, 3, 4, 0x70, 0x05}, 0, 11},  // three strikes, two connect, push-back
      {{11, 3, 4, 0x20, 0x00}, 0, 5},
      {{25, 1, 2, 0, 1}, 0, 5 + 2 + 4 * 2},
      {{34, 1, 5, 0, 0, 0, 1, 6, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 9, 1, 0}, 0, 23},
      {{34, 1, 5}, 0, 0},
      {{20}, 0, -1},
      {{4}, 0, -1},
      {{36}, 0, -1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.msg));
    // Padding with zeros gives the computed sizes the bytes they read; cases expecting 0 are
    // measured unpadded so the shortfall shows.
    Bytes padded = k.msg;
    padded.resize(64, 0);
    int size = wire_message_size(padded.data(), padded.size(), k.local_obj);
    if (k.want == 0) size = wire_message_size(k.msg.data(), k.msg.size(), k.local_obj);
    EXPECT_EQ(size, k.want);
  }
  EXPECT_EQ(wire_request_size(CMSG_TAKE_LOOT), 5);
  // Chat has no fixed size and gives 0; type 3 is unknown and gives -1.
  EXPECT_EQ(wire_request_size(CMSG_CHAT), 0);
  EXPECT_EQ(wire_request_size(3), -1);
}

TEST(ServerMessages, CombatAndStateEncoders) {
  uint8_t out[64];
  auto bytes = [&](int n) { return Bytes(out, out + n); };
  // Three strikes, the middle one evaded, no push-back: 5 bytes and two values.
  AttackReport r{};
  r.attacker = 3;
  r.target = 250;
  r.strikes = 3;
  r.hit_mask = 0x05;
  r.kind = 1;
  r.a_key = true;
  r.damage[0] = 300;
  r.damage[1] = 99;  // evaded: not sent
  r.damage[2] = 7;
  EXPECT_EQ(bytes(attack_report_encode(out, r)), (Bytes{11, 3, 250, 0x60 | 1 << 2 | 1, 0x05, 44, 1, 7, 0}));
  // A push-back puts the target's new cell before the values.
  r.pushback = true;
  r.push_tx = 12;
  r.push_ty = 40;
  r.strikes = 1;
  r.hit_mask = 1;
  r.kind = 0;
  r.a_key = false;
  Bytes pushed = bytes(attack_report_encode(out, r));
  EXPECT_EQ(pushed, (Bytes{11, 3, 250, 0x30, 0x01, 12, 40, 44, 1}));
  AttackReport back;
  ASSERT_TRUE(attack_report_decode(pushed.data(), pushed.size(), back));
  EXPECT_EQ(std::make_pair(back.push_tx, back.push_ty), std::make_pair((uint8_t)12, (uint8_t)40));
  EXPECT_EQ(back.damage[0], 300);
  // One byte short of the push-back report is refused.
  EXPECT_FALSE(attack_report_decode(pushed.data(), pushed.size() - 1, back));

  struct Case {
    // Health clamps to 0..65535, so 70000 and -3 go out as 0xFFFF and 0; 690 is 0x2B2, sent as
    // 0xB2, 0x02.
    Bytes got, want;
  } cases[] = {
      {bytes(pvp_mode_encode(out, true)), {10, 1}},
      {bytes(soft_delay_encode(out, 690)), {12, 0xB2, 0x02}},
      {bytes(death_toggle_encode(out, 9)), {13, 9}},
      {bytes(health_encode(out, 70000, -3)), {14, 0xFF, 0xFF, 0, 0}},
      {bytes(health_max_encode(out, 90, 40, 110, 55)), {15, 90, 0, 40, 0, 110, 0, 55, 0}},
      {bytes(monster_arrives_encode(out, 255, 3, 23, 21, 3)), {17, 255, 3, 0, 23, 21, 3}},
      {bytes(level_up_encode(out, 3)), {18, 3}},  // another player's
      {bytes(level_up_self_encode(out, 4, 6)), {18, 4, 6, 0}},
      {bytes(appearance_encode(out, 2, Appearance{0, 7, 1, 3, 9, 2})), {19, 2, 0, 0x23, 0x97, 1}},
      {bytes(sit_encode(out, 5, true)), {21, 5, 1}},
      {bytes(regeneration_encode(out)), {22}},
      {bytes(energy_encode(out, 95)), {23, 95}},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(k.got, k.want);
    // With local object 4, the self level-up for object 4 measures 4 bytes, while object 3's plain
    // level-up measures 2.
    EXPECT_EQ(wire_message_size(k.got.data(), k.got.size(), 4), (int)k.got.size());
  }
}
