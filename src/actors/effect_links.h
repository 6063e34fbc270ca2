// The effect classes the actors create. Stand-ins until the effects module lands:
// they live one tick and draw nothing.
#pragma once
#include "world/object.h"

class ParticleSystem : public Object {
 public:
  ParticleSystem(int /*max*/, int /*color*/, int /*trail*/, int /*trail_skip*/) {}
  void set_point_emitter(int, int, float, float, float, float, int, int, int) {}
  void set_box_emitter(int, int, int, int, float, float, float, float, int, int, int) {}
  void think() override {
    if (kill_counter > 0 && --kill_counter == 0) remove = true;
    if (lifetime > 0 && --lifetime == 0) kill_counter = 300;
  }
  int getx() override { return emx; }
  int gety() override { return emy; }
  void setx(int v) override { emx = v; }
  void sety(int v) override { emy = v; sort_y = v; }
  int emx = 0, emy = 0;
};

class Ghost : public Object {
 public:
  float fx = 0, fy = 0;
  Ghost(Object *, float, float, int, int, bool, bool) {}
  void think() override {}
};

class Damage : public Object {
 public:
  Damage(unsigned int, int, int sx, int sy, float, float) { x = sx; y = sy; }
  void think() override { remove = true; }
};

class FlashText : public Object {
 public:
  FlashText(const char *, Object *) {}
  void think() override { remove = true; }
};

class Slash : public Object {
 public:
  Slash(Object *, float, int, int, int) {}
  void think() override { remove = true; }
};

class DelayEnd : public Object {
 public:
  explicit DelayEnd(int) {}
  void think() override { remove = true; }
};

class ChatSymbol : public Object {
 public:
  explicit ChatSymbol(int) {}
  void think() override { remove = true; }
};

class RegenWave : public Object {
 public:
  RegenWave() {}
  void think() override { remove = true; }
};
