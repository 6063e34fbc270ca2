// Shared set-up of the GUI tests: the game's font and pictures, a clear buffer, and
// the links to a made-up local player whose numbers the tests set.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main.h"
#include "gui/gui.h"
#include "test_support.h"

// Holds the numbers that _player hands to the GUI as pointers, so a test that changes a field here
// is seen on the GUI's next read without any call. The aura shares 33, 33 and 34 add up to 100.
struct FakePlayer {
  unsigned level = 1, free_statpoints = 0;
  unsigned short stat[6] = {5, 5, 5, 5, 5, 5};
  unsigned hp = 100, mhp = 100, mp = 50, mmp = 50, st = 100;
  signed char aura_target[3] = {33, 33, 34}, aura_current[3] = {33, 33, 34};
  char energy = 100;
  BITMAP *head = nullptr;
  int obj_num = 7;
  bool combat = false, menu = false;
  // Filled by _send, one entry per request with all its bytes. A test clears it before the action
  // it checks.
  std::vector<std::vector<unsigned char>> sent;  // requests, whole
  std::vector<std::string> chat;                 // chat lines as sent
};

// The static hooks take no fixture argument, so they reach the running test's player through this
// pointer. SetUp points it at the fixture's member, and TearDown sets it back to null once the
// links are emptied.
extern FakePlayer *fake;

class GuiTest : public ::testing::Test {
 protected:
  FakePlayer player;
  FONT *old_font = nullptr;

  void SetUp() override {
    std::string path = runtime_dir() + "/gfx/main.dat";
    maindata = load_datafile(path.c_str());
    ASSERT_NE(maindata, nullptr);
    // Kept so that TearDown can put the library's font back before the datafile holding the game
    // font is unloaded.
    old_font = font;
    font = (FONT *)maindata[1].dat;
    // Measured only after the switch, so the width and height belong to the game font.
    font_width = text_length(font, "0");
    font_height = text_height(font);
    if (!buf) buf = create_bitmap_ex(8, 320, 200);
    clear_to_color(buf, 0);
    fake = &player;
    // Zero-initialised, so any link not set below stays empty.
    GuiLinks l = {};
    // The tests press KEY_A to raise a stat, KEY_Z to open Status and KEY_X to go back.
    l.keys = {KEY_UP, KEY_DOWN, KEY_A, KEY_Z, KEY_X};
    l.combat_mode = &player.combat;
    l.menu_active = &player.menu;
    l.player = _player;
    l.send_packet = _send;
    l.send_chat = _chat;
    l.spend_statpoints = _spend;
    l.raise_stat = _raise;
    gui_set_links(l);
    gui_init();
  }
  void TearDown() override {
    gui_cleanup();
    // The links are emptied before fake is cleared, so no hook is left reaching a player that no
    // longer exists.
    gui_set_links(GuiLinks{});
    fake = nullptr;
    font = old_font;  // the library's own: the game font goes with its datafile
    unload_datafile(maindata);
    maindata = nullptr;
  }

  // Always succeeds. The name fields are fixed, and every number is a pointer into fake rather
  // than a copy.
  static bool _player(GuiPlayer *out) {
    out->name = "Ann";
    out->login_name = "ann";
    out->head = fake->head;
    out->obj_num = fake->obj_num;
    out->level = &fake->level;
    out->stat = fake->stat;
    out->free_statpoints = &fake->free_statpoints;
    out->hp = &fake->hp;
    out->mhp = &fake->mhp;
    out->mp = &fake->mp;
    out->mmp = &fake->mmp;
    out->st = &fake->st;
    out->aura_target = fake->aura_target;
    out->aura_current = fake->aura_current;
    out->energy = &fake->energy;
    return true;
  }
  // Copies exactly n bytes, so zeros inside a request are kept.
  static void _send(const unsigned char *m, int n) { fake->sent.emplace_back(m, m + n); }
  // Builds the line from n characters rather than stopping at a terminator.
  static void _chat(const char *m, int n) { fake->chat.emplace_back(m, (size_t)n); }
  // Refuses and changes nothing when the points are short. For example, with 1 free point and a
  // cost of 2 it returns false and 1 point stays.
  static bool _spend(unsigned cost) {
    if (fake->free_statpoints < cost) return false;
    fake->free_statpoints -= cost;
    return true;
  }
  static void _raise(int i) { fake->stat[i]++; }

  // One call to gui_think per tick, and none when n is 0 or less.
  static void ticks(int n) {
    for (int i = 0; i < n; i++) gui_think();
  }
  static int px(int x, int y) { return buf->line[y][x]; }
  // Columns of row y that hold colour c.
  static std::vector<int> columns_of(int y, int c) {
    std::vector<int> v;
    // Scans left to right, so the columns come out in ascending order and front() and back() are
    // the outermost ones.
    for (int x = 0; x < buf->w; x++)
      if (buf->line[y][x] == c) v.push_back(x);
    return v;
  }
};
