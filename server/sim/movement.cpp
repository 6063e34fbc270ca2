// Which map cells a move passes through, and whether a move crosses a blocking cell.
#include "sim/movement.h"

#include <cstdint>
#include <cstdlib>

#include "common/tiles.h"

namespace tolvar {

void path_cells(int x0, int y0, int x1, int y1, const std::function<void(int cx, int cy)> &visit) {
  int cx = x0 / TILE_SIZE, cy = y0 / TILE_SIZE;
  const int ex = x1 / TILE_SIZE, ey = y1 / TILE_SIZE;
  const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  const int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  visit(cx, cy);
  // Walks cell by cell; the next border crossed is the one the segment reaches
  // first. Comparing the distances to the borders scaled by the other axis'
  // length keeps the arithmetic exact.
  while (cx != ex || cy != ey) {
    // Distance along each axis to the border the segment crosses next.
    int64_t bx = sx > 0 ? (int64_t)(cx + 1) * TILE_SIZE - x0 : x0 - (int64_t)cx * TILE_SIZE;
    int64_t by = sy > 0 ? (int64_t)(cy + 1) * TILE_SIZE - y0 : y0 - (int64_t)cy * TILE_SIZE;
    bool step_x = cx != ex, step_y = cy != ey;
    if (step_x && step_y) {
      int64_t tx = bx * dy, ty = by * dx;  // the border reached first has the smaller share of the way
      if (tx < ty) {
        step_y = false;
      } else if (ty < tx) {
        step_x = false;
      } else {
        // Exactly through a corner: the two cells beside it are touched too.
        visit(cx + sx, cy);
        visit(cx, cy + sy);
      }
    }
    if (step_x) cx += sx;
    if (step_y) cy += sy;
    visit(cx, cy);
  }
}

bool path_clear(const MapData &m, int from_x, int from_y, int to_x, int to_y) {
  // Centres, clamped as the wire clamps them; the left and top edges of the
  // map are centre 0.
  const int half = TILE_SIZE / 2;
  int x0 = from_x + half, y0 = from_y + half, x1 = to_x + half, y1 = to_y + half;
  if (x0 < 0 || y0 < 0 || x1 < 0 || y1 < 0) return false;
  int start_x = x0 / TILE_SIZE, start_y = y0 / TILE_SIZE;
  bool clear = true;
  path_cells(x0, y0, x1, y1, [&](int cx, int cy) {
    if (cx == start_x && cy == start_y) return;
    if (!m.walkable_cell(cx, cy)) clear = false;
  });
  return clear;
}

}  // namespace tolvar
