// Particle systems: fixed pools of moving pixels emitted from a point or a box, on a
// flattened ring in polar mode, with translucent trails of earlier ticks.
#pragma once
#include "world/object.h"

// One pixel in flight. In polar mode x is the angle on the ring (radians) and y the
// height above it (pixels, drawn upwards); vx is then an angular speed.
struct Particle {
  float x, y;
  float vx, vy;  // added every tick
  int color;     // palette index
  int life;      // ticks left; 0: the slot is free
};

// Trail generations a system can keep.
const int PARTICLE_MAX_TRAIL = 10;

class ParticleSystem : public Object {
 public:
  bool polar_mode;      // emit onto a ring around (emx, emy)
  float polar_radius;   // ring radius, pixels
  float polar_scaling;  // radius lost per tick of remaining life
  bool active;          // emission allowed

  // A trail above PARTICLE_MAX_TRAIL is clamped to it (below 0 to 0); a trail_skip
  // below 1 draws every generation. A negative pool size gives an empty pool.
  ParticleSystem(int _max_particles, int _color, int _trail, int _trail_skip);
  ~ParticleSystem() override;

  // Emitter position: (x + _x, y + _y) in plain mode, the ring's centre in polar
  // mode. Speeds in pixels (polar x: radians) per tick; the spread is one-sided,
  // from v to v + 0.99 * randv. Lives run from min_life to max_life - 1 ticks.
  void set_point_emitter(int _x, int _y, float _vx, float _vy, float _randvx, float _randvy,
                         int particles_per_sec, int min_life, int max_life);
  // As the point emitter, spread over a _w by _h box centred on the position (in
  // polar mode: starting heights 0 to _h - 1).
  void set_box_emitter(int _x, int _y, int _w, int _h, float _vx, float _vy, float _randvx,
                       float _randvy, int particles_per_sec, int min_life, int max_life);

  // The emitter is the object's position for animators and the depth sort.
  void setx(int _x) override;
  void sety(int _y) override;
  int getx() override;
  int gety() override;
  void think() override;
  void draw_upper() override;
  void draw_lower() override;

 protected:
  int max_particles;  // pool size
  int emitter_type;   // 0 none, 1 point, 2 box
  int life;           // shortest life of a new particle, ticks
  int life_rand;      // spread of the life, never 0
  int w, h;           // box size, pixels
  int emx, emy;       // emitter position
  float pps;          // particles per tick
  float p_frame_count;  // emission accumulator
  float vx, vy;
  float randvx, randvy;
  int last_particle;  // one past the highest slot ever filled; never decreases
  int start_color;
  int trail_count[PARTICLE_MAX_TRAIL];          // entries held by each ring slot
  int trail_head;                               // ring slot of generation 0
  int first_free;                               // no free slot lies below it
  int trail_trans[PARTICLE_MAX_TRAIL];          // trans_map index of each generation
  int trail;                                    // generations kept, 0..10
  int trail_skip;                               // only generations g % trail_skip == 0 are drawn
  Particle *particles;        // max_particles entries
  Particle *trail_particles;  // trail slots of max_particles entries; generation g in slot (trail_head + g) % trail

  void _add_particle(float _x, float _y, float _vx, float _vy, int color, int _life);

 private:
  void _emit_one();
  // which: 0 every particle, 1 the back half of the ring, 2 the front half.
  void _draw(int which);
  void _draw_run(const Particle *p, int count, int which, bool translucent);
};
