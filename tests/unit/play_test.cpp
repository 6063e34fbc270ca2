// The play state's world part: leaving it and the world frame.
#include <gtest/gtest.h>

#include "core/main.h"
#include "net/network.h"
#include "states/login.h"
#include "states/play.h"
#include "test_support.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

// Leaving play during a map change's fade-out abandons the change: the network is
// not left paused for the next login, and the fade's end never loads the old
// session's map later.
TEST(PlayState, LeavingDuringAMapChangeFadeAbandonsTheChange) {
  TempDir dir;
  dir.write("data/maps.txt", "-1\n");
  buf = create_bitmap_ex(8, 320, 200);
  screen = create_bitmap_ex(8, 320, 240);
  maindata = load_datafile((runtime_dir() + "/gfx/main.dat").c_str());
  ASSERT_NE(maindata, nullptr);
  main_set_state(GAME_LOGIN);
  main_set_state(GAME_PLAY);
  map_loaded = true;
  map_set_next(0, 3, 0, 0, 0);
  network_pause_for_map_change();
  ASSERT_TRUE(network_disabled);
  ASSERT_NE(event_func, nullptr);
  for (int i = 0; i < 10; i++) {
    rot_palette = true;
    palette_draw();
  }
  main_set_state(GAME_LOGIN);
  EXPECT_FALSE(network_disabled);
  EXPECT_FALSE(map_change_pending);
  EXPECT_FALSE(map_loaded);
  EXPECT_EQ(event_func, nullptr);
  EXPECT_EQ(fade_counter, 0);
  EXPECT_STREQ(message, "Connection to server lost.");  // no link was up
  login_cleanup();
  unload_datafile(maindata);
  maindata = nullptr;
  destroy_bitmap(buf);
  destroy_bitmap(screen);
  buf = screen = nullptr;
}
