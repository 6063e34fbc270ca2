// Indicator effects drawn around the local player: the delay-end circle.
#pragma once
#include <allegro.h>

#include "world/object.h"

// A translucent circle that widens around the local player when a waiting time is
// over, from radius 1 to m (12 ticks for 50, 14 for 100), and dissolves row by
// row over its last ten pixels. The local player passes itself as `around`
// (effects do not reach up into the actors); nothing is drawn once it is deleted.
class DelayEnd : public Object {
 public:
  int radius;  // current radius, pixels; starts at 1
  int max;     // final radius
  ObjectRef target;  // the circle's centre is (target x + 8, target y)

  DelayEnd(int m, Object *around);
  void think() override;
  void draw_top() override;
};

// do_circle callback: darkens (bmp, x, y) with the current colour map towards
// colour 140, on every d-th row only when d is not 0.
void _delay_end_pixel(BITMAP *bmp, int x, int y, int d);
