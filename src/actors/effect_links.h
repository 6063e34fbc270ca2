// The effect classes the actors create. Those of them not built yet stand in here:
// they live one tick and draw nothing.
#pragma once
#include "effects/particle.h"
#include "world/object.h"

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
