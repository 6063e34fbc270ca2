// Monsters: a bobbing picture wrapped in a cloud of coloured particles.
#include "actors/monster.h"

#include <cmath>
#include <cstdlib>

#include "actors/effect_links.h"
#include "effects/particle.h"
#include "actors/player.h"
#include "core/main.h"
#include "net/packet_handling.h"
#include "world/palette.h"

// The monster pictures are loaded once and shared by all monsters, and particlemon_count bounds
// the picture index in draw_upper.
DATAFILE *particlemon = nullptr;
int particlemon_count = 0;
// Kinds 0..7 as the artwork was drawn for; kind 8 takes a violet of its own.
const int color_table[MONSTER_KINDS] = {80, 88, 93, 170, 175, 108, 64, 176, 140};

namespace {

// Ticks a dead or removed monster lingers, and how long its cloud takes to fade out.
const int DYING_TICKS = 300;
// During stunlock each tick closes one fifteenth of the gap to the server's position.
const int KNOCKBACK_DIVISOR = 15;

// The cloud and the lunge share one box emitter around the monster's footprint.
void _cloud_emitter(ParticleSystem *ps) {
  // The cloud and each lunge use these same emitter settings.
  ps->set_box_emitter(8, -1, 16, 16, -0.2f, -0.1f, 0.4f, -0.5f, 500, 10, 40);
}

}  // namespace

// Repeated calls do nothing while the datafile is loaded. Counting the objects up to DAT_END gives
// draw_upper its bound.
void monster_init() {
  if (particlemon) return;
  particlemon = load_datafile("gfx/sprites/particlemon.dat");
  particlemon_count = 0;
  if (!particlemon)
    message_box("ERROR: gfx/sprites/particlemon.dat not found.\n");
  else
    while (particlemon[particlemon_count].type != DAT_END) particlemon_count++;
}

void monster_cleanup() {
  if (particlemon) unload_datafile(particlemon);
  particlemon = nullptr;
  particlemon_count = 0;
}

// An unknown kind falls back to kind 0. Setting net_x and net_y to the spawn point keeps the
// monster from gliding at arrival. h_step lands between 0.05 and 0.149, so monsters bob out of
// step with each other.
ParticleMonster::ParticleMonster(int _x, int _y, int _color) {
  color = (_color < 0 || _color >= MONSTER_KINDS) ? 0 : _color;
  targetable = true;
  x = net_x = _x;
  y = net_y = sort_y = _y;
  fx = _x;
  fy = _y;
  direction = 2;
  ParticleSystem *cloud = new ParticleSystem(200, color_table[color], 6, 2);
  cloud->x = x;
  cloud->y = y;
  _cloud_emitter(cloud);
  ps = cloud;
  h = 0;
  speed = 1.3f;
  h_step = 0.05f + (rand() % 100) * 0.001f;
}

ParticleMonster::~ParticleMonster() {}

void ParticleMonster::setx(int _x) {
  x = _x;
  fx = _x;
}

void ParticleMonster::sety(int _y) {
  y = _y;
  sort_y = _y;
  fy = _y;
}

// The countdown is set only if the cloud is not already counting (-1), and ps is cleared, so later
// calls do nothing.
void ParticleMonster::end_cloud() {
  if (ps && ps->kill_counter == -1) ps->kill_counter = DYING_TICKS;
  ps = nullptr;  // from here the cloud counts down by itself
}

// Faces along the axis with the larger distance, and ties face vertically. For example, with the
// target 10 px to the right and 4 px above, dx = -10, so direction is 1.
void ParticleMonster::_turn_to_target(Object *o) {
  int dx = x - o->x, dy = y - o->y;
  if (abs(dy) < abs(dx))
    direction = dx <= 0 ? 1 : 3;
  else
    direction = dy <= 0 ? 2 : 0;
}

void ParticleMonster::think() {
  if (player) _turn_to_target(player);

  // Runs once, on the first tick after death. The object slot is cleared only if it still holds
  // this monster, because a new arrival may already have taken the number. The & 255 keeps the
  // index within the 256 slots.
  if (dead && kill_counter == -1) {
    if (objects[obj_num & 255] == this) objects[obj_num & 255] = nullptr;
    kill_counter = DYING_TICKS;
    end_cloud();
    ParticleSystem *burst = new ParticleSystem(400, color_table[color], 6, 2);
    burst->x = x;
    burst->y = y;
    burst->set_box_emitter(4, -5, 24, 24, -0.5f, -1, 1, -4, 500, 20, 120);
    burst->animators.push_back(new RemoveAnimator(10));
    net_x = x;
    net_y = y;
    fx = x;
    fy = y;
  }
  // Removed by the server (or by a map change) rather than killed: the cloud ends too.
  if (kill_counter >= 0 && ps) end_cloud();
  if (kill_counter > 0) {
    targetable = false;
    kill_counter--;
    return;
  }
  if (kill_counter == 0) {
    remove = true;
    return;
  }

  if (stunlock != 0) {
    stunlock--;
    fx += (net_x - fx) / KNOCKBACK_DIVISOR;
    fy += (net_y - fy) / KNOCKBACK_DIVISOR;
  } else {
    // Each axis moves at most speed pixels a tick and snaps to the server position once it is
    // within that distance. The vertical step is taken last, so it decides the facing when both
    // axes move.
    if (net_x - x > speed) {
      fx += speed;
      direction = 1;
    } else if (x - net_x > speed) {
      fx -= speed;
      direction = 3;
    } else {
      fx = net_x;
    }
    if (net_y - y > speed) {
      fy += speed;
      direction = 2;
    } else if (y - net_y > speed) {
      fy -= speed;
      direction = 0;
    } else {
      fy = net_y;
    }
  }
  x = (int)fx;
  y = sort_y = (int)fy;
  if (ps) {
    ps->x = x;
    ps->y = y;
  }
  h += h_step;
}

void ParticleMonster::draw_upper() {
  // A monster facing up draws no picture, only its cloud.
  if (kill_counter >= 0 || !particlemon || direction == 0) return;
  // The down picture is 2*kind and the sideways one follows it. For example, kind 3 facing left
  // uses picture 7, drawn flipped.
  int pic = 2 * color + (direction == 2 ? 0 : 1);
  // A datafile short of pictures shows the monster as its cloud alone.
  if (pic >= particlemon_count || particlemon[pic].type != DAT_BITMAP) return;
  BITMAP *b = (BITMAP *)particlemon[pic].dat;
  // The picture rises and falls by up to 5 pixels with the bobbing phase.
  int bob = (int)(sinf(h) * 5);
  int sx = x - cam_x, sy = y - cam_y + bob - 8;
  if (direction == 3)
    draw_sprite_h_flip(buf, b, sx, sy);
  else
    draw_sprite(buf, b, sx, sy);
}

void ParticleMonster::attack(int target, Packet *attack_data) {
  _attack(target, attack_data);
  // The monster turns toward its target only after the shared attack handling.
  if (Object *t = objects[target & 255]) _turn_to_target(t);
}

void ParticleMonster::combat_hit(int target, Packet *attack_data, int num) {
  Object *t = objects[target & 255];
  if (!t) return;
  const unsigned char *m = attack_data->data;
  // Bits 2 and 3 of the flags byte move the effect 10 px down (kind 1), 10 px up (kind 3) or 1 px
  // down otherwise. Bit num of m[4] adds sparks for hit num. Both effects are delayed by num*10 so
  // that hits show in sequence.
  int kind = (m[3] >> 2) & 3;
  int offset = kind == 1 ? 10 : kind == 3 ? -10 : 1;
  ParticleSystem *lunge = new ParticleSystem(200, color_table[color], 6, 2);
  lunge->x = t->x;
  lunge->y = t->y + offset;
  lunge->lifetime = 3;
  lunge->show_delay = num * 10;
  _cloud_emitter(lunge);
  if (m[4] & (1 << num)) {
    ParticleSystem *sparks = new ParticleSystem(300, color_table[color], 10, 1);
    sparks->x = t->x + 8;
    sparks->y = t->y + offset;
    sparks->lifetime = 5;
    sparks->show_delay = num * 10;
    sparks->set_point_emitter(0, 0, 2, -1, -4, -4, 100, 10, 40);
  }
}

// The damage number follows the monster after it appears.
void ParticleMonster::get_dmg(unsigned int dmg, int delay, float _vx, float _vy) {
  Damage *d = new Damage(dmg, COLOR_DAMAGE_MONSTER, x + 8, y, _vx, _vy);
  d->show_delay = delay;
  d->animators.push_back(new AttachAnimator(this, true));
}
