// Player characters: the 51 body frames, the 32 head sets, the head offsets and
// the body and head palettes the client composes them with.
//
// Colour plan of a body frame (palette indexes of the master palette):
//   tunic 154 155 170 (shadow, base, light), trousers 52 55 58, boots 49 51,
//   belt 50 with a 149 buckle, blade 11 13 15 with a 50 grip, outline 254.
//   Hands are skin: colours 3 and 4, which the head palette recolours with the
//   head, so hands always match the face.
// A head picture uses 1 (hair shadow), 2 (hair), 3 (skin shadow), 4 (skin), 254
// for outline and eyes.
// Body palettes recolour the tunic, trousers and boots; head palettes give hair
// and skin. No replacement is 0..4 or the source of a later pair, so a pair never
// feeds another one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets.h"
#include "sprite_art.h"

namespace {

const int W = 32;           // body frame size
const int HW = 16;          // head picture size
const int OUTLINE = 254;

// Parts of a body, in the order they were painted; each has a colour ramp.
enum Part {
  NONE, LEG_FAR, BOOT_FAR, ARM_FAR, HAND_FAR, LEG, BOOT, TORSO, BELT, BUCKLE, ARM, HAND, BLADE, HILT,
  PART_COUNT
};

// Shadow, base, light for every part. Far parts show one step darker.
const int RAMPS[PART_COUNT][3] = {
    {0, 0, 0},
    {BODY_TROUSERS[0], BODY_TROUSERS[1], BODY_TROUSERS[2]},  // LEG_FAR
    {BODY_BOOTS[0], BODY_BOOTS[1], BODY_BOOTS[1]},           // BOOT_FAR
    {BODY_TUNIC[0], BODY_TUNIC[1], BODY_TUNIC[2]},           // ARM_FAR
    {3, 4, 4},                                               // HAND_FAR
    {BODY_TROUSERS[0], BODY_TROUSERS[1], BODY_TROUSERS[2]},  // LEG
    {BODY_BOOTS[0], BODY_BOOTS[1], BODY_BOOTS[1]},           // BOOT
    {BODY_TUNIC[0], BODY_TUNIC[1], BODY_TUNIC[2]},           // TORSO
    {BODY_BELT, BODY_BELT, BODY_BELT},                       // BELT
    {148, 149, 149},                                         // BUCKLE
    {BODY_TUNIC[0], BODY_TUNIC[1], BODY_TUNIC[2]},           // ARM
    {3, 4, 4},                                               // HAND
    {11, 13, 15},                                            // BLADE
    {BODY_BELT, BODY_BELT, 53},                              // HILT
};

bool _far(int p) { return p == LEG_FAR || p == BOOT_FAR || p == ARM_FAR || p == HAND_FAR; }

// A body painted as parts first, coloured and outlined afterwards, so shading
// follows the shapes of each pose.
struct Body {
  unsigned char p[W][W];
  Body() { memset(p, 0, sizeof p); }
  void put(int x, int y, int part) {
    if (x >= 0 && x < W && y >= 0 && y < W) p[y][x] = (unsigned char)part;
  }
  int at(int x, int y) const { return (x >= 0 && x < W && y >= 0 && y < W) ? (int)p[y][x] : (int)NONE; }
  void rect(int x0, int y0, int x1, int y1, int part) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) put(x, y, part);
  }
  // A limb: a square brush of size w dragged from one point to the other.
  void limb(int x0, int y0, int x1, int y1, int w, int part) {
    int n = abs(x1 - x0) > abs(y1 - y0) ? abs(x1 - x0) : abs(y1 - y0);
    for (int i = 0; i <= n; i++) {
      int x = n ? x0 + ((x1 - x0) * i * 2 + (x1 > x0 ? n : -n)) / (2 * n) : x0;
      int y = n ? y0 + ((y1 - y0) * i * 2 + (y1 > y0 ? n : -n)) / (2 * n) : y0;
      if (n && i == 0) x = x0, y = y0;
      rect(x - (w - 1) / 2, y - (w - 1) / 2, x + w / 2, y + w / 2, part);
    }
  }
  // Turned a quarter to the left (the top of the picture points left), then moved.
  Body turned_left(int dx, int dy) const {
    Body r;
    for (int y = 0; y < W; y++)
      for (int x = 0; x < W; x++)
        if (p[y][x]) r.put(y + dx, W - 1 - x + dy, p[y][x]);
    return r;
  }
};

// Whether a neighbour continues the surface of a part: the torso runs on under
// an arm lying on it, while the arm keeps its own edges.
bool _same(int part, int neighbour) { return neighbour == part || (part == TORSO && neighbour == ARM); }

// Colours: lit from the upper left, shadow on the lower right of every part,
// then a dark outline around the whole figure.
void _colour(const Body &b, BITMAP *out) {
  clear_to_color(out, 0);
  for (int y = 0; y < W; y++)
    for (int x = 0; x < W; x++) {
      int part = b.at(x, y);
      if (!part) continue;
      int shade = 1;
      bool right = !_same(part, b.at(x + 1, y)), below = !_same(part, b.at(x, y + 1));
      bool left = !_same(part, b.at(x - 1, y)), above = !_same(part, b.at(x, y - 1));
      if (right || (below && part != TORSO)) shade = 0;
      else if (left || above) shade = 2;
      if (_far(part) && shade > 0) shade--;
      putpixel(out, x, y, RAMPS[part][shade]);
    }
  for (int y = 0; y < W; y++)
    for (int x = 0; x < W; x++) {
      if (b.at(x, y)) continue;
      if (b.at(x - 1, y) || b.at(x + 1, y) || b.at(x, y - 1) || b.at(x, y + 1)) putpixel(out, x, y, OUTLINE);
    }
}

// One pose of the body. Points are frame pixels; feet are the bottom of the boot.
struct Pose {
  int view = 0;                 // 0 facing down, 1 facing right, 2 facing up
  int bob = 0;                  // body and head lowered by this many pixels
  int lean = 0;                 // torso moved sideways (forward in the side view)
  int foot_x[2] = {13, 18}, foot_y[2] = {30, 30};  // [0] left or far, [1] right or near
  int hand_x[2] = {9, 22}, hand_y[2] = {24, 24};
  int blade = 0;                // 0 none; else a blade from the near hand towards (blade_x, blade_y)
  int blade_x = 0, blade_y = 0;
  int head_dx = 0, head_dy = 0;  // head moved beyond the bob (recoil)
};

// Where the 16 x 16 head goes for a pose, so its chin rests on the collar.
void _head_at(const Pose &ps, int *hx, int *hy) {
  *hx = 8 + ps.lean + ps.head_dx + (ps.view == 1 ? 1 : 0);
  *hy = 3 + ps.bob + ps.head_dy;
}

void _blade(Body &b, const Pose &ps) {
  if (!ps.blade) return;
  int hx = ps.hand_x[1], hy = ps.hand_y[1];
  b.limb(hx, hy, ps.blade_x, ps.blade_y, 1, BLADE);
  b.put(hx, hy, HILT);
}

void _draw_front(Body &b, const Pose &ps, bool back) {
  int top = 17 + ps.bob, l = ps.lean;
  // Legs from the hips to the ankles, boots below.
  for (int s = 0; s < 2; s++) {
    int hipx = (s ? 17 : 12) + l + 1, fx = ps.foot_x[s], fy = ps.foot_y[s];
    b.limb(hipx, top + 8, fx, fy - 2, 3, LEG);
    b.rect(fx - 1, fy - 1, fx + 1, fy, BOOT);
  }
  b.rect(11 + l, top, 20 + l, top + 6, TORSO);
  b.rect(10 + l, top + 1, 21 + l, top + 5, TORSO);  // shoulders
  b.rect(11 + l, top + 7, 20 + l, top + 7, BELT);
  if (!back) b.rect(15 + l, top + 7, 16 + l, top + 7, BUCKLE);
  // Arms from the shoulders to the hands; hands 2 x 2.
  for (int s = 0; s < 2; s++) {
    int shx = (s ? 21 : 10) + l, hx = ps.hand_x[s], hy = ps.hand_y[s];
    b.limb(shx, top + 1, hx, hy - 1, 2, ARM);
    int x0 = s ? hx : hx - 1;
    b.rect(x0, hy, x0 + 1, hy + 1, HAND);
  }
  _blade(b, ps);
}

void _draw_side(Body &b, const Pose &ps) {
  int top = 17 + ps.bob, l = ps.lean;
  int hipx = 16 + l;
  // Far limbs first: they are partly hidden by the torso.
  b.limb(16 + l, top + 1, ps.hand_x[0], ps.hand_y[0] - 1, 2, ARM_FAR);
  b.rect(ps.hand_x[0], ps.hand_y[0], ps.hand_x[0] + 1, ps.hand_y[0] + 1, HAND_FAR);
  b.limb(hipx, top + 8, ps.foot_x[0], ps.foot_y[0] - 2, 3, LEG_FAR);
  b.rect(ps.foot_x[0] - 1, ps.foot_y[0] - 1, ps.foot_x[0] + 2, ps.foot_y[0], BOOT_FAR);
  b.rect(13 + l, top, 19 + l, top + 6, TORSO);
  b.rect(13 + l, top + 7, 19 + l, top + 7, BELT);
  b.limb(hipx, top + 8, ps.foot_x[1], ps.foot_y[1] - 2, 3, LEG);
  b.rect(ps.foot_x[1] - 1, ps.foot_y[1] - 1, ps.foot_x[1] + 2, ps.foot_y[1], BOOT);
  b.limb(16 + l, top + 1, ps.hand_x[1], ps.hand_y[1] - 1, 2, ARM);
  b.rect(ps.hand_x[1], ps.hand_y[1], ps.hand_x[1] + 1, ps.hand_y[1] + 1, HAND);
  _blade(b, ps);
}

Body _paint(const Pose &ps) {
  Body b;
  if (ps.view == 1) _draw_side(b, ps);
  else _draw_front(b, ps, ps.view == 2);
  return b;
}

// The six walk pictures per facing: step, settle, pass, for each leg in turn.
Pose _walk(int view, int f) {
  Pose ps;
  ps.view = view;
  int phase = (f - 1) % 3, leg = (f - 1) / 3;  // leg 0: right (near) leg leads
  if (view == 1) {
    static const int lead_x[3] = {21, 19, 16}, lead_y[3] = {30, 30, 30};
    static const int trail_x[3] = {11, 13, 16}, trail_y[3] = {30, 29, 28};
    static const int bob[3] = {0, 1, 0};
    int lead = leg == 0 ? 1 : 0, trail = 1 - lead;
    ps.foot_x[lead] = lead_x[phase];
    ps.foot_y[lead] = lead_y[phase];
    ps.foot_x[trail] = trail_x[phase];
    ps.foot_y[trail] = trail_y[phase];
    ps.bob = bob[phase];
    // Arms swing against the legs.
    static const int swing[3] = {3, 2, 0};
    ps.hand_x[lead] = 16 - swing[phase];
    ps.hand_x[trail] = 16 + swing[phase];
    ps.hand_y[0] = ps.hand_y[1] = 24 + ps.bob - (phase == 0 ? 1 : 0);
    return ps;
  }
  // Facing down or up: the stepping foot lifts, the arms swing against it.
  static const int lift[3] = {2, 1, 0};
  static const int bob[3] = {0, 0, 1};
  int up = leg == 0 ? 0 : 1;  // which foot lifts
  ps.foot_y[up] = 30 - lift[phase];
  ps.foot_y[1 - up] = 30;
  ps.bob = bob[phase];
  ps.hand_y[0] = ps.hand_y[1] = 24 + ps.bob;
  if (phase < 2) {
    ps.hand_y[up] += 1;
    ps.hand_y[1 - up] -= 1;
  }
  return ps;
}

Pose _still(int view) {
  Pose ps;
  ps.view = view;
  if (view == 1) {
    ps.foot_x[0] = 15;
    ps.foot_x[1] = 17;
    ps.hand_x[0] = 17;
    ps.hand_x[1] = 15;
  }
  return ps;
}

// The 16 pictures of one facing group.
Pose _group_pose(int view, int i) {
  Pose ps = _still(view);
  bool side = view == 1;
  switch (i) {
    case 0: case 15: break;  // standing
    case 1: case 2: case 3: case 4: case 5: case 6: return _walk(view, i);
    case 7:  // hurt: knocked back, arms thrown up
    case 8:  // hurt, staggering further
      ps.head_dy = -1;
      if (side) {
        ps.lean = i == 7 ? -1 : -2;
        ps.head_dx = -1;
        ps.foot_x[0] = 12;
        ps.foot_x[1] = 19;
        ps.hand_x[0] = 11 + ps.lean;
        ps.hand_y[0] = 19;
        ps.hand_x[1] = 20 + ps.lean;
        ps.hand_y[1] = 19;
      } else {
        ps.foot_x[0] = 12;
        ps.foot_x[1] = 19;
        ps.hand_x[0] = 7;
        ps.hand_x[1] = 24;
        ps.hand_y[0] = ps.hand_y[1] = i == 7 ? 19 : 18;
      }
      if (i == 8) ps.bob = 1;
      break;
    case 9:  // guard: arms drawn in
      ps.hand_x[0] = side ? 18 : 12;
      ps.hand_x[1] = side ? 19 : 19;
      ps.hand_y[0] = ps.hand_y[1] = 21;
      break;
    case 10:  // attack: blade raised
      ps.blade = 1;
      if (side) {
        ps.lean = -1;
        ps.foot_x[0] = 12;
        ps.foot_x[1] = 19;
        ps.hand_x[1] = 12;
        ps.hand_y[1] = 18;
        ps.blade_x = 5;
        ps.blade_y = 13;
        ps.hand_x[0] = 18;
      } else if (view == 0) {
        ps.hand_x[1] = 23;
        ps.hand_y[1] = 15;
        ps.blade_x = 27;
        ps.blade_y = 9;
      } else {
        ps.hand_x[1] = 23;
        ps.hand_y[1] = 15;
        ps.blade_x = 26;
        ps.blade_y = 8;
      }
      break;
    case 11:  // attack: blade swung through
      ps.blade = 1;
      if (side) {
        ps.lean = 1;
        ps.foot_x[0] = 12;
        ps.foot_x[1] = 21;
        ps.hand_x[1] = 22;
        ps.hand_y[1] = 21;
        ps.blade_x = 29;
        ps.blade_y = 23;
        ps.hand_x[0] = 14;
      } else if (view == 0) {
        ps.bob = 1;
        ps.hand_x[1] = 19;
        ps.hand_y[1] = 26;
        ps.blade_x = 14;
        ps.blade_y = 31;
      } else {
        ps.hand_x[1] = 11;  // swung across to the left, clear of the head
        ps.hand_y[1] = 17;
        ps.blade_x = 5;
        ps.blade_y = 11;
      }
      break;
    case 12:  // both arms raised (casting)
      ps.hand_x[0] = side ? 17 : 8;
      ps.hand_x[1] = side ? 19 : 23;
      ps.hand_y[0] = ps.hand_y[1] = 13;
      break;
    case 13:  // crouching
      ps.bob = 2;
      ps.foot_x[0] = side ? 13 : 12;
      ps.foot_x[1] = side ? 19 : 19;
      ps.hand_y[0] = ps.hand_y[1] = 26;
      break;
    case 14:  // one arm raised (a wave)
      ps.hand_x[1] = side ? 19 : 24;
      ps.hand_y[1] = 14;
      break;
  }
  return ps;
}

// Sitting facing down: the body lowered, legs crossed in front.
Body _sitting(bool resting, int *hx, int *hy) {
  Body b;
  int top = 21 + (resting ? 1 : 0);
  b.rect(9, 28, 22, 30, LEG);       // crossed legs
  b.rect(8, 29, 10, 30, BOOT);
  b.rect(21, 29, 23, 30, BOOT);
  b.rect(11, top, 20, top + 6, TORSO);
  b.rect(10, top + 1, 21, top + 5, TORSO);
  b.rect(11, top + 7, 20, top + 7, BELT);
  b.rect(15, top + 7, 16, top + 7, BUCKLE);
  if (resting) {  // hands folded in the lap
    b.limb(10, top + 1, 13, top + 6, 2, ARM);
    b.limb(21, top + 1, 18, top + 6, 2, ARM);
    b.rect(14, top + 6, 17, top + 7, HAND);
  } else {  // hands on the knees
    b.limb(10, top + 1, 9, top + 6, 2, ARM);
    b.limb(21, top + 1, 22, top + 6, 2, ARM);
    b.rect(8, top + 7, 9, top + 8, HAND);
    b.rect(22, top + 7, 23, top + 8, HAND);
  }
  *hx = 8;
  *hy = top - 14;
  return b;
}

// Lying dead: the standing body turned a quarter, head to the left.
Body _lying(int *hx, int *hy) {
  Pose ps = _still(0);
  ps.hand_x[0] = 9;
  ps.hand_x[1] = 22;
  ps.hand_y[0] = ps.hand_y[1] = 23;
  ps.foot_x[0] = 13;
  ps.foot_x[1] = 18;
  Body up = _paint(ps);
  // Rows 17..31 of the standing figure become columns 17..31; the figure lies
  // across the lower half. A frame point (x, y) goes to (y + dx, 31 - x + dy).
  const int dx = -1, dy = 8;
  int sx, sy;
  _head_at(ps, &sx, &sy);
  // The head picture turns with the body: its top-left corner (sx, sy) and the
  // corner (sx + 15, sy) bound it, so after the turn its top-left is here.
  *hx = sy + dx;
  *hy = W - 1 - (sx + HW - 1) + dy;
  return up.turned_left(dx, dy);
}

// ---- Heads ------------------------------------------------------------------

enum HeadColour { HAIR_DARK = 1, HAIR = 2, SKIN_DARK = 3, SKIN = 4 };

struct Head {
  unsigned char p[HW][HW];
  Head() { memset(p, 0, sizeof p); }
  void put(int x, int y, int c) {
    if (x >= 0 && x < HW && y >= 0 && y < HW) p[y][x] = (unsigned char)c;
  }
  int at(int x, int y) const { return (x >= 0 && x < HW && y >= 0 && y < HW) ? p[y][x] : 0; }
};

// A head is described by its hair style and face; the views are drawn from it.
struct HeadStyle {
  int hair;  // 0 crop, 1 spiky, 2 long, 3 ponytail, 4 bob, 5 crest, 6 shaved with beard, 7 curls
  int face;  // 0 round eyes, 1 narrow eyes, 2 beard, 3 freckles
};

// Inside an ellipse centred at (cx, cy) (half-pixel units allowed).
bool _in(float x, float y, float cx, float cy, float rx, float ry) {
  float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

// Outline every empty pixel next to the head, and keep it inside the picture.
void _outline(Head &h) {
  Head o = h;
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++)
      if (!h.at(x, y) && (h.at(x - 1, y) || h.at(x + 1, y) || h.at(x, y - 1) || h.at(x, y + 1)))
        o.put(x, y, OUTLINE);
  h = o;
}

// Hair shading: the lower right edge of the hair and a few strands darker.
void _shade_hair(Head &h, int strands_seed) {
  AssetRng rng((unsigned)strands_seed * 7919u + 13u);
  Head o = h;
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++) {
      if (h.at(x, y) != HAIR) continue;
      int r = h.at(x + 1, y), d = h.at(x, y + 1);
      if ((r != HAIR && r != HAIR_DARK) || (d != HAIR && d != HAIR_DARK && d != 0)) o.put(x, y, HAIR_DARK);
      else if (rng.range(0, 9) == 0) o.put(x, y, HAIR_DARK);
    }
  h = o;
}

// The skull is the same for all views: rows 2..13, columns 3..12.
const float CX = 7.5f, CY = 8.0f, RX = 5.6f, RY = 5.6f;

void _hair_front(Head &h, const HeadStyle &st) {
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++) {
      bool skull = _in(x, y, CX, CY, RX + 0.4f, RY + 0.4f);
      bool hair = false;
      switch (st.hair) {
        case 0: hair = skull && (y <= 5 || ((x <= 3 || x >= 12) && y <= 8)); break;
        case 1: hair = (skull && (y <= 5 || ((x <= 3 || x >= 12) && y <= 7))) ||
                       (y >= 1 && y <= 2 && (x % 3 != 0) && x >= 3 && x <= 12) || (y == 0 && x % 3 == 1 && x > 2 && x < 13);
                break;
        case 2: hair = (skull && (y <= 5 || x <= 3 || x >= 12)) || ((x <= 3 || x >= 12) && y >= 6 && y <= 14 && x >= 2 && x <= 13);
                break;
        case 3: hair = skull && (y <= 5 || ((x <= 3 || x >= 12) && y <= 9)); break;
        case 4: hair = (skull && (y <= 6 || x <= 3 || x >= 12)) || ((x <= 3 || x >= 12) && y >= 6 && y <= 12 && x >= 2 && x <= 13);
                break;
        case 5: hair = (x >= 6 && x <= 9 && y >= 0 && y <= 5 && skull) || (x >= 6 && x <= 9 && y <= 2 && y >= 0) ||
                       (skull && y <= 3);
                break;
        case 6: hair = skull && y <= 3; break;
        case 7: hair = _in(x, y, CX, CY - 1.0f, RX + 1.6f, RY + 0.6f) && (y <= 6 || x <= 3 || x >= 12) && y <= 11;
                break;
      }
      if (hair) h.put(x, y, HAIR);
      else if (_in(x, y, CX, CY, RX, RY)) h.put(x, y, SKIN);
    }
  // Bangs: a jagged fringe over the forehead.
  if (st.hair == 0 || st.hair == 2 || st.hair == 3 || st.hair == 4 || st.hair == 7)
    for (int x = 4; x <= 11; x++)
      if ((x + st.hair) % 3 == 0) h.put(x, 6, HAIR);
  if (st.hair == 1)
    for (int x = 4; x <= 11; x += 2) h.put(x, 6, HAIR);
}

void _face_front(Head &h, const HeadStyle &st, int mood) {
  // Skin shadow down the right cheek and under the chin.
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++)
      if (h.at(x, y) == SKIN && (h.at(x + 1, y) != SKIN && h.at(x + 1, y) != 0 && x > 9 ? true : h.at(x, y + 1) == 0))
        h.put(x, y, SKIN_DARK);
  for (int y = 8; y < HW; y++)
    if (h.at(12, y) == SKIN) h.put(12, y, SKIN_DARK);
  int ey = 8;
  if (mood == 0) {
    if (st.face == 1) {
      h.put(5, ey + 1, OUTLINE); h.put(6, ey + 1, OUTLINE);
      h.put(9, ey + 1, OUTLINE); h.put(10, ey + 1, OUTLINE);
    } else {
      h.put(5, ey, OUTLINE); h.put(5, ey + 1, OUTLINE);
      h.put(10, ey, OUTLINE); h.put(10, ey + 1, OUTLINE);
    }
    h.put(7, 11, SKIN_DARK); h.put(8, 11, SKIN_DARK);  // mouth
  } else if (mood == 1) {  // hurt: eyes squeezed shut, mouth open
    h.put(4, ey, OUTLINE); h.put(5, ey + 1, OUTLINE); h.put(6, ey, OUTLINE);
    h.put(9, ey, OUTLINE); h.put(10, ey + 1, OUTLINE); h.put(11, ey, OUTLINE);
    h.put(7, 11, OUTLINE); h.put(8, 11, OUTLINE); h.put(7, 12, SKIN_DARK); h.put(8, 12, SKIN_DARK);
  } else {  // dead: eyes closed
    h.put(4, ey + 1, OUTLINE); h.put(5, ey + 1, OUTLINE); h.put(6, ey + 1, OUTLINE);
    h.put(9, ey + 1, OUTLINE); h.put(10, ey + 1, OUTLINE); h.put(11, ey + 1, OUTLINE);
    h.put(7, 11, SKIN_DARK); h.put(8, 11, SKIN_DARK);
  }
  if (st.face == 2 || st.hair == 6) {  // beard along the jaw
    for (int y = 10; y < HW; y++)
      for (int x = 0; x < HW; x++)
        if ((h.at(x, y) == SKIN || h.at(x, y) == SKIN_DARK) && (y >= 12 || x <= 4 || x >= 11) &&
            !(y == 11 && (x == 7 || x == 8)))
          h.put(x, y, y == 13 || x >= 11 ? HAIR_DARK : HAIR);
    if (mood == 1) { h.put(7, 11, OUTLINE); h.put(8, 11, OUTLINE); }
  }
  if (st.face == 3 && mood != 1) {  // freckles and rosy cheeks
    h.put(4, 10, SKIN_DARK); h.put(11, 10, SKIN_DARK);
  }
}

void _head_front(Head &h, const HeadStyle &st, int mood) {
  _hair_front(h, st);
  _face_front(h, st, mood);
  _shade_hair(h, st.hair * 4 + st.face);
  _outline(h);
}

// Facing right: face on the right, ear in the middle, hair behind.
void _head_side(Head &h, const HeadStyle &st, int mood) {
  const float cx = 7.0f;
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++) {
      bool skull = _in(x, y, cx, CY, RX + 0.4f, RY + 0.4f);
      bool back = x <= 7;
      bool hair = false;
      switch (st.hair) {
        case 0: hair = skull && (y <= 5 || (x <= 6 && y <= 9) || x <= 3); break;
        case 1: hair = (skull && (y <= 5 || (back && y <= 8))) || (y >= 0 && y <= 2 && x >= 2 && x <= 11 && (x % 3 != 2));
                break;
        case 2: hair = (skull && (y <= 5 || back)) || (x >= 2 && x <= 7 && y >= 6 && y <= 14); break;
        case 3: hair = (skull && (y <= 5 || (back && y <= 9))) || (x >= 0 && x <= 2 && y >= 6 && y <= 12);
                break;
        case 4: hair = (skull && (y <= 6 || back)) || (x >= 2 && x <= 7 && y >= 6 && y <= 12); break;
        case 5: hair = _in(x, y, cx - 0.5f, CY - 1.5f, RX + 0.6f, RY + 1.5f) && y <= 4; break;
        case 6: hair = skull && y <= 3; break;
        case 7: hair = _in(x, y, cx - 0.5f, CY - 1.0f, RX + 1.4f, RY + 0.6f) && (y <= 6 || back) && y <= 11;
                break;
      }
      if (hair) h.put(x, y, HAIR);
      else if (skull) h.put(x, y, SKIN);
    }
  h.put(13, 9, SKIN);  // nose
  if (st.hair != 2 && st.hair != 4) { h.put(6, 8, SKIN_DARK); h.put(6, 9, SKIN_DARK); }  // ear
  // Shadow under the jaw and at the back of the neck.
  for (int x = 0; x < HW; x++)
    for (int y = HW - 1; y >= 0; y--)
      if (h.at(x, y) == SKIN) { h.put(x, y, SKIN_DARK); break; }
  int ex = 10, ey = 8;
  if (mood == 0) {
    h.put(ex, ey, OUTLINE);
    if (st.face != 1) h.put(ex, ey + 1, OUTLINE);
    h.put(11, 11, SKIN_DARK);
  } else if (mood == 1) {
    h.put(ex - 1, ey, OUTLINE); h.put(ex, ey + 1, OUTLINE); h.put(ex + 1, ey, OUTLINE);
    h.put(12, 11, OUTLINE); h.put(11, 11, OUTLINE);
  } else {
    h.put(ex - 1, ey + 1, OUTLINE); h.put(ex, ey + 1, OUTLINE); h.put(ex + 1, ey + 1, OUTLINE);
  }
  if (st.face == 2 || st.hair == 6)
    for (int y = 10; y < HW; y++)
      for (int x = 6; x < HW; x++)
        if ((h.at(x, y) == SKIN || h.at(x, y) == SKIN_DARK) && (y >= 11 || x <= 8)) h.put(x, y, HAIR);
  if (st.face == 3 && mood != 1) h.put(11, 10, SKIN_DARK);
  _shade_hair(h, st.hair * 4 + st.face + 100);
  _outline(h);
}

// Facing up: the back of the head, all hair but for the neck and ears.
void _head_back(Head &h, const HeadStyle &st) {
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++) {
      bool skull = _in(x, y, CX, CY, RX + 0.4f, RY + 0.4f);
      bool hair = false;
      switch (st.hair) {
        case 0: case 3: case 7: hair = skull && y <= 10; break;
        case 1: hair = (skull && y <= 10) || (y >= 0 && y <= 2 && x >= 3 && x <= 12 && x % 3 != 0); break;
        case 2: hair = skull || (x >= 2 && x <= 13 && y <= 14 && y >= 8); break;
        case 4: hair = skull || (x >= 2 && x <= 13 && y <= 12 && y >= 8); break;
        case 5: hair = (x >= 6 && x <= 9 && skull) || (x >= 6 && x <= 9 && y <= 2); break;
        case 6: hair = skull && y <= 3; break;
      }
      if (st.hair == 7) hair = _in(x, y, CX, CY - 1.0f, RX + 1.6f, RY + 0.6f) && y <= 11;
      if (hair) h.put(x, y, HAIR);
      else if (skull) h.put(x, y, SKIN);
    }
  if (st.hair == 3)  // the ponytail hangs down the back
    for (int y = 9; y <= 14; y++) { h.put(7, y, HAIR); h.put(8, y, HAIR); }
  if (st.hair != 2 && st.hair != 4) { h.put(2, 8, SKIN_DARK); h.put(13, 8, SKIN_DARK); }
  _shade_hair(h, st.hair * 4 + st.face + 200);
  _outline(h);
}

BITMAP *_head_bitmap(const Head &h) {
  BITMAP *b = create_bitmap_ex(8, HW, HW);
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++) putpixel(b, x, y, h.at(x, y));
  return b;
}

// The seven pictures of a head set: front, side, back, the same three hurt, and
// lying dead (the front with closed eyes, turned with the body).
void _head_set(const HeadStyle &st, BITMAP *out[7]) {
  Head views[7];
  _head_front(views[0], st, 0);
  _head_side(views[1], st, 0);
  _head_back(views[2], st);
  _head_front(views[3], st, 1);
  _head_side(views[4], st, 1);
  _head_back(views[5], st);  // from behind a hurt face does not show
  Head dead;
  _head_front(dead, st, 2);
  for (int y = 0; y < HW; y++)
    for (int x = 0; x < HW; x++) views[6].put(y, HW - 1 - x, dead.at(x, y));
  for (int i = 0; i < 7; i++) out[i] = _head_bitmap(views[i]);
}

// ---- Definition files ---------------------------------------------------------

// The body palettes: each recolours tunic, trousers and boots. Ramps are listed
// shadow, base, light; boots dark, base.
struct Outfit {
  int tunic[3];
  int trousers[3];
  int boots[2];
};

const Outfit OUTFITS[16] = {
    {{154, 155, 170}, {52, 55, 58}, {49, 51}},     // 0: as drawn: blue tunic, brown trousers
    {{144, 145, 160}, {6, 8, 10}, {49, 51}},       // 1: red tunic, grey trousers
    {{150, 151, 166}, {53, 56, 59}, {49, 51}},     // 2: green tunic, leather
    {{182, 183, 198}, {118, 120, 122}, {49, 51}},  // 3: gold tunic, russet trousers
    {{186, 187, 202}, {5, 7, 9}, {5, 6}},          // 4: lavender tunic, dark trousers, black boots
    {{158, 159, 174}, {6, 8, 10}, {49, 51}},       // 5: magenta tunic
    {{178, 179, 194}, {101, 104, 107}, {53, 56}},  // 6: teal tunic, sand trousers, light boots
    {{146, 147, 162}, {52, 55, 58}, {49, 51}},     // 7: orange tunic
    {{190, 191, 206}, {154, 155, 170}, {49, 51}},  // 8: white tunic, blue trousers
    {{6, 8, 11}, {5, 7, 9}, {5, 6}},               // 9: all in black
    {{53, 57, 60}, {50, 53, 56}, {5, 6}},          // 10: leather jerkin
    {{184, 185, 200}, {102, 105, 108}, {49, 51}},  // 11: sky-blue tunic, sand trousers
    {{188, 189, 204}, {52, 55, 58}, {49, 51}},     // 12: rust tunic
    {{152, 153, 168}, {6, 8, 10}, {5, 6}},         // 13: cyan tunic
    {{180, 181, 196}, {53, 56, 59}, {49, 51}},     // 14: lime tunic
    {{176, 177, 192}, {154, 155, 170}, {49, 51}},  // 15: pink tunic, blue trousers
};

// Hair (shadow, base) and skin (shadow, base) for the sixteen head palettes.
const int HEAD_PALETTES[16][4] = {
    {51, 54, 127, 161},    // brown hair, fair skin
    {48, 5, 127, 161},     // black hair
    {105, 110, 127, 161},  // blond
    {131, 133, 124, 127},  // red, peach skin
    {51, 54, 59, 62},      // brown hair, tan skin
    {48, 5, 59, 62},       // black hair, tan
    {182, 183, 59, 62},    // golden hair, tan
    {11, 14, 59, 62},      // grey hair, tan
    {48, 5, 53, 56},       // black hair, dark skin
    {51, 54, 53, 56},      // brown hair, dark skin
    {12, 15, 53, 56},      // white hair, dark skin
    {188, 189, 53, 56},    // auburn, dark skin
    {154, 155, 124, 127},  // blue hair, fair
    {150, 151, 59, 62},    // green hair, tan
    {158, 159, 124, 127},  // pink hair, fair
    {186, 187, 53, 56},    // lavender hair, dark skin
};

// Pairs of one body palette: tunic, then trousers, then boots; a pair whose
// colour stays the same is left out.
std::vector<std::pair<int, int>> _outfit_pairs(const Outfit &o) {
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < 3; i++)
    if (o.tunic[i] != BODY_TUNIC[i]) pairs.push_back({BODY_TUNIC[i], o.tunic[i]});
  for (int i = 0; i < 3; i++)
    if (o.trousers[i] != BODY_TROUSERS[i]) pairs.push_back({BODY_TROUSERS[i], o.trousers[i]});
  for (int i = 0; i < 2; i++)
    if (o.boots[i] != BODY_BOOTS[i]) pairs.push_back({BODY_BOOTS[i], o.boots[i]});
  // A replacement that a later pair would pick up again would recolour twice.
  for (size_t a = 0; a < pairs.size(); a++)
    for (size_t b = a + 1; b < pairs.size(); b++)
      if (pairs[a].second == pairs[b].first) {
        fprintf(stderr, "tolvar-assets: body palette pair %d -> %d feeds a later pair\n", pairs[a].first,
                pairs[a].second);
        exit(1);
      }
  return pairs;
}

std::string _palette_file() {
  std::string s;
  char line[64];
  for (int p = 0; p < 16; p++) {
    std::vector<std::pair<int, int>> pairs = _outfit_pairs(OUTFITS[p]);
    snprintf(line, sizeof line, "%d", (int)pairs.size());
    s += line;
    for (auto &pr : pairs) {
      snprintf(line, sizeof line, "  %d %d", pr.first, pr.second);
      s += line;
    }
    s += "\n";
  }
  return s;
}

std::string _head_palette_file() {
  std::string s;
  char line[64];
  for (int p = 0; p < 16; p++) {
    snprintf(line, sizeof line, "%d %d %d %d\n", HEAD_PALETTES[p][0], HEAD_PALETTES[p][1], HEAD_PALETTES[p][2],
             HEAD_PALETTES[p][3]);
    s += line;
  }
  return s;
}

}  // namespace

void build_sprite_art(AssetContext &ctx, const RGB *pal) {
  const std::string body_dat = "gfx/sprites/player_sprite.dat";
  std::string offsets;
  BITMAP *frame = create_bitmap_ex(8, W, W);
  for (int i = 0; i < 51; i++) {
    Body b;
    int hx, hy;
    if (i < 48) {
      Pose ps = _group_pose(i / 16, i % 16);
      b = _paint(ps);
      _head_at(ps, &hx, &hy);
    } else if (i < 50) {
      b = _sitting(i == 49, &hx, &hy);
    } else {
      b = _lying(&hx, &hy);
    }
    _colour(b, frame);
    asset_dat_bitmap(ctx, body_dat, frame, pal);
    char line[32];
    snprintf(line, sizeof line, "%d %d\n", hx, hy);
    offsets += line;
  }
  destroy_bitmap(frame);
  asset_write_file(ctx, "gfx/sprites/0.def", offsets);
  asset_write_file(ctx, "gfx/sprites/pal0.def", _palette_file());

  // 32 heads: eight hair styles, each with four faces.
  std::string head_pals = _head_palette_file();
  for (int n = 0; n < 32; n++) {
    HeadStyle st{n % 8, n / 8};
    BITMAP *views[7];
    _head_set(st, views);
    char name[64];
    snprintf(name, sizeof name, "gfx/sprites/head%d.dat", n);
    for (int v = 0; v < 7; v++) {
      asset_dat_bitmap(ctx, name, views[v], pal);
      destroy_bitmap(views[v]);
    }
    // The client composes every head with row 0; each set ships the same table.
    snprintf(name, sizeof name, "gfx/sprites/head%d.def", n);
    asset_write_file(ctx, name, head_pals);
  }
}
