// The server's messages that make and drive players and monsters, taken from the
// dispatcher through the handlers registered at start-up.
#include "actors/messages.h"

#include "actors/effect_links.h"
#include "actors/monster.h"
#include "actors/player.h"
#include "common/bytes.h"
#include "common/wire.h"
#include "core/main.h"
#include "net/packet_handling.h"
#include "world/object.h"

namespace {

const int REGEN_ENERGY = 5;   // energy points a regeneration costs
const int REGEN_TICKS = 600;

// Each handler gets the whole framed message (type byte first, size bytes) and
// reads it with the checked reader, after the type byte.
ByteReader _reader(const unsigned char *m, int size) {
  ByteReader r(m, (size_t)size);
  r.skip(1);
  return r;
}

// 3: a speech bubble over a present speaker (the console line comes with the console).
void _chat(const unsigned char *m, int size) {
  int speaker = _reader(m, size).u8();
  if (objects[speaker]) new ChatSymbol(speaker);
}

// 5: a record of 10 bytes or fewer has no position or name to show; it makes nothing.
void _player_arrives(const unsigned char *m, int size) {
  ByteReader r = _reader(m, size);
  int n = r.u8();
  const unsigned char *record = r.take((size_t)n);
  if (record && n >= OTHER_PLAYER_RECORD_FIXED) new OtherPlayer(record, n);
}

// 10: PvP mode (its console line comes with the console).
void _pvp_mode(const unsigned char *m, int size) { pvp_mode = _reader(m, size).u8() != 0; }

// 12: the server's soft delay on attacks, milliseconds from now.
void _soft_delay(const unsigned char *m, int size) {
  if (Player *p = player_local()) {
    p->soft_delay = _reader(m, size).u16le();
    nlTime(&p->soft_time);
  }
}

// 14 and 15: health and mana, 15 with their maxima (the bars' maxima come with the GUI).
void _health(const unsigned char *m, int size) {
  Player *p = player_local();
  if (!p) return;
  ByteReader r = _reader(m, size);
  p->hp = r.u16le();
  p->mp = r.u16le();
  if (m[0] == SMSG_HEALTH_MAX) {
    p->mhp = r.u16le();
    p->mmp = r.u16le();
  }
}

// 17: a monster at a tile, entered under its number with its speed in tiles a second.
void _monster_arrives(const unsigned char *m, int size) {
  ByteReader r = _reader(m, size);
  int num = r.u8(), kind = r.u16le(), tx = r.u8(), ty = r.u8(), speed = r.u8();
  ParticleMonster *mon = new ParticleMonster(tx * 16, ty * 16, kind);
  objects_set(num, mon);
  mon->obj_num = num;
  mon->speed = speed / 60.0f * 16;
}

// 18: "LEVEL UP!" over the object; the local player's also carries its stat points.
void _level_up(const unsigned char *m, int size) {
  ByteReader r = _reader(m, size);
  new FlashText("LEVEL UP!", objects[r.u8()]);
  Player *p = player_local();
  if (size == 4 && p) {
    p->level++;
    free_statpoints = r.u16le();
  }
}

// 19: new appearance bytes for an object.
void _appearance(const unsigned char *m, int size) {
  ByteReader r = _reader(m, size);
  int num = r.u8();
  unsigned char look[4];
  for (unsigned char &b : look) b = r.u8();
  objects[num]->reload_sprites(look);
}

// 22: the server regenerated the local player.
void _regeneration(const unsigned char *, int) {
  if (Player *p = player_local()) {
    p->hp = p->mhp;
    p->mp = p->mmp;
    new RegenWave();
  }
  energy = (char)(energy - REGEN_ENERGY);
  regen_timer = REGEN_TICKS;
}

void _energy(const unsigned char *m, int size) { energy = (char)_reader(m, size).u8(); }

}  // namespace

void actors_register_handlers() {
  packet_set_handler(SMSG_CHAT, _chat);
  packet_set_handler(SMSG_PLAYER_ARRIVES, _player_arrives);
  packet_set_handler(SMSG_PVP_MODE, _pvp_mode);
  packet_set_handler(SMSG_SOFT_DELAY, _soft_delay);
  packet_set_handler(SMSG_HEALTH, _health);
  packet_set_handler(SMSG_HEALTH_MAX, _health);
  packet_set_handler(SMSG_MONSTER_ARRIVES, _monster_arrives);
  packet_set_handler(SMSG_LEVEL_UP, _level_up);
  packet_set_handler(SMSG_APPEARANCE, _appearance);
  packet_set_handler(SMSG_REGENERATION, _regeneration);
  packet_set_handler(SMSG_ENERGY, _energy);
}
