// The login screen drawn headless: plasma, password mask, status line, credits, settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "states/login.h"
#include "core/main.h"
#include "test_support.h"

namespace {

class LoginScreen : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    std::string path = runtime_dir() + "/gfx/main.dat";
    maindata = load_datafile(path.c_str());
    ASSERT_NE(maindata, nullptr);
    font = (FONT *)maindata[1].dat;
    font_width = text_length(font, "0");
    font_height = text_height(font);
    buf = create_bitmap_ex(8, 320, 200);
    std::string lines;
    for (int i = 0; i < 20; i++) lines += "line " + std::to_string(i) + "\n";
    dir.write("data/credits.txt", lines);
  }
  void TearDown() override {
    login_cleanup();
    destroy_bitmap(buf);
    buf = nullptr;
    font = default_font ? default_font : font;
    unload_datafile(maindata);
    maindata = nullptr;
  }
  static void config(const char *text) { set_config_data(text, (int)strlen(text)); }
};

TEST_F(LoginScreen, PaletteAndPlasmaTables) {
  PALETTE p;
  login_build_palette(p);
  EXPECT_EQ(p[0].r, 57);
  EXPECT_EQ(p[0].g, 31);
  EXPECT_EQ(p[0].b, 4);
  EXPECT_EQ(p[1].r + p[1].g + p[1].b, 0);
  EXPECT_EQ(p[255].r + p[255].g + p[255].b, 3 * 63);
  for (int i = 2; i < 255; i++) EXPECT_LE(std::max({p[i].r, p[i].g, p[i].b}), 62) << i;

  calc_plasma_tab();
  struct Point {
    int row, col, t1, t2;
  };
  for (const Point &pt : {Point{0, 0, 155, 140}, Point{100, 160, 0, 90}, Point{37, 250, 17, 1}}) {
    EXPECT_EQ(ptab1[pt.row * 320 + pt.col], pt.t1) << pt.row << "," << pt.col;
    EXPECT_EQ(ptab2[pt.row * 320 + pt.col], pt.t2) << pt.row << "," << pt.col;
  }
}

TEST_F(LoginScreen, PlasmaShowsEvenColoursDoubledOnlyInsideTheMask) {
  config("[network]\n");
  login_init();
  BITMAP *mask = create_bitmap_ex(8, 160, 100);
  for (int i = 0; i < 100; i++)
    for (int j = 0; j < 160; j++) putpixel(mask, j, i, (i / 5 + j / 7) % 2);
  plasma_mask = mask;
  for (int t = 0; t < 37; t++) login_run_logic();
  login_draw_all();
  // Rows above the dialog show nothing but the plasma and the background.
  for (int i = 0; i < 48; i++) {
    for (int j = 0; j < 160; j++) {
      int v = getpixel(buf, 2 * j, 2 * i);
      if (getpixel(mask, j, i)) {
        EXPECT_EQ(v % 2, 0);
        EXPECT_EQ(getpixel(buf, 2 * j + 1, 2 * i + 1), v);
      } else {
        EXPECT_EQ(v, 1);
      }
    }
  }
  destroy_bitmap(mask);
}

// The password field looks the same whatever the password's letters: five asterisks
// for five characters, and none of the clear text.
TEST_F(LoginScreen, PasswordShowsOnlyAsterisks) {
  config("[network]\nlogin = bob\n");
  login_init();
  auto field = [&](const char *pw) {
    strcpy(password, pw);
    login_dialog[5].d2 = (int)strlen(pw);
    login_draw_all();
    std::string px;
    for (int y = 124; y < 136; y++)
      for (int x = 100; x < 200; x++) px += (char)getpixel(buf, x, y);
    return px;
  };
  std::string stars = field("*****");
  EXPECT_EQ(field("Wgjq|"), stars);
  EXPECT_NE(field("****"), stars);
}

TEST_F(LoginScreen, StatusLineTakesExactlyTheGivenLength) {
  config("[network]\n");
  login_init();
  EXPECT_STREQ(message, "ENTER:Connect F10:Map editor");
  login_setmessage("Bad password and more", 12);
  EXPECT_STREQ(message, "Bad password");
  login_draw_all();
  int lit = 0;
  for (int x = 0; x < 12 * font_width; x++) lit += getpixel(buf, x, 192) == 255 || getpixel(buf, x, 194) == 255;
  EXPECT_GT(lit, 0);
}

TEST_F(LoginScreen, CreditsWrapWithoutASeam) {
  config("[network]\n");
  login_init();
  ASSERT_NE(credits, nullptr);
  ASSERT_EQ(credits->h, font_height * 20 + 100);
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 100; x++) ASSERT_EQ(getpixel(credits, x, y), getpixel(credits, x, font_height * 20 + y));
  int top = 2 * credits->h - 200, highest = 0, resets = 0;
  for (int t = 0; t < top + 5; t++) {
    login_run_logic();
    highest = std::max(highest, credits_scroll);
    resets += credits_scroll == 0;
  }
  EXPECT_EQ(highest, top);
  EXPECT_EQ(resets, 1);
}

TEST_F(LoginScreen, MissingCreditsFileGivesAnEmptyWindow) {
  remove("data/credits.txt");
  config("[network]\n");
  login_init();
  EXPECT_EQ(captured_messages, std::vector<std::string>{"Couldn't find data/credits.txt"});
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(credits->h, 100);
}

TEST_F(LoginScreen, SettingsAreReadOnTheFirstEntryOnlyAndSetTheFocus) {
  read_config = true;  // as at start-up
  login[0] = 0;
  // A setting longer than the field is cut inside it.
  const std::string host = "play." + std::string(60, 'x') + ".test";
  config(("[network]\ndefault_host = " + host + "\n").c_str());
  login_init();
  EXPECT_EQ(std::string(ip), host.substr(0, 49));
  EXPECT_STREQ(login, "");
  EXPECT_TRUE(login_dialog[4].flags & D_GOTFOCUS);
  EXPECT_FALSE(login_dialog[5].flags & D_GOTFOCUS);
  login_cleanup();

  strcpy(login, "bob");
  config("[network]\ndefault_host = other.example.test\nlogin = carol\n");
  login_init();
  EXPECT_EQ(std::string(ip), host.substr(0, 49));
  EXPECT_STREQ(login, "bob");
  EXPECT_TRUE(login_dialog[5].flags & D_GOTFOCUS);
  EXPECT_FALSE(login_dialog[4].flags & D_GOTFOCUS);
}

}  // namespace
