// The sky band: projection tables, scrolling, the black band and a missing picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/main.h"
#include "world/map.h"
#include "world/sky.h"
#include "test_support.h"

namespace {

class SkyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conf_lowres = 1;
    conf_sky = 1;
    game_state = GAME_PLAY;
    map_flags = 0;
  }
  void TearDown() override { sky_cleanup(); }
};

TEST_F(SkyTest, ProjectionSamplesRowsAndColumns) {
  TempDir dir;
  sky_init();
  EXPECT_EQ(horizon_color, 81);
  EXPECT_EQ(buf_sky->w, 320);
  EXPECT_EQ(buf_sky->h, 40);
  for (int k = 0; k < 320; k += 7) {
    EXPECT_EQ(coords_y[k][0], 64);
    EXPECT_EQ(coords_y[k][39], 34);  // 290 mod 128
  }
  for (int i = 0; i < 40; i++) EXPECT_EQ(coords_x[160][i], 0) << i;
  // Left of the centre the columns wrap into the top of the texture.
  EXPECT_EQ(coords_x[159][0], 126);  // x = -dz = -2 at the top row
  for (int k = 0; k < 320; k++)
    for (int i = 0; i < 40; i++) ASSERT_TRUE(coords_x[k][i] >= 0 && coords_x[k][i] < 128);
}

TEST_F(SkyTest, WideBandUsesEightyRows) {
  TempDir dir;
  conf_lowres = 0;
  sky_init();
  EXPECT_EQ(buf_sky->w, 640);
  EXPECT_EQ(buf_sky->h, 80);
  EXPECT_EQ(coords_y[0][0], (int)(3200.0f / 90) & 127);
  EXPECT_EQ(coords_x[320][79], 0);
}

TEST_F(SkyTest, ScrollsAndDrawsTheShippedTexture) {
  TempDir dir;
  mkdir("gfx", 0755);
  std::string cmd = "cp '" + runtime_dir() + "/gfx/sky_day.bmp' gfx/";
  ASSERT_EQ(system(cmd.c_str()), 0);
  sky_init();
  ASSERT_NE(sky_tex, nullptr);
  for (int i = 0; i < 16; i++) EXPECT_NE(sky_palette[208 + i].b, 0);  // day colours present
  scroll = 5;
  sky_update();
  EXPECT_EQ(scroll, 6);
  EXPECT_EQ(getpixel(sky, 3, 5), getpixel(sky_tex, 3, 0));
  EXPECT_EQ(getpixel(sky, 3, 4), getpixel(sky_tex, 3, 127));
  for (int y = 0; y < 128; y += 9)
    for (int x = 0; x < 128; x += 9) {
      int c = getpixel(sky_tex, x, y);
      ASSERT_TRUE(c >= 208 && c <= 223) << c;
    }
  scroll = 128;
  sky_update();
  EXPECT_EQ(scroll, 0);
  sky_mode7_draw();
  EXPECT_EQ(getpixel(buf_sky, 160, 0), getpixel(sky, 0, 64));
  EXPECT_EQ(getpixel(buf_sky, 17, 39), getpixel(sky, coords_x[17][39], 34));

  // Flags blacken the band; the texture still scrolls unless bit 0 is set.
  map_flags = 2;
  sky_update();
  EXPECT_EQ(scroll, 1);
  sky_mode7_draw();
  EXPECT_EQ(getpixel(buf_sky, 160, 0), 0);
  map_flags = 1;
  sky_update();
  EXPECT_EQ(scroll, 1);
  // With the sky off nothing runs.
  map_flags = 0;
  conf_sky = 0;
  sky_update();
  EXPECT_EQ(scroll, 1);
}

TEST_F(SkyTest, MissingPictureGivesABlankBand) {
  TempDir dir;
  sky_init();
  EXPECT_EQ(sky_tex, nullptr);
  sky_update();
  sky_mode7_draw();
  for (int x = 0; x < 320; x += 13) EXPECT_EQ(getpixel(buf_sky, x, 20), 0);
}

}  // namespace
