// The master palette: every fixed colour index the client uses gets its role's colour.
#include "assets.h"

static void _set(RGB *pal, int i, int r, int g, int b) {
  pal[i].r = (unsigned char)r;
  pal[i].g = (unsigned char)g;
  pal[i].b = (unsigned char)b;
}

void build_palette(AssetContext &, RGB *pal) {
  for (int i = 0; i < 256; i++) _set(pal, i, i / 4, i / 4, i / 4);
  _set(pal, 0, 0, 0, 0);
  // GUI ramp, written by the client at run time; a blue-grey ramp here.
  for (int i = 0; i < 16; i++) _set(pal, 224 + i, 4 + i * 3, 6 + i * 3, 12 + i * 3);
  _set(pal, 252, 40, 44, 56);   // outer border, choosable entries
  _set(pal, 253, 58, 58, 60);   // text, inner border
  _set(pal, 254, 6, 6, 10);     // shadows, dark backgrounds
  _set(pal, 255, 63, 63, 63);   // white highlight
}
