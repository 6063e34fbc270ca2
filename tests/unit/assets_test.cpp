// The built artwork: object numbers, kinds and sizes the client relies on.
#include <gtest/gtest.h>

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
