// gfx/sprites/particlemon.dat: the monster pictures, two per kind: object 2k
// facing down, object 2k + 1 facing right (the client mirrors it for left).
// Each kind is a small creature in the colours of its particle cloud.
#include <cmath>
#include <cstring>

#include "assets.h"

namespace {

const int S = 16;
const int OUTLINE = 254, EYE_SHINE = 255;

// Shadow, base, light, and a second colour for markings, per kind.
struct Kind {
  const char *what;
  int ramp[3];
  int mark;
};

const Kind KINDS[9] = {
    {"wisp", {186, 187, 202}, 203},    // 0: violet cloud
    {"rock beetle", {6, 9, 12}, 14},   // 1: slate cloud
    {"ghost", {11, 13, 15}, 253},      // 2: pale slate cloud
    {"slime", {154, 155, 170}, 171},   // 3: light blue cloud
    {"puffball", {158, 159, 174}, 175},  // 4: pink cloud
    {"sand crab", {101, 105, 109}, 111},  // 5: sand cloud
    {"sprout", {150, 151, 166}, 63},   // 6: dark green cloud
    {"bat", {116, 119, 123}, 126},     // 7: dark rose cloud
    {"flame", {131, 135, 139}, 142},   // 8: fire
};

struct Pic {
  unsigned char p[S][S];
  Pic() { memset(p, 0, sizeof p); }
  void put(int x, int y, int c) {
    if (x >= 0 && x < S && y >= 0 && y < S) p[y][x] = (unsigned char)c;
  }
  int at(int x, int y) const { return (x >= 0 && x < S && y >= 0 && y < S) ? p[y][x] : 0; }
};

bool _ell(float x, float y, float cx, float cy, float rx, float ry) {
  float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

// The body's silhouette: 1 body, 2 markings.
int _shape(int k, bool side, int x, int y) {
  float fx = x + 0.5f, fy = y + 0.5f;
  switch (k) {
    case 0:  // wisp: a round head trailing a curl
      if (_ell(fx, fy, 8, 7, 5, 5)) return 1;
      if (fy > 10 && fy < 15 && _ell(fx, fy, side ? 5.0f : 8 + sinf(fy) * 1.5f, 12, 2.2f, 3)) return 1;
      return 0;
    case 1:  // rock beetle: a domed shell on short legs
      if (_ell(fx, fy, 8, 9, side ? 6.5f : 6, 5) && fy < 12.5f) return (fy < 7 || (fx > 7.5f && fx < 8.5f && !side)) ? 2 : 1;
      if (fy >= 12 && fy < 14.5f && ((int)fx % 3 == 1) && fx > 2 && fx < 14) return 1;
      return 0;
    case 2:  // ghost: a sheet with a ragged hem
      if (_ell(fx, fy, 8, 7, 5.5f, 5.5f) && fy < 8) return 1;
      if (fy >= 7 && fy < 14 && fx > 2.5f && fx < 13.5f) {
        if (fy > 12 && ((int)fx + (side ? 1 : 0)) % 3 == 0) return 0;
        return 1;
      }
      return 0;
    case 3:  // slime: a drop with a flat base
      if (fy > 14) return 0;
      if (_ell(fx, fy, 8, 11, 6.5f, 5) || _ell(fx, fy, side ? 7 : 8, 6, 3, 4)) return 1;
      return 0;
    case 4:  // puffball: round with tufts
      if (_ell(fx, fy, 8, 8.5f, 5.5f, 5.5f)) return 1;
      if ((x == 8 && y == 1) || (x == 3 && y == 3) || (x == 13 && y == 4) || (x == 2 && y == 9) || (x == 13 && y == 11))
        return 2;
      return 0;
    case 5:  // sand crab: wide shell, claws up
      if (_ell(fx, fy, 8, 10, side ? 5 : 6.5f, 3.5f)) return 1;
      if (!side && (_ell(fx, fy, 2.5f, 6, 2, 2) || _ell(fx, fy, 13.5f, 6, 2, 2))) return 2;
      if (side && _ell(fx, fy, 13, 7, 2, 2)) return 2;
      if (fy >= 13 && fy < 15 && (int)fx % 3 == 0 && fx > 2 && fx < 14) return 1;
      return 0;
    case 6:  // sprout: a round bulb with two leaves
      if (_ell(fx, fy, 8, 10, 5, 4.5f)) return 1;
      if (_ell(fx, fy, 5, 3.5f, 2.2f, 1.3f) || _ell(fx, fy, 11, 2.5f, 2.2f, 1.3f)) return 2;
      if (fx > 7.5f && fx < 8.5f && fy > 2 && fy < 7) return 2;
      return 0;
    case 7:  // bat: a small body, wings spread (folded back from the side)
      if (_ell(fx, fy, 8, 8, 3, 3.5f)) return 1;
      if (!side && fy > 4 && fy < 10 && (fx < 6 || fx > 10) && fy - 4 < 5 - fabsf(fx - 8) * 0.35f + ((int)fx % 3 == 0 ? 1 : 0)) return 2;
      if (side && _ell(fx, fy, 5, 7, 3.5f, 2.5f)) return 2;
      if ((x == 6 || x == 9) && y == 4 && !side) return 1;  // ears
      if (side && x == 8 && y == 4) return 1;
      return 0;
    case 8:  // flame: a teardrop licking upwards
      if (_ell(fx, fy, 8, 10, 4.5f, 4.5f)) return 1;
      if (fy < 10 && fy > 1 && fabsf(fx - (side ? 7.0f : 8.0f) + (fy - 10) * (side ? 0.25f : 0)) < (fy - 1) * 0.5f) return 1;
      return 0;
  }
  return 0;
}

Pic _draw(int k, bool side) {
  const Kind &kd = KINDS[k];
  Pic p;
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      int s = _shape(k, side, x, y);
      if (!s) continue;
      if (s == 2) {
        p.put(x, y, kd.ramp[0]);
        continue;
      }
      // Lit from the upper left.
      int shade = 1;
      if (!_shape(k, side, x + 1, y) || !_shape(k, side, x, y + 1) || x >= 15 || y >= 15) shade = 0;
      else if (!_shape(k, side, x - 1, y) || !_shape(k, side, x, y - 1)) shade = 2;
      p.put(x, y, kd.ramp[shade]);
    }
  // A highlight on the upper left of the body.
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++)
      if (p.at(x, y) == kd.ramp[2] && p.at(x + 1, y + 1) == kd.ramp[1]) {
        p.put(x + 1, y + 1, kd.mark);
        y = S;
        break;
      }
  // Eyes: two facing down, one at the front facing right.
  int ey = (k == 5) ? 9 : (k == 6 || k == 8) ? 10 : (k == 1) ? 9 : 7;
  if (k == 3) ey = 9;
  if (side) {
    int ex = (k == 5) ? 11 : (k == 1) ? 12 : 10;
    p.put(ex, ey, OUTLINE);
    p.put(ex, ey + 1, OUTLINE);
    p.put(ex + 1, ey, OUTLINE);
    p.put(ex + 1, ey + 1, EYE_SHINE);
  } else {
    for (int ex : {5, 10}) {
      p.put(ex, ey, OUTLINE);
      p.put(ex, ey + 1, OUTLINE);
      p.put(ex + 1, ey, OUTLINE);
      p.put(ex + 1, ey + 1, OUTLINE);
      p.put(ex, ey, EYE_SHINE);
    }
  }
  // The dark outline.
  Pic o = p;
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++)
      if (!p.at(x, y) && (p.at(x - 1, y) || p.at(x + 1, y) || p.at(x, y - 1) || p.at(x, y + 1))) o.put(x, y, OUTLINE);
  return o;
}

}  // namespace

void build_monster_art(AssetContext &ctx, const RGB *pal) {
  BITMAP *b = create_bitmap_ex(8, S, S);
  for (int k = 0; k < 9; k++)
    for (int side = 0; side < 2; side++) {
      Pic p = _draw(k, side == 1);
      for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) putpixel(b, x, y, p.at(x, y));
      asset_dat_bitmap(ctx, "gfx/sprites/particlemon.dat", b, pal);
    }
  destroy_bitmap(b);
}
