// The weapon slash: a translucent crescent that sweeps over a hit object.
#include "effects/combat.h"

#include <cmath>

#include "core/lookup.h"
#include "core/main.h"
#include "world/palette.h"

// A slash takes its place from the target once, at construction, and never follows it afterwards.
// Each visible tick think advances phase and reshapes coords. draw_upper turns those four unit
// points into screen pixels, by rotation and scale about (x, y), and fills them as one translucent
// polygon through trans_map table 3.
static const int SLASH_TRANS_TABLE = 3;
static const int SLASH_TICKS = 21;

Slash::Slash(Object *t, float rot, int c, int sc, int off_y) : target(t) {
  offset_y = off_y;
  color = c;
  scale = sc;
  rotation = rot;
  if (t) {
    x = t->x + 8;
    y = sort_y = t->y + off_y;
  }
  // Points 0, 1 and 3 are moved by think, but point 2 (coords[4], coords[5]) stays at (5, 0) all
  // the slash's life as the fixed back corner.
  const float start[8] = {5, 0, 0, 0, 5, 0, 0, 0};
  for (int i = 0; i < 8; i++) coords[i] = start[i];
  phase = 0;
}

void Slash::think() {
  if (show_delay != 0) {
    show_delay--;
    return;
  }
  phase++;
  // Width grows to 10 at phase 10 and shrinks to 0 at 20 while the tip sweeps across.
  int h = phase <= 9 ? phase : 20 - phase;
  // t runs from 4.5 at phase 1 down to -5 at phase 20, so the tip crosses the back point; at phase
  // 10, t = 0, inner = 0 and the half-width is 10 * 0.5 / 10 = 0.5 unit.
  float t = 5.0f - phase * 10.0f / 20.0f;
  float inner = t - t * 0.2f;
  coords[0] = t;
  coords[1] = 0;
  coords[2] = inner;
  coords[3] = h * 0.5f / 10;
  coords[6] = inner;
  coords[7] = -h * 0.5f / 10;
  // Removal comes after phase 22, or at once when kill_counter has been set.
  if (phase > SLASH_TICKS || kill_counter >= 0) remove = true;
}

void Slash::draw_upper() {
  // Nothing is drawn before phase 2.
  if (show_delay != 0 || phase <= 1) return;
  int points[8];
  for (int i = 0; i < 4; i++) {
    float px = coords[i * 2], py = coords[i * 2 + 1];
    float angle = std::atan2(py, px) + rotation;
    float length = std::sqrt(px * px + py * py);
    // Each point is rotated as polar (angle, length), scaled, then shifted from world to screen by
    // the camera.
    points[i * 2] = (int)(scale * length * std::cos(angle)) + x - cam_x;
    points[i * 2 + 1] = (int)(scale * length * std::sin(angle)) + y - cam_y;
  }
  color_map = &trans_map[SLASH_TRANS_TABLE];
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  polygon(buf, 4, points, color);
  solid_mode();
}
