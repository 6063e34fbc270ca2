// The server's message stream: the received chunk, framing, dispatch and the packet log.
#include "net/packet_handling.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/main.h"
#include "net/network.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

int security_counter = 0;
bool packet_waiting = false;

namespace {

// The read position the guard is counting calls at.
const unsigned char *guard_position = nullptr;

const int GUARD_LIMIT = 500;  // calls at one read position before the chunk is dropped
const int REMOVE_TICKS = 300;  // an object the server removes fades for this long

PacketHandler handlers[256];
PacketHandler extra_handlers[256][PACKET_EXTRA_HANDLERS];

// The packet log stays open for the session and counts what it holds.
FILE *packet_log = nullptr;
long packet_log_size = 0;
bool packet_log_failed = false;  // said once, not for every message

unsigned _u16(const unsigned char *b) { return (unsigned)b[0] | (unsigned)b[1] << 8; }

void _log_line(const std::string &line) {
  if (packet_log_failed) return;
  if (!packet_log) {
    packet_log = fopen("packetlog.txt", "ae");
    if (!packet_log) {
      packet_log_failed = true;
      message_box("Couldn't save packet data!\n");
      return;
    }
    fseek(packet_log, 0, SEEK_END);
    packet_log_size = ftell(packet_log);
  }
  if (packet_log_size + (long)line.size() > PACKET_LOG_CAP) return;
  fwrite(line.data(), 1, line.size(), packet_log);
  fflush(packet_log);
  packet_log_size += (long)line.size();
}

bool _accepted(int type) {
  switch (game_state) {
    case GAME_LOGIN:
      return type == 0 || type == 1 || type == 2 || type == 8 || type == 9;
    case GAME_PLAY:
      return type == 0 || type == 2 || type == 3 || (type >= 5 && type <= 19) || (type >= 21 && type <= 31) ||
             type == 33 || type == 34 || type == 35;
    default:
      return type == 0 || type == 8 || type == 9;
  }
}

}  // namespace

int packet_message_size(const unsigned char *m, int avail) {
  if (avail < 1) return 0;
  int type = m[0];
  if (!_accepted(type)) return -1;
  int size;
  switch (type) {
    case SMSG_PING_REPLY:
    case SMSG_UDP_CONFIRMED:
    case SMSG_DISCONNECT:
    case SMSG_REGENERATION:
      size = 1;
      break;
    case SMSG_LOGIN_ACCEPTED:
      size = 1 + PLAYER_RECORD_SIZE;
      break;
    case SMSG_TEXT:
    case SMSG_PLAYER_ARRIVES:
      if (avail < 2) return 0;
      size = 2 + m[1];
      break;
    case SMSG_CHAT:
      if (avail < 3) return 0;
      size = 3 + m[2];
      break;
    case SMSG_MAP_CHANGE:
    case SMSG_MONSTER_ARRIVES:
      size = 7;
      break;
    case SMSG_OBJECT_REMOVED:
    case SMSG_PVP_MODE:
    case SMSG_DEATH_TOGGLE:
    case SMSG_ENERGY:
    case SMSG_TIME_OF_DAY:
    case SMSG_ITEM_DELAY:
      size = 2;
      break;
    case SMSG_ATTACK: {
      if (avail < 5) return 0;
      int hit_count = m[3] >> 5;
      bool pushback = m[3] & 0x10;
      int connected_hits = 0;
      for (int i = 0; i < hit_count; i++)
        if (m[4] & (1 << i)) connected_hits++;
      size = 5 + (pushback ? 2 : 0) + 2 * connected_hits;
      break;
    }
    case SMSG_SOFT_DELAY:
    case SMSG_SIT:
    case SMSG_HOTKEY_DELAY:
      size = 3;
      break;
    case SMSG_HEALTH:
      size = 5;
      break;
    case SMSG_HEALTH_MAX:
      size = 9;
      break;
    case SMSG_RUNE:
    case SMSG_ITEM_USED:
    case SMSG_LOOT_DROP:
      size = 4;
      break;
    case SMSG_LEVEL_UP:
      if (avail < 2) return 0;
      // The local player's level-up carries its new free stat points.
      // Without a player object yet, the map change's number is the local one.
      size = (m[1] == (player ? (unsigned int)player->obj_num : next_charnum)) ? 4 : 2;
      break;
    case SMSG_APPEARANCE:
      size = 6;
      break;
    case SMSG_INVENTORY:
      if (avail < 5) return 0;
      size = 5 + m[2] + 4 * (m[1] + m[3] + m[4]);
      break;
    case SMSG_USE_ITEM_GAINED:
    case SMSG_ETC_ITEM_GAINED:
    case SMSG_LOOT_GAINED:
      size = 5;
      break;
    case SMSG_ITEM_LOST:
      size = 6;
      break;
    case SMSG_HOTKEY_LIST: {
      // Sixteen slots: a type byte each, followed by a u16 item id for type 1.
      int pos = 1;
      for (int slot = 0; slot < 16; slot++) {
        if (pos >= avail) return 0;
        pos += m[pos] == 1 ? 3 : 1;
      }
      size = pos;
      break;
    }
    default:
      return -1;
  }
  return size <= avail ? size : 0;
}

void save_packet(Packet *p) {
  std::string line;
  char b[8];
  for (int i = 0; i < p->orig_length; i++) {
    if (p->_data + i == p->data) line += '#';
    snprintf(b, sizeof b, "%u.", (unsigned)p->_data[i]);
    line += b;
  }
  line += '\n';
  _log_line(line);
}

void save_message(Packet *p, const unsigned char *msg, int size) {
  char b[32];
  snprintf(b, sizeof b, "@%d: ", (int)(msg - p->_data));
  std::string line = b;
  for (int i = 0; i < size; i++) {
    snprintf(b, sizeof b, "%u.", (unsigned)msg[i]);
    line += b;
  }
  line += '\n';
  _log_line(line);
}

void packet_reset() {
  security_counter = 0;
  guard_position = nullptr;
  packet_waiting = false;
  if (packet_log) fclose(packet_log);
  packet_log = nullptr;
  packet_log_failed = false;
}

void packet_set_handler(int type, PacketHandler handler) {
  if (type >= 0 && type < 256) handlers[type] = handler;
}

void packet_add_handler(int type, PacketHandler handler) {
  if (type < 0 || type >= 256 || !handler) return;
  for (PacketHandler &h : extra_handlers[type]) {
    if (h == handler) return;
    if (!h) {
      h = handler;
      return;
    }
  }
}

namespace {

// A message about an object the client does not know (or a slot it does not have)
// cannot be shown; it is logged for diagnosis and skipped.
bool _names_absent(const unsigned char *m) {
  switch (m[0]) {
    case SMSG_ATTACK:
      return !objects[m[1]] || !objects[m[2]];
    case SMSG_DEATH_TOGGLE:
    case SMSG_LEVEL_UP:
    case SMSG_APPEARANCE:
    case SMSG_SIT:
    case SMSG_ITEM_USED:
    case SMSG_LOOT_DROP:
      return !objects[m[1]];
    case SMSG_HOTKEY_DELAY:
      return m[1] > 15;
    default:
      return false;
  }
}

void _handle_login_accepted(const unsigned char *m) {
  int32_t code = (int32_t)((uint32_t)m[1] | (uint32_t)m[2] << 8 | (uint32_t)m[3] << 16 | (uint32_t)m[4] << 24);
  network_login_accepted(code, m + 1);
  main_set_state(GAME_PLAY);
}

void _handle_map_change(const unsigned char *m) {
  map_set_next(m[1], _u16(m + 2), m[4] * 16u, m[5] * 16u, m[6]);
  if (map_loaded)
    network_pause_for_map_change();
  else
    map_change();
}

// The network's and the world's part of one complete message; the caller moves the
// read position and then calls the type's handler.
void _dispatch(Packet *p, const unsigned char *m, int size) {
  switch (m[0]) {
    case SMSG_PING_REPLY:
      network_ping_reply();
      break;
    case SMSG_LOGIN_ACCEPTED:
      _handle_login_accepted(m);
      break;
    case SMSG_TEXT:
      // On the login screen a refusal: the link ends and the server's text replaces
      // the loss; in play a console line.
      if (game_state == GAME_LOGIN) network_notify_disconnect();
      main_show_status((const char *)m + 2, m[1]);
      break;
    case SMSG_MAP_CHANGE:
      _handle_map_change(m);
      break;
    case SMSG_OBJECT_REMOVED:
      if (objects[m[1]]) {
        objects[m[1]]->kill_counter = REMOVE_TICKS;
        objects_set(m[1], nullptr);
      }
      break;
    case SMSG_UDP_CONFIRMED:
      network_udp_confirmed();
      break;
    case SMSG_DISCONNECT:
      network_notify_disconnect();
      break;
    case SMSG_ATTACK: {
      // The attacker's class shows the attack and reads the report from the packet.
      unsigned char *data = p->data;
      int length = p->length;
      p->data = (unsigned char *)m;
      p->length = size;
      objects[m[1]]->attack(m[2], p);
      p->data = data;
      p->length = length;
      break;
    }
    case SMSG_DEATH_TOGGLE:
      objects[m[1]]->dead = !objects[m[1]]->dead;
      break;
    case SMSG_SIT:
      objects[m[1]]->sitting = m[2] != 0;
      break;
    case SMSG_TIME_OF_DAY:
      palette_set_time(m[1]);
      break;
    default:
      // The rest belongs to the modules above: their handlers.
      break;
  }
}

}  // namespace

void handle_tcp_packet(Packet *p) {
  packet_waiting = false;
  if (p->data != guard_position) {
    guard_position = p->data;
    security_counter = 0;
  }
  // Every call either takes a message off, waits for its tail or drops the chunk,
  // so the guard only fires if that ever stops holding.
  if (++security_counter > GUARD_LIMIT) {
    message_box("handle_tcp_packet is looping endlessly (protocol error?)\n");
    save_packet(p);
    p->length = 0;
    guard_position = nullptr;
    return;
  }

  int size = packet_message_size(p->data, p->length);
  if (size == 0) {
    // Waiting for the tail is not a loop: a long message may take many reads.
    packet_waiting = true;
    security_counter = 0;
    guard_position = nullptr;
    return;
  }
  if (size < 0) {
    char text[200];
    snprintf(text, sizeof text,
             "Warning: unrecognized packet type received (possibly you are using an outdated client, please "
             "update)\n Packet type: %u Length: %d",
             (unsigned)p->data[0], p->length);
    message_box(text);
    save_packet(p);
    p->length = 0;
    return;
  }

  unsigned char *msg = p->data;
  int length = p->length;
  bool skipped = _names_absent(msg);
  if (skipped) {
    save_message(p, msg, size);
  } else {
    GAME_STATE state = game_state;
    _dispatch(p, msg, size);
    // A handler of the state the message arrived in; a state switch in _dispatch
    // (the login acceptance) has already done what the message asks.
    if (state == game_state) {
      if (handlers[msg[0]]) handlers[msg[0]](msg, size);
      for (PacketHandler h : extra_handlers[msg[0]])
        if (h) h(msg, size);
    }
  }
  // Whatever a handler did with the read position, the next message starts here.
  p->data = msg + size;
  p->length = length - size;
  // Progress: the guard counts only calls that take nothing off, so many reads of
  // one message each (a ping reply every few seconds) never add up to a "loop".
  security_counter = 0;
  guard_position = nullptr;
  if (msg[0] == SMSG_PLAYER_ARRIVES && !skipped) save_message(p, msg, size);
}

int handle_tcp_chunk(Packet *p) {
  p->data = p->_data;
  p->length = p->orig_length;
  while (p->length > 0) {
    handle_tcp_packet(p);
    if (packet_waiting) {
      memmove(p->_data, p->data, (size_t)p->length);
      return p->length;
    }
  }
  return 0;
}

void handle_udp_packet(Packet *p) {
  const unsigned char *d = p->data;
  if (game_state != GAME_PLAY || p->length < 3 || d[0] != DGRAM_POSITION || _u16(d + 1) != map_num) return;
  int entries = (p->length - 3) / 4;
  for (int i = 0; i < entries; i++) {
    const unsigned char *e = d + 3 + 4 * i;
    Object *o = objects[e[0]];
    if (!o) continue;
    // An object being knocked back keeps the position its push-back gave it.
    if (o != player && o->stunlock != 0) continue;
    object_net_move(o, e[1] * 16 + (e[3] & 15) - 8, e[2] * 16 + (e[3] >> 4) - 8);
  }
}

int build_ping(unsigned char *out) {
  out[0] = CMSG_PING;
  return 1;
}

int build_disconnect(unsigned char *out) {
  out[0] = CMSG_DISCONNECT;
  return 1;
}

int build_login(unsigned char *out, const char *name, const char *password) {
  int n = 0;
  out[n++] = CMSG_LOGIN;
  for (int i = 0; i < LOGIN_FIELD_MAX && name[i]; i++) out[n++] = (unsigned char)name[i];
  out[n++] = ' ';
  for (int i = 0; i < LOGIN_FIELD_MAX && password[i]; i++) out[n++] = (unsigned char)password[i];
  out[n++] = 0;
  return n;
}

int build_chat_line(unsigned char *out, const char *msg, int length) {
  out[0] = CMSG_CHAT;
  int i = 0;
  for (; i < length && msg[i]; i++) out[1 + i] = (unsigned char)msg[i];
  for (; i < length; i++) out[1 + i] = 0;
  return length + 1;
}

int build_pvp_request(unsigned char *out) {
  out[0] = CMSG_PVP;
  return 1;
}

int build_attack_request(unsigned char *out, bool a_key, int target) {
  out[0] = CMSG_ATTACK;
  out[1] = a_key ? 1 : 0;
  out[2] = (unsigned char)target;
  return 3;
}

int build_raise_stat(unsigned char *out, int stat) {
  out[0] = CMSG_RAISE_STAT;
  out[1] = (unsigned char)stat;
  return 2;
}

int build_sit_request(unsigned char *out) {
  out[0] = CMSG_SIT;
  return 1;
}

int build_regen_request(unsigned char *out) {
  out[0] = CMSG_REGENERATE;
  return 1;
}

int build_use_item(unsigned char *out, int item_id) {
  out[0] = CMSG_USE_ITEM;
  out[1] = (unsigned char)(item_id & 0xff);
  out[2] = (unsigned char)(item_id >> 8 & 0xff);
  return 3;
}

int build_take_loot(unsigned char *out, int item_id, int quantity) {
  out[0] = CMSG_TAKE_LOOT;
  out[1] = (unsigned char)(item_id & 0xff);
  out[2] = (unsigned char)(item_id >> 8 & 0xff);
  out[3] = (unsigned char)(quantity & 0xff);
  out[4] = (unsigned char)(quantity >> 8 & 0xff);
  return 5;
}

int build_use_hotkey(unsigned char *out, int slot) {
  out[0] = CMSG_USE_HOTKEY;
  out[1] = (unsigned char)slot;
  return 2;
}

int build_set_hotkey(unsigned char *out, int slot, int item_id) {
  out[0] = CMSG_SET_HOTKEY;
  out[1] = (unsigned char)slot;
  out[2] = 1;  // an item
  out[3] = (unsigned char)(item_id & 0xff);
  out[4] = (unsigned char)(item_id >> 8 & 0xff);
  return 5;
}

int use_hotkey_slot(int base, bool direction_held) { return base + (direction_held ? 4 : 0); }

int build_verification(unsigned char *out, int32_t code) {
  uint32_t c = (uint32_t)code;
  out[0] = DGRAM_VERIFY;
  out[1] = (unsigned char)(c & 0xff);
  out[2] = (unsigned char)(c >> 8 & 0xff);
  out[3] = (unsigned char)(c >> 16 & 0xff);
  out[4] = (unsigned char)(c >> 24 & 0xff);
  return 5;
}

int build_position(unsigned char *out, int x, int y, const signed char aura[3]) {
  // Floor division, so a position left of or above the map still rounds down.
  int fx = x + 8, fy = y + 8;
  int tx = fx >= 0 ? fx / 16 : -((15 - fx) / 16);
  int ty = fy >= 0 ? fy / 16 : -((15 - fy) / 16);
  out[0] = DGRAM_POSITION;
  out[1] = (unsigned char)tx;
  out[2] = (unsigned char)ty;
  out[3] = (unsigned char)((fx - tx * 16) | (fy - ty * 16) << 4);
  out[4] = (unsigned char)aura[0];
  out[5] = (unsigned char)aura[1];
  out[6] = (unsigned char)aura[2];
  return 7;
}
