// Damage numbers and flying text over characters: the digit bitmaps, their scaled
// outline drawing, Damage and FlashText.
#pragma once
#include <allegro.h>

#include "world/object.h"

extern BITMAP *numbers[10];  // one 5 x 12 bitmap per decimal digit, made by damage_init
extern BITMAP *chat;         // the speech bubble (main datafile object 3), owned by the datafile

// Play state start and end. damage_init needs the game font (and maindata for chat).
void damage_init();
void damage_cleanup();

// Draws a one-pixel outline of every colour change of source, scaled by scale, at
// (x, y) in dest: each outline pixel becomes color_map->data[dest pixel][color].
void _draw_scaled_border(BITMAP *source, BITMAP *dest, int x, int y, float scale, int color);

// A number that pops out at (startx, starty), swells to 5.1 times its size and
// shrinks away while it falls; 50 visible ticks. Only the six lowest digits show,
// and 0 shows nothing.
class Damage : public Object {
 public:
  bool reverse_scale;  // shrinking
  float scale;         // digit size factor, from 0.1
  float fx, fy;        // centre of the number, world pixels
  unsigned int value;
  float vx, vy;        // pixels per tick; vy grows by 0.2 a tick
  int color;           // palette index of the outlines
  int len;             // digits drawn, 0..6
  char str[6];         // digits 0..9, least significant first

  Damage(unsigned int v, int c, int startx, int starty, float _vx, float _vy);
  void setx(int v) override;
  void sety(int v) override;
  void think() override;
  void draw_top() override;
};

// A short text (at most 49 characters) that flies in from the right over an
// object, stays from tick 30 to 90 and flies out to the left; 121 ticks. Once the
// object is deleted the text keeps its last place.
class FlashText : public Object {
 public:
  int phase;         // ticks since creation
  int l;             // length of text
  ObjectRef target;  // followed, not owned
  char text[50];
  int color;         // cycles 240..255, one step every 5 ticks

  FlashText(const char *t, Object *targ);
  void think() override;
  void draw_top() override;
};
