// The login screen: plasma, the three-field dialog, the status line and the credits.
#include "states/login.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "states/edit.h"
#include "core/main.h"
#include "net/network.h"

// Palette indexes of the screen: the dialog's text and its background.
static const int LOGIN_FG = 255;
static const int LOGIN_BG = 1;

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
DIALOG_PLAYER *login_dialog_player = nullptr;

BITMAP *credits = nullptr;
int credits_scroll = 0;
BITMAP *plasma_mask = nullptr;
unsigned char ptab1[64000], ptab2[64000];
int box_w = 160, box_h = 100;
float circle1, circle2, circle3, circle4, circle5, circle6, circle7, circle8;
long px1, py1, px2, py2, px3, py3, px4, py4;
long proll = 0;
PALETTE pal;
bool read_config = true;

void calc_plasma_tab() {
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

void login_build_palette(RGB *p) {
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
static void _load_credits() {
  std::string text;
  FILE *f = fopen("data/credits.txt", "r");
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

void login_init() {
  set_palette(black_palette);
  calc_plasma_tab();
  login_build_palette(pal);

  plasma_mask = (BITMAP *)maindata[0].dat;
  _load_credits();
  credits_scroll = 0;

  gui_fg_color = LOGIN_FG;
  gui_bg_color = LOGIN_BG;

  if (read_config) {
    read_config = false;
    snprintf(ip, sizeof ip, "%s", get_config_string("network", "default_host", "127.0.0.1"));
    snprintf(login, sizeof login, "%s", get_config_string("network", "login", ""));
  }
  for (int i = 3; i <= 5; i++) login_dialog[i].d2 = (int)strlen((const char *)login_dialog[i].dp);
  int focus = login[0] ? 5 : 4;
  for (int i = 0; i < 6; i++) login_dialog[i].flags &= ~D_GOTFOCUS;
  if (timer_driver) {
    login_dialog_player = init_dialog(login_dialog, focus);
  } else {
    // The dialog player needs the library's timer, which a headless run lacks; the
    // objects still draw themselves, with the focus marked as the player would.
    login_dialog[focus].flags |= D_GOTFOCUS;
  }

  if (conf_triplebuffer) {
    clear_to_color(page[0], LOGIN_BG);
    clear_to_color(page[1], LOGIN_BG);
  } else if (screen) {
    clear_to_color(screen, LOGIN_BG);
  }

  login_draw_all();
  main_update_screen();
  fade_in(pal, 8);
  timer = 0;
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

static void _draw_plasma() {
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

void login_draw_all() {
  clear_to_color(buf, LOGIN_BG);
  if (plasma_mask && bitmap_color_depth(plasma_mask) == 8) _draw_plasma();
  gui_set_screen(buf);

  if (keypressed()) {
    int k = readkey();
    switch (k >> 8) {
      case KEY_ENTER:
        network_login(ip, login, password);
        break;
      case KEY_ESC:
        shutdown_flag = true;
        break;
      case KEY_F10:
        if (credits) destroy_bitmap(credits);
        credits = nullptr;
        if (login_dialog_player) shutdown_dialog(login_dialog_player);
        login_dialog_player = nullptr;
        fade_out(8);
        game_state = GAME_EDIT;
        timer = 0;
        edit_init();
        return;
      default:
        simulate_keypress(k);
        break;
    }
  }

  if (login_dialog_player) {
    update_dialog(login_dialog_player);
    broadcast_dialog_message(MSG_DRAW, 0);
  } else {
    for (int i = 0; i < 6; i++) login_dialog[i].proc(MSG_DRAW, &login_dialog[i], 0);
  }

  for (int m = 0; m < (int)strlen(password); m++)
    textout_ex(buf, font, "*", 100 + m * font_width, 124, LOGIN_FG, LOGIN_BG);
  textout_ex(buf, font, message, 0, 190, LOGIN_FG, LOGIN_BG);
  if (credits) blit(credits, buf, 0, credits_scroll / 2, 220, 100, 100, 100);
}

void login_cleanup() {
  if (credits) destroy_bitmap(credits);
  credits = nullptr;
  if (login_dialog_player) shutdown_dialog(login_dialog_player);
  login_dialog_player = nullptr;
  fade_out(8);
  timer = 0;
}

void login_setmessage(const char *msg, int len) {
  if (len < 0) len = 0;
  if (len > (int)sizeof message - 1) len = (int)sizeof message - 1;
  // A server's text is not zero-terminated; a caller's literal may be shorter than len.
  int i = 0;
  for (; i < len && msg[i]; i++) message[i] = msg[i];
  message[i] = 0;
}
