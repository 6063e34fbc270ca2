// The frame of the client: geometry, presentation, page flipping, screenshots, the loop.
#include <gtest/gtest.h>
#include <vector>

#include "core/main.h"
#include "states/states.h"
#include "test_support.h"

TEST(Geometry, FollowsLowresAndSky) {
  struct Case { int lowres, sky, w, h, view_y, sky_rows; } cases[] = {
      {1, 0, 320, 200, 0, 0},
      {1, 1, 320, 240, 40, 40},
      {0, 0, 640, 400, 0, 0},
      {0, 1, 640, 480, 80, 80},
  };
  for (const Case &c : cases) {
    ScreenGeometry g = main_geometry(c.lowres, c.sky);
    EXPECT_EQ(g.width, c.w) << c.lowres << "," << c.sky;
    EXPECT_EQ(g.height, c.h) << c.lowres << "," << c.sky;
    EXPECT_EQ(g.view_y, c.view_y) << c.lowres << "," << c.sky;
    EXPECT_EQ(g.sky_rows, c.sky_rows) << c.lowres << "," << c.sky;
  }
}

// Presents buf into memory bitmaps standing in for the screen or the video pages.
class Presentation : public ::testing::Test {
 protected:
  void SetUp() override {
    buf = create_bitmap_ex(8, 320, 200);
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) putpixel(buf, x, y, (x * 7 + y * 13) & 0xff);
    game_state = GAME_LOGIN;  // no horizon blend
    conf_triplebuffer = 0;
    conf_vsync = 0;
  }
  void TearDown() override {
    destroy_bitmap(buf);
    buf = nullptr;
    if (screen) destroy_bitmap(screen);
    screen = nullptr;
  }
};

TEST_F(Presentation, DoublingMakesTwoByTwoBlocksBelowTheSky) {
  conf_lowres = 0;
  conf_sky = 1;
  screen = create_bitmap_ex(8, 640, 480);
  clear_to_color(screen, 0);
  main_update_screen();
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      int c = getpixel(buf, x, y);
      ASSERT_EQ(getpixel(screen, 2 * x, 80 + 2 * y), c) << x << "," << y;
      ASSERT_EQ(getpixel(screen, 2 * x + 1, 80 + 2 * y), c);
      ASSERT_EQ(getpixel(screen, 2 * x, 81 + 2 * y), c);
      ASSERT_EQ(getpixel(screen, 2 * x + 1, 81 + 2 * y), c);
    }
  }
  // buf line 0 is on lines 80 and 81; the sky rows above are left alone.
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 640; x += 37) ASSERT_EQ(getpixel(screen, x, y), 0);
}

TEST_F(Presentation, DoublingWithoutSkyStartsAtTheTop) {
  conf_lowres = 0;
  conf_sky = 0;
  screen = create_bitmap_ex(8, 640, 400);
  main_update_screen();
  EXPECT_EQ(getpixel(screen, 0, 0), getpixel(buf, 0, 0));
  EXPECT_EQ(getpixel(screen, 639, 399), getpixel(buf, 319, 199));
  EXPECT_EQ(getpixel(screen, 3, 1), getpixel(buf, 1, 0));
}

TEST_F(Presentation, PlainBlitSitsUnderTheSkyBand) {
  conf_lowres = 1;
  conf_sky = 1;
  screen = create_bitmap_ex(8, 320, 240);
  clear_to_color(screen, 0);
  main_update_screen();
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 320; x += 11) ASSERT_EQ(getpixel(screen, x, 40 + y), getpixel(buf, x, y));
  EXPECT_EQ(getpixel(screen, 5, 39), 0);
}

TEST_F(Presentation, PageFlippingPresentsToTheHiddenPageFirst) {
  conf_lowres = 1;
  conf_sky = 0;
  conf_triplebuffer = 1;
  page[0] = create_bitmap_ex(8, 320, 200);
  page[1] = create_bitmap_ex(8, 320, 200);
  clear_to_color(page[0], 0);
  clear_to_color(page[1], 0);
  current_page = 0;
  shown_pages.clear();

  main_update_screen();
  EXPECT_EQ(getpixel(page[1], 10, 10), getpixel(buf, 10, 10));
  EXPECT_EQ(getpixel(page[0], 10, 10), 0);
  EXPECT_EQ(current_page, 1);

  clear_to_color(buf, 77);
  main_update_screen();
  EXPECT_EQ(getpixel(page[0], 10, 10), 77);
  EXPECT_EQ(current_page, 0);
  ASSERT_EQ(shown_pages.size(), 2u);
  EXPECT_EQ(shown_pages[0], page[1]);
  EXPECT_EQ(shown_pages[1], page[0]);

  destroy_bitmap(page[0]);
  destroy_bitmap(page[1]);
  page[0] = page[1] = nullptr;
  conf_triplebuffer = 0;
}

TEST(Screenshot, TakesTheSmallestFreeNumber) {
  struct Case { std::vector<const char *> present; const char *expected; } cases[] = {
      {{}, "screen0.bmp"},
      {{"screen0.bmp", "screen1.bmp"}, "screen2.bmp"},
      {{"screen1.bmp"}, "screen0.bmp"},
      {{"screen0.bmp", "screen2.bmp"}, "screen1.bmp"},
  };
  for (const Case &c : cases) {
    TempDir dir;
    for (const char *f : c.present) dir.write(f, "x");
    char name[64];
    main_screenshot_name(name, sizeof name);
    EXPECT_STREQ(name, c.expected);
  }
}

namespace {

// A scripted state that records what the loop does, in order.
std::vector<std::string> events;
int ticks_to_drop_at = -1;
void _logic() {
  events.push_back("tick");
  if ((int)events.size() == ticks_to_drop_at) timer.store(0);  // as a state that blocked for a while does
}
void _draw() { events.push_back("draw"); }
void _network() { events.push_back("network"); }
void _noop() {}

const GameStateInfo SCRIPTED[GAME_STATE_COUNT] = {
    {_noop, _logic, _draw, _noop, true, false, nullptr, nullptr},
    {_noop, _logic, _draw, _noop, true, true, nullptr, nullptr},
    {_noop, _logic, _draw, _noop, false, true, nullptr, nullptr},
    {_noop, _logic, _draw, _noop, false, true, nullptr, nullptr},
};
const MainProgram SCRIPTED_PROGRAM = {SCRIPTED, nullptr, nullptr, nullptr, _network, nullptr, nullptr, nullptr};

}  // namespace

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    main_set_program(&SCRIPTED_PROGRAM);
    game_state = GAME_EDIT;  // no network
    buf = create_bitmap_ex(8, 320, 200);
    screen = create_bitmap_ex(8, 320, 240);
    conf_lowres = 1;
    conf_sky = 0;
    conf_triplebuffer = 0;
    events.clear();
    ticks_to_drop_at = -1;
  }
  void TearDown() override {
    main_set_program(states_program());
    destroy_bitmap(buf);
    destroy_bitmap(screen);
    buf = screen = nullptr;
    timer.store(0);
  }
};

TEST_F(Loop, RunsEveryDueTickBeforeDrawing) {
  timer.store(5);
  int frames_before = frame.load();
  main_loop_pass();
  EXPECT_EQ(events, (std::vector<std::string>{"tick", "tick", "tick", "tick", "tick", "draw"}));
  EXPECT_EQ(timer.load(), 0);
  EXPECT_EQ(frame.load(), frames_before + 1);
}

TEST_F(Loop, DrawsEvenWithNoTickDue) {
  timer.store(0);
  main_loop_pass();
  main_loop_pass();
  EXPECT_EQ(events, (std::vector<std::string>{"draw", "draw"}));
}

// A state that resets the timer to 0 in its tick drops the ticks missed so far, and
// only those: the next tick of the clock runs.
TEST_F(Loop, AStateThatResetsTheTimerDropsTheMissedTicks) {
  timer.store(300);
  ticks_to_drop_at = 2;
  main_loop_pass();
  EXPECT_EQ(events, (std::vector<std::string>{"tick", "tick", "draw"}));
  EXPECT_EQ(timer.load(), 0);
  inc_timer();
  main_loop_pass();
  EXPECT_EQ(events, (std::vector<std::string>{"tick", "tick", "draw", "tick", "draw"}));
}

// The network runs after the ticks of states whose entry says so, read again after
// each tick: a tick that switches to such a state already runs it.
TEST_F(Loop, NetworkRunsInTheStatesThatSaySo) {
  timer.store(1);
  main_loop_pass();
  game_state = GAME_PLAY;
  timer.store(1);
  main_loop_pass();
  EXPECT_EQ(events, (std::vector<std::string>{"tick", "draw", "tick", "network", "draw"}));
}

TEST_F(Loop, ScreenshotGuardCountsDownPerTick) {
  screenshot_guard = 60;
  timer.store(45);
  main_loop_pass();
  EXPECT_EQ(screenshot_guard, 15);
  timer.store(30);
  main_loop_pass();
  EXPECT_EQ(screenshot_guard, 0);
}

namespace {
void _clear_draw() { clear_to_color(buf, 0); }
void _blend_rows() {
  for (int y = 0; y < 3; y++) hline(buf, 0, y, buf->w - 1, 81);  // as the horizon blend covers them
}
void _hud() { textout_right_ex(buf, font, "Ping 7", buf->w, 0, 255, -1); }
const GameStateInfo WORLD[GAME_STATE_COUNT] = {
    {_noop, _noop, _clear_draw, _noop, false, true, _hud, nullptr},
    {_noop, _noop, _clear_draw, _noop, false, true, _hud, nullptr},
    {_noop, _noop, _clear_draw, _noop, false, true, _hud, nullptr},
    {_noop, _noop, _clear_draw, _noop, false, true, _hud, nullptr},
};
const MainProgram WORLD_PROGRAM = {WORLD, nullptr, nullptr, nullptr, nullptr, _blend_rows, nullptr, nullptr};
}  // namespace

// With the sky on, F2's frame counter and the state's ping are drawn after the
// horizon blend, so their top rows are not covered.
TEST_F(Loop, F2TextsStayReadableOverTheHorizon) {
  main_set_program(&WORLD_PROGRAM);
  conf_sky = 1;
  key[KEY_F2] = 1;
  main_loop_pass();
  key[KEY_F2] = 0;
  auto white_in_top_rows = [](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 3; y++)
      for (int x = x0; x < x1; x++) n += getpixel(buf, x, y) == 255;
    return n;
  };
  EXPECT_GT(white_in_top_rows(0, 40), 5) << "FPS text";
  EXPECT_GT(white_in_top_rows(260, 320), 5) << "Ping text";
  EXPECT_EQ(getpixel(buf, 150, 1), 81);  // the blend itself is there
}
