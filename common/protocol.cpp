// One encoder and one decoder per request, datagram, record and server message, and the protocol's position, login and chat rules.
#include "common/protocol.h"

#include <cstring>

#include "common/bytes.h"

namespace {
// 4095 is tile 255 with fine 15, the largest centre a WirePosition can hold.
const int CENTRE_MAX = 255 * 16 + 15;  // the largest centre a tile byte and a nibble can say

int _clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

bool _is_alnum_ascii(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int _one_byte(uint8_t *out, int type) {
  out[0] = (uint8_t)type;
  return 1;
}
}  // namespace

// For example, x = 100 gives the centre 108, so tx 6 and low nibble 12. An x of -20 gives the
// centre -12, which is clamped to 0, so tile 0, fine 0, and it decodes to -8.
WirePosition position_encode(int x, int y) {
  // Clamped first: a negative centre would otherwise wrap to tile 255.
  int cx = _clamp(x + 8, 0, CENTRE_MAX), cy = _clamp(y + 8, 0, CENTRE_MAX);
  WirePosition p;
  p.tx = (uint8_t)(cx / 16);
  p.ty = (uint8_t)(cy / 16);
  p.fine = (uint8_t)(cx % 16 | (cy % 16) << 4);
  return p;
}

// This inverts position_encode for any position from -8 to 4087. For example, tx 6 with low nibble
// 12 gives 96 + 12 - 8 = 100.
void position_decode(WirePosition p, int &x, int &y) {
  x = p.tx * 16 + (p.fine & 15) - 8;
  y = p.ty * 16 + (p.fine >> 4) - 8;
}

bool login_field_char(int c) { return c >= 32 && c <= 126; }

// The loop fails as soon as a 17th character appears, so no longer name is scanned further. An
// empty name never enters the loop and fails the n >= 1 test.
bool login_name_valid(const char *name) {
  size_t n = 0;
  for (; name[n]; n++)
    if (n >= (size_t)LOGIN_FIELD_MAX || !_is_alnum_ascii((unsigned char)name[n])) return false;
  return n >= 1;
}

// This is the same scan as login_name_valid, but any printable byte counts, spaces included.
bool login_password_valid(const char *password) {
  size_t n = 0;
  for (; password[n]; n++)
    if (n >= (size_t)LOGIN_FIELD_MAX || !login_field_char((unsigned char)password[n])) return false;
  return n >= 1;
}

// Bytes 128 to 255 count as text; only 0 to 31 and 127 do not.
bool chat_text_byte(uint8_t c) { return c >= 32 && c != 127; }

// For example, raising a stat of 25 costs 25 / 10 + 1 = 3 points.
unsigned stat_raise_cost(unsigned value) { return value / 10 + 1; }

const char *const STAT_NAMES[STAT_COUNT] = {"Strength", "Vitality", "Dexterity", "Agility", "Intelligence", "Will"};

int ping_request_encode(uint8_t *out) { return _one_byte(out, CMSG_PING); }
int disconnect_request_encode(uint8_t *out) { return _one_byte(out, CMSG_DISCONNECT); }
int pvp_request_encode(uint8_t *out) { return _one_byte(out, CMSG_PVP); }
int sit_request_encode(uint8_t *out) { return _one_byte(out, CMSG_SIT); }
int regen_request_encode(uint8_t *out) { return _one_byte(out, CMSG_REGENERATE); }

// A one-byte message is accepted only when the type's listed request size is also 1. A type that
// carries a payload therefore never passes as bare.
bool bare_request_decode(const uint8_t *msg, size_t len, int type) {
  return wire_request_size(type) == 1 && len == 1 && msg[0] == type;
}

// Each field is copied until its zero or its 16th character. The longest request is 1 + 16 + 1 +
// 16 + 1 = 35 bytes.
int login_request_encode(uint8_t *out, const char *name, const char *password) {
  int n = 0;
  out[n++] = CMSG_LOGIN;
  for (int i = 0; i < LOGIN_FIELD_MAX && name[i]; i++) out[n++] = (uint8_t)name[i];
  out[n++] = ' ';
  for (int i = 0; i < LOGIN_FIELD_MAX && password[i]; i++) out[n++] = (uint8_t)password[i];
  out[n++] = 0;
  return n;
}

// For example, the type byte, "bob", a space, "pw1" and a zero, 9 bytes in all, give end 8 and
// space 4. That is a name of 3 and a password of 8 - 4 - 1 = 3.
LoginCheck login_request_decode(const uint8_t *msg, size_t len, LoginRequest &out) {
  if (len < 1 || msg[0] != CMSG_LOGIN) return LOGIN_BAD_NAME;
  size_t end = 1;
  while (end < len && msg[end] != 0) end++;
  // When no zero byte is found, end stops at len and the login counts as unterminated.
  bool terminated = end < len;
  size_t space = 1;
  while (space < end && msg[space] != ' ') space++;
  size_t name_len = space - 1;
  // The name is judged before the password. An unterminated run of more than 16 characters with no
  // space is therefore reported as a bad name.
  if (name_len < 1 || name_len > (size_t)LOGIN_FIELD_MAX) return LOGIN_BAD_NAME;
  for (size_t i = 1; i < space; i++)
    if (!_is_alnum_ascii(msg[i])) return LOGIN_BAD_NAME;
  // space == end means no space came before the terminator. A name that passed is then followed by
  // no password.
  if (space == end || !terminated) return LOGIN_BAD_PASSWORD;  // no password, or one that never ended
  size_t pw_len = end - space - 1;
  if (pw_len < 1 || pw_len > (size_t)LOGIN_FIELD_MAX) return LOGIN_BAD_PASSWORD;
  for (size_t i = space + 1; i < end; i++)
    if (!login_field_char(msg[i])) return LOGIN_BAD_PASSWORD;
  // Nothing is copied until every check has passed, so `out` is unchanged on any failure.
  memcpy(out.name, msg + 1, name_len);
  out.name[name_len] = 0;
  memcpy(out.password, msg + space + 1, pw_len);
  out.password[pw_len] = 0;
  return LOGIN_OK;
}

int chat_request_encode(uint8_t *out, const char *msg, int length) {
  // A negative length gives a one-byte request, which chat_request_decode rejects because it needs
  // at least 2 bytes.
  if (length < 0) length = 0;
  out[0] = CMSG_CHAT;
  int i = 0;
  for (; i < length && msg[i]; i++) out[1 + i] = (uint8_t)msg[i];
  for (; i < length; i++) out[1 + i] = 0;
  return length + 1;
}

bool chat_request_decode(const uint8_t *msg, size_t len, ChatRequest &out) {
  // The text must be 1 to CHAT_MAX_CHARS bytes, and every byte must pass chat_text_byte.
  if (len < 2 || len > 1 + (size_t)CHAT_MAX_CHARS || msg[0] != CMSG_CHAT) return false;
  for (size_t i = 1; i < len; i++)
    if (!chat_text_byte(msg[i])) return false;
  // The text points into `msg`, so it is valid only as long as that buffer.
  out.text = msg + 1;
  out.length = len - 1;
  return true;
}

// There are 3 bytes: the type, 1 or 0 for the a key, and the target.
int attack_request_encode(uint8_t *out, bool a_key, int target) {
  ByteWriter w(out, 3);
  w.u8(CMSG_ATTACK);
  w.u8(a_key ? 1 : 0);
  w.u8((unsigned)target);
  return (int)w.size();
}

bool attack_request_decode(const uint8_t *msg, size_t len, AttackRequest &out) {
  if (len != 3 || msg[0] != CMSG_ATTACK) return false;
  // Only bit 0 of the flag byte is read; its other bits are ignored.
  out.a_key = msg[1] & 1;
  out.target = msg[2];
  return true;
}

// The stat is not checked here; the decoder rejects anything from STAT_COUNT up.
int raise_stat_request_encode(uint8_t *out, int stat) {
  out[0] = CMSG_RAISE_STAT;
  out[1] = (uint8_t)stat;
  return 2;
}

bool raise_stat_request_decode(const uint8_t *msg, size_t len, int &stat) {
  if (len != 2 || msg[0] != CMSG_RAISE_STAT || msg[1] >= STAT_COUNT) return false;
  stat = msg[1];
  return true;
}

// The item id is written low byte first after the type, 3 bytes in all.
int use_item_request_encode(uint8_t *out, int item_id) {
  ByteWriter w(out, 3);
  w.u8(CMSG_USE_ITEM);
  w.u16le((unsigned)item_id);
  return (int)w.size();
}

bool use_item_request_decode(const uint8_t *msg, size_t len, int &item_id) {
  if (len != 3 || msg[0] != CMSG_USE_ITEM) return false;
  ByteReader r(msg + 1, 2);
  item_id = r.u16le();
  return true;
}

// There are 5 bytes: the type, then the item id and the quantity, each 16 bits low byte first.
int take_loot_request_encode(uint8_t *out, int item_id, int quantity) {
  ByteWriter w(out, 5);
  w.u8(CMSG_TAKE_LOOT);
  w.u16le((unsigned)item_id);
  w.u16le((unsigned)quantity);
  return (int)w.size();
}

bool take_loot_request_decode(const uint8_t *msg, size_t len, TakeLootRequest &out) {
  if (len != 5 || msg[0] != CMSG_TAKE_LOOT) return false;
  ByteReader r(msg + 1, 4);
  out.item_id = r.u16le();
  out.quantity = r.u16le();
  return true;
}

// The slot is not checked here; the decoder rejects anything from HOTKEY_SLOTS up.
int use_hotkey_request_encode(uint8_t *out, int slot) {
  out[0] = CMSG_USE_HOTKEY;
  out[1] = (uint8_t)slot;
  return 2;
}

bool use_hotkey_request_decode(const uint8_t *msg, size_t len, int &slot) {
  if (len != 2 || msg[0] != CMSG_USE_HOTKEY || msg[1] >= HOTKEY_SLOTS) return false;
  slot = msg[1];
  return true;
}

// The kind byte is always 1 here. The decoder range-checks only the slot and passes any kind
// through.
int set_hotkey_request_encode(uint8_t *out, int slot, int item_id) {
  ByteWriter w(out, 5);
  w.u8(CMSG_SET_HOTKEY);
  w.u8((unsigned)slot);
  w.u8(1);  // an item
  w.u16le((unsigned)item_id);
  return (int)w.size();
}

bool set_hotkey_request_decode(const uint8_t *msg, size_t len, SetHotkeyRequest &out) {
  if (len != 5 || msg[0] != CMSG_SET_HOTKEY || msg[1] >= HOTKEY_SLOTS) return false;
  ByteReader r(msg + 1, 4);
  out.slot = r.u8();
  out.kind = r.u8();
  out.item_id = r.u16le();
  return true;
}

int verify_datagram_encode(uint8_t *out, uint32_t code) {
  ByteWriter w(out, VERIFY_DATAGRAM_SIZE);
  w.u8(DGRAM_VERIFY);
  w.u32le(code);
  return (int)w.size();
}

// Only a datagram of exactly VERIFY_DATAGRAM_SIZE bytes is accepted.
bool verify_datagram_decode(const uint8_t *d, size_t len, uint32_t &code) {
  if (len != (size_t)VERIFY_DATAGRAM_SIZE || d[0] != DGRAM_VERIFY) return false;
  ByteReader r(d + 1, 4);
  code = r.u32le();
  return true;
}

// The layout is the type, tx, ty, fine and then the three aura bytes, 7 bytes written. Each aura
// value keeps its bits when moved between signed and unsigned.
int position_datagram_encode(uint8_t *out, int x, int y, const signed char aura[3]) {
  WirePosition p = position_encode(x, y);
  ByteWriter w(out, POSITION_DATAGRAM_SIZE);
  w.u8(DGRAM_POSITION);
  w.u8(p.tx);
  w.u8(p.ty);
  w.u8(p.fine);
  for (int i = 0; i < 3; i++) w.u8((uint8_t)aura[i]);
  return (int)w.size();
}

bool position_datagram_decode(const uint8_t *d, size_t len, PositionDatagram &out) {
  if (len < (size_t)POSITION_DATAGRAM_SIZE || d[0] != DGRAM_POSITION) return false;
  position_decode(WirePosition{d[1], d[2], d[3]}, out.x, out.y);
  for (int i = 0; i < 3; i++) out.aura[i] = (int8_t)d[4 + i];
  return true;
}

// This datagram uses the same type byte as position_datagram_encode. It writes a 3-byte header
// (type, then the map low byte first) and 4 bytes per entry: obj, tx, ty, fine. Entries past
// POSITIONS_MAX_ENTRIES are dropped.
size_t positions_datagram_encode(uint8_t *out, unsigned map, const PositionEntry *entries, size_t count) {
  if (count > (size_t)POSITIONS_MAX_ENTRIES) count = POSITIONS_MAX_ENTRIES;
  ByteWriter w(out, POSITIONS_HEADER_SIZE + POSITIONS_ENTRY_SIZE * count);
  w.u8(DGRAM_POSITION);
  w.u16le(map);
  for (size_t i = 0; i < count; i++) {
    WirePosition p = position_encode(entries[i].x, entries[i].y);
    w.u8(entries[i].obj);
    w.u8(p.tx);
    w.u8(p.ty);
    w.u8(p.fine);
  }
  return w.size();
}

int positions_datagram_decode(const uint8_t *d, size_t len, unsigned &map, PositionEntry *out) {
  if (len < (size_t)POSITIONS_HEADER_SIZE || d[0] != DGRAM_POSITION) return -1;
  // The map number is read little-endian from bytes 1 and 2.
  map = (unsigned)(d[1] | d[2] << 8);
  // Only whole entries are counted. For example, with a 3-byte header and 4-byte entries, 14 bytes
  // give (14 - 3) / 4 = 2 entries, and the last 3 bytes are ignored.
  size_t count = (len - POSITIONS_HEADER_SIZE) / POSITIONS_ENTRY_SIZE;
  if (count > (size_t)POSITIONS_MAX_ENTRIES) count = POSITIONS_MAX_ENTRIES;
  for (size_t i = 0; i < count; i++) {
    const uint8_t *e = d + POSITIONS_HEADER_SIZE + POSITIONS_ENTRY_SIZE * i;
    out[i].obj = e[0];
    position_decode(WirePosition{e[1], e[2], e[3]}, out[i].x, out[i].y);
  }
  return (int)count;
}

// The fields are written in a fixed order that player_record_decode reads back field for field.
// With six stats they come to 41 bytes.
void player_record_encode(uint8_t *out, const PlayerRecord &r) {
  ByteWriter w(out, PLAYER_RECORD_SIZE);
  w.u32le(r.code);
  w.u8((unsigned)r.level);
  // Two 4-bit palettes share one byte, body below and headgear above. For example, 3 and 5 give
  // 0x53.
  w.u8((unsigned)((r.body_pal & 15) | (r.headgear_pal & 15) << 4));
  w.u8((unsigned)((r.head & 15) | (r.head_pal & 15) << 4));
  w.u8((unsigned)r.headgear);
  w.u8((unsigned)r.body);
  // This zero byte, and the two zero bytes after st, are skipped by the decoder.
  w.u8(0);
  w.u16le((unsigned)r.hp);
  w.u16le((unsigned)r.mhp);
  w.u16le((unsigned)r.mp);
  w.u16le((unsigned)r.mmp);
  w.u8((unsigned)r.st);
  w.u16le(0);
  w.u8((unsigned)r.tx);
  w.u8((unsigned)r.ty);
  w.u8((unsigned)r.speed);
  w.u8((unsigned)r.energy);
  w.u16le((unsigned)r.free_statpoints);
  for (int s = 0; s < STAT_COUNT; s++) w.u16le((unsigned)r.stats[s]);
  w.u16le(r.hotkey_delays);
}

// The result is the reader's ok() after the last field has been read.
bool player_record_decode(const uint8_t *rec, size_t len, PlayerRecord &out) {
  ByteReader r(rec, len);
  out.code = r.u32le();
  out.level = r.u8();
  uint8_t pals = r.u8(), head = r.u8();
  out.body_pal = pals & 15;
  out.headgear_pal = pals >> 4;
  out.head = head & 15;
  out.head_pal = head >> 4;
  out.headgear = r.u8();
  out.body = r.u8();
  r.skip(1);
  out.hp = r.u16le();
  out.mhp = r.u16le();
  out.mp = r.u16le();
  out.mmp = r.u16le();
  out.st = r.u8();
  r.skip(2);
  out.tx = r.u8();
  out.ty = r.u8();
  out.speed = r.u8();
  out.energy = r.u8();
  out.free_statpoints = r.u16le();
  for (int s = 0; s < STAT_COUNT; s++) out.stats[s] = r.u16le();
  out.hotkey_delays = r.u16le();
  return r.ok();
}

int other_player_record_encode(uint8_t *out, const OtherPlayerRecord &r) {
  // strnlen caps the name at PLAYER_NAME_MAX, so a name that fills the array is still cut at 16.
  size_t name_len = strnlen(r.name, PLAYER_NAME_MAX);
  WirePosition p = position_encode(r.x, r.y);
  // The fixed part is 11 bytes written: obj, body, the two packed bytes, headgear, speed, two zero
  // bytes and the three position bytes.
  ByteWriter w(out, OTHER_PLAYER_RECORD_FIXED + name_len);
  w.u8(r.obj);
  w.u8((unsigned)r.body);
  w.u8((unsigned)((r.body_pal & 15) | (r.headgear_pal & 15) << 4));
  w.u8((unsigned)((r.head & 15) | (r.head_pal & 15) << 4));
  w.u8((unsigned)r.headgear);
  w.u8((unsigned)r.speed);
  w.u16le(0);
  w.u8(p.tx);
  w.u8(p.ty);
  w.u8(p.fine);
  w.bytes(r.name, name_len);
  return (int)w.size();
}

bool other_player_record_decode(const uint8_t *rec, size_t len, OtherPlayerRecord &out) {
  if (len < (size_t)OTHER_PLAYER_RECORD_FIXED) return false;
  ByteReader r(rec, len);
  out.obj = r.u8();
  out.body = r.u8();
  uint8_t pals = r.u8(), head = r.u8();
  out.body_pal = pals & 15;
  out.headgear_pal = pals >> 4;
  out.head = head & 15;
  out.head_pal = head >> 4;
  out.headgear = r.u8();
  out.speed = r.u8();
  r.skip(2);
  WirePosition p;
  p.tx = r.u8();
  p.ty = r.u8();
  p.fine = r.u8();
  position_decode(p, out.x, out.y);
  // The name has no length or terminator on the wire. It is whatever bytes remain in the record,
  // up to PLAYER_NAME_MAX.
  size_t name_len = r.left() < (size_t)PLAYER_NAME_MAX ? r.left() : (size_t)PLAYER_NAME_MAX;
  memcpy(out.name, r.take(name_len), name_len);
  out.name[name_len] = 0;
  return true;
}

int login_accepted_encode(uint8_t *out, const PlayerRecord &r) {
  out[0] = SMSG_LOGIN_ACCEPTED;
  player_record_encode(out + 1, r);
  return 1 + PLAYER_RECORD_SIZE;
}

// The length goes in the single byte after the type, then the text follows.
int text_message_encode(uint8_t *out, const char *text, size_t length) {
  if (length > (size_t)CONSOLE_MAX_CHARS) length = CONSOLE_MAX_CHARS;
  out[0] = SMSG_TEXT;
  out[1] = (uint8_t)length;
  memcpy(out + 2, text, length);
  return (int)(2 + length);
}

int chat_message_encode(uint8_t *out, int speaker, const uint8_t *text, size_t length) {
  if (length > (size_t)CONSOLE_MAX_CHARS) length = CONSOLE_MAX_CHARS;
  out[0] = SMSG_CHAT;
  out[1] = (uint8_t)speaker;
  out[2] = (uint8_t)length;
  memcpy(out + 3, text, length);
  return (int)(3 + length);
}

int player_arrives_encode(uint8_t *out, const OtherPlayerRecord &r) {
  // The record is encoded first, at offset 2, so its size is known before the length byte is
  // written.
  int n = other_player_record_encode(out + 2, r);
  out[0] = SMSG_PLAYER_ARRIVES;
  out[1] = (uint8_t)n;
  return 2 + n;
}

int map_change_encode(uint8_t *out, const MapChange &m) {
  ByteWriter w(out, 7);
  w.u8(SMSG_MAP_CHANGE);
  w.u8(m.obj);
  w.u16le(m.map);
  w.u8(m.tx);
  w.u8(m.ty);
  w.u8(m.flags);
  return (int)w.size();
}

// Bytes past the 7th are ignored.
bool map_change_decode(const uint8_t *msg, size_t len, MapChange &out) {
  if (len < 7 || msg[0] != SMSG_MAP_CHANGE) return false;
  ByteReader r(msg + 1, 6);
  out.obj = r.u8();
  out.map = r.u16le();
  out.tx = r.u8();
  out.ty = r.u8();
  out.flags = r.u8();
  return true;
}

int object_removed_encode(uint8_t *out, int obj) {
  out[0] = SMSG_OBJECT_REMOVED;
  out[1] = (uint8_t)obj;
  return 2;
}

int time_of_day_encode(uint8_t *out, int time_of_day) {
  out[0] = SMSG_TIME_OF_DAY;
  out[1] = (uint8_t)time_of_day;
  return 2;
}

// The flags byte packs strikes in bits 7 to 5, push-back in bit 4, kind in bits 3 and 2, and the a
// key in bit 0. For example, 3 strikes with push-back, kind 2 and the a key give 96 + 16 + 8 + 1 =
// 121.
int attack_report_encode(uint8_t *out, const AttackReport &r) {
  ByteWriter w(out, ATTACK_REPORT_MAX);
  int strikes = r.strikes < 0 ? 0 : r.strikes > ATTACK_STRIKES_MAX ? ATTACK_STRIKES_MAX : r.strikes;
  w.u8(SMSG_ATTACK);
  w.u8(r.attacker);
  w.u8(r.target);
  w.u8((unsigned)strikes << 5 | (r.pushback ? 0x10u : 0u) | (unsigned)(r.kind & 3) << 2 | (r.a_key ? 1u : 0u));
  w.u8(r.hit_mask);
  if (r.pushback) {
    w.u8(r.push_tx);
    w.u8(r.push_ty);
  }
  // Damage goes out only for strikes whose mask bit is set. For example, mask 0b101 with 3 strikes
  // and a push-back gives 5 + 2 + 4 = 11 bytes.
  for (int i = 0; i < strikes; i++)
    if (r.hit_mask & (1 << i)) w.u16le(r.damage[i]);
  return (int)w.size();
}

bool attack_report_decode(const uint8_t *msg, size_t len, AttackReport &out) {
  if (len < 5 || msg[0] != SMSG_ATTACK) return false;
  ByteReader r(msg + 1, len - 1);
  // The report is reset first, so missed strikes read damage 0 and a report without push-back has
  // push tiles 0.
  out = AttackReport{};
  out.attacker = r.u8();
  out.target = r.u8();
  uint8_t flags = r.u8();
  out.strikes = flags >> 5;
  out.pushback = flags & 0x10;
  out.kind = (flags >> 2) & 3;
  out.a_key = flags & 1;
  out.hit_mask = r.u8();
  if (out.pushback) {
    out.push_tx = r.u8();
    out.push_ty = r.u8();
  }
  for (int i = 0; i < out.strikes; i++)
    if (out.hit_mask & (1 << i)) out.damage[i] = r.u16le();
  return r.ok();
}

// This writes the message type, then one byte of value.
static int _two_bytes(uint8_t *out, int type, int value) {
  out[0] = (uint8_t)type;
  out[1] = (uint8_t)value;
  return 2;
}

// The value is clamped to 0..65535, so a negative value is sent as 0 rather than wrapping.
static unsigned _u16_clamp(int v) { return v < 0 ? 0u : v > 65535 ? 65535u : (unsigned)v; }

int pvp_mode_encode(uint8_t *out, bool on) { return _two_bytes(out, SMSG_PVP_MODE, on ? 1 : 0); }

int soft_delay_encode(uint8_t *out, int ms) {
  ByteWriter w(out, 3);
  w.u8(SMSG_SOFT_DELAY);
  w.u16le(_u16_clamp(ms));
  return (int)w.size();
}

int death_toggle_encode(uint8_t *out, int obj) { return _two_bytes(out, SMSG_DEATH_TOGGLE, obj); }

int health_encode(uint8_t *out, int hp, int mp) {
  ByteWriter w(out, 5);
  w.u8(SMSG_HEALTH);
  w.u16le(_u16_clamp(hp));
  w.u16le(_u16_clamp(mp));
  return (int)w.size();
}

int health_max_encode(uint8_t *out, int hp, int mp, int mhp, int mmp) {
  ByteWriter w(out, 9);
  w.u8(SMSG_HEALTH_MAX);
  w.u16le(_u16_clamp(hp));
  w.u16le(_u16_clamp(mp));
  w.u16le(_u16_clamp(mhp));
  w.u16le(_u16_clamp(mmp));
  return (int)w.size();
}

// Only the kind is clamped to 16 bits; obj, tx, ty and speed are written as given.
int monster_arrives_encode(uint8_t *out, int obj, int kind, int tx, int ty, int speed) {
  ByteWriter w(out, 7);
  w.u8(SMSG_MONSTER_ARRIVES);
  w.u8((unsigned)obj);
  w.u16le(_u16_clamp(kind));
  w.u8((unsigned)tx);
  w.u8((unsigned)ty);
  w.u8((unsigned)speed);
  return (int)w.size();
}

int level_up_encode(uint8_t *out, int obj) { return _two_bytes(out, SMSG_LEVEL_UP, obj); }

// This shares SMSG_LEVEL_UP with level_up_encode; the two are told apart only by their size, 4
// bytes against 2.
int level_up_self_encode(uint8_t *out, int obj, int free_statpoints) {
  ByteWriter w(out, 4);
  w.u8(SMSG_LEVEL_UP);
  w.u8((unsigned)obj);
  w.u16le(_u16_clamp(free_statpoints));
  return (int)w.size();
}

// The appearance bytes are packed the same way as in the player records.
int appearance_encode(uint8_t *out, int obj, const Appearance &a) {
  ByteWriter w(out, 6);
  w.u8(SMSG_APPEARANCE);
  w.u8((unsigned)obj);
  w.u8((unsigned)a.body);
  w.u8((unsigned)(a.body_pal & 15) | (unsigned)(a.headgear_pal & 15) << 4);
  w.u8((unsigned)(a.head & 15) | (unsigned)(a.head_pal & 15) << 4);
  w.u8((unsigned)a.headgear);
  return (int)w.size();
}

int sit_encode(uint8_t *out, int obj, bool sitting) {
  out[0] = SMSG_SIT;
  out[1] = (uint8_t)obj;
  out[2] = sitting ? 1 : 0;
  return 3;
}

int regeneration_encode(uint8_t *out) {
  out[0] = SMSG_REGENERATION;
  return 1;
}

// The energy is clamped to 0..255 to fit its one byte.
int energy_encode(uint8_t *out, int energy) { return _two_bytes(out, SMSG_ENERGY, energy < 0 ? 0 : energy > 255 ? 255 : energy); }
