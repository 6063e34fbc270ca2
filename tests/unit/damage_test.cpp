// Damage numbers and flying text: the outline drawing, the digits and their centring,
// the scale and flight of a number, the text's flight, colours and lifetime.
#include <cmath>
#include <cstring>
#include <vector>

#include "effect_fixture.h"
#include "effects/damage.h"

namespace {

class DamageTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    damage_init();
  }
  void TearDown() override {
    damage_cleanup();
    EffectTest::TearDown();
  }
};

// A hand-made source and the pixels its outline must paint.
TEST_F(DamageTest, TheOutlineMarksEveryColourChangeOnePixelWideAtAnyScale) {
  BITMAP *src = create_bitmap_ex(8, 4, 4);
  clear_to_color(src, 0);
  rectfill(src, 1, 1, 2, 2, 5);  // a 2 x 2 block inside a transparent border
  putpixel(src, 2, 2, 6);        // one pixel of another colour
  COLOR_MAP table;
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) table.data[a][b] = (unsigned char)((2 * a + b) & 255);
  color_map = &table;

  for (int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    clear_to_color(buf, 10);
    _draw_scaled_border(src, buf, 20, 30, (float)scale, 20);
    // Painted where the scaled source differs from its left or upper neighbour
    // (outside the source counts as 0).
    auto at = [&](int c, int r) {
      return (c < 0 || r < 0) ? 0 : src->line[r / scale][c / scale];
    };
    for (int r = 0; r < 4 * scale; r++)
      for (int c = 0; c < 4 * scale; c++) {
        int s = at(c, r);
        bool edge = s != at(c - 1, r) || s != at(c, r - 1);
        // Row = the pixel underneath (10), column = the colour given (20).
        EXPECT_EQ(buf->line[30 + r][20 + c], edge ? 40 : 10) << c << "," << r;
      }
  }

  // Clipped: the right edge stops a column short, the left side starts inside.
  clear_to_color(buf, 10);
  _draw_scaled_border(src, buf, 315, 195, 3.0f, 20);
  EXPECT_EQ(buf->line[198][318], 40);  // right side of the block at source column 2
  for (int y = 0; y < 200; y++) EXPECT_EQ(buf->line[y][319], 10);
  for (int x = 0; x < 320; x++) EXPECT_EQ(buf->line[199][x], 10);
  clear_to_color(buf, 10);
  _draw_scaled_border(src, buf, -4, -4, 3.0f, 20);
  // The visible part starts its outline at the buffer's edge, inside the block.
  EXPECT_EQ(buf->line[0][0], 40);
  EXPECT_EQ(buf->line[1][1], 10);
  for (int x : {-13, 320})
    for (int y : {-13, 200}) _draw_scaled_border(src, buf, x, y, 3.0f, 20);
  destroy_bitmap(src);
}

// Each digit's outline sits in its own 5-pixel cell at scale 1, least significant
// rightmost, the whole number centred on its position.
TEST_F(DamageTest, DigitsAreDrawnRightToLeftAndCentred) {
  paint_column(2);
  struct Case {
    unsigned int value;
    std::vector<int> digits;  // most significant first
  } cases[] = {
      {7, {7}}, {120, {1, 2, 0}}, {0, {}}, {1000005, {5}}, {4294967295u, {9, 6, 7, 2, 9, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    clear_to_color(buf, 0);
    Damage *d = new Damage(c.value, 140, 160, 100, 0, 0);
    EXPECT_EQ(d->len, (int)c.digits.size());
    d->scale = 1.0f;
    d->draw_top();
    int n = (int)c.digits.size();
    int left = 160 - 5 * n + (int)(n * 5 * 0.5);
    // One reference picture per digit, drawn alone at (0, 0).
    BITMAP *ref = create_bitmap_ex(8, 5, 12);
    for (int k = 0; k < n; k++) {
      clear_to_color(ref, 0);
      _draw_scaled_border(numbers[c.digits[k]], ref, 0, 0, 1.0f, 140);
      for (int y = 0; y < 11; y++)  // the outline stops a row short of a bitmap's bottom
        for (int x = 0; x < 4; x++)
          EXPECT_EQ(buf->line[94 + y][left + 5 * k + x], ref->line[y][x]) << "digit " << k << " at " << x << "," << y;
    }
    destroy_bitmap(ref);
    std::set<std::pair<int, int>> p = painted();
    EXPECT_EQ(p.empty(), n == 0);
    for (auto &xy : p) {
      EXPECT_GE(xy.first, left);
      EXPECT_LT(xy.first, left + 5 * n);
      EXPECT_EQ(buf->line[xy.second][xy.first], 140);
    }
  }
}

TEST_F(DamageTest, ScaleSwellsToFivePointOneAndShrinksAwayInFiftyTicks) {
  std::vector<float> expected;
  for (int i = 1; i <= 25; i++) expected.push_back(0.1f + 0.2f * i);
  for (int i = 1; i <= 25; i++) expected.push_back(5.1f - 0.2f * i);
  Damage *d = new Damage(42, 140, 0, 0, 0, 0);
  d->show_delay = 10;
  for (int t = 0; t < 10; t++) d->think();
  EXPECT_FLOAT_EQ(d->scale, 0.1f);
  EXPECT_EQ(d->fy, 0.0f);
  for (size_t t = 0; t < expected.size(); t++) {
    EXPECT_FALSE(d->remove) << t;
    d->think();
    EXPECT_NEAR(d->scale, expected[t], 1e-4) << "visible tick " << t + 1;
  }
  EXPECT_TRUE(d->remove);
}

TEST_F(DamageTest, ANumberThrownUpwardsRisesStopsAndFalls) {
  Damage *d = new Damage(5, 140, 50, 100, 0.5f, -2.0f);
  std::vector<float> ys;
  for (int t = 0; t < 14; t++) {
    d->think();
    ys.push_back(d->fy);
  }
  EXPECT_NEAR(ys[9], 100 - 11.0f, 1e-3);   // -2 - 1.8 - ... - 0.2
  EXPECT_NEAR(ys[10], ys[9], 1e-3);        // standing still at the top
  EXPECT_GT(ys[13], ys[11]);
  for (int t = 1; t < 10; t++) EXPECT_LT(ys[t], ys[t - 1]);
  EXPECT_NEAR(d->fx, 50 + 14 * 0.5f, 1e-3);
  d->setx(10);
  d->sety(20);
  EXPECT_EQ(d->fx, 10.0f);
  EXPECT_EQ(d->fy, 20.0f);
  EXPECT_EQ(d->sort_y, 20);
}

// The flight, measured on the first letter's leftmost painted column.
TEST_F(DamageTest, FlashTextFliesInStaysAndFliesOutOverItsTarget) {
  Standee *hero = new Standee;
  hero->x = 100;
  hero->y = 80;
  FlashText *f = new FlashText("LEVEL UP!", hero);
  EXPECT_EQ(f->x, 100);
  EXPECT_EQ(f->y, 48);
  auto first_letter_x = [&]() {
    clear_to_color(buf, 0);
    f->draw_top();
    for (int x = 0; x < 320; x++)
      for (int y = 0; y < 200; y++)
        if (buf->line[y][x] == f->color) return x;
    return -1;
  };
  f->think();
  EXPECT_EQ(f->x, 100 - 20 + 8);
  int flying_in = first_letter_x();
  while (f->phase < 30) f->think();
  int resting = first_letter_x();
  EXPECT_EQ(flying_in - resting, 155);
  // The shadow sits one pixel down and right in colour 0: the letter is intact.
  hero->x = 140;  // the text follows its target
  f->think();
  EXPECT_EQ(first_letter_x(), resting + 40);
  while (f->phase < 120) f->think();
  EXPECT_FALSE(f->remove);
  f->think();
  EXPECT_TRUE(f->remove);
}

TEST_F(DamageTest, FlashTextColourCyclesEveryFiveTicks) {
  FlashText *f = new FlashText("HI", nullptr);
  std::vector<int> colours;
  for (int t = 1; t <= 120; t++) {
    f->think();
    colours.push_back(f->color);
  }
  for (int p = 1; p <= 120; p++) EXPECT_EQ(colours[p - 1], 240 + (p / 5) % 16) << "phase " << p;
}

TEST_F(DamageTest, FlashTextOverADeletedTargetFinishesWhereItWas) {
  Standee *hero = new Standee;
  hero->x = 60;
  hero->y = 90;
  FlashText *f = new FlashText("LEVEL UP!", hero);
  object_list_think();
  hero->remove = true;
  object_list_think();  // deleted at the end of this pass
  int x = f->x, y = f->y;
  ObjectRef text(f);
  int ticks = 2;
  while (text && ticks < 200) {
    object_list_think();
    ticks++;
    if (text) {
      EXPECT_EQ(text->x, x);
      EXPECT_EQ(text->y, y);
    }
  }
  EXPECT_EQ(ticks, 121);  // its whole life
  EXPECT_EQ(object_list.size(), 0u);
}

}  // namespace
