// Context help: pages read in blocks of 16 lines, the page for what the player is
// doing, key pictures and the text revealed from the middle.
#include <unistd.h>

#include <set>
#include <string>

#include "gui/help.h"
#include "gui/menu.h"
#include "gui_fixture.h"

namespace {

std::string _page(char fill, const std::string &first_row = "") {
  std::string s = first_row.empty() ? std::string(60, fill) : first_row;
  s += "\n";
  for (int r = 1; r < 16; r++) s += std::string(60, fill) + "\n";
  return s;
}

TEST_F(GuiTest, OnlyWholePagesOfSixteenLinesCount) {
  struct Case {
    std::string file;
    int active;  // pages 0 .. active - 1
  } cases[] = {
      {_page('a') + _page('b'), 2},
      {_page('a') + _page('b') + "one more line\n", 2},
      {_page('a') + _page('b').substr(0, _page('b').size() - 1), 1},  // no final newline
      {"", 0},
  };
  for (const Case &c : cases) {
    TempDir dir;
    dir.write("data/help.txt", c.file);
    help_active = true;
    help_init();
    EXPECT_FALSE(help_active);
    for (int p = 0; p < HELP_PAGES; p++) EXPECT_EQ(help[p].active, p < c.active) << p;
  }
  TempDir missing;
  help_init();
  EXPECT_FALSE(help[0].active);
}

TEST_F(GuiTest, TheShippedHelpHasThePagesTheGameAsksFor) {
  std::string cwd = runtime_dir();
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  help_init();
  ASSERT_EQ(chdir(old), 0);
  for (int p = 0; p <= 6; p++) EXPECT_TRUE(help[p].active) << p;
  EXPECT_FALSE(help[7].active);
  // Every key mark names a key picture, so no mark hides a letter.
  for (int p = 0; p <= 6; p++)
    for (int i = 0; i < 16 * 64; i++)
      if (help[p].text[i] == '#') {
        EXPECT_NE(std::string("ABXYabxyLR").find(help[p].text[i + 1]), std::string::npos);
      }
}

TEST_F(GuiTest, ThePageFollowsTheFocusCombatOrWalking) {
  EXPECT_EQ(help_current_page(), 0);
  player.combat = true;
  EXPECT_EQ(help_current_page(), 1);
  player.menu = true;
  gui_menu();
  EXPECT_EQ(help_current_page(), 2);
  active = dex_upbutton;
  EXPECT_EQ(help_current_page(), 3);
  active = nullptr;
  EXPECT_EQ(help_current_page(), 0);
}

// Columns of the help grid that hold a pixel of colour c.
std::set<int> _cells(int c) {
  std::set<int> s;
  for (int y = 0; y < 192; y++)
    for (int x = 0; x < 320; x++)
      if (buf->line[y][x] == c) s.insert(x / 5);
  return s;
}

TEST_F(GuiTest, TheTextIsRevealedFromTheMiddleAsThePanelWidens) {
  TempDir dir;
  dir.write("data/help.txt", _page('M', std::string(64, 'M')));
  help_init();
  help_active = true;
  for (int i = 0; i < 3; i++) help_think();
  ASSERT_EQ(help_width, 24);
  help_draw();
  std::set<int> cells = _cells(GUI_WHITE);
  EXPECT_EQ(*cells.begin(), 28);
  EXPECT_EQ(*cells.rbegin(), 36);
  for (int i = 0; i < 30; i++) help_think();
  EXPECT_EQ(help_width, 160);
  clear_to_color(buf, 0);
  help_draw();
  cells = _cells(GUI_WHITE);
  EXPECT_EQ(*cells.begin(), 0);
  EXPECT_EQ(*cells.rbegin(), 63);
  help_active = false;
  for (int i = 0; i < 20; i++) help_think();
  EXPECT_EQ(help_width, 0);
}

TEST_F(GuiTest, AMarkedKeyLetterShowsItsPictureOverThreeColumns) {
  TempDir dir;
  std::string row = std::string(20, ' ') + "#a" + std::string(10, ' ') + "#q";
  dir.write("data/help.txt", _page(' ', row));
  help_init();
  help_width = 160;
  help_draw();
  BITMAP *keys = gui_main_bitmap(7);
  ASSERT_NE(keys, nullptr);
  // "a" at column 21: its picture (the fifth, from x 48) starts at 5 * 21 - 6.
  int drawn = 0, differ = 0;
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 12; x++) {
      int k = getpixel(keys, 48 + x, y);
      if (!k) continue;
      drawn++;
      differ += buf->line[y][5 * 21 - 6 + x] != k;
    }
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(differ, 0);
  // Neither mark nor letter is drawn as text, and "#q" shows nothing.
  for (int y = 0; y < 12; y++)
    for (int x = 5 * 32; x < 5 * 34; x++) EXPECT_NE(buf->line[y][x], GUI_WHITE);
}

}  // namespace
