// The master palette: every fixed colour index the client uses gets its role's colour,
// and the tileset ranges hold ramps for ground, water, stone and foliage.
#include "assets.h"

static void _set(RGB *pal, int i, int r, int g, int b) {
  pal[i].r = (unsigned char)r;
  pal[i].g = (unsigned char)g;
  pal[i].b = (unsigned char)b;
}

// n entries from (r0, g0, b0) to (r1, g1, b1), components 0..63.
static void _ramp(RGB *pal, int first, int n, int r0, int g0, int b0, int r1, int g1, int b1) {
  for (int i = 0; i < n; i++) {
    float t = n > 1 ? (float)i / (n - 1) : 0;
    _set(pal, first + i, (int)(r0 + (r1 - r0) * t + 0.5f), (int)(g0 + (g1 - g0) * t + 0.5f),
         (int)(b0 + (b1 - b0) * t + 0.5f));
  }
}

// Eight hue pairs (darker, brighter) for hotkeys, flowers and banners; the entries
// 16 above them are the same hues lightened (the hotkeys' highlights).
static void _hues(RGB *pal, int first, const int (*hue)[3]) {
  for (int h = 0; h < 8; h++) {
    int r = hue[h][0], g = hue[h][1], b = hue[h][2];
    _set(pal, first + 2 * h, r * 2 / 3, g * 2 / 3, b * 2 / 3);
    _set(pal, first + 2 * h + 1, r, g, b);
    _set(pal, first + 16 + 2 * h, r + (63 - r) / 2, g + (63 - g) / 2, b + (63 - b) / 2);
    _set(pal, first + 16 + 2 * h + 1, r + (63 - r) * 3 / 4, g + (63 - g) * 3 / 4, b + (63 - b) * 3 / 4);
  }
}

void build_palette(AssetContext &, RGB *pal) {
  _set(pal, 0, 0, 0, 0);
  _ramp(pal, 1, 15, 5, 5, 6, 58, 58, 60);        // 1..15 stone greys
  _ramp(pal, 16, 16, 3, 10, 3, 34, 50, 16);      // 16..31 grass
  _ramp(pal, 32, 16, 2, 5, 16, 34, 50, 60);      // 32..47 water (tinted in sky-less maps)
  _ramp(pal, 48, 16, 9, 5, 2, 54, 42, 28);       // 48..63 earth and wood
  _ramp(pal, 64, 16, 2, 7, 4, 24, 42, 14);       // 64..79 foliage
  _ramp(pal, 80, 16, 5, 5, 9, 42, 42, 50);       // 80..95 slate (dungeon stone)
  _set(pal, 80, 46, 22, 54);                     // monster particles: violet
  _set(pal, 81, 42, 50, 58);                     // horizon haze
  _ramp(pal, 96, 16, 18, 12, 5, 62, 57, 42);     // 96..111 sand and sandstone
  _ramp(pal, 112, 16, 12, 3, 2, 60, 36, 26);     // 112..127 brick and roof tiles
  // 128..143 fire and light: 136 hit sparks, 138 regeneration, 140 damage numbers.
  _ramp(pal, 128, 6, 14, 2, 0, 56, 20, 2);
  _ramp(pal, 134, 10, 60, 30, 4, 63, 63, 46);
  static const int hues_a[8][3] = {{54, 10, 10}, {60, 32, 6},  {60, 54, 10}, {16, 50, 16},
                                   {10, 48, 50}, {14, 22, 58}, {30, 22, 40}, {54, 14, 44}};
  static const int hues_b[8][3] = {{60, 30, 40}, {10, 42, 36}, {40, 58, 10}, {56, 44, 12},
                                   {24, 44, 62}, {42, 32, 60}, {50, 22, 10}, {54, 52, 44}};
  _hues(pal, 144, hues_a);  // 144..175; 156 is the menu's dimming band
  _hues(pal, 176, hues_b);  // 176..207
  _ramp(pal, 208, 16, 12, 24, 48, 60, 62, 63);   // 208..223 day sky (replaced by the sky set)
  // GUI ramp: the client writes it at run time, brightest at 224 and black at 239,
  // blue out of combat. The same calm ramp here lets the colour tables blend over
  // the GUI's windows as they are shown.
  for (int k = 0; k < 16; k++) _set(pal, 239 - k, 0, 2 * k * 60 / 61, 3 * k * 60 / 61);
  _set(pal, 240, 63, 54, 12);  // level-up cycle start: gold
  _set(pal, 241, 10, 38, 10);  // green aura pair
  _set(pal, 242, 30, 63, 30);
  _set(pal, 243, 48, 40, 0);   // stamina bar pair
  _set(pal, 244, 63, 58, 16);
  _set(pal, 245, 8, 16, 50);   // blue pair: MP bar, blue aura
  _set(pal, 246, 24, 40, 63);
  _set(pal, 247, 44, 4, 4);    // red pair: HP bar, damage to the player, red aura
  _set(pal, 248, 63, 20, 16);
  _set(pal, 249, 63, 36, 8);
  _set(pal, 250, 44, 20, 58);
  _set(pal, 251, 16, 56, 60);
  _set(pal, 252, 40, 44, 56);  // outer border, choosable entries
  _set(pal, 253, 58, 58, 60);  // text, inner border
  _set(pal, 254, 6, 6, 10);    // shadows, dark backgrounds
  _set(pal, 255, 63, 63, 63);  // white highlight
}
