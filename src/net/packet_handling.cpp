// The server's message stream: the received chunk, framing, dispatch and the packet log.
#include "net/packet_handling.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/protocol.h"
#include "common/tiles.h"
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

// The packet log stays open for the session and counts what it holds.
FILE *packet_log = nullptr;
long packet_log_size = 0;
bool packet_log_failed = false;  // said once, not for every message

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
  if (!_accepted(m[0])) return -1;
  // The local player's level-up carries its new free stat points. Without a player
  // object yet, the map change's number is the local one.
  int local = player ? player->obj_num : (int)next_charnum;
  return wire_message_size(m, (size_t)avail, local);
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

void _handle_login_accepted(const unsigned char *m, int size) {
  ByteReader r(m + 1, (size_t)size - 1);
  int32_t code = (int32_t)r.u32le();  // the record's first field
  network_login_accepted(code, m + 1);
  main_set_state(GAME_PLAY);
}

void _handle_map_change(const unsigned char *m, int size) {
  MapChange c;
  if (!map_change_decode(m, (size_t)size, c)) return;
  map_set_next(c.obj, c.map, c.tx * (unsigned)TILE_SIZE, c.ty * (unsigned)TILE_SIZE, c.flags);
  if (map_loaded)
    network_pause_for_map_change();
  else
    map_change();
}

// The network's and the world's part of one complete message; the caller moves the
// read position and then calls the type's handler.
void _dispatch(Packet *p, const unsigned char *m, int size) {
  // Framing has checked the size; the reader still refuses to run past it.
  ByteReader r(m + 1, (size_t)size - 1);
  switch (m[0]) {
    case SMSG_PING_REPLY:
      network_ping_reply();
      break;
    case SMSG_LOGIN_ACCEPTED:
      _handle_login_accepted(m, size);
      break;
    case SMSG_TEXT: {
      // On the login screen a refusal: the link ends and the server's text replaces
      // the loss; in play a console line.
      int n = r.u8();
      const uint8_t *text = r.take((size_t)n);
      if (game_state == GAME_LOGIN) network_notify_disconnect();
      if (text) main_show_status((const char *)text, n);
      break;
    }
    case SMSG_MAP_CHANGE:
      _handle_map_change(m, size);
      break;
    case SMSG_OBJECT_REMOVED: {
      int obj = r.u8();
      if (objects[obj]) {
        objects[obj]->kill_counter = REMOVE_TICKS;
        objects_set(obj, nullptr);
      }
      break;
    }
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
    case SMSG_DEATH_TOGGLE: {
      Object *o = objects[r.u8()];
      o->dead = !o->dead;
      break;
    }
    case SMSG_SIT: {
      Object *o = objects[r.u8()];
      o->sitting = r.u8() != 0;
      break;
    }
    case SMSG_TIME_OF_DAY:
      palette_set_time(r.u8());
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
    if (handlers[msg[0]] && state == game_state) handlers[msg[0]](msg, size);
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
  if (game_state != GAME_PLAY) return;
  unsigned map;
  PositionEntry entries[POSITIONS_MAX_ENTRIES];
  int n = positions_datagram_decode(p->data, (size_t)p->length, map, entries);
  if (n < 0 || map != map_num) return;
  for (int i = 0; i < n; i++) {
    Object *o = objects[entries[i].obj];
    if (!o) continue;
    // An object being knocked back keeps the position its push-back gave it.
    if (o != player && o->stunlock != 0) continue;
    object_net_move(o, entries[i].x, entries[i].y);
  }
}
