// The weapon slash: a translucent crescent that sweeps over a hit object.
#pragma once
#include "world/object.h"

// Drawn over the target's position + (8, off_y) in colour c, sc pixels per unit of
// its 10-unit shape, turned by rot radians; 21 visible ticks.
class Slash : public Object {
 public:
  float coords[8];   // four points (x, y) of the shape, unit space
  ObjectRef target;  // the hit object; read at construction only
  float rotation;    // radians
  int color;         // palette index
  int scale;         // pixels per unit
  int offset_y;      // from the target's y, pixels
  int phase;         // ticks since the slash became visible

  Slash(Object *t, float rot, int c, int sc, int off_y);
  void think() override;
  void draw_upper() override;
  void draw_lower() override {}
};
