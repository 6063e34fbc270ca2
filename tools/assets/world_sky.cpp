// gfx/sky_day.bmp: a seamless cloud texture in palette entries 208..223, and the four
// sky colour sets (morning, night, evening, day) in entries 160..223 of its palette.
#include <cmath>

#include "world_tiles.h"

namespace {

const int SIZE = 128;  // texture pixels, wraps in both directions

// Seamless value noise: a lattice of period SIZE / cell, smoothly interpolated.
float _lattice(AssetRng &rng, float (*grid)[33], int cells, int x, int y) {
  (void)rng;
  float fx = (float)x * cells / SIZE, fy = (float)y * cells / SIZE;
  int x0 = (int)fx, y0 = (int)fy;
  float tx = fx - x0, ty = fy - y0;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  int x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
  float a = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * tx;
  float b = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * tx;
  return a + (b - a) * ty;
}

// Sixteen colours: sky from c0 to c1 over entries 0..6, clouds from c1 to c2 over 7..15.
void _sky_set(RGB *pal, int first, const int *c0, const int *c1, const int *c2) {
  for (int i = 0; i < 16; i++) {
    const int *a = i < 7 ? c0 : c1, *b = i < 7 ? c1 : c2;
    float t = i < 7 ? i / 7.0f : (i - 7) / 8.0f;
    pal[first + i].r = (unsigned char)(a[0] + (b[0] - a[0]) * t);
    pal[first + i].g = (unsigned char)(a[1] + (b[1] - a[1]) * t);
    pal[first + i].b = (unsigned char)(a[2] + (b[2] - a[2]) * t);
  }
}

}  // namespace

void world_build_sky(AssetContext &ctx, const RGB *master) {
  PALETTE pal;
  for (int i = 0; i < 256; i++) pal[i] = master[i];
  static const int morning[3][3] = {{26, 32, 52}, {50, 44, 52}, {63, 54, 44}};
  static const int night[3][3] = {{1, 2, 9}, {6, 8, 18}, {20, 22, 32}};
  static const int evening[3][3] = {{22, 12, 30}, {46, 22, 26}, {63, 44, 22}};
  static const int day[3][3] = {{12, 26, 54}, {30, 42, 60}, {63, 63, 63}};
  _sky_set(pal, 160, morning[0], morning[1], morning[2]);
  _sky_set(pal, 176, night[0], night[1], night[2]);
  _sky_set(pal, 192, evening[0], evening[1], evening[2]);
  _sky_set(pal, 208, day[0], day[1], day[2]);

  AssetRng rng(4242);
  static float grids[4][33][33];
  const int cells[4] = {4, 8, 16, 32};
  for (int o = 0; o < 4; o++)
    for (int y = 0; y < cells[o]; y++)
      for (int x = 0; x < cells[o]; x++) grids[o][y][x] = (rng.next() % 1000) / 1000.0f;

  BITMAP *tex = create_bitmap_ex(8, SIZE, SIZE);
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      float v = 0, amp = 0.5f, total = 0;
      for (int o = 0; o < 4; o++) {
        v += amp * _lattice(rng, grids[o], cells[o], x, y);
        total += amp;
        amp *= 0.5f;
      }
      v /= total;
      // Open sky below the threshold, clouds thickening above it.
      int idx;
      if (v < 0.5f) idx = (int)(v * 12);
      else idx = 6 + (int)((v - 0.5f) * 2.6f * 10);
      if (idx < 0) idx = 0;
      if (idx > 15) idx = 15;
      putpixel(tex, x, y, 208 + idx);
    }
  asset_write_bmp(ctx, "gfx/sky_day.bmp", tex, pal);
  destroy_bitmap(tex);
}
