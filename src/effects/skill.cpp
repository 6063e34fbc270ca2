// Indicator effects drawn around the local player: the delay-end circle.
#include "effects/skill.h"

#include "core/lookup.h"
#include "core/main.h"
#include "world/palette.h"

static const int DELAY_END_TRANS_TABLE = 2;
static const int DELAY_END_COLOR = 140;
static const int DELAY_END_FADE = 10;  // pixels of radius over which the circle dissolves

DelayEnd::DelayEnd(int m, Object *around) : target(around) {
  radius = 1;
  max = m;
  sort_y = 64000;
}

void DelayEnd::think() {
  // Fast at first, slowing down towards max.
  radius += 1 + (max - radius) / 4;
  if (radius > max) remove = true;
}

void DelayEnd::draw_top() {
  if (remove || !target) return;
  color_map = &trans_map[DELAY_END_TRANS_TABLE];
  int d = radius > max - DELAY_END_FADE ? radius - max + DELAY_END_FADE + 1 : 0;
  do_circle(buf, target->x - cam_x + 8, target->y - cam_y, radius, d, _delay_end_pixel);
}

void _delay_end_pixel(BITMAP *bmp, int x, int y, int d) {
  if (x < 0 || y < 0 || x >= bmp->w || y >= bmp->h) return;
  if (d != 0 && y % d != 0) return;
  unsigned char &p = bmp->line[y][x];
  p = color_map->data[p][DELAY_END_COLOR];
}
