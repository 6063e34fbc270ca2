// The HP, MP and stamina bars with the aura gauge in the top-left panel, and the
// frame of the hotkey cooldown panel beside it.
#pragma once
#include <list>

#include "gui/gui.h"

// A 2-pixel-high bar gliding one pixel per tick towards its value's share of w.
class GUIBar : public GUIElement {
 public:
  int current_pos;  // filled pixels drawn now
  int dest_pos;     // filled pixels it is heading for
  int color;        // top row; the second row uses color - 1
  unsigned max;     // the value that fills the bar (a copy; 0 shows an empty bar)
  const unsigned *target;

  GUIBar(int x, int y, int w, int dx, int dy, int color, const unsigned *target, unsigned max, int dialog);
  ~GUIBar() override;
  void think() override;
  void draw() override;
};

struct _AuraBubble {
  float h;     // pixels above the bottom of the gauge
  float v;     // rise per tick
  int offset;  // column from the gauge's left edge: 0..1 red, 2..3 green, 4..5 blue
};

// Three columns (red, green, blue) showing the aura now, its target as a marker,
// and bubbles rising at a rate set by the energy.
class GUIAuraDisplay : public GUIElement {
 public:
  std::list<_AuraBubble> bubbles_r, bubbles_g, bubbles_b;

  GUIAuraDisplay(int x, int y, int dx, int dy, int dialog);
  ~GUIAuraDisplay() override;
  void think() override;
  void draw() override;
};

extern GUIBar *hpbar, *mpbar;  // not owning; null while they do not exist

// Builds the bar panel (dialog 100) and the cooldown panel's frame (dialog 101).
void gui_hp_display();
// New maxima of the HP and MP bars (the server's message 15).
void gui_set_bar_maxima(unsigned mhp, unsigned mmp);
