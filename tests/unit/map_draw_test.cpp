// The layer passes draw exactly what Allegro's blit and masked_blit would, tile by
// tile, whatever the camera and the clip rectangle.
#include <gtest/gtest.h>

#include <cstring>

#include "core/main.h"
#include "world/map.h"
#include "world/palette.h"

namespace {

// Ground tile 1 opaque, 2 with holes (0 pixels, which the ground pass still copies);
// overlay tile 1 empty, 2 opaque, 3 masked in a pattern.
BITMAP *make_tileset() {
  // Ground tiles sit in rows 0 to 255 and overlay tiles from row 256; tile t starts at x (t % 16)
  // * 16, so ground tiles 1 and 2 are at x 16 and 32, and overlay tiles 2 and 3 at x 32 and 48.
  BITMAP *ts = create_bitmap_ex(8, 256, 512);
  clear_to_color(ts, 0);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      putpixel(ts, 16 + x, y, 10 + x + y);
      // Where (x + y) % 3 is 0 the pixel is 0, which makes the holes.
      putpixel(ts, 32 + x, y, (x + y) % 3 ? 20 + x : 0);
      putpixel(ts, 32 + x, 256 + y, 30 + y);
      putpixel(ts, 48 + x, 256 + y, (x * y) % 5 ? 40 + x : 0);
    }
  return ts;
}

// What the old per-tile Allegro calls gave.
void reference(unsigned char (*layer)[256], int src_y, bool masked) {
  // Tile 0 is skipped; for example t 3 with src_y 256 reads from (48, 256) and lands at (c * 16 -
  // cam_x, r * 16 - cam_y).
  for (int r = 0; r < map_h; r++)
    for (int c = 0; c < map_w; c++) {
      int t = layer[r][c];
      if (!t) continue;
      int sx = (t % 16) * 16, sy = (t / 16) * 16 + src_y, dx = c * 16 - cam_x, dy = r * 16 - cam_y;
      if (masked) masked_blit(tileset, buf, sx, sy, dx, dy, 16, 16);
      else blit(tileset, buf, sx, sy, dx, dy, 16, 16);
    }
}

TEST(MapDraw, LayersMatchAllegroAtEdgesAndClips) {
  // buf may already exist from another test, so it is made only when missing.
  if (!buf) buf = create_bitmap_ex(8, 320, 200);
  tileset = make_tileset();
  BITMAP *want = create_bitmap_ex(8, 320, 200);
  map_w = 24;
  map_h = 16;
  // All 256 by 256 cells are filled, but only the 24 by 16 map area is drawn.
  for (int r = 0; r < 256; r++)
    for (int c = 0; c < 256; c++) {
      lower_layer[r][c] = (unsigned char)((r + c) % 3);
      mid_layer[r][c] = (unsigned char)((r * 7 + c) % 4);
      upper_layer[r][c] = (unsigned char)((r + c * 5) % 4);
    }
  struct Case {
    int cam_x, cam_y, cl, ct, cr, cb;
  } cases[] = {
      {0, 0, 0, 0, 320, 200},     {7, 3, 0, 0, 320, 200},      {-37, -21, 0, 0, 320, 200},
      {100, 90, 0, 0, 320, 200},  {5, 9, 13, 7, 301, 190},     {-3, 250, 0, 0, 320, 200},
      {-400, 0, 0, 0, 320, 200},  {20, 20, 160, 100, 161, 101},
  };
  for (const Case &k : cases) {
    cam_x = k.cam_x;
    cam_y = k.cam_y;
    struct Pass {
      void (*draw)();
      unsigned char (*layer)[256];
      int src_y;
      bool masked;
    } passes[] = {{map_draw_lower, lower_layer, 0, false},
                  {map_draw_mid, mid_layer, 256, true},
                  {map_draw_upper, upper_layer, 256, true}};
    for (const Pass &p : passes) {
      // Colour 99 marks every pixel that neither pass writes, so a stray write outside a tile or
      // the clip shows up.
      clear_to_color(buf, 99);
      // set_clip_rect takes inclusive right and bottom edges, hence the minus one.
      set_clip_rect(buf, k.cl, k.ct, k.cr - 1, k.cb - 1);
      p.draw();
      clear_to_color(want, 99);
      // reference draws into the global buf, so want takes its place for that call.
      BITMAP *keep = buf;
      buf = want;
      set_clip_rect(buf, k.cl, k.ct, k.cr - 1, k.cb - 1);
      reference(p.layer, p.src_y, p.masked);
      buf = keep;
      for (int y = 0; y < 200; y++)
        ASSERT_EQ(0, memcmp(buf->line[y], want->line[y], 320))
            << "camera " << k.cam_x << "," << k.cam_y << " clip " << k.cl << "," << k.ct << " row " << y
            << " src_y " << p.src_y;
    }
  }
  // The clip rectangle, the tileset and the map size are put back for the tests that follow.
  set_clip_rect(buf, 0, 0, 319, 199);
  destroy_bitmap(want);
  destroy_bitmap(tileset);
  tileset = nullptr;
  map_w = map_h = 0;
}

}  // namespace
