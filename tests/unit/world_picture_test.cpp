// One world frame drawn into buf: the three layers and the object passes in order.
#include <gtest/gtest.h>

#include <cstring>

#include "core/main.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"
#include "states/play.h"

namespace {

// A filled square in one colour, on the pass it is asked to draw in.
class Marker : public Object {
 public:
  int pass, color, size;
  Marker(int p, int c, int x0, int y0, int s = 16) : pass(p), color(c), size(s) {
    setx(x0);
    sety(y0);
  }
  void think() override {}
  void paint() { rectfill(buf, x - cam_x, y - cam_y, x - cam_x + size - 1, y - cam_y + size - 1, color); }
  void draw_lower() override { if (pass == 0) paint(); }
  void draw_upper() override { if (pass == 1) paint(); }
  void draw_top() override { if (pass == 2) paint(); }
};

// Tile t's ground picture is solid colour 100 + t; overlay tile t has colour 150 + t in
// its left half and is transparent on the right.
BITMAP *make_tileset() {
  BITMAP *ts = create_bitmap_ex(8, 256, 512);
  clear_to_color(ts, 0);
  for (int t = 1; t < 8; t++) {
    int x = (t % 16) * 16, y = (t / 16) * 16;
    rectfill(ts, x, y, x + 15, y + 15, 100 + t);
    rectfill(ts, x, y + 256, x + 7, y + 256 + 15, 150 + t);
  }
  return ts;
}

TEST(WorldPicture, LayersAndObjectPassesStackInOrder) {
  if (!buf) buf = create_bitmap_ex(8, 320, 200);
  tileset = make_tileset();
  memset(lower_layer, 0, sizeof lower_layer);
  memset(mid_layer, 0, sizeof mid_layer);
  memset(upper_layer, 0, sizeof upper_layer);
  map_w = 15;
  map_h = 20;
  for (int r = 0; r < 20; r++)
    for (int c = 0; c < 30; c++) lower_layer[r][c] = 1;
  mid_layer[2][2] = 2;    // cell (2,2): middle layer
  upper_layer[2][4] = 3;  // cell (4,2): upper layer
  lower_layer[5][5] = 0;  // an empty cell draws nothing
  cam_x = 16;
  cam_y = 8;

  // Ground objects lie under the middle layer; bodies stand over it and under the
  // upper layer; top-pass objects cover everything.
  new Marker(0, 40, 32, 32);  // at cell (2,2)
  new Marker(1, 41, 64, 32);  // at cell (4,2)
  new Marker(2, 42, 64, 40, 4);
  new Marker(1, 43, 96, 32);  // a body in the open
  Marker *behind = new Marker(1, 44, 128, 40);
  behind->sort_y = 40;
  Marker *front = new Marker(1, 45, 132, 44);
  front->sort_y = 30;  // lower depth key: drawn first, so it ends up behind
  play_draw_world();

  auto at = [](int wx, int wy) { return getpixel(buf, wx - cam_x, wy - cam_y); };
  EXPECT_EQ(at(200, 150), 101);         // plain ground
  EXPECT_EQ(at(5 * 16 + 3, 5 * 16 + 3), 0);  // empty ground cell
  EXPECT_EQ(at(32 + 2, 34), 152);       // mid layer over the ground object
  EXPECT_EQ(at(32 + 12, 34), 40);       // ground object through the transparent half
  EXPECT_EQ(at(64 + 2, 34), 153);       // upper layer over the body
  EXPECT_EQ(at(64 + 12, 34), 41);       // body where the overlay is transparent
  EXPECT_EQ(at(64 + 2, 41), 42);        // top pass over the upper layer
  EXPECT_EQ(at(96 + 5, 40), 43);
  EXPECT_EQ(at(134, 46), 44);           // depth order: the larger key is in front
  EXPECT_EQ(getpixel(buf, 0, 0), 101);  // the camera offsets the whole picture
  EXPECT_EQ(at(15 * 16 + 2, 20), 0);    // nothing right of the map

  object_list_cleanup();
  destroy_bitmap(tileset);
  tileset = nullptr;
}

}  // namespace
