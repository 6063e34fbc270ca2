// The three tilesets (ground and overlay tiles with their type table), their
// palettes and their nine colour tables.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/tiles.h"
#include "world_tiles.h"

// Ground tiles listed here get the blocked flag in each tileset's type table. Every other number
// reads as free, including overlay numbers and anything past T_GROUND_COUNT. T_GRASS_BLOCK and
// T_DFLOOR_BLOCK are painted exactly like T_GRASS and T_DFLOOR, so this list is the only thing
// that tells them apart.
bool world_tile_blocked(int t) {
  switch (t) {
    case T_GRASS_BLOCK: case T_WATER: case T_DEEP: case T_SHORE_N: case T_SHORE_S:
    case T_WALL: case T_WALL_TOP: case T_HOUSE: case T_ROOF: case T_ROOF_RIDGE: case T_WINDOW:
    case T_DWALL: case T_DWALL_TOP: case T_CLIFF: case T_TRUNK_L: case T_TRUNK_R: case T_VOID:
    case T_DWATER: case T_SHORE_W: case T_SHORE_E: case T_HEDGE: case T_DFLOOR_BLOCK:
      return true;
    default:
      return false;
  }
}

namespace {

// First entries of the palette ramps (see palette.cpp).
const int GREY = 1, GRASS = 16, WATER = 32, EARTH = 48, LEAF = 64, SLATE = 80, SAND = 96, BRICK = 112,
          FIRE = 128, HUE = 144, HUE_B = 176;

// How one tileset differs from another: which ramp its walls, floors and roofs use.
struct Style {
  // Compared with strcmp in _style_palette to pick the retints, and used as the file stem of the
  // .dat and .cmp outputs.
  const char *name;
  int wall;       // ramp of built walls
  int floor;      // ramp of dungeon floors
  int roof;       // ramp of roofs
  // Seeds the one AssetRng that every cell of this tileset draws from in turn. Adding or removing
  // a random call in any tile therefore changes the pixels of all tiles painted after it.
  unsigned seed;
};

// Painting inside one 16 by 16 cell of the tileset.
struct Cell {
  // The whole tileset bitmap; ox, oy is this cell's top-left pixel in it, and every helper adds
  // them.
  BITMAP *b;
  int ox, oy;
  // Held by reference so consecutive cells continue the tileset's single random sequence instead
  // of restarting it.
  AssetRng &rng;
  // Drops points outside 0..15 so scattered detail near an edge never lands in the neighbouring
  // tile, such as a grass blade's root one row below y 15.
  void put(int x, int y, int c) {
    if (x >= 0 && x < 16 && y >= 0 && y < 16) putpixel(b, ox + x, oy + y, c);
  }
  // Unlike put, this wraps coordinates with & 15, so reading x -1 returns column 15 of the same
  // cell.
  int get(int x, int y) { return getpixel(b, ox + (x & 15), oy + (y & 15)); }
  // Sets each of the 256 pixels to ramp plus its own random offset from lo..hi, consuming 256
  // random numbers.
  void speckle(int ramp, int lo, int hi) {
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) put(x, y, ramp + rng.range(lo, hi));
  }
  // These four pass straight to the library with the cell origin added but without put's clipping.
  // Any part of a shape outside 0..15 lands in the neighbouring cell.
  void rect(int x0, int y0, int x1, int y1, int c) { rectfill(b, ox + x0, oy + y0, ox + x1, oy + y1, c); }
  void hline(int x0, int x1, int y, int c) { ::hline(b, ox + x0, oy + y, ox + x1, c); }
  void vline(int x, int y0, int y1, int c) { ::vline(b, ox + x, oy + y0, oy + y1, c); }
  void circle(int x, int y, int r, int c) { circlefill(b, ox + x, oy + y, r, c); }
};

// Seamless ripple value 0..1 over a 16 pixel period.
float _ripple(int x, int y, float phase) {
  // Each wave completes one cycle over 16 steps of its combined coordinate. The second wave runs
  // along a different diagonal and has its phase scaled by 1.7, so changing the phase moves the
  // two waves against each other rather than sliding one pattern.
  float a = sinf((x + y * 0.5f) * 6.2831853f / 16 + phase);
  float c = sinf((y * 2 - x) * 6.2831853f / 16 + phase * 1.7f);
  // Each sine lies in -1..1, so the sum plus 2 is 0..4, and dividing by 4 gives 0..1.
  return (a + c + 2) / 4;
}

// Variant 1 speckles from shades 5..8 instead of 7..10, giving a darker grass; both variants then
// scatter 14 blades.
void _grass(Cell &c, int variant) {
  c.speckle(GRASS, variant == 1 ? 5 : 7, variant == 1 ? 8 : 10);
  for (int i = 0; i < 14; i++) {  // blades: a light tip over a dark root
    // y starts at 1 so the tip at y - 1 stays inside the cell; a root at y + 1 = 16 is dropped by
    // put.
    int x = c.rng.range(0, 15), y = c.rng.range(1, 15);
    c.put(x, y, GRASS + c.rng.range(11, 13));
    c.put(x, y - 1, GRASS + 12);
    c.put(x, y + 1, GRASS + 4);
  }
}

void _water(Cell &c, int base, float phase) {
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      float v = _ripple(x, y, phase);
      // v * 4 truncates to 0..3 except at exactly 1. For example, base 6 and v 0.95 give 6 + 3 =
      // 9, and the glint rule then raises it to 13.
      int s = base + (int)(v * 4);
      if (v > 0.9f) s += 4;  // glints
      c.put(x, y, WATER + s);
    }
}

// Running-bond brickwork. course is the height of one brick row, lo..hi the speckle shades of the
// bricks, and mortar the joint colour.
void _bricks(Cell &c, int ramp, int mortar, int lo, int hi, int course) {
  c.speckle(ramp, lo, hi);
  for (int y = 0; y < 16; y += course) {
    c.hline(0, 15, y, mortar);
    // Every other course shifts its vertical joints by 4. With course 4, rows starting at y 0 and
    // 8 have joints at x 0 and 8, and rows starting at y 4 and 12 have them at x 4 and 12.
    int off = (y / course) % 2 ? 4 : 0;
    for (int x = off; x < 16; x += 8) c.vline(x, y, y + course - 1, mortar);
    // ramp + hi + 1 is one shade above the brightest brick speckle, so the top edge always reads
    // lighter than the brick face.
    c.hline(0, 15, y + 1, ramp + hi + 1);  // lit top edge of each course
  }
}

// Splits the cell into four 8 by 8 stones. Each stone gets one random base shade in lo..hi plus
// per-pixel jitter of -1..1, so a pixel can end one shade outside lo..hi.
void _flagstones(Cell &c, int ramp, int lo, int hi, int joint) {
  for (int q = 0; q < 4; q++) {
    int x0 = (q % 2) * 8, y0 = (q / 2) * 8;
    int shade = c.rng.range(lo, hi);
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) c.put(x0 + x, y0 + y, ramp + shade + c.rng.range(-1, 1));
    // Joints are drawn only on each stone's top and left edges. The right and bottom joints come
    // from the next stone, or from the next tile when tiles are laid side by side.
    c.hline(x0, x0 + 7, y0, joint);
    c.vline(x0, y0, y0 + 7, joint);
    c.hline(x0 + 1, x0 + 7, y0 + 1, ramp + hi + 1);
  }
}

// Paints ground tile t into its cell. Built walls, dungeon floors and roofs take their ramps from
// the style, and all other tiles use fixed ramps. Those other tiles differ between tilesets only
// through the random sequence and the palette retint. A number with no case leaves the cell at the
// cleared colour.
void _ground(Cell &c, int t, const Style &st) {
  switch (t) {
    case T_GRASS: case T_GRASS_BLOCK: _grass(c, 0); break;
    case T_GRASS2: _grass(c, 1); break;
    case T_GRASS_FLOWERS:
      _grass(c, 0);
      for (int i = 0; i < 5; i++) {
        // x and y stop at 14 so the 2 by 2 flower stays inside the cell.
        int x = c.rng.range(1, 14), y = c.rng.range(1, 14);
        // 2 * range(0, 7) gives even steps, so petal colours are the eight odd entries from HUE +
        // 17 to HUE + 31.
        int col = HUE + 1 + 2 * c.rng.range(0, 7) + 16;
        c.put(x, y, col); c.put(x + 1, y, col); c.put(x, y + 1, col); c.put(x + 1, y + 1, HUE_B + 23);
      }
      break;
    case T_PATH:
      c.speckle(EARTH, 8, 11);
      for (int i = 0; i < 6; i++) c.put(c.rng.range(0, 15), c.rng.range(0, 15), GREY + c.rng.range(7, 10));
      for (int i = 0; i < 10; i++) c.put(c.rng.range(0, 15), c.rng.range(0, 15), EARTH + 6);
      break;
    case T_COBBLE:
      c.speckle(GREY, 2, 3);
      for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 3; sx++) {
          // Stones are 5 by 3 pixels on a 6 pixel pitch, and alternate rows are offset by 3. x is
          // wrapped with & 15, so a stone cut by the right edge continues at the left and the
          // pattern tiles. For example, in row 0 the stone centred at 15 covers x 13..15 and 0..1.
          int cx = sx * 6 + (sy % 2 ? 0 : 3), cy = sy * 4 + 2;
          int s = c.rng.range(7, 10);
          for (int y = -1; y <= 1; y++)
            for (int x = -2; x <= 2; x++) c.put((cx + x) & 15, cy + y, GREY + s + (y < 0 ? 2 : 0));
        }
      break;
    case T_PLAZA: _flagstones(c, st.wall, 8, 11, st.wall + 4); break;
    case T_MARBLE:
      _flagstones(c, GREY, 11, 13, GREY + 8);
      for (int i = 0; i < 3; i++) {  // veins
        int x = c.rng.range(0, 15), y = c.rng.range(0, 15);
        // Each vein steps one pixel right per step and one pixel down every two steps, wrapping at
        // the cell edges.
        for (int k = 0; k < 5; k++) c.put((x + k) & 15, (y + k / 2) & 15, GREY + 9);
      }
      break;
    case T_WOOD:
      c.speckle(EARTH, 9, 10);
      for (int y = 0; y < 16; y += 4) {
        c.hline(0, 15, y, EARTH + 4);
        // One plank joint per 4 pixel board, staggered by (y * 5 + 3) % 16: boards at y 0, 4, 8
        // and 12 get joints at x 3, 7, 11 and 15.
        c.vline((y * 5 + 3) % 16, y, y + 3, EARTH + 5);
        c.put(c.rng.range(0, 15), y + 2, EARTH + 7);
      }
      break;
    case T_SAND: c.speckle(SAND, 10, 12); for (int i = 0; i < 8; i++) c.put(c.rng.range(0, 15), c.rng.range(0, 15), SAND + 8); break;
    // The three water kinds differ only in base shade (6, 2 and 1) and ripple phase.
    case T_WATER: _water(c, 6, 0); break;
    case T_DEEP: _water(c, 2, 1.3f); break;
    case T_DWATER: _water(c, 1, 2.1f); break;
    case T_BRIDGE:
      _water(c, 5, 0.5f);
      // Four 4 pixel planks alternate between two shades, with a dark line on each plank's left
      // edge. Rows 0 and 15 keep the water underneath.
      for (int x = 0; x < 16; x += 4) {
        c.rect(x, 2, x + 3, 13, EARTH + 9 + (x / 4) % 2);
        c.vline(x, 2, 13, EARTH + 4);
      }
      c.hline(0, 15, 1, EARTH + 3); c.hline(0, 15, 2, EARTH + 12);
      c.hline(0, 15, 13, EARTH + 12); c.hline(0, 15, 14, EARTH + 3);
      break;
    case T_SHORE_N: case T_SHORE_S: case T_SHORE_W: case T_SHORE_E: {
      _water(c, 6, 0);
      // Grass on the land side, a sand rim at the waterline.
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
          // d is the distance from the land edge: from the top for north, the bottom for south,
          // the left for west and the right for east.
          int d = t == T_SHORE_N ? y : t == T_SHORE_S ? 15 - y : t == T_SHORE_W ? x : 15 - x;
          // wob bends the waterline with a sine of the coordinate running along the shore. It is
          // truncated to a whole pixel offset between -2 and 2.
          int wob = (int)(2 * sinf((t == T_SHORE_N || t == T_SHORE_S ? x : y) * 0.8f));
          // With wob 0, d 0..5 is grass, 6..7 sand, 8 a light line, and 9..15 keep the ripples
          // from _water.
          if (d < 6 + wob) c.put(x, y, GRASS + c.rng.range(7, 10));
          else if (d < 8 + wob) c.put(x, y, SAND + c.rng.range(9, 12));
          else if (d < 9 + wob) c.put(x, y, WATER + 12);
        }
      break;
    }
    // Built walls use the style's wall ramp with 4 pixel courses; dungeon walls use the floor ramp
    // with 5 pixel courses.
    case T_WALL: _bricks(c, st.wall, st.wall + 2, 6, 9, 4); break;
    case T_WALL_TOP:
      c.speckle(st.wall, 10, 11);
      c.rect(0, 12, 15, 15, st.wall + 5);
      c.hline(0, 15, 12, st.wall + 13);
      break;
    case T_HOUSE:
      c.speckle(SAND, 11, 12);
      c.rect(0, 0, 1, 15, EARTH + 4); c.rect(14, 0, 15, 15, EARTH + 4);
      c.hline(0, 15, 0, EARTH + 3); c.hline(0, 15, 15, EARTH + 3);
      break;
    case T_WINDOW:
      c.speckle(SAND, 11, 12);
      c.rect(0, 0, 1, 15, EARTH + 4); c.rect(14, 0, 15, 15, EARTH + 4);
      c.rect(4, 3, 11, 11, EARTH + 3);
      c.rect(5, 4, 10, 10, WATER + 9);
      c.vline(7, 4, 10, EARTH + 5); c.hline(5, 10, 7, EARTH + 5);
      c.put(5, 4, WATER + 14); c.put(6, 4, WATER + 14);
      break;
    case T_DOOR:
      c.speckle(SAND, 11, 12);
      c.rect(3, 1, 12, 15, EARTH + 2);
      c.rect(4, 2, 11, 15, EARTH + 7);
      for (int x = 5; x < 11; x += 2) c.vline(x, 3, 15, EARTH + 5);
      c.put(10, 9, FIRE + 11);
      break;
    case T_ROOF: case T_ROOF_RIDGE:
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
          // Shingles are 4 rows tall and 6 pixels wide, and every other row is shifted by 3.
          int row = y % 4, col = (x + (y / 4 % 2) * 3) % 6;
          // Each shingle's top row is 3 shades darker, its bottom row 2 lighter, and its left
          // column 2 darker. For example, a shingle's top-left pixel gets 7 - 3 - 2 = 2.
          int s = 7 + (row == 0 ? -3 : row == 3 ? 2 : 0) + (col == 0 ? -2 : 0);
          c.put(x, y, st.roof + s);
        }
      // The ridge variant adds a darker band across rows 6..9, lit on its top row.
      if (t == T_ROOF_RIDGE) { c.rect(0, 6, 15, 9, st.roof + 3); c.hline(0, 15, 6, st.roof + 11); }
      break;
    case T_CARPET:
      c.speckle(BRICK, 5, 6);
      c.hline(0, 15, 2, HUE + 5); c.hline(0, 15, 13, HUE + 5);
      // The comma joins two puts per step, giving a pair of diagonal dots every 4 pixels across
      // rows 7 and 8.
      for (int x = 0; x < 16; x += 4) c.put(x + 1, 7, HUE + 5), c.put(x + 2, 8, HUE + 5);
      break;
    // T_DFLOOR_BLOCK shares the floor painting; only world_tile_blocked separates the two.
    case T_DFLOOR: case T_DFLOOR_BLOCK: _flagstones(c, st.floor, 4, 7, st.floor + 1); break;
    case T_DFLOOR2:
      _flagstones(c, st.floor, 4, 7, st.floor + 2);
      // The crack runs right from (3, 4), its rows jumping between 4 and 8. The moss is scattered
      // only over the lower right quarter.
      for (int k = 0; k < 7; k++) c.put(3 + k, 4 + k / 2 + (k % 3), st.floor + 1);  // crack
      for (int i = 0; i < 6; i++) c.put(c.rng.range(8, 15), c.rng.range(9, 15), LEAF + c.rng.range(3, 6));  // moss
      break;
    case T_DWALL: _bricks(c, st.floor, st.floor + 1, 3, 6, 5); break;
    case T_DWALL_TOP:
      c.speckle(st.floor, 1, 2);
      c.rect(0, 13, 15, 15, st.floor + 4);
      c.hline(0, 15, 13, st.floor + 9);
      break;
    case T_STAIRS_DOWN: case T_STAIRS_UP:
      c.rect(0, 0, 15, 15, st.floor + 2);
      for (int s = 0; s < 5; s++) {
        int y = 1 + s * 3;
        // Five steps of 3 rows start at y 1. Going down, the shades fall 12, 10, 8, 6, 4; going
        // up, they rise 4 to 12. The two tiles thus show the same steps shaded in opposite
        // directions.
        int shade = t == T_STAIRS_DOWN ? 12 - s * 2 : 4 + s * 2;
        c.rect(1, y, 14, y + 2, st.floor + shade);
        c.hline(1, 14, y, st.floor + shade + 2);
      }
      c.vline(0, 0, 15, st.floor + 1); c.vline(15, 0, 15, st.floor + 1);
      break;
    case T_CAVE:
      c.speckle(GREY, 4, 6);
      // Draws an outer arch of radius 7 with a matching rectangle in colour 254, then a radius 5
      // arch in colour 0 inside it, leaving a 2 pixel rim of 254.
      c.circle(8, 12, 7, 254);
      c.rect(1, 12, 14, 15, 254);
      c.circle(8, 12, 5, 0);
      c.rect(3, 12, 12, 15, 0);
      break;
    case T_CLIFF:
      c.speckle(GREY, 4, 6);
      // Four 4 by 3 ledges at random places, each a light block with a dark line just below it. x
      // and y stop at 12 so every ledge ends inside the cell.
      for (int i = 0; i < 4; i++) {
        int x = c.rng.range(0, 12), y = c.rng.range(0, 12);
        c.rect(x, y, x + 3, y + 2, GREY + 8);
        c.hline(x, x + 3, y + 3, GREY + 2);
      }
      break;
    // The two trunk tiles sit side by side. The left tile has bark in x 12..15 and the right tile
    // in x 0..3, forming one 8 pixel trunk across the seam. On row 12 a root line reaches 2 pixels
    // further away from the seam.
    case T_TRUNK_L: case T_TRUNK_R: {
      _grass(c, 0);
      bool left = t == T_TRUNK_L;
      int x0 = left ? 12 : 0, x1 = left ? 15 : 3;
      // After _grass every pixel is at least GRASS, so rows 0..12 all become a checker of GRASS +
      // 3 and GRASS + 4.
      for (int y = 0; y < 16; y++)  // shadow under the crown
        for (int x = 0; x < 16; x++)
          if (y < 13 && (c.get(x, y) >= GRASS)) c.put(x, y, GRASS + 3 + (x + y) % 2);
      c.rect(x0, 0, x1, 12, EARTH + 5);
      c.vline(left ? 13 : 1, 0, 12, EARTH + 8);
      c.hline(x0 - (left ? 2 : 0), x1 + (left ? 0 : 2), 12, EARTH + 3);
      break;
    }
    case T_VOID: c.rect(0, 0, 15, 15, 0); break;
    case T_HEDGE:
      c.speckle(LEAF, 4, 8);
      // Highlights stay in rows 0..12, above the dark base band drawn next.
      for (int i = 0; i < 12; i++) c.put(c.rng.range(0, 15), c.rng.range(0, 12), LEAF + c.rng.range(10, 13));
      c.rect(0, 13, 15, 15, LEAF + 1);
      break;
    case T_GATE:
      _bricks(c, st.wall, st.wall + 2, 6, 9, 4);
      // The opening is cut as a rectangle plus a radius 4 arch in colour 254, then filled with the
      // floor ramp from row 4 down, leaving a 254 outline.
      c.rect(3, 2, 12, 15, 254);
      c.circle(7, 5, 4, 254);
      c.rect(4, 4, 11, 15, st.floor + 1);
      break;
    default: break;
  }
}

// Draws straight into the bitmap instead of through a Cell because the crown spans four cells.
// Starting at the top-left corner of O_CANOPY_TL, the 32 by 32 block covers tiles 1, 2, 17 and 18.
void _canopy(BITMAP *b, int ox, int oy, AssetRng &rng) {
  // One 32 by 32 crown split over four overlay tiles.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      float dx = x - 15.5f, dy = y - 14.0f;
      float r = sqrtf(dx * dx + dy * dy);
      // The outline radius swings between 13 and 16, with seven lobes around the centre at (15.5,
      // 14).
      float edge = 14.5f + 1.5f * sinf(atan2f(dy, dx) * 7);
      if (r > edge) continue;
      float light = (-dx - dy) / 20.0f;  // lit from the top left
      // light is positive toward the top left. For example, dx -10 and dy -10 give light 1 and
      // shade 11 before jitter. The outer 2 pixels of the crown drop 2 shades, and the result is
      // clamped to 1..15.
      int s = 7 + (int)(light * 4) + rng.range(-1, 1);
      if (r > edge - 2) s -= 2;
      if (s < 1) s = 1;
      if (s > 15) s = 15;
      putpixel(b, ox + x, oy + y, LEAF + s);
    }
  for (int i = 0; i < 40; i++) {  // clumps of leaves
    int x = rng.range(4, 27), y = rng.range(3, 24);
    // Pixels still 0 lie outside the crown, which relies on the bitmap having been cleared first.
    // Clumps there are skipped, and the dark pixel below and to the right is set only inside the
    // crown.
    if (getpixel(b, ox + x, oy + y) == 0) continue;
    putpixel(b, ox + x, oy + y, LEAF + 13);
    if (getpixel(b, ox + x + 1, oy + y + 1)) putpixel(b, ox + x + 1, oy + y + 1, LEAF + 3);
  }
}

// Paints overlay tile t on a cleared cell, where pixels left 0 are transparent. A few cases draw 0
// on purpose to cut holes: the lily's notch, the bones' eye sockets and the banner's lower
// corners. Numbers with no case, including canopy tiles 17 and 18, are left untouched.
void _overlay(Cell &c, int t, const Style &st) {
  switch (t) {
    case O_BUSH:
      c.circle(8, 9, 6, LEAF + 5); c.circle(6, 8, 4, LEAF + 8); c.circle(10, 7, 3, LEAF + 10);
      c.put(5, 6, LEAF + 13); c.put(9, 5, LEAF + 13); c.put(11, 9, HUE + 1);
      break;
    case O_ROCK:
      c.circle(8, 10, 5, GREY + 6); c.circle(7, 9, 4, GREY + 9); c.circle(6, 8, 2, GREY + 12);
      c.hline(3, 13, 15, GREY + 2);
      break;
    case O_FLOWERS:
      for (int i = 0; i < 6; i++) {
        int x = c.rng.range(2, 13), y = c.rng.range(2, 13);
        int col = HUE + 17 + 2 * c.rng.range(0, 7);
        c.put(x, y + 1, GRASS + 4); c.put(x - 1, y, col); c.put(x + 1, y, col); c.put(x, y - 1, col);
        c.put(x, y, HUE_B + 7);
      }
      break;
    case O_FENCE:
      c.rect(0, 5, 15, 6, EARTH + 9); c.rect(0, 10, 15, 11, EARTH + 9);
      c.hline(0, 15, 7, EARTH + 4); c.hline(0, 15, 12, EARTH + 4);
      c.rect(2, 2, 4, 14, EARTH + 11); c.rect(11, 2, 13, 14, EARTH + 11);
      c.vline(4, 2, 14, EARTH + 5); c.vline(13, 2, 14, EARTH + 5);
      break;
    case O_TORCH:
      c.rect(7, 8, 8, 14, EARTH + 5);
      c.circle(7, 6, 3, FIRE + 6); c.circle(7, 5, 2, FIRE + 9); c.put(7, 4, FIRE + 14);
      break;
    case O_EAVE:
      for (int y = 0; y < 5; y++)
        for (int x = 0; x < 16; x++) c.put(x, y, st.roof + (y == 4 ? 2 : 5 + (x % 6 == 0 ? -2 : 0)));
      c.hline(0, 15, 5, 254);
      break;
    case O_SIGN:
      c.rect(7, 8, 8, 15, EARTH + 4);
      c.rect(2, 2, 13, 8, EARTH + 10); c.rect(3, 3, 12, 7, EARTH + 12);
      c.hline(4, 10, 4, EARTH + 3); c.hline(4, 8, 6, EARTH + 3);
      break;
    case O_PILLAR_TOP:
      c.rect(3, 8, 12, 15, st.wall + 11); c.rect(2, 6, 13, 8, st.wall + 13);
      c.vline(3, 9, 15, st.wall + 14); c.vline(12, 9, 15, st.wall + 7);
      break;
    case O_PILLAR:
      c.rect(3, 0, 12, 12, st.wall + 11); c.rect(2, 12, 13, 15, st.wall + 8);
      c.vline(3, 0, 11, st.wall + 14); c.vline(12, 0, 11, st.wall + 7);
      for (int x = 5; x < 12; x += 3) c.vline(x, 0, 11, st.wall + 9);
      break;
    case O_LILY:
      c.circle(6, 7, 4, GRASS + 9); c.circle(11, 11, 3, GRASS + 11);
      c.put(6, 5, HUE + 17); c.put(6, 6, HUE + 17); c.hline(6, 9, 7, 0);
      break;
    case O_BARREL:
      c.rect(4, 3, 11, 14, EARTH + 8); c.rect(5, 2, 10, 15, EARTH + 8);
      c.hline(4, 11, 5, GREY + 5); c.hline(4, 11, 12, GREY + 5);
      c.vline(6, 3, 14, EARTH + 11); c.hline(5, 10, 2, EARTH + 4);
      break;
    case O_CRATE:
      c.rect(2, 3, 13, 14, EARTH + 9); c.rect(2, 3, 13, 4, EARTH + 12);
      c.hline(2, 13, 14, EARTH + 4); c.vline(2, 3, 14, EARTH + 5); c.vline(13, 3, 14, EARTH + 5);
      // A diagonal brace from (3, 5) to (12, 13): y advances 9 rows over 10 steps.
      for (int k = 0; k < 10; k++) c.put(3 + k, 5 + k * 9 / 10, EARTH + 5);
      break;
    case O_WELL:
      c.circle(8, 9, 6, GREY + 8); c.circle(8, 9, 4, WATER + 3);
      c.rect(2, 1, 3, 9, EARTH + 5); c.rect(12, 1, 13, 9, EARTH + 5); c.rect(2, 0, 13, 1, st.roof + 6);
      break;
    case O_GRAVE:
      c.rect(4, 4, 11, 13, GREY + 8); c.circle(7, 4, 3, GREY + 8); c.circle(8, 4, 3, GREY + 8);
      c.vline(7, 5, 10, GREY + 4); c.hline(5, 9, 7, GREY + 4);
      c.hline(3, 12, 14, GREY + 3);
      break;
    case O_ALTAR:
      c.rect(1, 5, 14, 14, st.wall + 12); c.rect(1, 4, 14, 5, st.wall + 14);
      c.hline(1, 14, 14, st.wall + 5);
      c.circle(8, 2, 2, HUE + 9); c.put(8, 1, 255);
      break;
    case O_STALAG:
      // The spike widens by one pixel on each side every 3 rows, from a single pixel at y 2 to x
      // 4..12 at y 14. Its top 4 rows are 3 shades lighter.
      for (int y = 2; y < 16; y++) c.hline(8 - (y - 2) / 3, 8 + (y - 2) / 3, y, SLATE + 7 + (y < 6 ? 3 : 0));
      c.vline(7, 4, 15, SLATE + 11);
      break;
    case O_MUSHROOM:
      c.rect(6, 9, 8, 13, SAND + 13); c.circle(7, 8, 4, HUE + 1); c.put(6, 7, 255); c.put(9, 8, 255);
      c.rect(11, 12, 12, 14, SAND + 13); c.circle(12, 11, 2, HUE + 1);
      break;
    case O_BONES:
      c.circle(6, 8, 3, SAND + 14); c.put(5, 8, 0); c.put(7, 8, 0);
      c.hline(9, 14, 12, SAND + 13); c.put(9, 11, SAND + 14); c.put(14, 13, SAND + 14);
      break;
    case O_BANNER:
      c.hline(2, 13, 1, EARTH + 6);
      c.rect(4, 2, 11, 13, HUE + 11); c.put(4, 13, 0); c.put(11, 13, 0);
      c.vline(7, 4, 10, HUE + 5); c.hline(5, 10, 6, HUE + 5);
      break;
    case O_COBWEB:
      for (int k = 0; k < 12; k++) { c.put(k, 0, GREY + 12); c.put(0, k, GREY + 12); c.put(k, k, GREY + 11); }
      // The curved thread climbs from (0, 8) to (7, 3).
      for (int k = 0; k < 8; k++) { c.put(k, 6 - k * 6 / 8 + 2, GREY + 10); }
      break;
    case O_TUFT:
      for (int k = 0; k < 4; k++) { c.vline(5 + k * 2, 8 + k % 2, 13, GRASS + 12); c.put(5 + k * 2, 7 + k % 2, GRASS + 14); }
      break;
    case O_STUMP:
      c.rect(4, 7, 11, 13, EARTH + 6); c.circle(7, 7, 4, EARTH + 11); c.circle(7, 7, 2, EARTH + 8);
      c.hline(3, 12, 14, GRASS + 3);
      break;
    case O_RUBBLE:
      c.circle(4, 11, 2, st.floor + 8); c.circle(10, 9, 3, st.floor + 7); c.circle(12, 13, 2, st.floor + 9);
      c.put(9, 8, st.floor + 12);
      break;
    case O_CANDLE:
      c.rect(6, 7, 9, 14, SAND + 15); c.put(7, 5, FIRE + 9); c.put(7, 4, FIRE + 13); c.put(8, 5, FIRE + 7);
      break;
    case O_ARCH:
      c.rect(0, 0, 15, 7, st.wall + 9);
      // The opening is cut twice: the second pass clears the row 7 line inside the arch. The
      // rectangle then makes the whole lower half transparent.
      c.circle(8, 9, 6, 0);
      c.rect(0, 0, 15, 1, st.wall + 12);
      c.hline(0, 15, 7, st.wall + 5);
      c.circle(8, 9, 6, 0);
      c.rect(0, 8, 15, 15, 0);
      break;
    case O_REEDS:
      for (int k = 0; k < 6; k++) {
        // Reeds stand in pairs at x 2, 5, 6, 9, 10 and 13, their heights varying with k % 3.
        int x = 2 + k * 2 + (k % 2);
        c.vline(x, 3 + k % 3, 15, GRASS + 8 + k % 3);
        c.put(x, 2 + k % 3, EARTH + 5);
      }
      break;
    default: break;
  }
}

// The tileset's palette: the master with a few ramps retinted for its place.
void _style_palette(const Style &st, const RGB *master, RGB *pal) {
  // Starts from a copy of the master, so ramps not shifted below keep the master's colours.
  // "shrine" matches neither name and gets the master unchanged.
  for (int i = 0; i < 256; i++) pal[i] = master[i];
  // Adds a delta that grows along the ramp: entry first + k gets delta * (k + 2) / n. For example,
  // with n 16 and delta 6, the first entry gains 0, the middle one 3 and the last 6, truncating
  // toward zero.
  auto shift = [&](int first, int n, int dr, int dg, int db) {
    for (int i = first; i < first + n; i++) {
      // Each component is clamped to 0..63, the 6-bit range of the library's palette entries.
      auto clamp = [](int v) { return (unsigned char)(v < 0 ? 0 : v > 63 ? 63 : v); };
      pal[i].r = clamp(pal[i].r + dr * (i - first + 2) / n);
      pal[i].g = clamp(pal[i].g + dg * (i - first + 2) / n);
      pal[i].b = clamp(pal[i].b + db * (i - first + 2) / n);
    }
  };
  if (!strcmp(st.name, "meadow")) {
    shift(GRASS, 16, 6, 6, -2);  // sunnier grass
    shift(LEAF, 16, 2, 6, 0);
  } else if (!strcmp(st.name, "crypt")) {
    // GREY is 1 and n is 15, so this shift covers indices 1..15 and leaves index 0 alone.
    shift(GREY, 15, -2, -3, 3);   // cold stone
    shift(GRASS, 16, -4, -6, 0);  // pale moss
    shift(SLATE + 2, 14, 2, -2, 6);
  }
}

// Colour tables 0..3 at rising opacity of the drawn colour (tables 4..7 are their
// transposes, made by the client), and table 8: colour 156 darkens what it covers,
// any other drawn colour becomes its own brightness in the hue of the colour under it.
void _tint_blend(const PALETTE pal, int x, int y, RGB *rgb) {
  // x is the drawn colour and y the colour under it.
  const RGB &s = pal[x], &d = pal[y];
  if (x == 156) {
    // Keeps 2/5 of each channel of the colour below, so 50 becomes 20.
    rgb->r = d.r * 2 / 5;
    rgb->g = d.g * 2 / 5;
    rgb->b = d.b * 2 / 5;
    return;
  }
  // Weights 30, 59 and 11 sum to 100, so a fully bright colour gives 63.
  int lum = (s.r * 30 + s.g * 59 + s.b * 11) / 100;  // 0..63
  int v;
  // The underlying colour is scaled by lum / 40, capped at 63. Brightness 40 keeps it, 20 halves
  // it, and 63 raises it about 1.6 times.
  v = d.r * lum / 40; rgb->r = v > 63 ? 63 : v;
  v = d.g * lum / 40; rgb->g = v > 63 ? 63 : v;
  v = d.b * lum / 40; rgb->b = v > 63 ? 63 : v;
}

// The client rewrites 208..239 (sky colours and GUI ramp) at run time, so a blend
// that landed there would change colour with the time of day. Results are searched
// among the tileset's own colours only; index 0 stays transparent, as in the library.
class _StableNearest {
 public:
  // The cache holds one answer per 6-bit r, g, b triple, 64 * 64 * 64 = 262144 entries, where -1
  // means not yet searched.
  explicit _StableNearest(const RGB *pal) : pal_(pal), cache_(64 * 64 * 64, -1) {}
  int find(int r, int g, int b) {
    // Packs r, g and b into 18 bits; each must be 0..63 or the index leaves the cache.
    int &hit = cache_[(r << 12) | (g << 6) | b];
    if (hit >= 0) return hit;
    // Starts at 1 so index 0 is never returned. With the strict < below, ties go to the lowest
    // index.
    int best = 1, lowest = 1 << 30;
    for (int i = 1; i < 256; i++) {
      if (i >= 208 && i <= 239) continue;
      int dr = r - pal_[i].r, dg = g - pal_[i].g, db = b - pal_[i].b;
      int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;  // weighted like the library's fit
      if (d < lowest) lowest = d, best = i;
    }
    return hit = best;
  }

 private:
  const RGB *pal_;
  std::vector<int> cache_;
};

void _write_tables(AssetContext &ctx, const std::string &name, RGB *pal) {
  static const int opacity[4] = {32, 64, 96, 112};  // of 256: 1/8, 1/4, 3/8, 7/16
  _StableNearest nearest(pal);
  // Five 256 by 256 tables stored back to back. Entry n * 65536 + x * 256 + y holds the result of
  // drawing x over y in table n.
  std::vector<unsigned char> tables(5 * 65536);
  for (int n = 0; n < 5; n++)
    for (int x = 0; x < 256; x++)
      for (int y = 0; y < 256; y++) {
        RGB c;
        if (n < 4) {  // the library's translucency formula: x at opacity over y
          int o = opacity[n];
          // Each channel is a weighted mean of x and y, with weights o and 255 - o. For example, o
          // 64, x 63 and y 0 give 63 * 64 / 255 = 15.
          c.r = pal[x].r * o / 255 + pal[y].r * (255 - o) / 255;
          c.g = pal[x].g * o / 255 + pal[y].g * (255 - o) / 255;
          c.b = pal[x].b * o / 255 + pal[y].b * (255 - o) / 255;
        } else {
          _tint_blend(pal, x, y, &c);
        }
        // Drawing colour 0 leaves the colour underneath unchanged in every table. The & 63 keeps
        // each channel inside the cache's range.
        tables[n * 65536 + x * 256 + y] = (unsigned char)(x == 0 ? y : nearest.find(c.r & 63, c.g & 63, c.b & 63));
      }
  // Written through the library's packed file writer under gfx/tilesets, with the same stem as the
  // style's .dat.
  std::string path = asset_plain_path(ctx, "gfx/tilesets/" + name + ".cmp");
  PACKFILE *f = pack_fopen(path.c_str(), F_WRITE_PACKED);
  pack_fwrite(tables.data(), (long)tables.size(), f);
  pack_fclose(f);
}

}  // namespace

// For each style: paint the tileset, write the type table into tile 0, derive the palette, and
// store palette and bitmap in the style's .dat. The colour tables are then built from that same
// palette so their indices match the stored pixels.
void world_build_tilesets(AssetContext &ctx, const RGB *master) {
  static const Style styles[3] = {
      {"shrine", SAND, SLATE + 2, BRICK, 101},
      {"meadow", GREY, SLATE + 2, BRICK + 0, 202},
      {"crypt", SLATE + 0, SLATE + 2, GREY, 303},
  };
  for (const Style &st : styles) {
    // A fresh generator per style makes each tileset reproducible on its own, independent of the
    // styles built before it.
    AssetRng rng(st.seed);
    // 8-bit, 16 tiles per row. Ground tiles fill the top 256 rows and overlay tiles the bottom
    // 256, with tile t at column t % 16 and row t / 16 of its half.
    BITMAP *b = create_bitmap_ex(8, 256, 512);
    clear_to_color(b, 0);
    for (int t = 1; t < T_GROUND_COUNT; t++) {
      Cell c{b, (t % 16) * 16, (t / 16) * 16, rng};
      _ground(c, t, st);
    }
    // The crown is drawn before the other overlays. The loop below also reaches 17 and 18, but
    // _overlay has no case for them, so the crown stays.
    _canopy(b, (O_CANOPY_TL % 16) * 16, 256 + (O_CANOPY_TL / 16) * 16, rng);
    for (int t = O_BUSH; t < O_COUNT; t++) {
      Cell c{b, (t % 16) * 16, 256 + (t / 16) * 16, rng};
      _overlay(c, t, st);
    }
    // The type table lives in tile 0's pixels; tile 0 is never drawn.
    rectfill(b, 0, 0, 15, 15, 0);
    // Runs up to 255, but only ground numbers can return true.
    for (int t = 1; t < 256; t++)
      if (world_tile_blocked(t)) putpixel(b, tile_type_x(t), tile_type_y(t), TILE_BLOCKED);
    PALETTE pal;
    _style_palette(st, master, pal);
    std::string dat = std::string("gfx/tilesets/") + st.name + ".dat";
    asset_dat_palette(ctx, dat, pal);
    asset_dat_bitmap(ctx, dat, b, pal);
    // Must come after _style_palette, because the tables are matched against the retinted colours
    // rather than the master.
    _write_tables(ctx, st.name, pal);
    destroy_bitmap(b);
  }
}
