// The server's message stream: the received chunk, framing, dispatch and the packet log.
#include "net/packet_handling.h"

#include <cstdio>
#include <cstring>

#include "gui/bars.h"
#include "gui/console.h"
#include "gui/gui.h"
#include "states/login.h"
#include "core/main.h"
#include "world/map.h"
#include "net/network.h"
#include "world/object.h"
#include "world/palette.h"
#include "states/play.h"
#include "actors/monster.h"
#include "actors/player.h"
#include "actors/effect_links.h"

int security_counter = 0;
bool packet_waiting = false;
void (*packet_observer)(const unsigned char *msg, int size) = nullptr;

// The read position the guard is counting calls at.
static const unsigned char *guard_position = nullptr;

static const int GUARD_LIMIT = 500;  // calls at one read position before the chunk is dropped

static unsigned _u16(const unsigned char *b) { return (unsigned)b[0] | (unsigned)b[1] << 8; }

static bool _accepted(int type) {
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
  FILE *f = fopen("packetlog.txt", "a");
  if (!f) {
    message_box("Couldn't save packet data!\n");
    return;
  }
  for (int i = 0; i < p->orig_length; i++) {
    if (p->_data + i == p->data) fputc('#', f);
    fprintf(f, "%u.", (unsigned)p->_data[i]);
  }
  fputc('\n', f);
  fclose(f);
}

// A message about an object the client does not know (or a slot it does not have)
// cannot be shown; it is logged for diagnosis and skipped.
static bool _names_absent(const unsigned char *m) {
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

static void _handle_login_accepted(const unsigned char *m) {
  verification_code = (int32_t)((uint32_t)m[1] | (uint32_t)m[2] << 8 | (uint32_t)m[3] << 16 | (uint32_t)m[4] << 24);
  udp_try_connection = true;
  login_cleanup();
  game_state = GAME_PLAY;
  hotkey_reset();
  memcpy(player_login_name, login, PLAYER_NAME_MAX);
  player_login_name[PLAYER_NAME_MAX] = 0;
  create_player(m + 1, PLAYER_RECORD_SIZE);
  play_init();
}

static void _handle_map_change(const unsigned char *m) {
  next_charnum = m[1];
  next_map = _u16(m + 2);
  next_x = m[4] * 16u;
  next_y = m[5] * 16u;
  next_map_flags = m[6];
  if (map_loaded)
    map_begin_change();
  else
    map_change();
}

static void _handle_player_arrives(const unsigned char *m) {
  int n = m[1];
  // A record without a position and a name makes no character that could be shown.
  if (n < OTHER_PLAYER_RECORD_FIXED) return;
  new OtherPlayer(m + 2, n);
}

static void _handle_monster_arrives(const unsigned char *m) {
  ParticleMonster *mon = new ParticleMonster(m[4] * 16, m[5] * 16, (int)_u16(m + 2));
  objects[m[1]] = mon;
  mon->obj_num = m[1];
  mon->speed = m[6] / 60.0f * 16;
}

static void _handle_object_removed(const unsigned char *m) {
  Object *o = objects[m[1]];
  if (!o) return;
  o->kill_counter = 300;
  objects[m[1]] = nullptr;
}

static void _handle_level_up(const unsigned char *m, int size) {
  Object *o = objects[m[1]];
  FlashText *t = new FlashText("LEVEL UP!", o);
  (void)t;
  if (size == 4 && player) {
    player->level++;
    free_statpoints = _u16(m + 2);
  }
}

static void _handle_regeneration() {
  if (player) {
    player->hp = player->mhp;
    player->mp = player->mmp;
  }
  new RegenWave();
  energy = (char)(energy - 5);
  regen_timer = 600;
}

// Runs the effect of one complete message; the caller moves the read position.
static void _dispatch(const unsigned char *m, int size, Packet *p) {
  switch (m[0]) {
    case SMSG_PING_REPLY: {
      NLtime now;
      nlTime(&now);
      current_ping = time_diff(&now, &last_ping_nltime);
      break;
    }
    case SMSG_LOGIN_ACCEPTED:
      _handle_login_accepted(m);
      break;
    case SMSG_TEXT:
      if (game_state == GAME_LOGIN) {
        network_notify_disconnect();
        login_setmessage((const char *)m + 2, m[1]);
      } else {
        console_add_line((const char *)m + 2, m[1], 0);
      }
      break;
    case SMSG_MAP_CHANGE:
      _handle_map_change(m);
      break;
    case SMSG_OBJECT_REMOVED:
      _handle_object_removed(m);
      break;
    case SMSG_CHAT: {
      Object *speaker = objects[m[1]];
      if (speaker) {
        new ChatSymbol(m[1]);
        // Speakers without a head (monsters) show only the bubble.
        BITMAP *head = speaker->get_head();
        if (head) console_add_line(head, (const char *)m + 3, m[2], m[1]);
      } else {
        console_add_line((const char *)m + 3, m[2], 0);
      }
      break;
    }
    case SMSG_PLAYER_ARRIVES:
      _handle_player_arrives(m);
      break;
    case SMSG_PVP_MODE:
      pvp_mode = m[1] != 0;
      console_add_line(pvp_mode ? "### PvP mode is ON." : "### PvP mode is OFF.");
      break;
    case SMSG_ATTACK:
      objects[m[1]]->attack(m[2], p);
      break;
    case SMSG_SOFT_DELAY:
      if (player) {
        player->soft_delay = (int)_u16(m + 1);
        nlTime(&player->soft_time);
      }
      break;
    case SMSG_HEALTH:
      if (player) {
        player->hp = _u16(m + 1);
        player->mp = _u16(m + 3);
      }
      break;
    case SMSG_HEALTH_MAX:
      if (player) {
        player->hp = _u16(m + 1);
        player->mp = _u16(m + 3);
        player->mhp = _u16(m + 5);
        player->mmp = _u16(m + 7);
      }
      gui_set_bar_maxima(_u16(m + 5), _u16(m + 7));
      break;
    case SMSG_MONSTER_ARRIVES:
      _handle_monster_arrives(m);
      break;
    case SMSG_LEVEL_UP:
      _handle_level_up(m, size);
      break;
    case SMSG_APPEARANCE: {
      unsigned char look[4] = {m[2], m[3], m[4], m[5]};
      objects[m[1]]->reload_sprites(look);
      break;
    }
    case SMSG_REGENERATION:
      _handle_regeneration();
      break;
    case SMSG_ENERGY:
      energy = (char)m[1];
      break;
    case SMSG_UDP_CONFIRMED:
      udp_try_connection = false;
      console_add_line("Connected to server. Press F1 for context help.", 47, 255);
      break;
    case SMSG_DISCONNECT:
      network_notify_disconnect();
      break;
    case SMSG_DEATH_TOGGLE:
      objects[m[1]]->dead = !objects[m[1]]->dead;
      break;
    case SMSG_SIT:
      objects[m[1]]->sitting = m[2] != 0;
      break;
    case SMSG_TIME_OF_DAY:
      current_time = m[1];
      palette_update_time();
      break;
    case SMSG_USE_ITEM_GAINED:  // items, then the focused window
    case SMSG_ETC_ITEM_GAINED:
    case SMSG_LOOT_GAINED:
    case SMSG_ITEM_LOST:
      if (menu_active) gui_handle_packet(m, size);
      break;
    case SMSG_RUNE:             // effects
    case SMSG_INVENTORY:        // items
    case SMSG_ITEM_DELAY:       // items
    case SMSG_ITEM_USED:        // items
    case SMSG_HOTKEY_DELAY:     // hotkeys and effects
    case SMSG_HOTKEY_LIST:      // hotkeys
    case SMSG_LOOT_DROP:        // items and effects
      // Framed and taken off here; the effect comes with the module named.
      break;
    default:
      break;
  }
}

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
  if (_names_absent(msg)) {
    save_packet(p);
  } else {
    if (packet_observer) packet_observer(msg, size);
    _dispatch(msg, size, p);
  }
  // Whatever a handler did with the read position, the next message starts here.
  p->data = msg + size;
  p->length = length - size;
  // Progress: the guard counts only calls that take nothing off, so many reads of
  // one message each (a ping reply every few seconds) never add up to a "loop".
  security_counter = 0;
  guard_position = nullptr;
  if (msg[0] == SMSG_PLAYER_ARRIVES) save_packet(p);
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
    o->net_x = e[1] * 16 + (e[3] & 15) - 8;
    o->net_y = e[2] * 16 + (e[3] >> 4) - 8;
    o->net_updated = true;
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
