// The chat console: the eight-line store with its pictures, the slide-out timing,
// and the input line fed from the key buffer.
#include <cstring>
#include <string>

#include "gui/console.h"
#include "gui_fixture.h"

namespace {

int _no_key() { return 0; }

class ConsoleTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Without a keyboard driver the library's key buffer works through these hooks.
    install_keyboard_hooks(_no_key, _no_key);
    clear_keybuf();
    console_init();
  }
  void TearDown() override {
    console_cleanup();
    clear_keybuf();
    GuiTest::TearDown();
  }
  static BITMAP *picture(int color) {
    BITMAP *b = create_bitmap(24, 24);
    clear_to_color(b, color);
    return b;
  }
  // Types each character in a tick of its own.
  static void type(const std::string &s) {
    for (char c : s) {
      int sc = c == '#' ? KEY_3 : (c >= 'a' && c <= 'z') ? KEY_A + (c - 'a') : KEY_SPACE;
      simulate_ukeypress(c, sc);
      console_think();
    }
  }
  static void press(int scancode, int c = 0) {
    simulate_ukeypress(c, scancode);
    console_think();
  }
};

TEST_F(ConsoleTest, ANinthLinePushesOutTheOldestAndKeepsThePictures) {
  BITMAP *pics[9];
  for (int i = 0; i < 9; i++) {
    pics[i] = picture(10 + i);
    std::string l = "line " + std::to_string(i + 1);
    console_add_line(pics[i], l.c_str(), (int)l.size(), i);
    destroy_bitmap(pics[i]);  // the console keeps its own copy
  }
  EXPECT_EQ(line_count, 8);
  EXPECT_STREQ(lines[0], "line 9");
  EXPECT_STREQ(lines[7], "line 2");
  for (int i = 0; i < 8; i++) {
    ASSERT_NE(line_images[i], nullptr);
    EXPECT_EQ(line_images[i]->w, 16);
    EXPECT_EQ(getpixel(line_images[i], 15, 15), 10 + 8 - i) << i;
    EXPECT_EQ(colors[i], 8 - i);
  }
}

TEST_F(ConsoleTest, ALineOf150OrMoreIsStoredEmptyAndStillTakesARow) {
  std::string longest(149, 'a'), too_long(150, 'b'), notice(200, 'c');
  console_add_line(longest.c_str());
  console_add_line(too_long.c_str());
  console_add_line(notice.c_str());
  console_add_line("last");
  ASSERT_EQ(line_count, 4);
  EXPECT_EQ(strlen(lines[3]), 149u);
  EXPECT_STREQ(lines[2], "");
  EXPECT_STREQ(lines[1], "");
  EXPECT_STREQ(lines[0], "last");
  console_draw();
  // "last" sits on the row above the input line, the empty rows above it.
  int F = font_height;
  bool drawn = false;
  for (int x = 0; x < 40; x++) drawn |= buf->line[200 - 2 * F + 2][x] == GUI_WHITE;
  EXPECT_TRUE(drawn);
}

TEST_F(ConsoleTest, TheOldestLineSlidesSoonerAndFasterWithMoreLines) {
  struct Case {
    int lines, wait, speed;
  } cases[] = {{1, 600, 1}, {6, 100, 6}};
  for (const Case &c : cases) {
    console_init();
    for (int i = 0; i < c.lines; i++) console_add_line("hello");
    int t = 0;
    while (scroll_pos == 0 && t < 1000) {
      console_think();
      t++;
    }
    EXPECT_EQ(t, c.wait + 1) << c.lines;
    EXPECT_EQ(scroll_pos, c.speed) << c.lines;
    console_think();
    EXPECT_EQ(scroll_pos, 2 * c.speed) << c.lines;
  }
  // The last line gone, nothing is left and nothing moves.
  console_init();
  console_add_line("hi");
  for (int i = 0; i < 700; i++) console_think();
  EXPECT_EQ(line_count, 0);
  EXPECT_EQ(scroll_pos, 0);
}

TEST_F(ConsoleTest, AFullConsoleDrainsToSixWithoutPause) {
  for (int i = 0; i < 8; i++) console_add_line("x");
  scroll_timer_count = 0;
  int t = 0;
  while (line_count > 6 && t < 100) {
    console_think();
    t++;
  }
  EXPECT_EQ(line_count, 6);
  EXPECT_EQ(scroll_timer_count, CONSOLE_SLIDE_DELAY);
  EXPECT_EQ(t, 4);  // the oldest slides its 21 pixels at 8 a tick, the next its 5 at 7
}

TEST_F(ConsoleTest, EnterSendsTheTypedLineAndEchoesItWithTheHead) {
  player.head = picture(77);
  press(KEY_ENTER, '\r');
  ASSERT_TRUE(console_active);
  type("hi there");
  press(KEY_ENTER, '\r');
  EXPECT_FALSE(console_active);
  ASSERT_EQ(player.chat.size(), 1u);
  EXPECT_EQ(player.chat[0], "hi there");
  EXPECT_STREQ(lines[0], "hi there");
  EXPECT_EQ(colors[0], 7);  // the speaker's object number
  ASSERT_NE(line_images[0], nullptr);
  EXPECT_EQ(getpixel(line_images[0], 0, 0), 77);
  destroy_bitmap(player.head);
}

TEST_F(ConsoleTest, AHashLineIsSentAsTypedAndEchoedWithTheLoginName) {
  press(KEY_ENTER, '\r');
  type("#hello");
  press(KEY_ENTER, '\r');
  ASSERT_EQ(player.chat.size(), 1u);
  EXPECT_EQ(player.chat[0], "#hello");
  EXPECT_STREQ(lines[0], "ann: hello");
  EXPECT_EQ(colors[0], 0);
  EXPECT_EQ(line_images[0], nullptr);
}

TEST_F(ConsoleTest, TheInputLineTakesPrintableKeysUpTo98) {
  press(KEY_ENTER, '\r');
  press(KEY_BACKSPACE, 8);  // nothing to take back
  EXPECT_EQ(console_size, 0);
  press(KEY_ENTER, '\r');  // empty: closes, sends nothing
  EXPECT_FALSE(console_active);
  EXPECT_TRUE(player.chat.empty());
  EXPECT_EQ(line_count, 0);

  press(KEY_ENTER, '\r');
  press(KEY_LEFT);
  press(KEY_F3);
  press(KEY_ESC, 27);
  press(KEY_TAB, '\t');      // a control byte would end the chat line at the server
  press(KEY_E, 0xe9);        // a letter outside the font and the protocol's text
  press(KEY_0_PAD, '0');
  press(KEY_SLASH_PAD, '/');
  press(KEY_SEMICOLON, ';');
  EXPECT_EQ(std::string(text, (size_t)console_size), "0/;");
  press(KEY_BACKSPACE, 8);
  EXPECT_EQ(console_size, 2);
  EXPECT_EQ(console_length, 2);
  for (int i = 0; i < 120; i++) press(KEY_Q, 'q');
  EXPECT_EQ(console_size, CONSOLE_INPUT_MAX);
  console_draw();  // the cursor stays on the screen at the end of a long line
  EXPECT_EQ(buf->line[199][319 - font_width / 2], GUI_WHITE);
  press(KEY_ENTER, '\r');
  ASSERT_EQ(player.chat.size(), 1u);
  EXPECT_EQ(player.chat[0].size(), 98u);
}

TEST_F(ConsoleTest, KeysTypedWithinOneTickArriveInOrderOnePerTick) {
  press(KEY_ENTER, '\r');
  for (char c : std::string("abc")) simulate_ukeypress(c, KEY_A + (c - 'a'));
  console_think();
  EXPECT_EQ(console_size, 1);
  console_think();
  console_think();
  EXPECT_EQ(std::string(text, (size_t)console_size), "abc");

  // A key handed over by the play state comes before the waiting ones.
  simulate_ukeypress('e', KEY_E);
  console_give_key('d', KEY_D);
  console_think();
  console_think();
  EXPECT_EQ(std::string(text, (size_t)console_size), "abcde");
}

}  // namespace
