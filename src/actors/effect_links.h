// The effect classes the actors and the dispatcher create. The speech bubble and the
// regeneration ring stand in here until they are built: they live one tick and
// draw nothing.
#pragma once
#include "effects/combat.h"
#include "effects/damage.h"
#include "effects/ghost.h"
#include "effects/particle.h"
#include "effects/skill.h"
#include "world/object.h"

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
