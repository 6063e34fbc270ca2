// Moves are checked along their whole path: every cell the centre passes through.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "sim/movement.h"

namespace {

// A 24 by 16 map with walls at the given cells.
tolvar::MapData walled(std::initializer_list<std::pair<int, int>> walls) {
  std::vector<std::string> rows(16, std::string(24, '.'));
  // Each pair is {column, row}: {20, 12} marks row 12, column 20.
  for (auto w : walls) rows[w.second][w.first] = '#';
  return simtest::make_map(0, rows);
}

}  // namespace

TEST(Movement, APathIsClearOnlyIfNoCellItCrossesBlocks) {
  // {16, 11} lies on the row the leftward case crosses, and {6, 3} and {7, 2} touch only at a
  // corner, so a path squeezing between them must still count as blocked.
  tolvar::MapData m = walled({{20, 12}, {16, 11}, {3, 3}, {7, 2}, {6, 3}});
  // cell(13) is 208, and the same helper serves x and y, so every case below is in pixels.
  auto cell = [](int c) { return c * 16; };  // the body's top-left when it stands centred in cell c
  struct Case {
    const char *what;
    int x0, y0, x1, y1;  // body positions, pixels
    bool clear;
  } cases[] = {
      {"straight up across a wall", cell(20), cell(13), cell(20), cell(11), false},
      {"straight down across it", cell(20), cell(11) + 3, cell(20), cell(13), false},
      {"straight left across a wall", cell(20), cell(11), cell(13), cell(11), false},
      {"the row above, without a wall", cell(20), cell(10), cell(13), cell(10), true},
      {"diagonally through a wall", cell(2), cell(2), cell(4), cell(4), false},
      {"between two walls that meet at a corner", cell(6), cell(2), cell(7), cell(3), false},
      {"exactly through a wall's corner", 48, 64, 64, 48, false},
      {"back through it", 64, 48, 48, 64, false},
      {"one pixel past a wall's corner", 49, 64, 65, 48, true},
      {"along the map's top edge", 0, 0, cell(5), 0, true},
      {"from the left edge", -8, cell(5), cell(2), cell(5), true},
      {"off the bottom of the map", cell(2), cell(14), cell(2), cell(16), false},
      {"off the right of the map", cell(22), cell(5), cell(23) + 8, cell(5), false},
      {"out of a wall it already stands in", cell(3), cell(3), cell(3), cell(4), true},
      {"standing still", cell(5), cell(5), cell(5), cell(5), true},
  };
  for (const Case &k : cases) {
    // Names the failing case in the output, since all cases share one EXPECT_EQ.
    SCOPED_TRACE(k.what);
    EXPECT_EQ(tolvar::path_clear(m, k.x0, k.y0, k.x1, k.y1), k.clear);
  }
}

TEST(Movement, CellsComeInOrderAndCornersTouchBothSides) {
  std::vector<std::pair<int, int>> seen;
  auto record = [&](int cx, int cy) { seen.push_back({cx, cy}); };
  tolvar::path_cells(8, 8, 40, 40, record);  // through two corners
  // The line passes exactly through (16,16) and (32,32); at each such corner both side cells are
  // reported, the one along x first, before the diagonal cell.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  // The recorder appends, so the list is emptied between paths.
  seen.clear();
  // Traced: the line crosses x = 32 at y = 11, still row 0, giving (1,0); then y = 16 near x =
  // 18.7, giving (1,1); then x = 16 at y = 17, giving (0,1).
  tolvar::path_cells(40, 8, 8, 20, record);  // left and a little down
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {1, 1}, {0, 1}}));
}
