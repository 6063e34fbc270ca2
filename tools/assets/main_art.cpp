// gfx/main.dat: the plasma mask, the client font, window corners, speech bubble,
// stat raise button, inventory tabs, loot bag, key pictures and item-delay icon.
#include "assets.h"
#include "font_data.h"

static const char *const MAIN_DAT = "gfx/main.dat";

// The font sheet in the library's bitmap-font layout: 16 cells a row, each 5 by 9
// (4 glyph columns and one of spacing), framed by colour 255.
static BITMAP *_font_sheet() {
  const int cw = 5, ch = 9, per_row = 16, rows = 6;
  BITMAP *sheet = create_bitmap_ex(8, 1 + per_row * (cw + 1), 1 + rows * (ch + 1));
  clear_to_color(sheet, 255);
  for (int i = 0; i < 95; i++) {
    int cx = 1 + (i % per_row) * (cw + 1), cy = 1 + (i / per_row) * (ch + 1);
    rectfill(sheet, cx, cy, cx + cw - 1, cy + ch - 1, 0);
    for (int r = 0; r < ch; r++) {
      char c = FONT_GLYPHS[i][r];
      int bits = (c >= 'A') ? c - 'A' + 10 : c - '0';
      for (int b = 0; b < 4; b++)
        if (bits & (8 >> b)) putpixel(sheet, cx + b, cy + r, 1);
    }
  }
  return sheet;
}

void build_main_art(AssetContext &ctx, const RGB *pal) {
  // 0: plasma mask
  BITMAP *mask = create_bitmap_ex(8, 160, 100);
  clear_to_color(mask, 0);
  circlefill(mask, 80, 50, 45, 255);
  asset_dat_bitmap(ctx, MAIN_DAT, mask, pal);
  destroy_bitmap(mask);

  // 1: font
  BITMAP *sheet = _font_sheet();
  asset_dat_font(ctx, MAIN_DAT, sheet, pal);
  destroy_bitmap(sheet);

  // 2..8: placeholders until drawn
  const int sizes[7][2] = {{8, 8}, {16, 16}, {8, 8}, {128, 8}, {16, 16}, {120, 12}, {12, 12}};
  for (int i = 0; i < 7; i++) {
    BITMAP *b = create_bitmap_ex(8, sizes[i][0], sizes[i][1]);
    clear_to_color(b, 0);
    rect(b, 0, 0, b->w - 1, b->h - 1, 253);
    asset_dat_bitmap(ctx, MAIN_DAT, b, pal);
    destroy_bitmap(b);
  }
}
