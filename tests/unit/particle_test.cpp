// Particle systems: emission rate and pool, trail levels and drawn generations, the
// split polar ring, the life cycle counters and the pixel bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/lookup.h"
#include "core/main.h"
#include "effects/particle.h"
#include "net/network.h"
#include "world/palette.h"

namespace {

// Opens the protected state for inspection.
struct Probe : ParticleSystem {
  using ParticleSystem::ParticleSystem;
  using ParticleSystem::_add_particle;
  using ParticleSystem::last_particle;
  using ParticleSystem::max_particles;
  using ParticleSystem::particles;
  using ParticleSystem::trail;
  using ParticleSystem::trail_particles;
  using ParticleSystem::trail_skip;
  using ParticleSystem::trail_trans;
  int live() const {
    int n = 0;
    for (int i = 0; i < last_particle; i++) n += particles[i].life != 0;
    return n;
  }
};

class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!buf) buf = create_bitmap_ex(8, 320, 200);
    clear_to_color(buf, 0);
    set_clip_rect(buf, 0, 0, buf->w - 1, buf->h - 1);
    cam_x = cam_y = 0;
    network_disabled = false;
    srand(7);
  }
  void TearDown() override {
    object_list_cleanup();
    lookup_reset();
  }
  // Pixels of buf that are not 0, as colour values.
  static std::multiset<int> painted() {
    std::multiset<int> s;
    for (int y = 0; y < buf->h; y++)
      for (int x = 0; x < buf->w; x++)
        if (buf->line[y][x]) s.insert(buf->line[y][x]);
    return s;
  }
};

TEST_F(ParticleTest, EmissionDropsTheFractionOfTheAccumulator) {
  struct Case {
    int per_second;
    std::vector<int> per_tick;
  } cases[] = {
      {30, {0, 1, 0, 1, 0, 1}},
      {90, {1, 1, 1, 1, 1, 1}},  // not 1, 2, 1, 2
      {20, {0, 0, 1, 0, 0, 1}},
      {500, {8, 8, 8, 8, 8, 8}},
      {0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.per_second);
    Probe *ps = new Probe(100, 50, 0, 1);
    ps->set_point_emitter(10, 10, 0, 0, 0, 0, c.per_second, 1000, 1000);
    std::vector<int> got;
    for (size_t t = 0; t < c.per_tick.size(); t++) {
      int before = ps->live();
      ps->think();
      got.push_back(ps->live() - before);
    }
    EXPECT_EQ(got, c.per_tick);
  }
}

TEST_F(ParticleTest, AFullPoolDropsParticlesAndRefillsOnlyAsSlotsFree) {
  Probe *ps = new Probe(10, 50, 0, 1);
  ps->set_box_emitter(100, 100, 0, 0, 0, 0, 0, 0, 20 * 60, 2, 2);  // 20 a tick, life exactly 2
  std::vector<int> live;
  for (int t = 0; t < 4; t++) {
    ps->think();
    live.push_back(ps->live());
  }
  // Born with life 2 and moved once; the second tick finds no free slot.
  EXPECT_EQ(live, (std::vector<int>{10, 0, 10, 0}));
  EXPECT_EQ(ps->last_particle, 10);
  // A 0 x 0 box is a 1 x 1 box: every particle is born on the emitter.
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(ps->particles[i].x, 100.0f);
    EXPECT_EQ(ps->particles[i].y, 100.0f);
  }
}

TEST_F(ParticleTest, TrailLevelsFallWithAgeAndOutOfRangeArgumentsAreClamped) {
  struct Case {
    int trail, skip;
    std::vector<int> levels;
    int kept_trail, kept_skip;
  } cases[] = {
      {10, 1, {7, 7, 6, 5, 4, 3, 3, 2, 1, 0}, 10, 1},
      {8, 1, {7, 6, 5, 4, 3, 2, 1, 0}, 8, 1},
      {6, 1, {7, 6, 5, 3, 2, 1}, 6, 1},
      {1, 1, {7}, 1, 1},
      {25, 0, {7, 7, 6, 5, 4, 3, 3, 2, 1, 0}, 10, 1},
      {3, -4, {7, 5, 2}, 3, 1},
      {-2, 1, {}, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.trail);
    Probe *ps = new Probe(4, 50, c.trail, c.skip);
    EXPECT_EQ(ps->trail, c.kept_trail);
    EXPECT_EQ(ps->trail_skip, c.kept_skip);
    EXPECT_EQ(std::vector<int>(ps->trail_trans, ps->trail_trans + ps->trail), c.levels);
    EXPECT_EQ(ps->trail_particles == nullptr, c.kept_trail == 0);
  }
}

// One particle that moves a pixel to the right each tick leaves generation g at
// g + 1 pixels behind it. Each table k of trans_map writes 100 + k, so the pixel
// shows which level drew it.
TEST_F(ParticleTest, TrailWithSkipThreeDrawsGenerationsZeroThreeSixNine) {
  for (int k = 0; k < 9; k++) memset(trans_map[k].data, 100 + k, sizeof trans_map[k].data);
  Probe *ps = new Probe(5, 50, 10, 3);
  ps->set_point_emitter(20, 30, 1, 0, 0, 0, 60, 1000, 1000);
  ps->think();
  ps->active = false;
  for (int t = 0; t < 11; t++) ps->think();
  ps->draw_upper();
  const int head = 20 + 12;
  std::vector<int> row;
  for (int x = head - 11; x <= head; x++) row.push_back(buf->line[30][x]);
  //                          g:  9   8  7   6   5  4   3   2  1   0  pool
  EXPECT_EQ(row, (std::vector<int>{0, 100, 0, 0, 103, 0, 0, 105, 0, 0, 107, 50}));
  EXPECT_EQ(color_map, &trans_map[0]);  // left at the last drawn generation's table

  // Without a trail only the pool is drawn.
  clear_to_color(buf, 0);
  Probe *plain = new Probe(5, 60, 0, 0);
  plain->set_point_emitter(40, 40, 1, 0, 0, 0, 60, 1000, 1000);
  for (int t = 0; t < 5; t++) plain->think();
  plain->draw_upper();
  EXPECT_EQ(painted(), (std::multiset<int>{60, 60, 60, 60, 60}));
}

// Sixty particles of sixty colours, evenly round a wide ring, so that no two share a
// pixel: the two passes of a raised ring draw each exactly once.
TEST_F(ParticleTest, ARaisedPolarRingIsSplitBetweenThePassesWithoutLossOrOverlap) {
  Probe *ps = new Probe(60, 0, 0, 1);
  ps->polar_mode = true;
  ps->polar_radius = 90;
  ps->polar_scaling = 0;
  ps->setx(160);
  ps->sety(100);
  for (int i = 0; i < 60; i++) ps->_add_particle(i * 6.2831853f / 60 + 0.01f, 0, 0, 0, 1 + i, 100);
  std::multiset<int> all;
  for (int i = 1; i <= 60; i++) all.insert(i);

  ps->draw_lower();
  EXPECT_TRUE(painted().empty());
  ps->draw_upper();
  EXPECT_EQ(painted(), all);

  ps->high_offset = 1;
  clear_to_color(buf, 0);
  ps->draw_lower();
  std::multiset<int> back = painted();
  for (int y = 101; y < 200; y++)
    for (int x = 0; x < 320; x++) EXPECT_EQ(buf->line[y][x], 0) << "back half below the centre";
  clear_to_color(buf, 0);
  ps->draw_upper();
  std::multiset<int> front = painted();
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 320; x++) EXPECT_EQ(buf->line[y][x], 0) << "front half above the centre";
  EXPECT_EQ(back.size(), 30u);
  EXPECT_EQ(front.size(), 30u);
  back.insert(front.begin(), front.end());
  EXPECT_EQ(back, all);
}

TEST_F(ParticleTest, PolarParticlesStartNearTheCentreAndDriftOutToTheRadius) {
  Probe *ps = new Probe(1, 9, 0, 1);
  ps->polar_mode = true;
  ps->polar_radius = 45;
  ps->polar_scaling = 0.2f;
  ps->setx(100);
  ps->sety(100);
  ps->_add_particle(0.0f, 0, 0, 0, 9, 101);  // angle 0: on the right of the centre
  ps->think();                              // life 100: r = 45 - 20
  ps->draw_upper();
  EXPECT_EQ(buf->line[100][125], 9);
}

TEST_F(ParticleTest, LifetimeZeroEmitsOnceWindsDownAndRemovesThreeHundredTicksLater) {
  Probe *ps = new Probe(50, 50, 0, 1);
  ps->set_point_emitter(0, 0, 0, 0, 0, 0, 60, 5000, 5000);
  ps->lifetime = 0;
  ps->think();
  EXPECT_EQ(ps->live(), 1);
  EXPECT_EQ(ps->kill_counter, 300);
  EXPECT_EQ(ps->lifetime, -1);
  for (int t = 0; t < 299; t++) ps->think();
  EXPECT_EQ(ps->live(), 1);
  EXPECT_FALSE(ps->remove);
  ps->think();
  EXPECT_TRUE(ps->remove);

  // Without an emitter nothing is emitted, but the counters still end the system.
  Probe *bare = new Probe(5, 50, 3, 1);
  bare->kill_counter = 0;
  bare->think();
  EXPECT_TRUE(bare->remove);
  EXPECT_EQ(bare->live(), 0);
}

TEST_F(ParticleTest, AParticleBornWithLifeOneIsGoneBeforeTheNextDrawing) {
  Probe *ps = new Probe(5, 50, 0, 1);
  ps->set_point_emitter(10, 10, 0, 0, 0, 0, 60, 1, 1);
  ps->think();
  ps->draw_upper();
  EXPECT_TRUE(painted().empty());
}

TEST_F(ParticleTest, ShowDelayFreezesEverythingAndDrawsNothing) {
  Probe *ps = new Probe(5, 50, 4, 1);
  ps->set_point_emitter(10, 10, 1, 0, 0, 0, 60, 100, 100);
  ps->think();
  ps->think();
  ps->show_delay = 3;
  float x = ps->particles[0].x;
  for (int t = 0; t < 3; t++) {
    ps->draw_lower();
    ps->draw_upper();
    ps->think();
  }
  EXPECT_TRUE(painted().empty());
  EXPECT_EQ(ps->particles[0].x, x);
  EXPECT_EQ(ps->live(), 2);
  ps->draw_upper();  // shown again: the pool and the trail as they were
  EXPECT_EQ(painted(), (std::multiset<int>{50, 50}));  // x 12 and 11, the trail under the pool
  ps->think();
  EXPECT_EQ(ps->live(), 3);
}

// Particles on and just past every edge: those outside are skipped (AddressSanitizer
// watches the line table), and the clip rectangle does not hide the ones inside.
TEST_F(ParticleTest, PixelsOutsideTheBufferAreSkippedAndTheClipRectangleIsIgnored) {
  Probe *ps = new Probe(16, 0, 0, 1);
  const float spots[][2] = {{-1, 5}, {5, -1}, {320, 5}, {5, 200}, {-0.5f, 3}, {100000, 3},
                            {0, 0}, {319, 199}, {319, 0}, {0, 199}};
  int c = 1;
  for (auto &s : spots) ps->_add_particle(s[0], s[1], 0, 0, c++, 10);
  set_clip_rect(buf, 50, 50, 60, 60);
  ps->draw_upper();
  // -0.5 truncates to column 0.
  EXPECT_EQ(painted(), (std::multiset<int>{5, 7, 8, 9, 10}));
  EXPECT_EQ(buf->line[3][0], 5);
  EXPECT_EQ(buf->line[199][319], 8);

  cam_x = 10;
  cam_y = 10;
  clear_to_color(buf, 0);
  ps->draw_upper();  // the view moves: world (319, 199) is now at screen (309, 189)
  EXPECT_EQ(buf->line[189][309], 8);
}

}  // namespace
