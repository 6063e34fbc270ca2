// Particle systems: fixed pools of moving pixels emitted from a point or a box, on a
// flattened ring in polar mode, with translucent trails of earlier ticks.
#include "effects/particle.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/lookup.h"
#include "core/main.h"
#include "world/palette.h"

// The newest trail generation is drawn with table 7, the oldest fades towards 0.
static const int TRAIL_NEWEST_LEVEL = 7;
static const float TICKS_PER_SECOND = 60.0f;

ParticleSystem::ParticleSystem(int _max_particles, int _color, int _trail, int _trail_skip) {
  polar_radius = 10.0f;
  polar_scaling = 0.01f;
  polar_mode = false;
  active = true;
  last_particle = 0;
  max_particles = _max_particles > 0 ? _max_particles : 0;
  start_color = _color;
  trail = _trail < 0 ? 0 : (_trail > PARTICLE_MAX_TRAIL ? PARTICLE_MAX_TRAIL : _trail);
  trail_skip = _trail_skip > 0 ? _trail_skip : 1;
  particles = new Particle[max_particles];
  for (int i = 0; i < max_particles; i++) particles[i].life = 0;
  // Only the entries counted by trail_count are ever read.
  trail_particles = trail ? new Particle[trail * max_particles] : nullptr;
  for (int g = 0; g < PARTICLE_MAX_TRAIL; g++) {
    trail_count[g] = 0;
    trail_trans[g] = g < trail ? TRAIL_NEWEST_LEVEL - (int)((float)g / trail * 8) : 0;
  }
  trail_head = 0;
  first_free = 0;
  p_frame_count = 0;
  emx = emy = 0;
  emitter_type = 0;
  life = 0;
  life_rand = 1;
  w = h = 1;
  pps = 0;
  vx = vy = randvx = randvy = 0;
}

ParticleSystem::~ParticleSystem() {
  delete[] particles;
  delete[] trail_particles;
}

void ParticleSystem::set_point_emitter(int _x, int _y, float _vx, float _vy, float _randvx, float _randvy,
                                       int particles_per_sec, int min_life, int max_life) {
  set_box_emitter(_x, _y, 1, 1, _vx, _vy, _randvx, _randvy, particles_per_sec, min_life, max_life);
  emitter_type = 1;
}

void ParticleSystem::set_box_emitter(int _x, int _y, int _w, int _h, float _vx, float _vy, float _randvx,
                                     float _randvy, int particles_per_sec, int min_life, int max_life) {
  emx = _x;
  emy = _y;
  emitter_type = 2;
  // rand() % w must never divide by zero.
  w = _w ? _w : 1;
  h = _h ? _h : 1;
  life = min_life;
  // A max_life at or below min_life gives every particle exactly min_life.
  life_rand = max_life - min_life > 0 ? max_life - min_life : 1;
  vx = _vx;
  vy = _vy;
  randvx = _randvx;
  randvy = _randvy;
  p_frame_count = 0;
  pps = particles_per_sec / TICKS_PER_SECOND;
}

void ParticleSystem::setx(int _x) { emx = _x; }
void ParticleSystem::sety(int _y) {
  emy = _y;
  sort_y = _y;
}
int ParticleSystem::getx() { return emx; }
int ParticleSystem::gety() { return emy; }

void ParticleSystem::_add_particle(float _x, float _y, float _vx, float _vy, int color, int _life) {
  // Every slot below first_free is in use, so the lowest free slot is found from there.
  for (int i = first_free; i < max_particles; i++) {
    Particle &p = particles[i];
    if (p.life != 0) continue;
    p.x = _x;
    p.y = _y;
    p.vx = _vx;
    p.vy = _vy;
    p.color = color;
    p.life = _life;
    if (i >= last_particle) last_particle = i + 1;
    first_free = _life != 0 ? i + 1 : i;
    return;
  }
  // A full pool drops the particle.
  first_free = max_particles;
}

// The random numbers are drawn in this order whatever the mode, so that a seeded
// generator gives the same picture.
void ParticleSystem::_emit_one() {
  float px, py;
  if (polar_mode) px = (rand() % 1000) / 1000.0f * 6.28f;
  else if (emitter_type == 1) px = (float)(emx + x);
  else px = (float)(emx + x - w / 2 + rand() % w);

  if (emitter_type == 1) py = polar_mode ? 0.0f : (float)(emy + y);
  else if (polar_mode) py = (float)(rand() % h);
  else py = (float)(emy + y - h / 2 + rand() % h);

  float pvx = vx + (rand() % 100) * randvx / 100.0f;
  float pvy = vy + (rand() % 100) * randvy / 100.0f;
  int plife = life + rand() % life_rand;
  _add_particle(px, py, pvx, pvy, start_color, plife);
}

void ParticleSystem::think() {
  if (show_delay != 0) {
    show_delay--;
    return;
  }

  // Generation g holds the pool as it was g + 1 ticks ago, dead entries included.
  // The generations form a ring: the oldest slot takes the newest copy.
  if (trail) {
    trail_head = (trail_head + trail - 1) % trail;
    memcpy(trail_particles + trail_head * max_particles, particles, last_particle * sizeof(Particle));
    trail_count[trail_head] = last_particle;
  }

  if (kill_counter == -1) {
    if (active && (emitter_type == 1 || emitter_type == 2)) {
      p_frame_count += pps;
      int n = (int)p_frame_count;
      for (int i = 0; i < n; i++) _emit_one();
      // The fraction is dropped, not carried: 90 a second emits one every tick.
      if (p_frame_count >= 1.0f) p_frame_count = 0;
    }
  } else {
    if (kill_counter > 0) kill_counter--;
    if (kill_counter == 0) remove = true;
  }

  if (lifetime != -1) {
    if (lifetime == 0) kill_counter = 300;
    lifetime--;
  }

  for (int i = 0; i < last_particle; i++) {
    Particle &p = particles[i];
    if (p.life == 0) continue;
    if (--p.life == 0 && i < first_free) first_free = i;
    p.x += p.vx;
    p.y += p.vy;
  }
}

void ParticleSystem::_draw_run(const Particle *run, int count, int which, bool translucent) {
  BITMAP *b = buf;
  const int bw = b->w, bh = b->h;
  for (int i = 0; i < count; i++) {
    const Particle &p = run[i];
    if (p.life == 0) continue;
    int sx, sy;
    if (polar_mode) {
      float s = std::sin(p.x);
      if (which == 1 && s > 0) continue;
      if (which == 2 && s <= 0) continue;
      float r = polar_radius - p.life * polar_scaling;
      sx = (int)(emx + r * std::cos(p.x)) - cam_x;
      sy = (int)(r * s * 0.5f + emy - p.y) - cam_y;
    } else {
      sx = (int)p.x - cam_x;
      sy = (int)p.y - cam_y;
    }
    // The whole bitmap, not its clip rectangle.
    if (sx < 0 || sy < 0 || sx >= bw || sy >= bh) continue;
    unsigned char *pixel = b->line[sy] + sx;
    unsigned char c = (unsigned char)p.color;
    *pixel = translucent ? color_map->data[c][*pixel] : c;
  }
}

void ParticleSystem::_draw(int which) {
  _draw_run(particles, last_particle, which, false);
  for (int g = 0; g < trail; g++) {
    if (g % trail_skip != 0) continue;
    color_map = &trans_map[trail_trans[g]];
    int slot = (trail_head + g) % trail;
    _draw_run(trail_particles + slot * max_particles, trail_count[slot], which, true);
  }
}

// Plain systems draw in the upper pass. A raised ring is split: its back half
// (upper part of the ellipse) goes behind the other objects, its front half over them.
void ParticleSystem::draw_lower() {
  if (show_delay != 0 || !polar_mode || high_offset == 0) return;
  _draw(1);
}

void ParticleSystem::draw_upper() {
  if (show_delay != 0) return;
  _draw(polar_mode && high_offset != 0 ? 2 : 0);
}
