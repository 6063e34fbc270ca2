// One encoder and one decoder per request, datagram, record and server message, and the protocol's position, login and chat rules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/wire.h"

// --- The position rule -------------------------------------------------------
// A pixel position (the top-left of a 16 by 16 body) travels as the cell of its
// centre and the centre's pixel inside that cell: tile = (x + 8) / 16 and fine =
// (x + 8) mod 16, and back x = tile * 16 + fine - 8. The centre is clamped to
// what a byte of tiles can say, 0 to 4095, so positions run from -8 to 4087 and
// anything outside lands on the nearest end instead of wrapping around.
const int POSITION_MIN = -8;
const int POSITION_MAX = 255 * 16 + 15 - 8;

struct WirePosition {
  uint8_t tx, ty;  // tiles
  uint8_t fine;    // low nibble x, high nibble y
};
WirePosition position_encode(int x, int y);
void position_decode(WirePosition p, int &x, int &y);

// --- The login rule ------------------------------------------------------------
// The three login fields take printable ASCII only (bytes 32 to 126). A login
// name is 1 to 16 ASCII letters and digits; a password is 1 to 16 printable
// ASCII characters (spaces and punctuation included).
bool login_field_char(int c);
bool login_name_valid(const char *name);
bool login_password_valid(const char *password);

// --- The chat rule -------------------------------------------------------------
// A chat line has no length and no terminator: its text runs while bytes are
// text and ends at the first control byte (0 to 31, or 127), which starts the
// next message.
bool chat_text_byte(uint8_t c);

// --- The stat rule -------------------------------------------------------------
// Raising a base stat by one point costs value / 10 + 1 free stat points: 1 from
// 0 to 9, 2 from 10 to 19, and so on.
unsigned stat_raise_cost(unsigned value);
// The six base stats by index, as the raise-stat request numbers them.
extern const char *const STAT_NAMES[STAT_COUNT];

// --- Requests, client to server on the stream ----------------------------------
// Encoders write into `out` (room for the request's size) and return the size.
// Decoders take one whole request, type byte first, and return false when its
// size or a value is not one the protocol allows.

int ping_request_encode(uint8_t *out);
int disconnect_request_encode(uint8_t *out);
int pvp_request_encode(uint8_t *out);
int sit_request_encode(uint8_t *out);
int regen_request_encode(uint8_t *out);
// The five requests that are a type byte alone.
bool bare_request_decode(const uint8_t *msg, size_t len, int type);

struct LoginRequest {
  char name[LOGIN_FIELD_MAX + 1];
  char password[LOGIN_FIELD_MAX + 1];
};
// Name, one space, password, a zero byte; each field cut at 16 characters.
// `out` holds LOGIN_PACKET_SIZE bytes.
int login_request_encode(uint8_t *out, const char *name, const char *password);
enum LoginCheck { LOGIN_OK, LOGIN_BAD_NAME, LOGIN_BAD_PASSWORD };
// Splits at the first space and applies the login rule, the name first. `msg`
// may be a login that never ended (no zero within LOGIN_PACKET_SIZE bytes): the
// field that overflows is the one named. `out` is filled only for LOGIN_OK.
LoginCheck login_request_decode(const uint8_t *msg, size_t len, LoginRequest &out);

// length + 1 bytes: the type, then `length` bytes of `msg` copied up to a zero
// byte and zero-filled after it.
int chat_request_encode(uint8_t *out, const char *msg, int length);
struct ChatRequest {
  const uint8_t *text;  // in place, not zero-terminated
  size_t length;        // 1 to CHAT_MAX_CHARS
};
// One framed chat line: the type and its text bytes.
bool chat_request_decode(const uint8_t *msg, size_t len, ChatRequest &out);

struct AttackRequest {
  bool a_key;  // bit 0 of the flags: the a key rather than the x key
  uint8_t target;
};
int attack_request_encode(uint8_t *out, bool a_key, int target);
bool attack_request_decode(const uint8_t *msg, size_t len, AttackRequest &out);

int raise_stat_request_encode(uint8_t *out, int stat);
bool raise_stat_request_decode(const uint8_t *msg, size_t len, int &stat);  // 0 to 5

int use_item_request_encode(uint8_t *out, int item_id);
bool use_item_request_decode(const uint8_t *msg, size_t len, int &item_id);

struct TakeLootRequest {
  int item_id, quantity;
};
int take_loot_request_encode(uint8_t *out, int item_id, int quantity);
bool take_loot_request_decode(const uint8_t *msg, size_t len, TakeLootRequest &out);

int use_hotkey_request_encode(uint8_t *out, int slot);
bool use_hotkey_request_decode(const uint8_t *msg, size_t len, int &slot);  // 0 to 15

struct SetHotkeyRequest {
  int slot, kind, item_id;  // kind 1: an item
};
int set_hotkey_request_encode(uint8_t *out, int slot, int item_id);
bool set_hotkey_request_decode(const uint8_t *msg, size_t len, SetHotkeyRequest &out);

// --- Datagrams -----------------------------------------------------------------

// Client to server, VERIFY_DATAGRAM_SIZE bytes: the code exactly as received.
int verify_datagram_encode(uint8_t *out, uint32_t code);
bool verify_datagram_decode(const uint8_t *d, size_t len, uint32_t &code);

struct PositionDatagram {
  int x, y;          // pixels, by the position rule
  int8_t aura[3];
};
// Client to server, POSITION_DATAGRAM_SIZE bytes.
int position_datagram_encode(uint8_t *out, int x, int y, const signed char aura[3]);
// Takes the first POSITION_DATAGRAM_SIZE bytes; longer datagrams are accepted.
bool position_datagram_decode(const uint8_t *d, size_t len, PositionDatagram &out);

struct PositionEntry {
  uint8_t obj;
  int x, y;  // pixels
};
// Server to client: the map number, then one entry per object. `out` holds
// POSITIONS_HEADER_SIZE + POSITIONS_ENTRY_SIZE * count bytes; returns the size.
size_t positions_datagram_encode(uint8_t *out, unsigned map, const PositionEntry *entries, size_t count);
// -1 when `d` is not a positions datagram (wrong type or under 3 bytes); else
// the number of whole entries written to `out` (room for POSITIONS_MAX_ENTRIES).
// Bytes after the last whole entry are ignored.
int positions_datagram_decode(const uint8_t *d, size_t len, unsigned &map, PositionEntry *out);

// --- Records -----------------------------------------------------------------

struct PlayerRecord {
  uint32_t code;  // verification code
  int level;
  int body, head, headgear;
  int body_pal, head_pal, headgear_pal;  // 0 to 15
  int hp, mhp, mp, mmp;
  int st;
  int tx, ty;      // starting tile
  int speed;       // tiles per second
  int energy;
  int free_statpoints;
  int stats[STAT_COUNT];
  uint16_t hotkey_delays;  // bit i: slot i starts delayed
};
// PLAYER_RECORD_SIZE bytes.
void player_record_encode(uint8_t *out, const PlayerRecord &r);
bool player_record_decode(const uint8_t *rec, size_t len, PlayerRecord &out);

struct OtherPlayerRecord {
  uint8_t obj;
  int body, head, headgear;
  int body_pal, head_pal, headgear_pal;
  int speed;
  int x, y;                        // pixels, by the position rule
  char name[PLAYER_NAME_MAX + 1];  // zero-terminated
};
// OTHER_PLAYER_RECORD_FIXED bytes and the name (cut at 16); returns the size.
int other_player_record_encode(uint8_t *out, const OtherPlayerRecord &r);
// False for a record of OTHER_PLAYER_RECORD_FIXED - 1 bytes or fewer; a name
// longer than 16 is cut.
bool other_player_record_decode(const uint8_t *rec, size_t len, OtherPlayerRecord &out);

// --- Server messages ---------------------------------------------------------
// Encoders return the size written; `out` has room for the largest form.

// 1 + PLAYER_RECORD_SIZE bytes.
int login_accepted_encode(uint8_t *out, const PlayerRecord &r);
// 2 + n bytes; the text is cut at CONSOLE_MAX_CHARS.
int text_message_encode(uint8_t *out, const char *text, size_t length);
// 3 + n bytes; the text is cut at CONSOLE_MAX_CHARS.
int chat_message_encode(uint8_t *out, int speaker, const uint8_t *text, size_t length);
// 2 + record bytes.
int player_arrives_encode(uint8_t *out, const OtherPlayerRecord &r);

struct MapChange {
  uint8_t obj;   // the local player's object number on the new map
  unsigned map;  // 16 bits
  uint8_t tx, ty;
  uint8_t flags;
};
int map_change_encode(uint8_t *out, const MapChange &m);  // 7 bytes
bool map_change_decode(const uint8_t *msg, size_t len, MapChange &out);

int object_removed_encode(uint8_t *out, int obj);        // 2 bytes
int time_of_day_encode(uint8_t *out, int time_of_day);   // 2 bytes

// --- Combat, state and monsters ----------------------------------------------

const int ATTACK_REPORT_MAX = 21;  // 5, plus 2 with a push-back, plus 2 per connected strike
const int ATTACK_STRIKES_MAX = 7;

struct AttackReport {
  uint8_t attacker, target;  // object numbers
  int strikes;               // 0 to 7
  uint8_t hit_mask;          // bit i: strike i connected
  bool pushback;             // the target was pushed to (push_tx, push_ty)
  int kind;                  // 0 to 3
  bool a_key;                // echoes the attack request's a-key bit
  uint8_t push_tx, push_ty;  // tiles
  uint16_t damage[ATTACK_STRIKES_MAX];  // of strike i, where bit i of the mask is set
};
// 5 to 21 bytes; returns the size.
int attack_report_encode(uint8_t *out, const AttackReport &r);
// One whole report; false when it is cut short or of another type.
bool attack_report_decode(const uint8_t *msg, size_t len, AttackReport &out);

int pvp_mode_encode(uint8_t *out, bool on);                 // 2 bytes
int soft_delay_encode(uint8_t *out, int ms);                // 3 bytes, ms cut to 65535
int death_toggle_encode(uint8_t *out, int obj);             // 2 bytes
int health_encode(uint8_t *out, int hp, int mp);            // 5 bytes
int health_max_encode(uint8_t *out, int hp, int mp, int mhp, int mmp);  // 9 bytes
// 7 bytes: the monster of `kind` stands at tile (tx, ty) and moves `speed` tiles a second.
int monster_arrives_encode(uint8_t *out, int obj, int kind, int tx, int ty, int speed);
// 2 bytes for everyone else; 4 with the new free stat points for the player itself.
int level_up_encode(uint8_t *out, int obj);
int level_up_self_encode(uint8_t *out, int obj, int free_statpoints);
struct Appearance {
  int body, head, headgear;              // head 0 to 15
  int body_pal, head_pal, headgear_pal;  // 0 to 15
};
// 6 bytes: the object number and the four appearance bytes of the records.
int appearance_encode(uint8_t *out, int obj, const Appearance &a);
int sit_encode(uint8_t *out, int obj, bool sitting);        // 3 bytes
int regeneration_encode(uint8_t *out);                      // 1 byte
int energy_encode(uint8_t *out, int energy);                // 2 bytes
