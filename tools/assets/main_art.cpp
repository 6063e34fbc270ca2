// gfx/main.dat: the plasma mask, the client font, window corners, speech bubble,
// stat raise button, inventory tabs, loot bag, key pictures and item-delay icon.
// Pictures use only the fixed palette roles, since every tileset brings its own
// palette: 252 outer border, 253 text and inner border, 254 dark, 255 white,
// 247/248 red, 245/246 blue, 241/242 green, 243/244 yellow.
#include <cstring>
#include <map>

#include "assets.h"
#include "font_data.h"

static const char *const MAIN_DAT = "gfx/main.dat";

// Draws a picture given as rows of characters; '.' is colour 0 (transparent).
static void _paint(BITMAP *b, int x0, int y0, const std::vector<const char *> &rows,
                   const std::map<char, int> &colours) {
  for (size_t y = 0; y < rows.size(); y++) {
    for (size_t x = 0; rows[y][x]; x++) {
      auto it = colours.find(rows[y][x]);
      putpixel(b, x0 + (int)x, y0 + (int)y, it == colours.end() ? 0 : it->second);
    }
  }
}

static const std::map<char, int> ROLES = {
    {'O', 252}, {'I', 253}, {'D', 254}, {'W', 255}, {'R', 247}, {'r', 248},
    {'B', 245}, {'b', 246}, {'G', 241}, {'g', 242}, {'Y', 243}, {'y', 244},
};

// Whether column k (0..3) of glyph row r (0..8) of printable character c is set.
static bool _glyph_pixel(char c, int r, int k) {
  char hex = FONT_GLYPHS[c - 32][r];
  int bits = (hex >= 'A') ? hex - 'A' + 10 : hex - '0';
  return bits & (8 >> k);
}

static void _glyph(BITMAP *b, int x, int y, char c, int colour) {
  if (c < 32 || c > 126) return;
  for (int r = 0; r < 9; r++)
    for (int k = 0; k < 4; k++)
      if (_glyph_pixel(c, r, k)) putpixel(b, x + k, y + r, colour);
}

// The font sheet in the library's bitmap-font layout: 16 cells a row, each 5 by 9
// (4 glyph columns and one of spacing), framed by colour 255. Glyph pixels are
// colour 1, so the library grabs a single-colour font that text calls can colour.
static BITMAP *_font_sheet() {
  const int cw = 5, ch = 9, per_row = 16, rows = 6;
  BITMAP *sheet = create_bitmap_ex(8, 1 + per_row * (cw + 1), 1 + rows * (ch + 1));
  clear_to_color(sheet, 255);
  for (int i = 0; i < 95; i++) {
    int cx = 1 + (i % per_row) * (cw + 1), cy = 1 + (i / per_row) * (ch + 1);
    rectfill(sheet, cx, cy, cx + cw - 1, cy + ch - 1, 0);
    _glyph(sheet, cx, cy, (char)(32 + i), 1);
  }
  return sheet;
}

// The login screen's plasma shows through the non-zero pixels, doubled to the
// whole 320 x 200 buffer. The dialog (rows 100..136), the credits window (x 220..,
// rows 100..200) and the status line (row 190) sit in the lower half, so the
// plasma fills the upper half: the game's name in tall block letters inside a frame.
// Every shape is at least a few pixels thick, so none of it reads as a stray speck.
static BITMAP *_plasma_mask() {
  BITMAP *m = create_bitmap_ex(8, 160, 100);
  clear_to_color(m, 0);
  // Frame band with rounded ends.
  rectfill(m, 6, 2, 153, 4, 1);
  rectfill(m, 6, 44, 153, 46, 1);
  rectfill(m, 2, 6, 4, 42, 1);
  rectfill(m, 155, 6, 157, 42, 1);
  circlefill(m, 6, 6, 4, 1);
  circlefill(m, 153, 6, 4, 1);
  circlefill(m, 6, 42, 4, 1);
  circlefill(m, 153, 42, 4, 1);
  rectfill(m, 9, 7, 150, 41, 0);
  // The title, each font pixel as a 4 x 4 block: 6 letters of 5 columns = 120 wide.
  const char *title = "TOLVAR";
  int x0 = (160 - 6 * 5 * 4) / 2 + 2, y0 = 10;
  for (int i = 0; title[i]; i++)
    for (int r = 0; r < 7; r++)
      for (int k = 0; k < 4; k++)
        if (_glyph_pixel(title[i], r, k))
          rectfill(m, x0 + i * 20 + k * 4, y0 + r * 4, x0 + i * 20 + k * 4 + 3, y0 + r * 4 + 3, 1);
  // Nothing below the frame: a one-pixel line there, doubled and coloured by the
  // plasma, breaks up into loose dashes above the dialog.
  return m;
}

// Four 4 x 4 rounded window corners matching the frame lines: outer 252, inner 253.
static BITMAP *_corners() {
  BITMAP *b = create_bitmap_ex(8, 8, 8);
  clear_to_color(b, 0);
  _paint(b, 0, 0, {"..OO", ".OII", "OI..", "OI.."}, ROLES);  // top-left
  _paint(b, 4, 0, {"O...", "IO..", ".IO.", ".IO."}, ROLES);  // top-right
  _paint(b, 0, 4, {"OI..", "OI..", ".OII", "..OO"}, ROLES);  // bottom-left
  _paint(b, 4, 4, {".IO.", ".IO.", "IO..", "O..."}, ROLES);  // bottom-right
  return b;
}

static BITMAP *_speech_bubble() {
  BITMAP *b = create_bitmap_ex(8, 16, 16);
  clear_to_color(b, 0);
  _paint(b, 0, 0,
         {
             "...DDDDDDDDD....",
             "..DWWWWWWWWWD...",
             ".DWWWWWWWWWWWD..",
             "DWWWWWWWWWWWWWD.",
             "DWWDWWDWWDWWWWD.",
             "DWWWWWWWWWWWWWD.",
             "DWWWWWWWWWWWWWD.",
             ".DWWWWWWWWWWWD..",
             "..DWWWWWWWWWD...",
             "...DDWWDDDDD....",
             ".....DWD........",
             "......DWD.......",
             ".......DD.......",
             "................",
             "................",
             "................",
         },
         ROLES);
  // The three dots of a speaker's pause.
  rectfill(b, 4, 4, 5, 5, 254);
  rectfill(b, 7, 4, 8, 5, 254);
  rectfill(b, 10, 4, 11, 5, 254);
  return b;
}

static BITMAP *_raise_button() {
  BITMAP *b = create_bitmap_ex(8, 8, 8);
  clear_to_color(b, 0);
  _paint(b, 0, 0, {".OOOOOO.", "OBBWWBBO", "OBBWWBBO", "OWWWWWWO", "OWWWWWWO", "OBBWWBBO", "ObbWWbbO", ".OOOOOO."},
         ROLES);
  return b;
}

// Four 32 x 8 tabs: use items (a potion), equipment (a sword), other items (a
// gem) and loot (a bag), each a rounded tab with its picture and initial.
static BITMAP *_inventory_tabs() {
  BITMAP *b = create_bitmap_ex(8, 128, 8);
  clear_to_color(b, 0);
  static const std::vector<const char *> icons[4] = {
      {"..II..", "..OO..", ".RRRR.", "RRWRRR", "RRRRRR", ".rrrr."},
      {"....WI", "...WI.", "..WI..", "YWI...", ".Y....", "Y.Y..."},
      {"..BB..", ".BWBB.", "BWBBBB", "BBBBBb", ".BBbb.", "..bb.."},
      {"..YY..", ".Y..Y.", ".yyyy.", "yYyyyy", "yyyyyy", ".yyyy."},
  };
  static const char *labels[4] = {"USE", "EQP", "ETC", "BAG"};
  for (int t = 0; t < 4; t++) {
    int x = t * 32;
    rectfill(b, x + 1, 1, x + 30, 7, 254);
    hline(b, x + 2, 0, x + 29, 252);
    vline(b, x, 2, 7, 252);
    vline(b, x + 31, 2, 7, 252);
    putpixel(b, x + 1, 1, 252);
    putpixel(b, x + 30, 1, 252);
    hline(b, x + 2, 1, x + 29, 253);
    _paint(b, x + 3, 2, icons[t], ROLES);
    // Labels in five of the capitals' seven rows (0, 1, 3, 5, 6 keep the shape).
    for (int c = 0; c < 3; c++) {
      for (int r = 0; r < 5; r++) {
        int row = r < 2 ? r : (r == 2 ? 3 : r + 2);
        for (int k = 0; k < 4; k++)
          if (_glyph_pixel(labels[t][c], row, k)) putpixel(b, x + 12 + c * 6 + k, 2 + r, 255);
      }
    }
  }
  return b;
}

static BITMAP *_loot_bag() {
  BITMAP *b = create_bitmap_ex(8, 12, 12);
  clear_to_color(b, 0);
  _paint(b, 0, 0,
         {
             "....DDDD....",
             "...DYyYD....",
             "....DYD.....",
             "...DYYYD....",
             "..DyYYYYD...",
             ".DyYYWYYYD..",
             "DyYYYYYYYYD.",
             "DyYYYYYYYyD.",
             "DyyYYYYYyyD.",
             ".DyyyyyyyD..",
             "..DDDDDDD...",
             "............",
         },
         ROLES);
  return b;
}

// Ten 12 x 12 key caps: A B X Y a b x y L R, in that order.
static BITMAP *_key_pictures() {
  BITMAP *b = create_bitmap_ex(8, 120, 12);
  clear_to_color(b, 0);
  const char *keys = "ABXYabxyLR";
  for (int i = 0; i < 10; i++) {
    int x = i * 12;
    int face = (keys[i] >= 'a') ? 246 : 245;  // lower-case keys: the lighter cap
    rectfill(b, x + 1, 1, x + 10, 10, face);
    hline(b, x + 2, 0, x + 9, 252);
    hline(b, x + 2, 11, x + 9, 254);
    vline(b, x, 2, 9, 252);
    vline(b, x + 11, 2, 9, 254);
    putpixel(b, x + 1, 1, 252);
    putpixel(b, x + 10, 1, 252);
    putpixel(b, x + 1, 10, 254);
    putpixel(b, x + 10, 10, 254);
    hline(b, x + 2, 10, x + 9, 254);
    _glyph(b, x + 4, keys[i] >= 'a' ? 1 : 2, keys[i], 255);
  }
  return b;
}

static BITMAP *_delay_icon() {
  BITMAP *b = create_bitmap_ex(8, 12, 12);
  clear_to_color(b, 0);
  _paint(b, 0, 0,
         {
             ".OOOOOOOOOO.",
             "..IWWWWWWI..",
             "..IYYYYYYI..",
             "...IYYYYI...",
             "....IYYI....",
             ".....II.....",
             ".....II.....",
             "....IWYI....",
             "...IWWYYI...",
             "..IWYYYYYI..",
             "..IYYYYYYI..",
             ".OOOOOOOOOO.",
         },
         ROLES);
  return b;
}

void build_main_art(AssetContext &ctx, const RGB *pal) {
  BITMAP *pictures[] = {
      _plasma_mask(), nullptr, _corners(), _speech_bubble(), _raise_button(),
      _inventory_tabs(), _loot_bag(), _key_pictures(), _delay_icon(),
  };
  for (int i = 0; i < 9; i++) {
    if (i == 1) {
      BITMAP *sheet = _font_sheet();
      asset_dat_font(ctx, MAIN_DAT, sheet, pal);
      destroy_bitmap(sheet);
      continue;
    }
    asset_dat_bitmap(ctx, MAIN_DAT, pictures[i], pal);
    destroy_bitmap(pictures[i]);
  }
}
