// The play state's world part: leaving it and the world frame.
#include <gtest/gtest.h>

#include "core/main.h"
#include "world/map.h"
#include "net/network.h"
#include "world/object.h"
#include "world/palette.h"
#include "states/play.h"
#include "actors/player.h"
#include "gui/gui.h"
#include "gui/help.h"
#include "gui/menu.h"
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

namespace {

// Every element of the dialog is heading home, or just above the top edge.
void _expect_dialog_dy(int dialog, bool home) {
  int n = 0;
  for (GUIElement *e : gui_list) {
    if (e->dialog != dialog) continue;
    n++;
    EXPECT_EQ(e->dy, home ? e->ny : -(e->h + 1)) << dialog;
  }
  EXPECT_GT(n, 0) << dialog;
}

TEST(PlayState, TheMenuKeyAndF6SendThePanelsAwayAndBack) {
  TempDir dir;
  dir.write("data/maps.txt", "-1\n");
  buf = create_bitmap_ex(8, 320, 200);
  play_init();
  keymap[KEYMAP_B] = KEY_S;
  hp_display_on = skill_display_on = true;

  play_handle_key(KEY_S << 8);
  ASSERT_TRUE(menu_active);
  ASSERT_NE(main_menu, nullptr);
  EXPECT_EQ(active, main_menu);
  _expect_dialog_dy(DIALOG_HP, false);
  _expect_dialog_dy(DIALOG_SKILL, false);

  play_handle_key(KEY_S << 8);
  EXPECT_FALSE(menu_active);
  for (GUIElement *e : gui_list)
    if (e->dialog == DIALOG_MENU || e->dialog == DIALOG_STATUS) {
      EXPECT_TRUE(e->remove_at_dest);
    }
  _expect_dialog_dy(DIALOG_HP, true);
  for (int i = 0; i < 80; i++) gui_think();
  EXPECT_EQ(main_menu, nullptr);  // gone with its window

  play_handle_key(KEY_F6 << 8);
  EXPECT_FALSE(hp_display_on);
  _expect_dialog_dy(DIALOG_HP, false);
  _expect_dialog_dy(DIALOG_SKILL, true);
  play_handle_key(KEY_F6 << 8);
  EXPECT_TRUE(hp_display_on);
  _expect_dialog_dy(DIALOG_HP, true);

  play_handle_key(KEY_F1 << 8);
  EXPECT_TRUE(help_active);
  play_cleanup();
  EXPECT_TRUE(gui_list.empty());
  help_active = false;
  destroy_bitmap(buf);
  buf = nullptr;
}

}  // namespace
