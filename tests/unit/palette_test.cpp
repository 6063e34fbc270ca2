// Camera steps and clamps, fades and the time-of-day bands.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/main.h"
#include "world/map.h"
#include "world/palette.h"
#include "states/play.h"
#include "world/sky.h"

namespace {

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!buf) buf = create_bitmap_ex(8, 320, 200);
    map_w = map_h = 100;
    map_flags = 0;
    cam_x = cam_y = cam_target_x = cam_target_y = 0;
    fade_counter = 0;
    rot_palette = false;
    event_func = nullptr;
  }
};

TEST_F(PaletteTest, CameraClosesASixteenthOfTheGapPerTick) {
  cam_x = 200;
  cam_target_x = 300;
  std::vector<int> steps;
  for (int i = 0; i < 40; i++) {
    int before = cam_x;
    camera_think();
    steps.push_back(cam_x - before);
  }
  EXPECT_EQ(steps[0], 6);
  EXPECT_EQ(steps[1], 5);
  EXPECT_EQ(cam_target_x - cam_x, 15);  // stops once the gap is under 16
  EXPECT_EQ(steps.back(), 0);
  EXPECT_TRUE(rot_palette);
}

TEST_F(PaletteTest, CameraStaysOnTheMap) {
  struct Case { int w, h, tx, ty, x, y; } cases[] = {
      {100, 100, -5000, -5000, 0, 0},
      {100, 100, 100000, 100000, 1600 - 320 - 1, 1600 - 200 - 1},
      {20, 12, 0, 0, -1, -9},      // smaller than the view: the upper clamp wins
      {20, 12, 900, 900, -1, -9},
  };
  for (const Case &c : cases) {
    map_w = c.w;
    map_h = c.h;
    cam_x = cam_y = 0;
    cam_target_x = c.tx;
    cam_target_y = c.ty;
    for (int i = 0; i < 400; i++) camera_think();
    EXPECT_EQ(cam_x, c.x) << c.w << " " << c.tx;
    EXPECT_EQ(cam_y, c.y) << c.h << " " << c.ty;
  }
}

int g_fired = 0;
int g_fired_at = -1;
int g_step = 0;
void on_faded() {
  g_fired++;
  g_fired_at = g_step;
}

TEST_F(PaletteTest, FadeOutOf24StepsFromWhiteLeavesEightAndFiresOnTheLastStep) {
  for (int i = 0; i < 256; i++) current_palette[i] = RGB{63, 63, 63, 0};
  current_palette[240] = RGB{1, 2, 3, 0};
  event_func = on_faded;
  palette_fade_out(RGB{0, 0, 0, 0}, 24);
  palette_draw();  // no tick armed it: nothing happens
  EXPECT_EQ(fade_counter, 24);
  for (g_step = 1; g_step <= 30; g_step++) {
    rot_palette = true;
    palette_draw();
  }
  EXPECT_EQ(g_fired, 1);
  EXPECT_EQ(g_fired_at, 24);
  EXPECT_EQ(event_func, nullptr);
  EXPECT_EQ(current_palette[5].r, 8);
  EXPECT_EQ(current_palette[223].b, 8);
  EXPECT_EQ(current_palette[224].r, 63);  // the GUI ramp and above are not faded
  EXPECT_EQ(current_palette[240].g, 2);
}

TEST_F(PaletteTest, FadeInOf32StepsLandsExactlyAndNeverOvershoots) {
  for (int i = 0; i < 256; i++) base_palette[i] = RGB{(unsigned char)(i % 64), (unsigned char)(63 - i % 64), 63, 0};
  palette_fade_in(RGB{0, 0, 0, 0}, 32, true);
  for (int s = 0; s < 32; s++) {
    rot_palette = true;
    palette_draw();
    for (int i = 0; i < 224; i++) ASSERT_LE(current_palette[i].r, base_palette[i].r);
  }
  EXPECT_EQ(fade_counter, 0);
  for (int i = 0; i < 224; i++) {
    ASSERT_EQ(current_palette[i].r, base_palette[i].r) << i;
    ASSERT_EQ(current_palette[i].g, base_palette[i].g) << i;
    ASSERT_EQ(current_palette[i].b, base_palette[i].b) << i;
  }
}

// A base of mid grey and four distinct sky sets, so each band's blends can be read.
void setup_day() {
  for (int i = 0; i < 256; i++) backup_palette[i] = RGB{40, 40, 40, 0};
  for (int s = 0; s < 4; s++)
    for (int i = 0; i < 16; i++) sky_palette[160 + s * 16 + i] = RGB{(unsigned char)(s * 20), (unsigned char)(i * 4), 10, 0};
}

TEST_F(PaletteTest, DayBands) {
  setup_day();
  struct Case { int t; int r; int sky_r; } cases[] = {
      // 0: white fade 0, night multiply x 2/3: 40 * (1/3 + 2/3 * 4/63) = 15.0; sky all night (set 1)
      {0, 15, 20},
      // 64: white fade 0.125: 40 * 0.875 + 63 * 0.125 = 42.875; sky all morning (set 0)
      {64, 42, 0},
      // 128: untouched; day sky (set 3)
      {128, 40, 60},
      // 195: evening multiply x 67/64 gives 40 * (1 - 67/64 + 67/64 * 52/63) = 32.7 for red;
      // sky weights 67/64 evening and -3/64 day: 40 * 67/64 - 60 * 3/64 = 39.06
      {195, 32, 39},
  };
  for (const Case &c : cases) {
    current_time = (unsigned char)c.t;
    palette_update_time();
    EXPECT_EQ(base_palette[100].r, c.r) << c.t;
    EXPECT_EQ(base_palette[215].r, c.sky_r) << c.t;
    EXPECT_EQ(current_palette[100].r, c.r) << c.t;  // no fade runs: shown at once
  }
  // At 195 the green of the evening multiply (30/63) runs past its end point.
  current_time = 195;
  palette_update_time();
  EXPECT_EQ(base_palette[100].g, (int)(40 * (1 - 67 / 64.0f) + 67 / 64.0f * (34 / 63.0f) * 40));
  // Entries beyond the tinted range keep the backup.
  EXPECT_EQ(base_palette[240].g, 40);
}

// Night and dusk must dim every material by a like share: pale stone and sand kept
// a whole channel under the old tint colours and glowed violet at night (orange at
// dusk), brighter than the grass around them.
TEST_F(PaletteTest, NightAndDuskDarkenEveryMaterialAlike) {
  setup_day();
  struct Material { const char *name; RGB day; } materials[] = {
      {"grass", {22, 34, 11, 0}}, {"leaves", {12, 23, 9, 0}},  {"sand", {47, 42, 30, 0}},
      {"sandstone", {59, 54, 40, 0}}, {"marble", {47, 47, 48, 0}}, {"slate", {20, 20, 25, 0}},
      {"earth", {36, 27, 18, 0}}, {"brick", {34, 18, 13, 0}},  {"water", {19, 29, 39, 0}},
  };
  const int n = (int)(sizeof materials / sizeof materials[0]);
  for (int i = 0; i < n; i++) backup_palette[1 + i] = materials[i].day;
  auto luma = [](const RGB &c) { return (c.r * 30 + c.g * 59 + c.b * 11) / 100.0; };
  auto spread = [](const RGB &c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
  };
  current_time = 0;  // midnight
  palette_update_time();
  for (int i = 0; i < n; i++) {
    const RGB &d = materials[i].day, &q = base_palette[1 + i];
    double share = luma(q) / luma(d);
    EXPECT_GE(share, 0.3) << materials[i].name;
    EXPECT_LE(share, 0.5) << materials[i].name;
    // No more colourful than by day, beyond a faint moonlight cast.
    EXPECT_LE(spread(q), std::max(spread(d), 14)) << materials[i].name;
  }
  current_time = 192;  // the evening multiply at full strength
  palette_update_time();
  for (int i = 0; i < n; i++) {
    const RGB &d = materials[i].day, &q = base_palette[1 + i];
    int brightest = std::max({d.r, d.g, d.b});
    EXPECT_LE(std::max({q.r, q.g, q.b}), brightest * 9 / 10) << materials[i].name;
  }
}

TEST_F(PaletteTest, SkylessMapsTintOnlyEntries32To47AndStillBlendTheSky) {
  setup_day();
  map_flags = 1;
  current_time = 0;
  palette_update_time();
  EXPECT_EQ(base_palette[31].r, 40);
  EXPECT_EQ(base_palette[32].r, 15);
  EXPECT_EQ(base_palette[47].r, 15);
  EXPECT_EQ(base_palette[48].r, 40);
  EXPECT_EQ(base_palette[215].r, 20);
}

TEST_F(PaletteTest, TimeChangeDuringAFadeOnlyMovesTheTarget) {
  setup_day();
  for (int i = 0; i < 256; i++) current_palette[i] = RGB{0, 0, 0, 0};
  palette_fade_in(RGB{0, 0, 0, 0}, 32, false);
  current_time = 128;
  palette_update_time();
  EXPECT_EQ(current_palette[100].r, 0);
  for (int s = 0; s < 32; s++) {
    rot_palette = true;
    palette_draw();
  }
  EXPECT_EQ(current_palette[100].r, 40);
}

}  // namespace
