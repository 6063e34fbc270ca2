// Damage numbers and flying text over characters: the digit bitmaps, their scaled
// outline drawing, Damage and FlashText.
#include "effects/damage.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/lookup.h"
#include "core/main.h"
#include "world/palette.h"

// Digit bitmaps are made once per play state and drawn as outlines only, scaled and blended into
// buf. A Damage holds its digits and grows, shrinks and falls in fx, fy, drawing on the top pass.
// A FlashText follows its target's position each tick and draws letter by letter with a one-pixel
// shadow.
BITMAP *numbers[10];
BITMAP *chat = nullptr;

static const int DIGIT_W = 5, DIGIT_H = 12;
static const int DIGIT_INK = 255;          // the digits' own colour; only its edges are drawn
static const int MAIN_DAT_CHAT = 3;        // speech bubble in gfx/main.dat
static const int DAMAGE_TRANS_TABLE = 2;
static const int TOP_SORT_Y = 64000;       // after every ordinary object
static const float DAMAGE_GROW = 0.2f;     // scale step per tick
static const float DAMAGE_GRAVITY = 0.2f;  // pixels per tick, per tick
static const int FLASH_TICKS = 120;
static const int FLASH_FLIGHT = 30;        // ticks of flying in, and of flying out
static const int FLASH_DISTANCE = 160;     // pixels flown
static const int FLASH_FIRST_COLOR = 240, FLASH_LAST_COLOR = 255;

void damage_init() {
  // Frees bitmaps from an earlier init so a second call does not leak them.
  damage_cleanup();
  for (int i = 0; i < 10; i++) {
    numbers[i] = create_bitmap_ex(8, DIGIT_W, DIGIT_H);
    clear_to_color(numbers[i], 0);
    textprintf_ex(numbers[i], font, 0, 0, DIGIT_INK, 0, "%d", i);
  }
  chat = nullptr;
  if (maindata) {
    // Index 3 is read only when no DAT_END comes at or before it, so a shorter datafile leaves
    // chat null.
    for (int i = 0; i <= MAIN_DAT_CHAT; i++)
      if (maindata[i].type == DAT_END) return;
    if (maindata[MAIN_DAT_CHAT].type == DAT_BITMAP) chat = (BITMAP *)maindata[MAIN_DAT_CHAT].dat;
  }
}

void damage_cleanup() {
  for (BITMAP *&b : numbers) {
    if (b) destroy_bitmap(b);
    b = nullptr;
  }
}

void _draw_scaled_border(BITMAP *source, BITMAP *dest, int x, int y, float scale, int color) {
  if (!source || !dest || !(scale > 0)) return;
  int w = (int)(source->w * scale), h = (int)(source->h * scale);
  // A number fully off the bitmap draws nothing.
  if (x >= dest->w || y >= dest->h || x + w < 0 || y + h < 0) return;
  int first_col = x < 0 ? -x : 0;
  int first_row = y < 0 ? -y : 0;
  // Clamping stops one short of the right and bottom edges, so the last column and row are never
  // drawn.
  if (x + w >= dest->w) w = dest->w - x - 1;
  if (y + h >= dest->h) h = dest->h - y - 1;
  if (w <= 0 || h <= 0) return;
  const unsigned char ink = (unsigned char)color;
  // The source value above each column; unchanged runs are skipped.
  std::vector<int> above(w, 0);
  for (int i = first_row; i < h; i++) {
    // Nearest-neighbour lookup: each destination pixel maps back to source pixel (j / scale, i /
    // scale).
    int sy = (int)(i / scale);
    if (sy >= source->h) sy = source->h - 1;
    const unsigned char *src = source->line[sy];
    unsigned char *out = dest->line[y + i] + x;
    int left = 0;
    for (int j = first_col; j < w; j++) {
      int sx = (int)(j / scale);
      if (sx >= source->w) sx = source->w - 1;
      int s = src[sx];
      // A pixel is drawn only where its source value differs from the one to its left or above it;
      // left starts at 0 on each row and above at 0 for the first row, so ink touching the edge is
      // outlined too.
      if (s == left && s == above[j]) continue;
      above[j] = s;
      left = s;
      // The outline blends the destination colour with the ink colour through the current
      // color_map, here a trans_map table.
      out[j] = color_map->data[out[j]][ink];
    }
  }
}

Damage::Damage(unsigned int v, int c, int startx, int starty, float _vx, float _vy) {
  reverse_scale = false;
  x = startx;
  y = starty;
  fx = (float)startx;
  fy = (float)starty;
  sort_y = TOP_SORT_Y;
  scale = 0.1f;
  value = v;
  color = c;
  vx = _vx;
  vy = _vy;
  len = 0;
  unsigned int p = 1;
  // Digits are taken least significant first; len ends one past the highest non-zero digit. For v
  // = 105, str is 5, 0, 1, 0, 0, 0 and len is 3; v = 0 gives len 0.
  for (int i = 0; i < 6; i++, p *= 10) {
    str[i] = (char)((v / p) % 10);
    if (str[i]) len = i + 1;
  }
}

void Damage::setx(int v) {
  x = v;
  fx = (float)v;
}

void Damage::sety(int v) {
  y = v;
  sort_y = v;
  fy = (float)v;
}

void Damage::think() {
  if (show_delay != 0) {
    show_delay--;
    return;
  }
  // From 0.1 the scale rises by 0.2 each tick; after 25 ticks it reaches 5.1, passes 5 and turns
  // to shrinking, then removal follows once it falls below 0.1.
  float s = reverse_scale ? scale - DAMAGE_GROW : scale + DAMAGE_GROW;
  scale = s;
  fx += vx;
  fy += vy;
  vy += DAMAGE_GRAVITY;
  if (s > 5.0f) reverse_scale = true;
  if (s < 0.1f) remove = true;
}

void Damage::draw_top() {
  if (remove || show_delay != 0) return;
  color_map = &trans_map[DAMAGE_TRANS_TABLE];
  float W = numbers[0] ? numbers[0]->w * scale : DIGIT_W * scale;
  float H = numbers[0] ? numbers[0]->h * scale : DIGIT_H * scale;
  int Y = (int)fy - cam_y - (int)(H * 0.5);
  for (int i = 0; i < len; i++) {
    // Digit i is placed i + 1 widths left of the right end of a row centred on fx; for len 3 and W
    // 5, digit 0 starts at fx + 2 and digit 2 at fx - 8.
    int X = (int)fx - cam_x - (int)((i + 1) * W) + (int)(len * W * 0.5);
    _draw_scaled_border(numbers[(int)str[i]], buf, X, Y, scale, color);
  }
}

FlashText::FlashText(const char *t, Object *targ) : target(targ) {
  snprintf(text, sizeof text, "%s", t ? t : "");
  l = (int)strlen(text);
  if (targ) {
    x = targ->x;
    y = targ->y - 32;
  }
  sort_y = TOP_SORT_Y;
  phase = 0;
  color = FLASH_FIRST_COLOR;
}

void FlashText::think() {
  // Once the target is gone the text finishes where it last was.
  if (target) {
    // Centres the text assuming 5-pixel letters, plus 8 towards the middle of a 16-pixel sprite.
    x = target->x - (l / 2) * 5 + 8;
    y = target->y - 32;
  }
  phase++;
  // Colour moves one index every 5 ticks and wraps from 255 back to 240.
  if (phase % 5 == 0) color++;
  if (color > FLASH_LAST_COLOR) color = FLASH_FIRST_COLOR;
  if (phase > FLASH_TICKS) remove = true;
}

void FlashText::draw_top() {
  char letter[2] = {0, 0};
  for (int k = 0; k < l; k++) {
    int offset;
    // While flying in, letter k sits at k + 160 at phase 0 and slides left; while staying, letters
    // are 5 pixels apart; while flying out, the offset goes from k towards k - 160 by phase 120.
    if (phase < FLASH_FLIGHT)
      offset = k + FLASH_DISTANCE - (int)((float)phase / FLASH_FLIGHT * FLASH_DISTANCE);
    else if (phase <= FLASH_TICKS - FLASH_FLIGHT)
      offset = 5 * k;
    else
      offset = k + (int)((float)(phase - (FLASH_TICKS - FLASH_FLIGHT)) / FLASH_FLIGHT * -FLASH_DISTANCE);
    letter[0] = text[k];
    int sx = x - cam_x + offset, sy = y - cam_y;
    // A black copy one pixel down and right gives each letter a shadow.
    textout_ex(buf, font, letter, sx + 1, sy + 1, 0, -1);
    textout_ex(buf, font, letter, sx, sy, color, -1);
  }
}
