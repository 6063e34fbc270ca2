// GUI elements of the play screen: the element list, sliding, hiding by dialog,
// keyboard focus, the dimming band, the GUI colour ramp and the simple kinds
// (windows, texts, numbers, pictures).
#include "gui/gui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lookup.h"
#include "core/main.h"
#include "world/palette.h"

std::list<GUIElement *> gui_list;
GUIElement *active = nullptr;
int gui_fade = 0;
int gui_recolor = 0;
bool gui_recolor_change = false;
BITMAP *corners = nullptr;
BITMAP *inv_tab = nullptr;

namespace {

GuiLinks links = {};

const int CORNERS_OBJECT = 2;  // objects of gfx/main.dat
const int INV_TAB_OBJECT = 5;
const int FADE_MAX = 40;       // band steps: 5 lines each
const int FADE_LINES = 5;
const int BAND_TABLE = 8;      // blending table of the band
const int RECOLOR_MAX = 60;
const int WINDOW_START = 8;    // a window opens from 8 x 8
const int START_X_SPEED = 6, START_Y_SPEED = 5;

// One coordinate's movement step: the whole speed, or the short rest.
int _approach(int at, int dest, int speed) {
  if (abs(dest - at) < speed) return dest;
  return at < dest ? at + speed : at - speed;
}

// Moves a size towards its destination by step, snapping on the short rest.
int _grow(int at, int dest, int step) {
  if (abs(dest - at) < step) return dest;
  return at < dest ? at + step : at - step;
}

}  // namespace

BITMAP *gui_main_bitmap(int n) {
  if (!maindata) return nullptr;
  for (int i = 0; i <= n; i++)
    if (maindata[i].type == DAT_END) return nullptr;
  return maindata[n].type == DAT_BITMAP ? (BITMAP *)maindata[n].dat : nullptr;
}

void gui_set_links(const GuiLinks &l) { links = l; }
const GuiLinks &gui_links() { return links; }
bool gui_combat_mode() { return links.combat_mode && *links.combat_mode; }
bool gui_menu_active() { return links.menu_active && *links.menu_active; }

bool gui_player(GuiPlayer *out) {
  memset(out, 0, sizeof *out);
  return links.player && links.player(out);
}

void gui_send_packet(const unsigned char *msg, int length) {
  if (links.send_packet) links.send_packet(msg, length);
}

GUIElement::GUIElement(int _x, int _y, int _w, int _h, int _dx, int _dy, int _dialog)
    : x(_x), y(_y), w(_w), h(_h), dialog(_dialog), dx(_dx), dy(_dy), nx(_dx), ny(_dy), remove(false),
      remove_at_dest(false), x_speed(START_X_SPEED), y_speed(START_Y_SPEED) {
  gui_list.push_back(this);
}

void GUIElement::think() {
  x = _approach(x, dx, x_speed);
  y = _approach(y, dy, y_speed);
  if (remove_at_dest && x == dx && y == dy) remove = true;
}

void gui_init() {
  corners = gui_main_bitmap(CORNERS_OBJECT);
  inv_tab = gui_main_bitmap(INV_TAB_OBJECT);
  gui_fade = 0;
  // The palette keeps the ramp from now on, also across its reloads.
  gui_loadpalette();
}

void gui_think() {
  if (gui_combat_mode()) {
    if (gui_recolor < RECOLOR_MAX) {
      gui_recolor++;
      gui_recolor_change = true;
    }
  } else if (gui_recolor > 0) {
    gui_recolor--;
    gui_recolor_change = true;
  }
  if (gui_menu_active()) {
    if (gui_fade < FADE_MAX) gui_fade++;
  } else if (gui_fade > 0) {
    gui_fade--;
  }
  for (GUIElement *e : gui_list) e->think();
  for (auto it = gui_list.begin(); it != gui_list.end();) {
    GUIElement *e = *it;
    if (!e->remove) {
      ++it;
      continue;
    }
    it = gui_list.erase(it);
    if (active == e) active = nullptr;
    delete e;
  }
}

void gui_draw() {
  if (gui_fade != 0) {
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    color_map = &trans_map[BAND_TABLE];
    int half = FADE_LINES * gui_fade / 2;
    rectfill(buf, 0, buf->h / 2 - half, buf->w, buf->h / 2 + half, GUI_BAND);
    solid_mode();
  }
  for (GUIElement *e : gui_list) e->draw();
  if (gui_recolor_change) {
    gui_recolor_change = false;
    gui_loadpalette();
    if (screen) set_palette_range(current_palette, GUI_RAMP_FIRST, GUI_RAMP_LAST + 1, 0);
  }
}

void gui_cleanup() {
  // Each element may forget itself in pointers kept elsewhere while it goes; the
  // list is emptied first so that none of them sees a half-deleted list.
  std::list<GUIElement *> doomed;
  doomed.swap(gui_list);
  active = nullptr;
  for (GUIElement *e : doomed) delete e;
  // The next session starts calm: the ramp blue, no band.
  gui_recolor = 0;
  gui_recolor_change = false;
  gui_fade = 0;
}

void gui_hide(int dialog_num, int dir, bool rem, int xspd, int yspd) {
  for (GUIElement *e : gui_list) {
    if (e->dialog != dialog_num) continue;
    switch (dir) {
      case GUI_UP:
        e->dy = -(e->h + 1);
        break;
      case GUI_RIGHT:
        e->dx = buf->w + 1;
        break;
      case GUI_DOWN:
        e->dy = buf->h + 1;
        break;
      case GUI_LEFT:
        e->dx = -(e->w + 1);
        break;
      default:
        break;
    }
    e->x_speed = xspd;
    e->y_speed = yspd;
    e->remove_at_dest = rem;
  }
}

void gui_unhide(int dialog_num) {
  for (GUIElement *e : gui_list) {
    if (e->dialog != dialog_num) continue;
    e->dx = e->nx;
    e->dy = e->ny;
  }
}

void gui_handle_keypress(int key) {
  if (active) active->handle_keypress(key);
}

void gui_handle_packet(const unsigned char *msg, int l) {
  if (active) active->handle_packet(msg, l);
}

int gui_get_help_page() { return active ? active->get_help_page() : 0; }

RGB gui_ramp_color(int k, int r) {
  RGB c;
  c.r = (unsigned char)(3.0 * k * r / 61.0);
  c.g = (unsigned char)(2.0 * k * (RECOLOR_MAX - r) / 61.0);
  c.b = (unsigned char)(3.0 * k * (RECOLOR_MAX - r) / 61.0);
  c.filler = 0;
  return c;
}

void gui_loadpalette() {
  // The palettes are the palette module's: it keeps the ramp and writes it again
  // after every reload.
  RGB ramp[GUI_RAMP_LAST - GUI_RAMP_FIRST + 1];
  for (int i = GUI_RAMP_FIRST; i <= GUI_RAMP_LAST; i++) ramp[i - GUI_RAMP_FIRST] = gui_ramp_color(GUI_RAMP_LAST - i, gui_recolor);
  palette_set_gui_ramp(ramp);
}

void hotkey_reset() {}

// ---------------------------------------------------------------- windows

GUIWindow::GUIWindow(int _x, int _y, int _w, int _h, int _dx, int _dy, int _dialog, bool _fill)
    : GUIElement(_x, _y, _w, _h, _dx, _dy, _dialog), current_w(WINDOW_START), current_h(WINDOW_START),
      dest_w(_w), dest_h(_h), fill(_fill) {}

void GUIWindow::think() {
  GUIElement::think();
  current_w = _grow(current_w, dest_w, w / 8 + 1);
  current_h = _grow(current_h, dest_h, h / 8 + 1);
}

void GUIWindow::draw() {
  int x1 = x + (w - current_w) / 2, y1 = y + (h - current_h) / 2;
  int x2 = x1 + current_w, y2 = y1 + current_h;
  int step = (int)((current_h - 4) * 0.0625) + 1;
  int L = x1 > 0 ? x1 : 0, T = y1 > 0 ? y1 : 0;
  if (x2 <= 0 || y2 <= 0 || L >= buf->w - 1 || T >= buf->h - 1) return;
  int R = x2 >= buf->w ? buf->w - 1 : x2;
  int B = y2 >= buf->h ? buf->h - 1 : y2;

  if (corners) {
    masked_blit(corners, buf, 0, 0, L, T, 4, 4);
    masked_blit(corners, buf, 4, 0, R - 2, T, 4, 4);
    masked_blit(corners, buf, 0, 4, L, B - 2, 4, 4);
    masked_blit(corners, buf, 4, 4, R - 2, B - 2, 4, 4);
  }
  for (int c = L + 2; c < R - 2; c++) {
    buf->line[T][c] = GUI_BORDER_OUTER;
    buf->line[B][c] = GUI_BORDER_OUTER;
    buf->line[T + 1][c] = GUI_TEXT;
    buf->line[B - 1][c] = GUI_TEXT;
  }
  for (int j = T + 2; j < B - 1; j++) {
    buf->line[j][L] = GUI_BORDER_OUTER;
    buf->line[j][R] = GUI_BORDER_OUTER;
    buf->line[j][L + 1] = GUI_TEXT;
    buf->line[j][R - 1] = GUI_TEXT;
    if (fill && L + 2 <= R - 2) hline(buf, L + 2, j, R - 2, GUI_RAMP_FIRST + (j - y1 - 2) / step);
  }
}

// ---------------------------------------------------------------- text, numbers, pictures

GUIText::GUIText(int _x, int _y, int _w, int _h, int _dx, int _dy, int _color, const char *_text, int _dialog)
    : GUIElement(_x, _y, _w, _h, _dx, _dy, _dialog), color(_color) {
  size_t n = strlen(_text);
  if (n > (size_t)MAX_TEXT) {
    message_box("ERROR: too long string passed to GUIText\n");
    n = MAX_TEXT;
  }
  memcpy(text, _text, n);
  text[n] = 0;
}

static void _shadowed_text(const char *s, int x, int y, int color) {
  textout_ex(buf, font, s, x + 2, y + 2, GUI_SHADOW, -1);
  textout_ex(buf, font, s, x, y, color, -1);
}

void GUIText::draw() { _shadowed_text(text, x, y, color); }

GUINumber::GUINumber(int _x, int _y, int _w, int _h, int _dx, int _dy, int _color, const unsigned *target,
                     int _dialog)
    : GUIElement(_x, _y, _w, _h, _dx, _dy, _dialog), color(_color), target_int(target), target_short(nullptr) {}

GUINumber::GUINumber(int _x, int _y, int _w, int _h, int _dx, int _dy, int _color, const unsigned short *target,
                     int _dialog)
    : GUIElement(_x, _y, _w, _h, _dx, _dy, _dialog), color(_color), target_int(nullptr), target_short(target) {}

unsigned GUINumber::value() const {
  if (target_int) return *target_int;
  if (target_short) return *target_short;
  return 0;
}

void GUINumber::draw() {
  // Any 32-bit value fits: ten digits and the terminator.
  char s[12];
  snprintf(s, sizeof s, "%u", value());
  _shadowed_text(s, x, y, color);
}

GUIImage::GUIImage(int _x, int _y, int _dx, int _dy, BITMAP *_image, int _dialog)
    : GUIElement(_x, _y, _image ? _image->w : 0, _image ? _image->h : 0, _dx, _dy, _dialog), image(_image) {}

void GUIImage::draw() {
  if (image) draw_sprite(buf, image, x, y);
}
