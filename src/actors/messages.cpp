// The server's messages that make and drive players and monsters, taken from the
// dispatcher through the handlers registered at start-up.
#include "actors/messages.h"

#include "actors/effect_links.h"
#include "actors/monster.h"
#include "actors/player.h"
#include "common/wire.h"
#include "core/main.h"
#include "net/packet_handling.h"
#include "world/object.h"

namespace {

const int REGEN_ENERGY = 5;   // energy points a regeneration costs
const int REGEN_TICKS = 600;

unsigned _u16(const unsigned char *b) { return (unsigned)b[0] | (unsigned)b[1] << 8; }

// 3: a speech bubble over a present speaker (the console line comes with the console).
void _chat(const unsigned char *m, int) {
  if (objects[m[1]]) new ChatSymbol(m[1]);
}

// 5: a record of 10 bytes or fewer has no position or name to show; it makes nothing.
void _player_arrives(const unsigned char *m, int) {
  if (m[1] >= OTHER_PLAYER_RECORD_FIXED) new OtherPlayer(m + 2, m[1]);
}

// 10: PvP mode (its console line comes with the console).
void _pvp_mode(const unsigned char *m, int) { pvp_mode = m[1] != 0; }

// 12: the server's soft delay on attacks, milliseconds from now.
void _soft_delay(const unsigned char *m, int) {
  if (Player *p = player_local()) {
    p->soft_delay = (int)_u16(m + 1);
    nlTime(&p->soft_time);
  }
}

// 14 and 15: health and mana, 15 with their maxima (the bars' maxima come with the GUI).
void _health(const unsigned char *m, int) {
  Player *p = player_local();
  if (!p) return;
  p->hp = _u16(m + 1);
  p->mp = _u16(m + 3);
  if (m[0] == SMSG_HEALTH_MAX) {
    p->mhp = _u16(m + 5);
    p->mmp = _u16(m + 7);
  }
}

// 17: a monster at a tile, entered under its number with its speed in tiles a second.
void _monster_arrives(const unsigned char *m, int) {
  ParticleMonster *mon = new ParticleMonster(m[4] * 16, m[5] * 16, (int)_u16(m + 2));
  objects_set(m[1], mon);
  mon->obj_num = m[1];
  mon->speed = m[6] / 60.0f * 16;
}

// 18: "LEVEL UP!" over the object; the local player's also carries its stat points.
void _level_up(const unsigned char *m, int size) {
  new FlashText("LEVEL UP!", objects[m[1]]);
  Player *p = player_local();
  if (size == 4 && p) {
    p->level++;
    free_statpoints = _u16(m + 2);
  }
}

// 19: new appearance bytes for an object.
void _appearance(const unsigned char *m, int) {
  unsigned char look[4] = {m[2], m[3], m[4], m[5]};
  objects[m[1]]->reload_sprites(look);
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

void _energy(const unsigned char *m, int) { energy = (char)m[1]; }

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
