// Which map cells a move passes through, and whether a move crosses a blocking cell.
#pragma once
#include <functional>

#include "data/world.h"

namespace tolvar {

// Visits every cell that the straight segment from pixel (x0, y0) to (x1, y1)
// touches, in order from the first, each once. A pixel on a cell's left or top
// edge belongs to that cell. Where the segment passes exactly through a corner
// shared by four cells, both side cells are visited too. Coordinates are not
// negative.
void path_cells(int x0, int y0, int x1, int y1, const std::function<void(int cx, int cy)> &visit);

// A move of a body (top-left pixels) from one position to another is possible
// when the path of its centre enters no blocking cell and never leaves the map.
// The cell it starts on is not checked: the body already stands there.
bool path_clear(const MapData &m, int from_x, int from_y, int to_x, int to_y);

}  // namespace tolvar
