// Slashes, after-images and the delay-end circle: lifetimes, levels, mirroring, the
// split drawing, and what happens when the followed object goes.
#include <vector>

#include "effect_fixture.h"
#include "effects/combat.h"
#include "effects/ghost.h"
#include "effects/skill.h"

namespace {

using CombatTest = EffectTest;

TEST_F(CombatTest, SlashDrawsFromItsSecondVisibleTickAndEndsOnItsTwentySecond) {
  paint_row(3);
  Standee *target = new Standee;
  target->x = 100;
  target->y = 100;
  Slash *s = new Slash(target, 0.0f, 136, 4, -10);
  EXPECT_EQ(s->x, 108);
  EXPECT_EQ(s->sort_y, 90);
  s->show_delay = 3;
  for (int t = 0; t < 3; t++) s->think();
  EXPECT_EQ(s->phase, 0);
  std::vector<size_t> pixels;
  for (int t = 1; t <= 22; t++) {
    s->think();
    EXPECT_EQ(s->remove, t == 22) << t;
    if (s->remove) break;  // deleted before the next drawing
    clear_to_color(buf, 0);
    s->draw_upper();
    pixels.push_back(painted().size());
    // Within reach of its centre (the tip ends 5.5 units out), in its colour.
    for (auto &xy : painted()) {
      EXPECT_LE(std::abs(xy.first - 108), 22);
      EXPECT_LE(std::abs(xy.second - 90), 20);
      EXPECT_EQ(buf->line[xy.second][xy.first], 136);
    }
  }
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_GT(pixels[9], pixels[1]);  // widest at phase 10

  Slash *cut = new Slash(target, 1.0f, 136, 4, 0);
  cut->kill_counter = 0;
  cut->think();
  EXPECT_TRUE(cut->remove);
}

TEST_F(CombatTest, AGhostStepsDownItsLevelsAndIsRemovedAfterTheLast) {
  BITMAP *pic = create_bitmap_ex(8, 16, 32);
  clear_to_color(pic, 9);
  Standee *hero = new Standee;
  hero->sprite = pic;
  struct Case { int level, duration, removed_on; } cases[] = {{5, 2, 18}, {0, 0, 1}, {7, 0, 8}, {3, 4, 20}, {12, 0, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    Ghost *g = new Ghost(hero, 0, 0, c.level, c.duration, false, false);
    std::vector<int> levels;
    int t = 0;
    while (!g->remove && t < 100) {
      t++;
      g->think();
      levels.push_back(g->trans_start);
    }
    EXPECT_EQ(t, c.removed_on);
    if (c.level == 5 && c.duration == 2) {
      EXPECT_EQ(levels, (std::vector<int>{5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, -1}));
    }
  }
  Ghost *doomed = new Ghost(hero, 0, 0, 5, 2, false, false);
  doomed->kill_counter = 300;
  doomed->think();
  EXPECT_TRUE(doomed->remove);
  object_list_cleanup();
  destroy_bitmap(pic);
}

// A sprite with a mark in its top-left corner shows which way the snapshot faces.
TEST_F(CombatTest, GhostsMirrorLeftFacingObjectsAndFollowTheirFramesAndPlace) {
  mark_tables();
  BITMAP *a = create_bitmap_ex(8, 16, 32), *b = create_bitmap_ex(8, 16, 32);
  clear_to_color(a, 0);
  clear_to_color(b, 0);
  putpixel(a, 0, 0, 7);
  putpixel(b, 0, 31, 7);
  Standee *hero = new Standee;
  hero->sprite = a;
  hero->x = 100;
  hero->y = 100;
  hero->direction = 3;
  Ghost *fixed = new Ghost(hero, 0, 0, 4, 10, false, false);
  Ghost *follower = new Ghost(hero, 1.0f, 0, 6, 10, true, true);
  auto drawn = [&](Ghost *g) {
    clear_to_color(buf, 0);
    g->draw_lower();
    g->draw_upper();
    return painted();
  };
  using Spots = std::set<std::pair<int, int>>;
  EXPECT_EQ(drawn(fixed), (Spots{{100 - 8 + 15, 84}}));  // mirrored: the mark is on the right
  EXPECT_EQ(buf->line[84][107], 104);                     // drawn with its level's table

  hero->sprite = b;
  hero->direction = 1;
  hero->x = 120;
  fixed->think();
  follower->think();
  EXPECT_EQ(drawn(fixed), (Spots{{107, 84}}));
  EXPECT_EQ(drawn(follower), (Spots{{120 - 8 + 1, 115}}));  // new frame, facing, place, drift
  EXPECT_EQ(follower->direction, 1);

  // Once the object is deleted the ghost fades where it was, with its last picture.
  hero->remove = true;
  object_list_think();
  follower->think();
  EXPECT_EQ(drawn(follower), (Spots{{120 - 8 + 3, 115}}));
  object_list_cleanup();
  destroy_bitmap(a);
  destroy_bitmap(b);
}

// The upper pass draws the sprite down to its foot row, the lower pass from it on.
TEST_F(CombatTest, GhostDrawingIsSplitAtTheFootRow) {
  paint_row(5);
  BITMAP *pic = create_bitmap_ex(8, 16, 32);
  clear_to_color(pic, 9);
  Standee *hero = new Standee;
  hero->sprite = pic;
  hero->x = 50;
  hero->y = 60;
  Ghost *g = new Ghost(hero, 0, 0, 5, 3, false, false);
  g->draw_upper();
  std::set<std::pair<int, int>> upper = painted();
  EXPECT_EQ(upper.begin()->second, 44);
  EXPECT_EQ(upper.rbegin()->second, 60);
  clear_to_color(buf, 0);
  g->draw_lower();
  std::set<std::pair<int, int>> lower = painted();
  EXPECT_EQ(lower.begin()->second, 60);
  EXPECT_EQ(lower.rbegin()->second, 75);
  EXPECT_EQ(upper.size() + lower.size(), 16u * 33u);
  // The clip rectangle is whole again afterwards.
  EXPECT_EQ(buf->ct, 0);
  EXPECT_EQ(buf->cb, 200);
  object_list_cleanup();
  destroy_bitmap(pic);
}

TEST_F(CombatTest, DelayEndWidensToItsSizeAndDissolvesRowByRow) {
  paint_column(2);
  Standee *me = new Standee;
  me->x = 152;
  me->y = 100;
  DelayEnd *d = new DelayEnd(50, me);
  std::vector<int> radii, every;
  while (!d->remove) {
    d->think();
    radii.push_back(d->radius);
    clear_to_color(buf, 0);
    d->draw_top();
    // The circle's rows: all of them, or every d-th screen row.
    std::set<int> row_set;
    for (auto &xy : painted()) row_set.insert(xy.second);
    std::vector<int> rows(row_set.begin(), row_set.end());
    int step = rows.size() < 2 ? 0 : rows[1] - rows[0];
    every.push_back(step);
    for (size_t i = 1; i < rows.size(); i++) EXPECT_EQ(rows[i] - rows[i - 1], step) << "radius " << d->radius;
    for (int r : rows) EXPECT_EQ(r % step, 0) << "radius " << d->radius;
  }
  EXPECT_EQ(radii, (std::vector<int>{14, 24, 31, 36, 40, 43, 45, 47, 48, 49, 50, 51}));
  EXPECT_EQ(every, (std::vector<int>{1, 1, 1, 1, 1, 4, 6, 8, 9, 10, 11, 0}));

  DelayEnd *big = new DelayEnd(100, me);
  int ticks = 0;
  while (!big->remove) {
    big->think();
    ticks++;
  }
  EXPECT_EQ(ticks, 14);

  // A circle whose player is gone draws nothing.
  DelayEnd *orphan = new DelayEnd(50, me);
  orphan->think();
  me->remove = true;
  object_list_think();
  clear_to_color(buf, 0);
  orphan->draw_top();
  EXPECT_TRUE(painted().empty());
}

}  // namespace
