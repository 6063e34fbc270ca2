// The play state's world part: leaving it and the world frame.
#include <gtest/gtest.h>

#include "core/main.h"
#include "net/network.h"
#include "states/login.h"
#include "states/play.h"
#include "actors/player.h"
#include "gui/gui.h"
#include "gui/help.h"
#include "gui/menu.h"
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
