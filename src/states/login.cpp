// The login screen: plasma, the three-field dialog, the status line and the credits.
#include "states/login.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/protocol.h"
#include "core/main.h"
#include "net/network.h"

namespace {

// Palette indexes of the screen: the dialog's text and its background.
const int LOGIN_FG = 255;
const int LOGIN_BG = 1;

}  // namespace

char ip[50] = "127.0.0.1";
char login[17] = "";
char password[17] = "";
char message[256] = "ENTER:Connect F10:Map editor";

DIALOG login_dialog[7] = {
    {d_rtext_proc, 0, 100, 90, 12, LOGIN_FG, LOGIN_BG, 0, 0, 0, 0, (void *)"Server IP:", nullptr, nullptr},
    {d_rtext_proc, 0, 112, 90, 12, LOGIN_FG, LOGIN_BG, 0, 0, 0, 0, (void *)"Login:", nullptr, nullptr},
    {d_rtext_proc, 0, 124, 90, 12, LOGIN_FG, LOGIN_BG, 0, 0, 0, 0, (void *)"Password:", nullptr, nullptr},
    {d_edit_proc, 100, 100, 100, 12, LOGIN_FG, LOGIN_BG, 0, 0, 49, 0, ip, nullptr, nullptr},
    {d_edit_proc, 100, 112, 100, 12, LOGIN_FG, LOGIN_BG, 0, 0, 16, 0, login, nullptr, nullptr},
    {d_edit_proc, 100, 124, 100, 12, LOGIN_FG, LOGIN_BG, 0, 0, 16, 0, password, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

BITMAP *credits = nullptr;
int credits_scroll = 0;

namespace {

// The plasma: two distance tables of the 320 x 200 screen, four windows into them
// that the phases move, and a colour roll.
BITMAP *plasma_mask = nullptr;
unsigned char ptab1[64000], ptab2[64000];
int box_w = 160, box_h = 100;
float circle1, circle2, circle3, circle4, circle5, circle6, circle7, circle8;  // radians
long px1, py1, px2, py2, px3, py3, px4, py4;
long proll = 0;  // +1 per tick
PALETTE pal;
bool read_config = true;  // the network settings are read on the first entry only
int focus = LOGIN_FIELD_LOGIN;

void _calc_plasma_tab() {
  box_w = buf->w / 2;
  box_h = buf->h / 2;
  for (int i = 0; i < 200; i++) {
    for (int j = 0; j < 320; j++) {
      double d = sqrt((double)((box_h - i) * (box_h - i)) + 16 + (double)((box_w - j) * (box_w - j)));
      float dm = (float)(d - 4);
      ptab1[i * 320 + j] = (unsigned char)((long)((d - 4) * 5) & 0xff);
      ptab2[i * 320 + j] = (unsigned char)((long)((sin(dm / 9.5) + 1) * 90) & 0xff);
    }
  }
}

void _build_palette(RGB *p) {
  for (int i = 0; i < 256; i++) {
    double a = i * 0.0245436921875;
    p[i].r = (unsigned char)((cos(a + 0.5235987666666666) + 1) * 31);
    p[i].g = (unsigned char)((cos(a + 1.5707963) + 1) * 31);
    p[i].b = (unsigned char)((cos(a + 2.6179938333333332) + 1) * 31);
  }
  p[1].r = p[1].g = p[1].b = 0;
  p[255].r = p[255].g = p[255].b = 63;
}

// Renders data/credits.txt once: a line per font row, then the first 100 rows again
// below the text, so the 100-row window can wrap without a seam.
void _load_credits() {
  std::string text;
  FILE *f = fopen("data/credits.txt", "re");
  if (!f) {
    message_box("Couldn't find data/credits.txt");
  } else {
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    fclose(f);
  }
  int lines = 0;
  for (char ch : text)
    if (ch == '\n') lines++;
  credits = create_bitmap(100, font_height * lines + 100);
  clear_to_color(credits, LOGIN_BG);
  size_t start = 0;
  for (int i = 0; i < lines; i++) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (line.size() > 255) line.resize(255);
    textout_ex(credits, font, line.c_str(), 0, i * font_height, LOGIN_FG, LOGIN_BG);
    start = end + 1;
  }
  blit(credits, credits, 0, 0, 0, font_height * lines, 100, 100);
}

// A setting put into a field keeps only the characters the field takes, and no more
// than it holds.
void _take_setting(int field, const char *value) {
  char *out = (char *)login_dialog[field].dp;
  int max = login_dialog[field].d1, n = 0;
  for (const char *c = value; *c && n < max; c++)
    if (login_field_accepts(field, (unsigned char)*c)) out[n++] = *c;
  out[n] = 0;
}

void _set_focus(int field) {
  login_dialog[focus].flags &= ~D_GOTFOCUS;
  object_message(&login_dialog[focus], MSG_LOSTFOCUS, 0);
  focus = field;
  login_dialog[focus].flags |= D_GOTFOCUS;
  object_message(&login_dialog[focus], MSG_GOTFOCUS, 0);
}

void _connect() {
  // A second login on the same connection would end it: one at a time.
  if (connected) return;
  network_login(ip, login, password);
}

void _draw_plasma() {
  // The table windows are 160 by 100 wide; a larger mask would read past them.
  int mw = plasma_mask->w < 160 ? plasma_mask->w : 160;
  int mh = plasma_mask->h < 100 ? plasma_mask->h : 100;
  for (int i = 0; i < mh; i++) {
    const unsigned char *mask = plasma_mask->line[i];
    const unsigned char *t1 = ptab1 + (py1 + i) * 320 + px1;
    const unsigned char *t2 = ptab2 + (py2 + i) * 320 + px2;
    const unsigned char *t3 = ptab2 + (py3 + i) * 320 + px3;
    const unsigned char *t4 = ptab2 + (py4 + i) * 320 + px4;
    unsigned char *row0 = buf->line[2 * i];
    unsigned char *row1 = buf->line[2 * i + 1];
    for (int j = 0; j < mw; j++) {
      if (!mask[j]) continue;
      unsigned char v = (unsigned char)((t1[j] + proll + t2[j] + t3[j] + t4[j]) & 0xfe);
      row0[2 * j] = row0[2 * j + 1] = v;
      row1[2 * j] = row1[2 * j + 1] = v;
    }
  }
}

}  // namespace

// The protocol's login rule (common/protocol.h): printable ASCII in every field, and
// only letters and digits in the name.
bool login_field_accepts(int field, int c) {
  if (field == LOGIN_FIELD_LOGIN) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return login_field_char(c);
}

int login_focus() { return focus; }

bool login_handle_key(int c, int scancode) {
  switch (scancode) {
    case KEY_ENTER:
    case KEY_ENTER_PAD:
      _connect();
      return true;
    case KEY_ESC:
      close_game();  // quits, as the window's close button does
      return true;
    case KEY_F10:
      main_set_state(GAME_EDIT);
      return false;
  }
  // The field first, as the library's dialog player would offer it: editing keys as
  // a whole key, then the character, if the field's rule takes it.
  DIALOG *d = &login_dialog[focus];
  int combo = (scancode << 8) | (c <= 255 ? c : '^');
  if (object_message(d, MSG_CHAR, combo) & D_USED_CHAR) return true;
  if (c >= 32) {
    if (login_field_accepts(focus, c)) object_message(d, MSG_UCHAR, c);
    return true;
  }
  bool back = (scancode == KEY_TAB && (key_shifts & KB_SHIFT_FLAG)) || scancode == KEY_UP;
  bool forward = (scancode == KEY_TAB && !(key_shifts & KB_SHIFT_FLAG)) || scancode == KEY_DOWN;
  if (scancode == KEY_TAB) {
    // Tab goes round the three fields.
    _set_focus(back ? (focus == LOGIN_FIELD_IP ? LOGIN_FIELD_PASSWORD : focus - 1)
                    : (focus == LOGIN_FIELD_PASSWORD ? LOGIN_FIELD_IP : focus + 1));
  } else if (back && focus > LOGIN_FIELD_IP) {
    _set_focus(focus - 1);
  } else if (forward && focus < LOGIN_FIELD_PASSWORD) {
    _set_focus(focus + 1);
  }
  return true;
}

void login_init() {
  // Keys pressed while the previous screen faded out were meant for it (a second
  // Escape that left the game must not quit); keys from here on are the login
  // screen's, the ones typed during its fade-in too.
  clear_keybuf();
  set_palette(black_palette);
  _calc_plasma_tab();
  _build_palette(pal);

  plasma_mask = (BITMAP *)maindata[0].dat;
  _load_credits();
  credits_scroll = 0;

  gui_fg_color = LOGIN_FG;
  gui_bg_color = LOGIN_BG;
  gui_set_screen(buf);

  if (read_config) {
    read_config = false;
    _take_setting(LOGIN_FIELD_IP, get_config_string("network", "default_host", "127.0.0.1"));
    _take_setting(LOGIN_FIELD_LOGIN, get_config_string("network", "login", ""));
  }
  // The fields start with the cursor at the end of their text, as the dialog player
  // starts them.
  for (int i = 0; i < 6; i++) {
    login_dialog[i].flags &= ~D_GOTFOCUS;
    object_message(&login_dialog[i], MSG_START, 0);
  }
  focus = login[0] ? LOGIN_FIELD_PASSWORD : LOGIN_FIELD_LOGIN;
  login_dialog[focus].flags |= D_GOTFOCUS;

  if (conf_triplebuffer) {
    clear_to_color(page[0], LOGIN_BG);
    clear_to_color(page[1], LOGIN_BG);
  } else if (screen) {
    clear_to_color(screen, LOGIN_BG);
  }

  login_draw_all();
  main_update_screen();
  fade_in(pal, 8);
  main_drop_missed_ticks();
}

void login_run_logic() {
  circle1 += 1.0f / 300;
  circle2 -= 1.0f / 240;
  circle3 += 1.0f / 60;
  circle4 -= 1.0f / 120;
  circle5 += 1.0f / 60;
  circle6 -= 0.005f;
  circle7 += 0.025f;
  circle8 -= 1.0f / 300;
  proll++;

  long hw = box_w / 2, hh = box_h / 2;
  px2 = (long)(hw + sin(circle1) * hw);
  py2 = (long)(hh + cos(circle2) * hh);
  px1 = (long)(hw + cos(circle3) * hw);
  py1 = (long)(hh + sin(circle4) * hh);
  px3 = (long)(hw + cos(circle5) * hw);
  py3 = (long)(hh + sin(circle6) * hh);
  px4 = (long)(hw + cos(circle7) * hw);
  py4 = (long)(hh + sin(circle8) * hh);

  credits_scroll++;
  if (credits && credits_scroll > 2 * credits->h - 200) credits_scroll = 0;
}

void login_draw_all() {
  clear_to_color(buf, LOGIN_BG);
  if (plasma_mask && bitmap_color_depth(plasma_mask) == 8) _draw_plasma();
  gui_set_screen(buf);

  // Every waiting key, in the order typed: keys queue up during the fade-in and on
  // slow frames, and each must reach its field (or act) in turn.
  while (keypressed()) {
    int scancode = 0;
    int c = ureadkey(&scancode);
    if (!login_handle_key(c, scancode)) return;
  }

  for (int i = 0; i < 6; i++) object_message(&login_dialog[i], MSG_DRAW, 0);

  for (int m = 0; m < (int)strlen(password); m++)
    textout_ex(buf, font, "*", 100 + m * font_width, 124, LOGIN_FG, LOGIN_BG);
  textout_ex(buf, font, message, 0, 190, LOGIN_FG, LOGIN_BG);
  if (credits) blit(credits, buf, 0, credits_scroll / 2, 220, 100, 100, 100);
}

void login_cleanup() {
  if (credits) destroy_bitmap(credits);
  credits = nullptr;
  fade_out(8);
  main_drop_missed_ticks();
}

void login_setmessage(const char *msg, int len) {
  if (len < 0) len = 0;
  if (len > (int)sizeof message - 1) len = (int)sizeof message - 1;
  // A server's text is not zero-terminated; a caller's literal may be shorter than len.
  // The font draws printable ASCII; anything else (a cut UTF-8 sequence would make the
  // text reader run past the end) shows as '?'.
  int i = 0;
  for (; i < len && msg[i]; i++) message[i] = (msg[i] >= 32 && msg[i] <= 126) ? msg[i] : '?';
  message[i] = 0;
}
