// A reproducible busy play scene for benchmarks and pictures.
#include "scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actors/effect_links.h"
#include "actors/monster.h"
#include "actors/player.h"
#include "core/lookup.h"
#include "core/main.h"
#include "effects/damage.h"
#include "net/network.h"
#include "net/packet_handling.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

namespace {
// One entry for each moving object: scene_tick aims o at (bx, by) while to_b is set, else at (ax,
// ay), and flips to_b when o stands exactly on its target. An entry whose o reads empty is
// skipped.
struct Walker {
  ObjectRef o;
  int ax, ay, bx, by;  // the two ends of its beat, pixels
  bool to_b;
};
// In scene_build, walkers holds the OTHER_PLAYERS other players first, then the monsters; _top_up
// draws after-image owners from the first OTHER_PLAYERS entries only.
std::vector<Walker> walkers;
std::vector<ObjectRef> damage_numbers, ghosts;
const int OTHER_PLAYERS = 50, MONSTERS = 30, NUMBERS = 20, GHOSTS = 10;

// Everything in view: positions within the screen around the local player.
int _rx(int cx) { return cx - 150 + rand() % 300; }
// _rx gives cx - 150 to cx + 149, and _ry gives cy - 90 to cy + 89; for example, cx = 320 gives
// 170 to 469.
int _ry(int cy) { return cy - 90 + rand() % 180; }

// Each slot that reads empty gets a fresh object, so a slot is refilled on the first tick after it
// empties.
void _top_up(int cx, int cy) {
  for (size_t i = 0; i < damage_numbers.size(); i++)
    if (!damage_numbers[i]) {
      // Value 1 to 999. Horizontal speed (rand() % 200) / 100 - 1 runs from -1.0 to 0.99. Vertical
      // speed (rand() % 100) / -50 - 3 runs from -3.0 down to -4.98.
      Damage *d = new Damage((unsigned)(1 + rand() % 999), rand() % 2 ? 247 : 140, _rx(cx), _ry(cy),
                             (rand() % 200) / 100.0f - 1, (rand() % 100) / -50.0f - 3);
      d->show_delay = rand() % 20;
      damage_numbers[i] = d;
    }
  for (size_t i = 0; i < ghosts.size(); i++)
    if (!ghosts[i]) {
      // When the chosen walker's reference is empty, the slot stays empty and is tried again on
      // the next tick.
      Object *who = walkers[(size_t)rand() % OTHER_PLAYERS].o;
      if (who) ghosts[i] = new Ghost(who, 0, 0, 6, 3, true, true);
    }
}
}  // namespace

// next_map and the other next_ values are zeroed before map_change, so map 0 is loaded. Success
// needs a tileset and a map of at least 40 by 30 cells.
static bool _load_map() {
  network_disabled = false;
  map_init();
  next_map = 0;
  next_charnum = 0;
  next_x = next_y = 0;
  next_map_flags = 0;
  map_change();
  return tileset && map_w >= 40 && map_h >= 30;
}

// Builds the record OtherPlayer reads. Bytes 8 and 9 are the 16-pixel cell of (x + 8, y + 8), and
// byte 10 packs the remainders as low and high nibble. For example, x = 328 gives 336, which is
// cell 21 with remainder 0. The name starts at byte 11, and snprintf keeps at most 15 characters
// of it.
static OtherPlayer *_other(int num, int x, int y, int look, const char *name) {
  unsigned char rec[27] = {(unsigned char)num, 0, (unsigned char)(look % 16 | (look * 3 % 16) << 4),
                           (unsigned char)(look * 5 % 16 | (look * 7 % 16) << 4), 0, 10};
  rec[8] = (unsigned char)((x + 8) / 16), rec[9] = (unsigned char)((y + 8) / 16);
  rec[10] = (unsigned char)(((x + 8) % 16) | ((y + 8) % 16) << 4);
  int n = 11 + snprintf((char *)rec + 11, 16, "%s", name);
  return new OtherPlayer(rec, n);
}

bool scene_build_calm() {
  srand(12345);
  if (!_load_map()) return false;
  player_init();
  player_load_sprite_sets();
  damage_init();
  monster_init();
  // Half of the map's size in cells times 16 pixels, which is the middle of the map in pixels.
  int cx = map_w * 8, cy = map_h * 8;
  Player *me = new Player(nullptr, 0);
  object_set_player(me);
  strcpy(me->name, "Me");
  me->setx(cx);
  me->sety(cy);
  me->net_x = cx, me->net_y = cy;
  me->set_cam();
  const char *names[4] = {"Up", "Right", "Down", "Left"};
  const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
  for (int i = 0; i < 4; i++) {
    OtherPlayer *o = _other(10 + i, cx - 120 + 40 * i, cy - 60, i + 1, names[i]);
    // Each far end lies 400 pixels away in the walker's own direction, and to_b starts true, so
    // all four first head away.
    o->net_x = o->x + dx[i] * 400;
    o->net_y = o->y + dy[i] * 400;
    walkers.push_back(Walker{o, o->x, o->y, o->net_x, o->net_y, true});
  }
  OtherPlayer *sits = _other(20, cx + 60, cy - 60, 6, "Sits");
  sits->sitting = true;
  OtherPlayer *lies = _other(21, cx + 100, cy - 60, 7, "Lies");
  lies->dead = true;
  OtherPlayer *stands = _other(22, cx + 40, cy + 10, 8, "Stands");
  stands->evade(30);
  OtherPlayer *pushed = _other(23, cx - 40, cy + 10, 9, "Pushed");
  pushed->net_x = pushed->x - 48;
  pushed->stunlock = 30;
  for (int k = 0; k < MONSTER_KINDS; k++) {
    ParticleMonster *m = new ParticleMonster(cx - 140 + 32 * k, cy + 50, k);
    m->obj_num = 100 + k;
    objects[100 + k] = m;
  }
  // Fights: a monster strikes the local player twice, a player strikes a monster
  // three times with a knock-back, and the last monster dies.
  objects[1] = me;
  me->obj_num = 1;
  objects[12] = walkers[2].o;
  static Packet p;
  const unsigned char strikes[][12] = {{11, 100, 1, 0x40 | 0x04, 0x03, 12, 0, 30, 0},
                                       {11, 12, 104, 0x60 | 0x10 | 0x01, 0x07, 10, 9, 7, 0, 77, 0, 5}};
  const int sizes[] = {9, 13};
  for (int i = 0; i < 2; i++) {
    memcpy(p._data, strikes[i], (size_t)sizes[i]);
    p.data = p._data;
    p.length = p.orig_length = sizes[i];
    objects[p.data[1]]->attack(p.data[2], &p);
  }
  // Slot 108 holds the monster of kind 8, placed by the loop above.
  objects[108]->dead = true;
  new Damage(123, 247, cx + 48, cy - 20, 0.5f, -3);
  new Damage(45, 140, cx - 92, cy + 40, -0.5f, -3);
  // The aim is set back to the far end after every tick, so each of the 12 ticks starts with the
  // walkers aimed away.
  for (int i = 0; i < 12; i++) {
    camera_think();
    map_think();
    object_list_think();
    for (Walker &w : walkers) {
      w.o->net_x = w.bx;
      w.o->net_y = w.by;
    }
  }
  return true;
}

bool scene_build() {
  // With the seed fixed, every rand() below draws the same sequence, so positions and numbers
  // repeat from run to run.
  srand(12345);
  if (!_load_map()) return false;
  // Every cell of the middle and upper layers gets a tile too.
  for (int r = 0; r < map_h; r++)
    for (int c = 0; c < map_w; c++) {
      // Both layers stay in 1 to 40, so no cell is left at 0. For r = 2 and c = 5: middle 1 + 29 %
      // 40 = 30, upper 1 + 65 % 40 = 26.
      mid_layer[r][c] = (unsigned char)(1 + (r * 7 + c * 3) % 40);
      upper_layer[r][c] = (unsigned char)(1 + (r * 5 + c * 11) % 40);
    }
  player_init();
  player_load_sprite_sets();
  damage_init();
  monster_init();
  int cx = map_w * 8, cy = map_h * 8;
  Player *me = new Player(nullptr, 0);
  object_set_player(me);
  me->setx(cx);
  me->sety(cy);
  me->net_x = cx, me->net_y = cy;
  me->set_cam();
  for (int i = 0; i < OTHER_PLAYERS; i++) {
    // The other players are numbered 10 to 59.
    unsigned char rec[27] = {(unsigned char)(10 + i), 0, (unsigned char)(i % 16),
                             (unsigned char)((i % 16) | (i * 7 % 16) << 4), 0, 10};
    int x = _rx(cx), y = _ry(cy);
    rec[8] = (unsigned char)((x + 8) / 16), rec[9] = (unsigned char)((y + 8) / 16);
    rec[10] = (unsigned char)(((x + 8) % 16) | ((y + 8) % 16) << 4);
    int n = 11 + snprintf((char *)rec + 11, 16, "Walker%d", i);
    OtherPlayer *o = new OtherPlayer(rec, n);
    // The beat turns on i % 4: 0 goes 64 right, 1 goes 64 left, 2 goes 48 down, 3 goes 48 up. For
    // example, i = 6 walks 48 pixels down.
    int dx = (i % 4 == 0) ? 64 : (i % 4 == 1) ? -64 : 0, dy = (i % 4 == 2) ? 48 : (i % 4 == 3) ? -48 : 0;
    walkers.push_back(Walker{o, o->x, o->y, o->x + dx, o->y + dy, true});
  }
  for (int i = 0; i < MONSTERS; i++) {
    // Numbered 100 to 129, with kinds cycling through MONSTER_KINDS. For i = 3 the beat ends 40
    // pixels right (odd) and 24 up (3 % 3 is 0).
    ParticleMonster *m = new ParticleMonster(_rx(cx), _ry(cy), i % MONSTER_KINDS);
    m->obj_num = 100 + i;
    objects[100 + i] = m;
    walkers.push_back(Walker{m, m->x, m->y, m->x + (i % 2 ? 40 : -40), m->y + (i % 3 ? 24 : -24), true});
  }
  // resize gives empty slots, so the _top_up below fills all 20 numbers and 10 after-images.
  damage_numbers.resize(NUMBERS);
  ghosts.resize(GHOSTS);
  _top_up(cx, cy);
  // Let the clouds fill up before anything is measured.
  for (int i = 0; i < 60; i++) scene_tick();
  return true;
}

// Targets are set before the thinks, so this tick's movement already heads for the new end. New
// objects are placed around the player's current position.
void scene_tick() {
  for (Walker &w : walkers) {
    if (!w.o) continue;
    int tx = w.to_b ? w.bx : w.ax, ty = w.to_b ? w.by : w.ay;
    if (w.o->x == tx && w.o->y == ty) {
      w.to_b = !w.to_b;
      tx = w.to_b ? w.bx : w.ax, ty = w.to_b ? w.by : w.ay;
    }
    w.o->net_x = tx;
    w.o->net_y = ty;
  }
  camera_think();
  map_think();
  object_list_think();
  _top_up(player->x, player->y);
}

// The scene's own lists and the objects table are emptied before the cleanups run.
void scene_destroy() {
  walkers.clear();
  damage_numbers.clear();
  ghosts.clear();
  for (Object *&o : objects) o = nullptr;
  object_list_cleanup();
  monster_cleanup();
  damage_cleanup();
  player_unload_sprite_sets();
  map_cleanup();
}
