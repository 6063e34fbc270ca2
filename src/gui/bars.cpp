// The HP, MP and stamina bars with the aura gauge in the top-left panel, and the
// frame of the hotkey cooldown panel beside it.
#include "gui/bars.h"

#include <cmath>
#include <cstdlib>

#include "core/main.h"

GUIBar *hpbar = nullptr, *mpbar = nullptr;

namespace {

const int BAR_HP_COLOR = 248, BAR_MP_COLOR = 246, BAR_ST_COLOR = 244;
const unsigned STAMINA_MAX = 100;
const int AURA_W = 6, AURA_H = 12;
const int AURA_RED = 247, AURA_GREEN = 241, AURA_BLUE = 245;  // columns; markers and bubbles one higher
const int BUBBLE_CHANCE = 5000;  // a triple of bubbles when rand() % 5000 < energy
const signed char EVEN[3] = {33, 33, 34};  // shown without a player

// Where a bar whose destructor runs is kept elsewhere, it is forgotten there.
void _forget(GUIBar *b) {
  if (hpbar == b) hpbar = nullptr;
  if (mpbar == b) mpbar = nullptr;
}

// Top row of a column showing p per cent of an h-pixel gauge at y.
int _column_top(int y, int h, int p) { return y + (int)(h - (double)(p * h) / 100.0); }

void _pixel(int x, int y, int color) {
  if (x >= 0 && y >= 0 && x < buf->w && y < buf->h) buf->line[y][x] = (unsigned char)color;
}

void _rise(std::list<_AuraBubble> &bubbles, int h) {
  for (_AuraBubble &b : bubbles) b.h += b.v;
  bubbles.remove_if([h](const _AuraBubble &b) { return b.h > h; });
}

void _add_bubble(std::list<_AuraBubble> &bubbles, int first_column) {
  _AuraBubble b;
  b.h = 0;
  b.v = (rand() % 10) / 100.0f + 0.02f;
  b.offset = first_column + rand() % 2;
  bubbles.push_back(b);
}

// The marker at the target level, and the bubbles still below it.
void _marker(int x, int y, int h, int column, int p, const std::list<_AuraBubble> &bubbles, int color) {
  int top = _column_top(y, h, p);
  _pixel(x + column, top, color);
  _pixel(x + column + 1, top, color);
  double limit = (double)(p * h) / 100.0;
  for (const _AuraBubble &b : bubbles)
    if (b.h < limit) _pixel(x + b.offset, y + h - (int)b.h, color);
}

}  // namespace

GUIBar::GUIBar(int _x, int _y, int _w, int _dx, int _dy, int _color, const unsigned *_target, unsigned _max,
               int _dialog)
    : GUIElement(_x, _y, _w, 2, _dx, _dy, _dialog), current_pos(0), dest_pos(_w), color(_color), max(_max),
      target(_target) {}

GUIBar::~GUIBar() { _forget(this); }

void GUIBar::think() {
  GUIElement::think();
  if (current_pos < dest_pos)
    current_pos++;
  else if (current_pos > dest_pos)
    current_pos--;
  // Without a maximum there is no share to show: the bar empties.
  double share = (max && target) ? std::trunc((double)*target / (double)max * w) : 0.0;
  // A share past the whole length drains the bar.
  dest_pos = share > w ? 0 : (int)share;
}

void GUIBar::draw() {
  hline(buf, x, y, x + w, GUI_DARK);
  hline(buf, x, y, x + current_pos, color);
  hline(buf, x, y + 1, x + current_pos, color - 1);
}

GUIAuraDisplay::GUIAuraDisplay(int _x, int _y, int _dx, int _dy, int _dialog)
    : GUIElement(_x, _y, AURA_W, AURA_H, _dx, _dy, _dialog) {}

GUIAuraDisplay::~GUIAuraDisplay() {
  bubbles_r.clear();
  bubbles_g.clear();
  bubbles_b.clear();
}

void GUIAuraDisplay::think() {
  GUIElement::think();
  GuiPlayer p;
  int energy = gui_player(&p) && p.energy ? *p.energy : 0;
  if (rand() % BUBBLE_CHANCE < energy) {
    _add_bubble(bubbles_r, 0);
    _add_bubble(bubbles_g, 2);
    _add_bubble(bubbles_b, 4);
  }
  _rise(bubbles_r, h);
  _rise(bubbles_g, h);
  _rise(bubbles_b, h);
}

void GUIAuraDisplay::draw() {
  GuiPlayer p;
  bool have = gui_player(&p);
  const signed char *cur = have && p.aura_current ? p.aura_current : EVEN;
  const signed char *tgt = have && p.aura_target ? p.aura_target : EVEN;

  rectfill(buf, x, y, x + w - 1, y + h, GUI_DARK);
  rect(buf, x, _column_top(y, h, cur[0]), x + 1, y + h, AURA_RED);
  rect(buf, x + 2, _column_top(y, h, cur[1]), x + 3, y + h, AURA_GREEN);
  // Blue shows one less, so that the three columns of an even split stand level.
  rect(buf, x + 4, _column_top(y, h, cur[2] - 1), x + 5, y + h, AURA_BLUE);
  if (x < 0 || y < 0) return;
  _marker(x, y, h, 0, tgt[0], bubbles_r, AURA_RED + 1);
  _marker(x, y, h, 2, tgt[1], bubbles_g, AURA_GREEN + 1);
  _marker(x, y, h, 4, tgt[2] - 1, bubbles_b, AURA_BLUE + 1);
}

void gui_hp_display() {
  GuiPlayer p;
  gui_player(&p);
  new GUIWindow(0, 0, 90, 16, 0, 0, DIALOG_HP, true);
  hpbar = new GUIBar(2, 4, 80, 2, 4, BAR_HP_COLOR, p.hp, p.mhp ? *p.mhp : 0, DIALOG_HP);
  mpbar = new GUIBar(2, 8, 80, 2, 8, BAR_MP_COLOR, p.mp, p.mmp ? *p.mmp : 0, DIALOG_HP);
  new GUIBar(2, 12, 80, 2, 12, BAR_ST_COLOR, p.st, STAMINA_MAX, DIALOG_HP);
  new GUIAuraDisplay(82, 2, 82, 2, DIALOG_HP);
  new GUIWindow(90, 0, 36, 16, 90, 0, DIALOG_SKILL, true);
  // The cooldowns inside this frame come with the hotkeys.
}

void gui_set_bar_maxima(unsigned mhp, unsigned mmp) {
  if (hpbar) hpbar->max = mhp;
  if (mpbar) mpbar->max = mmp;
}
