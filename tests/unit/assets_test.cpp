// The built artwork: object numbers, kinds and sizes the client relies on.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

TEST(MainDatafile, HoldsEveryObjectInOrder) {
  DATAFILE *d = load_datafile((runtime_dir() + "/gfx/main.dat").c_str());
  ASSERT_NE(d, nullptr);
  struct Want { int type; int min_w, min_h, max_w, max_h; } want[] = {
      {DAT_BITMAP, 1, 1, 160, 100},    // 0 plasma mask
      {DAT_FONT, 0, 0, 0, 0},          // 1 font
      {DAT_BITMAP, 8, 8, 8, 8},        // 2 window corners
      {DAT_BITMAP, 16, 16, 64, 64},    // 3 speech bubble
      {DAT_BITMAP, 4, 4, 32, 32},      // 4 stat raise button
      {DAT_BITMAP, 128, 8, 256, 32},   // 5 inventory tabs
      {DAT_BITMAP, 8, 8, 32, 32},      // 6 loot bag
      {DAT_BITMAP, 120, 12, 256, 24},  // 7 key pictures
      {DAT_BITMAP, 4, 4, 32, 32},      // 8 item-delay icon
  };
  int count = 0;
  while (d[count].type != DAT_END) count++;
  ASSERT_EQ(count, 9);
  for (int i = 0; i < 9; i++) {
    ASSERT_EQ(d[i].type, want[i].type) << "object " << i;
    if (want[i].type != DAT_BITMAP) continue;
    BITMAP *b = (BITMAP *)d[i].dat;
    EXPECT_EQ(bitmap_color_depth(b), 8) << "object " << i;
    EXPECT_GE(b->w, want[i].min_w) << "object " << i;
    EXPECT_GE(b->h, want[i].min_h) << "object " << i;
    EXPECT_LE(b->w, want[i].max_w) << "object " << i;
    EXPECT_LE(b->h, want[i].max_h) << "object " << i;
  }
  unload_datafile(d);
}

TEST(MainDatafile, FontFitsTheTextGrid) {
  DATAFILE *d = load_datafile((runtime_dir() + "/gfx/main.dat").c_str());
  ASSERT_NE(d, nullptr);
  FONT *f = (FONT *)d[1].dat;
  EXPECT_TRUE(is_mono_font(f));
  EXPECT_EQ(text_length(f, "0"), 5);
  EXPECT_EQ(text_length(f, "Tolvar"), 30);
  EXPECT_LE(text_height(f), 12);
  EXPECT_GE(text_height(f), 7);
  // Every printable character draws something except the space.
  BITMAP *b = create_bitmap_ex(8, 8, 16);
  for (int c = 33; c < 127; c++) {
    clear_to_color(b, 0);
    char s[2] = {(char)c, 0};
    textout_ex(b, f, s, 0, 0, 255, -1);
    int lit = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 8; x++) lit += getpixel(b, x, y) == 255;
    EXPECT_GT(lit, 0) << "character " << (char)c;
  }
  destroy_bitmap(b);
  unload_datafile(d);
}

// The plasma shows doubled through the mask; a thin or tiny shape turns into loose
// coloured specks. Every 4-connected shape of the mask must be a solid piece.
TEST(MainDatafile, PlasmaMaskHasNoLooseSpecks) {
  DATAFILE *d = load_datafile((runtime_dir() + "/gfx/main.dat").c_str());
  ASSERT_NE(d, nullptr);
  BITMAP *m = (BITMAP *)d[0].dat;
  std::vector<int> seen(m->w * m->h, 0);
  int shapes = 0;
  for (int y0 = 0; y0 < m->h; y0++)
    for (int x0 = 0; x0 < m->w; x0++) {
      if (!getpixel(m, x0, y0) || seen[y0 * m->w + x0]) continue;
      shapes++;
      int size = 0, thin = 0;
      std::vector<int> todo = {y0 * m->w + x0};
      seen[todo[0]] = 1;
      while (!todo.empty()) {
        int p = todo.back(), x = p % m->w, y = p / m->w;
        todo.pop_back();
        size++;
        // A pixel with no set neighbour above and below is part of a one-pixel line.
        if (getpixel(m, x, y - 1) <= 0 && getpixel(m, x, y + 1) <= 0) thin++;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; k++) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= m->w || ny[k] >= m->h) continue;
          int q = ny[k] * m->w + nx[k];
          if (!seen[q] && getpixel(m, nx[k], ny[k])) seen[q] = 1, todo.push_back(q);
        }
      }
      EXPECT_GE(size, 16) << "shape at " << x0 << "," << y0;
      EXPECT_EQ(thin, 0) << "one-pixel line in the shape at " << x0 << "," << y0;
    }
  EXPECT_GE(shapes, 2);  // the frame and the letters
  unload_datafile(d);
}

// Sky colours and the GUI ramp are rewritten while playing, so no blend may land on
// them: a translucent slash would otherwise change colour with the time of day.
TEST(TilesetTables, NoBlendLandsOnTheSkyOrGuiColours) {
  for (const char *name : {"shrine", "meadow", "crypt"}) {
    std::string path = runtime_dir() + "/gfx/tilesets/" + name + ".cmp";
    PACKFILE *f = pack_fopen(path.c_str(), F_READ_PACKED);
    ASSERT_NE(f, nullptr) << name;
    std::vector<unsigned char> t(5 * 65536);
    ASSERT_EQ(pack_fread(t.data(), (long)t.size(), f), (long)t.size()) << name;
    pack_fclose(f);
    int bad = 0;
    for (int n = 0; n < 5; n++)
      for (int x = 1; x < 256; x++)
        for (int y = 0; y < 256; y++) {
          if (y >= 208 && y <= 239) continue;  // over a sky or GUI pixel anything goes
          int v = t[n * 65536 + x * 256 + y];
          bad += v >= 208 && v <= 239;
        }
    EXPECT_EQ(bad, 0) << name;
    for (int y = 0; y < 256; y++) EXPECT_EQ(t[y], y) << name << ": row 0 is the identity";
  }
}
