// The play state's world part: leaving it and the world frame.
#include <gtest/gtest.h>

#include "core/main.h"
#include "world/map.h"
#include "net/network.h"
#include "world/object.h"
#include "world/palette.h"
#include "states/play.h"
#include "test_support.h"

TEST(PlayState, LeavingDuringAMapChangeFadeAbandonsTheChange) {
  TempDir dir;
  dir.write("data/maps.txt", "-1\n");
  buf = create_bitmap_ex(8, 320, 200);
  play_init();
  map_loaded = true;
  next_map = 3;
  map_begin_change();
  ASSERT_TRUE(network_disabled);
  ASSERT_NE(event_func, nullptr);
  for (int i = 0; i < 10; i++) {
    rot_palette = true;
    palette_draw();
  }
  play_cleanup();
  EXPECT_FALSE(network_disabled);
  EXPECT_EQ(event_func, nullptr);
  EXPECT_EQ(fade_counter, 0);
  destroy_bitmap(buf);
  buf = nullptr;
}
