// Shared set-up of the effect tests: the game font, a clear buffer, the camera at 0,
// and colour tables that show which table drew a pixel.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "core/lookup.h"
#include "core/main.h"
#include "net/network.h"
#include "world/object.h"
#include "world/palette.h"
#include "test_support.h"

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = runtime_dir() + "/gfx/main.dat";
    maindata = load_datafile(path.c_str());
    ASSERT_NE(maindata, nullptr);
    font = (FONT *)maindata[1].dat;
    if (!buf) buf = create_bitmap_ex(8, 320, 200);
    clear_to_color(buf, 0);
    set_clip_rect(buf, 0, 0, buf->w - 1, buf->h - 1);
    cam_x = cam_y = 0;
    network_disabled = false;
  }
  void TearDown() override {
    object_list_cleanup();
    lookup_reset();
    font = default_font ? default_font : font;
    unload_datafile(maindata);
    maindata = nullptr;
  }
  // As every loaded table does, row 0 leaves the screen alone: colour 0 is transparent.
  // paint_column(t): table t gives its column (the callers that pass their colour
  // second); paint_row(t): its row (the colour drawn, for translucent drawing calls).
  static void paint_column(int t) {
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) trans_map[t].data[a][b] = (unsigned char)b;
  }
  static void paint_row(int t) {
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) trans_map[t].data[a][b] = (unsigned char)(a ? a : b);
  }
  // Every table t writes 100 + t wherever it draws a colour other than 0.
  static void mark_tables() {
    for (int t = 0; t < 9; t++)
      for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++) trans_map[t].data[a][b] = (unsigned char)(a ? 100 + t : b);
  }
  // Coordinates of the pixels of buf that are not 0.
  static std::set<std::pair<int, int>> painted() {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < buf->h; y++)
      for (int x = 0; x < buf->w; x++)
        if (buf->line[y][x]) s.insert({x, y});
    return s;
  }
};

// A stand-in for a character: a sprite to copy and a place to stand.
class Standee : public Object {
 public:
  BITMAP *sprite = nullptr;
  BITMAP *get_current_sprite() override { return sprite; }
  void think() override {}
};
