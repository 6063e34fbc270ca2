// Monsters: a bobbing picture wrapped in a cloud of coloured particles.
#pragma once
#include <allegro.h>

#include "world/object.h"

class ParticleSystem;

const int MONSTER_KINDS = 9;
const int COLOR_DAMAGE_MONSTER = 140;

extern DATAFILE *particlemon;       // two pictures per kind: facing down, facing sideways
extern int particlemon_count;       // objects in it
extern const int color_table[MONSTER_KINDS];  // particle colour per kind

class ParticleMonster : public Object {
 public:
  int color;       // kind, 0..8
  float h;         // bobbing phase, radians
  float h_step;    // radians per tick
  float fx, fy;
  ObjectRef ps;  // the cloud (a ParticleSystem) in the object list; ended with the monster

  ParticleMonster(int _x, int _y, int _color);
  ~ParticleMonster() override;
  void setx(int _x) override;
  void sety(int _y) override;
  void think() override;
  void draw_upper() override;
  void draw_lower() override {}
  void attack(int target, Packet *attack_data) override;
  void combat_hit(int target, Packet *attack_data, int num) override;
  void get_dmg(unsigned int dmg, int delay, float _vx, float _vy) override;
  void _turn_to_target(Object *o);
  // Ends the cloud with the monster (removed by the server rather than killed).
  void end_cloud();
};

void monster_init();
void monster_cleanup();
