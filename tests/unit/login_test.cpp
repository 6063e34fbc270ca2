// The login screen drawn headless: plasma, password mask, status line, credits, settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/main.h"
#include "net/network.h"
#include "states/login.h"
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
    // The dialog objects lock the screen around drawing: a memory one stands in.
    screen = create_bitmap_ex(8, 320, 240);
    std::string lines;
    for (int i = 0; i < 20; i++) lines += "line " + std::to_string(i) + "\n";
    dir.write("data/credits.txt", lines);
  }
  void TearDown() override {
    login_cleanup();
    destroy_bitmap(buf);
    destroy_bitmap(screen);
    buf = screen = nullptr;
    font = default_font ? default_font : font;
    unload_datafile(maindata);
    maindata = nullptr;
  }
  static void config(const char *text) { set_config_data(text, (int)strlen(text)); }
};

TEST_F(LoginScreen, PaletteAfterTheFadeIn) {
  config("[network]\n");
  login_init();
  PALETTE p;
  get_palette(p);
  EXPECT_EQ(p[0].r, 57);
  EXPECT_EQ(p[0].g, 31);
  EXPECT_EQ(p[0].b, 4);
  EXPECT_EQ(p[1].r + p[1].g + p[1].b, 0);
  EXPECT_EQ(p[255].r + p[255].g + p[255].b, 3 * 63);
  for (int i = 2; i < 255; i++) EXPECT_LE(std::max({p[i].r, p[i].g, p[i].b}), 62) << i;
}

// Before the first tick the four windows sit at the tables' corner and the colour
// roll is 0: a mask pixel (j, i) shows (t1 + 3 t2) with its lowest bit cleared, the
// two tables taken at row i, column j (values worked out from the formulas).
TEST_F(LoginScreen, PlasmaBeforeTheFirstTickShowsTheTables) {
  config("[network]\n");
  login_init();
  login_draw_all();
  BITMAP *mask = (BITMAP *)maindata[0].dat;
  struct Point {
    int row, col, colour;
  };
  int checked = 0;
  for (const Point &pt : {Point{4, 10, 236}, Point{4, 100, 66}, Point{24, 2, 160}, Point{40, 154, 202},
                          Point{44, 20, 46}, Point{44, 120, 222}}) {
    if (!getpixel(mask, pt.col, pt.row)) continue;  // the art may move; most points stay on its frame
    EXPECT_EQ(getpixel(buf, 2 * pt.col, 2 * pt.row), pt.colour) << pt.row << "," << pt.col;
    checked++;
  }
  EXPECT_GE(checked, 3);
}

TEST_F(LoginScreen, PlasmaShowsEvenColoursDoubledOnlyInsideTheMask) {
  config("[network]\n");
  login_init();
  BITMAP *mask = (BITMAP *)maindata[0].dat;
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

namespace {

// One key as the keyboard buffer gives it: the character and the scancode.
struct Key {
  int c, scancode;
};
const Key ENTER{13, KEY_ENTER}, ESCAPE{27, KEY_ESC}, F10{0, KEY_F10}, TAB{9, KEY_TAB}, BACKSPACE{8, KEY_BACKSPACE};
Key ch(int c) { return Key{c, c >= 'a' && c <= 'z' ? KEY_A + c - 'a' : 0}; }
std::vector<Key> text(const std::string &s) {
  std::vector<Key> keys;
  for (unsigned char c : s) keys.push_back(ch(c));
  return keys;
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The login screen entered as the loop enters it, with the keyboard buffer's keys
// handed over in order; afterwards the connection and the state are put back.
class LoginKeys : public LoginScreen {
 protected:
  void SetUp() override {
    LoginScreen::SetUp();
    config("[network]\n");
    shutdown_flag = false;
    main_set_state(GAME_LOGIN);
  }
  void TearDown() override {
    network_leave();
    shutdown_flag = false;
    key_shifts = 0;
    if (game_state != GAME_LOGIN) main_set_state(GAME_LOGIN);
    LoginScreen::TearDown();
  }
  static void press(const std::vector<Key> &keys) {
    for (const Key &k : keys)
      if (!login_handle_key(k.c, k.scancode)) break;
  }
  static std::string sent_login() {
    return std::string((const char *)login_packet + 1, strnlen((const char *)login_packet + 1, LOGIN_PACKET_SIZE - 1));
  }
};

}  // namespace

// Keys queued in one frame act in the order typed, wherever Enter, Escape or F10
// stand among them; the keys after F10 are not the login screen's.
TEST_F(LoginKeys, QueuedKeysActInOrder) {
  struct Case {
    const char *name;
    std::vector<Key> keys;
    const char *name_field;
    bool connecting, quitting;
    GAME_STATE state;
    const char *sent;  // the login message's "name password", when connecting
  };
  const std::vector<Case> cases = {
      {"a b Enter", text("ab") + std::vector<Key>{ENTER}, "ab", true, false, GAME_LOGIN, "ab "},
      {"x Enter", text("x") + std::vector<Key>{ENTER}, "x", true, false, GAME_LOGIN, "x "},
      {"x Escape", text("x") + std::vector<Key>{ESCAPE}, "x", false, true, GAME_LOGIN, nullptr},
      {"x F10 y", text("x") + std::vector<Key>{F10} + text("y"), "x", false, false, GAME_EDIT, nullptr},
      {"20 letters", text("abcdefghijklmnopqrst"), "abcdefghijklmnop", false, false, GAME_LOGIN, nullptr},
      {"a Tab b Enter", text("a") + std::vector<Key>{TAB} + text("b") + std::vector<Key>{ENTER}, "a", true, false,
       GAME_LOGIN, "a b"},
      {"ab Backspace c", text("ab") + std::vector<Key>{BACKSPACE} + text("c"), "ac", false, false, GAME_LOGIN, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    login[0] = password[0] = 0;
    network_leave();
    main_set_state(GAME_LOGIN);
    shutdown_flag = false;
    ASSERT_EQ(login_focus(), LOGIN_FIELD_LOGIN);
    press(c.keys);
    EXPECT_STREQ(login, c.name_field);
    EXPECT_EQ(connected, c.connecting);
    EXPECT_EQ(shutdown_flag.load(), c.quitting);
    EXPECT_EQ(game_state, c.state);
    if (c.sent) {
      EXPECT_EQ(sent_login(), c.sent);
    }
  }
}

// While a connection or login is under way, Enter does nothing: a second login
// message would end the first.
TEST_F(LoginKeys, EnterWhileConnectingDoesNothing) {
  press(text("a") + std::vector<Key>{ENTER} + text("b") + std::vector<Key>{ENTER});
  EXPECT_STREQ(login, "ab");
  EXPECT_EQ(sent_login(), "a ");
  network_leave();
  press({ENTER});
  EXPECT_EQ(sent_login(), "ab ");
}

TEST_F(LoginKeys, TabGoesRoundTheFieldsAndShiftTabBack) {
  EXPECT_EQ(login_focus(), LOGIN_FIELD_LOGIN);
  press({TAB});
  EXPECT_EQ(login_focus(), LOGIN_FIELD_PASSWORD);
  press({TAB});
  EXPECT_EQ(login_focus(), LOGIN_FIELD_IP);
  key_shifts = KB_SHIFT_FLAG;
  press({TAB});
  EXPECT_EQ(login_focus(), LOGIN_FIELD_PASSWORD);
  key_shifts = 0;
  press({Key{0, KEY_UP}, Key{0, KEY_UP}, Key{0, KEY_UP}});
  EXPECT_EQ(login_focus(), LOGIN_FIELD_IP);
  press({Key{0, KEY_DOWN}});
  EXPECT_EQ(login_focus(), LOGIN_FIELD_LOGIN);
}

// Every field at its limit, typed into with non-ASCII characters, spaces and more
// ASCII: nothing goes past the buffer (AddressSanitizer watches the run), only the
// field's characters go in, and one byte is one character (so one asterisk each).
TEST_F(LoginKeys, FieldsKeepTheirRuleAndLimitWhateverIsTyped) {
  struct Field {
    int object;
    char *buffer;
    size_t size;
    const char *kept;  // what the mixed typing below leaves in the empty field
  };
  const Key mixed[] = {ch('a'), ch(0xE9), ch(' '), ch(0x1F600), ch('1'), ch(0x7F), ch('~'), ch(0x100)};
  const std::vector<Field> fields = {
      {LOGIN_FIELD_IP, ip, sizeof ip, "a 1~"},
      {LOGIN_FIELD_LOGIN, login, sizeof login, "a1"},
      {LOGIN_FIELD_PASSWORD, password, sizeof password, "a 1~"},
  };
  key_shifts = KB_SHIFT_FLAG;
  press({TAB});  // to the server field
  key_shifts = 0;
  for (const Field &f : fields) {
    SCOPED_TRACE(f.object);
    ASSERT_EQ(login_focus(), f.object);
    f.buffer[0] = 0;
    login_dialog[f.object].d2 = 0;
    for (const Key &k : mixed) press({k});
    EXPECT_STREQ(f.buffer, f.kept);

    // Up to one short of the limit, then only non-ASCII, then ASCII past the limit.
    int limit = login_dialog[f.object].d1;
    ASSERT_EQ((size_t)limit, f.size - 1);
    f.buffer[0] = 0;
    login_dialog[f.object].d2 = 0;
    for (int i = 0; i < limit - 1; i++) press({ch('b')});
    for (int i = 0; i < 12; i++) press({ch(0xE9), ch(0x20AC), ch(0x1F600)});
    EXPECT_EQ(strlen(f.buffer), (size_t)limit - 1);
    for (int i = 0; i < 5; i++) press({ch('z')});
    EXPECT_EQ(strlen(f.buffer), (size_t)limit);
    EXPECT_EQ(f.buffer[limit - 1], 'z');
    for (int i = 0; i < limit; i++) EXPECT_TRUE(f.buffer[i] >= 32 && f.buffer[i] <= 126);
    press({TAB});
  }
}

// The settings put into the fields follow the same rules: a login name with a space
// or accents keeps its letters and digits, a server name keeps its printable ASCII,
// and neither goes past its field.
TEST_F(LoginScreen, SettingsKeepTheFieldRules) {
  login[0] = 0;
  std::string host = "h\xC3\xA9llo." + std::string(60, 'x');
  config(("[network]\ndefault_host = " + host + "\nlogin = ann lee\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + "0123456789\n").c_str());
  login_init();
  EXPECT_EQ(std::string(ip), ("hllo." + std::string(60, 'x')).substr(0, 49));
  EXPECT_STREQ(login, "annlee0123456789");
}
