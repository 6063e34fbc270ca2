// The built character and monster artwork: datafile objects in their numbered
// order, the three definition formats, and how bodies and heads fit together.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string sprites(const std::string &name) { return runtime_dir() + "/gfx/sprites/" + name; }

int count_objects(DATAFILE *d) {
  int n = 0;
  while (d[n].type != DAT_END) n++;
  return n;
}

// Bounding box of the non-zero pixels.
struct Box { int x0 = 99, y0 = 99, x1 = -1, y1 = -1; int w() const { return x1 - x0 + 1; } int h() const { return y1 - y0 + 1; } };
Box box_of(BITMAP *b) {
  Box r;
  for (int y = 0; y < b->h; y++)
    for (int x = 0; x < b->w; x++)
      if (getpixel(b, x, y)) {
        if (x < r.x0) r.x0 = x;
        if (y < r.y0) r.y0 = y;
        if (x > r.x1) r.x1 = x;
        if (y > r.y1) r.y1 = y;
      }
  return r;
}

std::set<int> colours_of(BITMAP *b) {
  std::set<int> s;
  for (int y = 0; y < b->h; y++)
    for (int x = 0; x < b->w; x++) s.insert(getpixel(b, x, y));
  return s;
}

// Reads a whole text file as the client's formatted input does: numbers
// separated by any white space. Returns false on anything that is not a number.
bool read_numbers(const std::string &path, std::vector<int> *out) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return false;
  int v;
  while (fscanf(f, "%d", &v) == 1) out->push_back(v);
  bool clean = feof(f);
  fclose(f);
  return clean;
}

struct Defs {
  int hx[51], hy[51];
  std::vector<std::vector<std::pair<int, int>>> body_pals;
  std::vector<std::vector<int>> head_pals;
};

Defs read_defs() {
  Defs d;
  std::vector<int> n;
  EXPECT_TRUE(read_numbers(sprites("0.def"), &n));
  EXPECT_EQ(n.size(), 102u) << "51 head offsets, x then y";
  for (int i = 0; i < 51 && 2 * i + 1 < (int)n.size(); i++) d.hx[i] = n[2 * i], d.hy[i] = n[2 * i + 1];
  n.clear();
  EXPECT_TRUE(read_numbers(sprites("pal0.def"), &n));
  size_t at = 0;
  for (int p = 0; p < 16 && at < n.size(); p++) {
    int l = n[at++];
    EXPECT_GE(l, 0);
    EXPECT_LE(l, 20) << "palette " << p;
    std::vector<std::pair<int, int>> pairs;
    for (int k = 0; k < l && at + 1 < n.size(); k++, at += 2) pairs.push_back({n[at], n[at + 1]});
    d.body_pals.push_back(pairs);
  }
  EXPECT_EQ(d.body_pals.size(), 16u);
  EXPECT_EQ(at, n.size()) << "numbers after the sixteenth body palette";
  n.clear();
  EXPECT_TRUE(read_numbers(sprites("head0.def"), &n));
  EXPECT_EQ(n.size(), 64u) << "sixteen head palettes of four colours";
  for (size_t i = 0; i + 3 < n.size(); i += 4) d.head_pals.push_back({n[i], n[i + 1], n[i + 2], n[i + 3]});
  return d;
}

int head_for_frame(int i) { return i < 48 ? i / 16 + (i % 16 == 7 ? 3 : 0) : (i == 50 ? 6 : 0); }

}  // namespace

TEST(SpriteDatafiles, HoldTheirObjectsInNumberedOrder) {
  DATAFILE *body = load_datafile(sprites("player_sprite.dat").c_str());
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(count_objects(body), 51);
  std::vector<Box> boxes;
  for (int i = 0; i < 51; i++) {
    ASSERT_EQ(body[i].type, DAT_BITMAP) << "frame " << i;
    BITMAP *b = (BITMAP *)body[i].dat;
    EXPECT_EQ(bitmap_color_depth(b), 8);
    EXPECT_EQ(b->w, 32);
    EXPECT_EQ(b->h, 32);
    boxes.push_back(box_of(b));
    EXPECT_GT(boxes.back().w(), 4) << "frame " << i;
  }
  // The frame order shows in the shapes: side frames are narrower than front and
  // back frames, sitting is lower than standing, lying dead is wider than tall.
  for (int i : {0, 1, 2, 3, 4, 5, 6}) {
    EXPECT_LT(boxes[16 + i].w(), boxes[i].w()) << "frame " << 16 + i;
    EXPECT_LT(boxes[16 + i].w(), boxes[32 + i].w()) << "frame " << 16 + i;
  }
  EXPECT_GT(boxes[48].y0, boxes[0].y0);
  EXPECT_GT(boxes[49].y0, boxes[0].y0);
  // Standing, the boots are at the bottom; lying dead, at the right end.
  auto boots = [&](int i, double *mx, double *my) {
    BITMAP *b = (BITMAP *)body[i].dat;
    int n = 0;
    *mx = *my = 0;
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++)
        if (getpixel(b, x, y) == 49 || getpixel(b, x, y) == 51) *mx += x, *my += y, n++;
    ASSERT_GT(n, 0) << "frame " << i;
    *mx /= n;
    *my /= n;
  };
  double sx, sy, lx, ly;
  boots(0, &sx, &sy);
  boots(50, &lx, &ly);
  EXPECT_GT(sy, boxes[0].y0 + boxes[0].h() * 0.8);
  EXPECT_GT(lx, boxes[50].x0 + boxes[50].w() * 0.8);
  // The walk cycle moves: no two neighbouring walk pictures are the same.
  for (int g = 0; g < 3; g++)
    for (int f = 1; f <= 6; f++) {
      BITMAP *a = (BITMAP *)body[g * 16 + f].dat, *b = (BITMAP *)body[g * 16 + (f % 6) + 1].dat;
      int diff = 0;
      for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) diff += getpixel(a, x, y) != getpixel(b, x, y);
      EXPECT_GT(diff, 4) << "walk pictures " << g * 16 + f << " and " << g * 16 + (f % 6) + 1;
    }
  unload_datafile(body);

  for (int n = 0; n < 32; n++) {
    DATAFILE *head = load_datafile(sprites("head" + std::to_string(n) + ".dat").c_str());
    ASSERT_NE(head, nullptr) << "head " << n;
    ASSERT_EQ(count_objects(head), 7) << "head " << n;
    for (int v = 0; v < 7; v++) {
      ASSERT_EQ(head[v].type, DAT_BITMAP);
      BITMAP *b = (BITMAP *)head[v].dat;
      EXPECT_EQ(bitmap_color_depth(b), 8);
      EXPECT_EQ(b->w, 16);
      EXPECT_EQ(b->h, 16);
      // Heads use only the four recoloured colours and the outline.
      for (int c : colours_of(b)) EXPECT_TRUE(c <= 4 || c == 254) << "head " << n << " picture " << v << " colour " << c;
    }
    // Picture 6 lies on its side: the front head turned, so its hair is on the left.
    Box front = box_of((BITMAP *)head[0].dat), lying = box_of((BITMAP *)head[6].dat);
    EXPECT_EQ(front.w(), lying.h()) << "head " << n;
    EXPECT_EQ(front.h(), lying.w()) << "head " << n;
    unload_datafile(head);
  }

  DATAFILE *mon = load_datafile(sprites("particlemon.dat").c_str());
  ASSERT_NE(mon, nullptr);
  ASSERT_EQ(count_objects(mon), 18);
  for (int k = 0; k < 9; k++) {
    BITMAP *down = (BITMAP *)mon[2 * k].dat, *side = (BITMAP *)mon[2 * k + 1].dat;
    ASSERT_EQ(mon[2 * k].type, DAT_BITMAP);
    ASSERT_EQ(mon[2 * k + 1].type, DAT_BITMAP);
    EXPECT_EQ(down->w, 16);
    EXPECT_EQ(side->h, 16);
    // Both pictures of a kind are the same creature: they share their colours.
    std::set<int> a = colours_of(down), b = colours_of(side);
    int shared = 0;
    for (int c : a) shared += b.count(c);
    EXPECT_GE(shared, 4) << "kind " << k;
    // ... and no other kind has the same body colours.
    if (k > 0) {
      EXPECT_NE(colours_of((BITMAP *)mon[2 * k - 2].dat), a) << "kind " << k;
    }
  }
  unload_datafile(mon);
}

TEST(SpriteDefinitions, ReadInTheirFormatsAndNeverChainReplacements) {
  Defs d = read_defs();
  for (int i = 0; i < 51; i++) {
    // The whole 16 x 16 head stays inside the 32 x 32 frame.
    EXPECT_GE(d.hx[i], 0);
    EXPECT_LE(d.hx[i], 16);
    EXPECT_GE(d.hy[i], 0);
    EXPECT_LE(d.hy[i], 16);
  }
  DATAFILE *body = load_datafile(sprites("player_sprite.dat").c_str());
  ASSERT_NE(body, nullptr);
  std::set<int> used;
  for (int i = 0; i < 51; i++) {
    std::set<int> c = colours_of((BITMAP *)body[i].dat);
    used.insert(c.begin(), c.end());
  }
  unload_datafile(body);
  // Hair colours on a body would turn into hair.
  EXPECT_EQ(used.count(1), 0u);
  EXPECT_EQ(used.count(2), 0u);
  for (size_t p = 0; p < d.body_pals.size(); p++) {
    const auto &pairs = d.body_pals[p];
    for (size_t k = 0; k < pairs.size(); k++) {
      EXPECT_TRUE(used.count(pairs[k].first)) << "palette " << p << " replaces a colour no body frame has";
      // Outline and skin (the head palette's 3 and 4) stay as they are in every outfit.
      for (int kept : {0, 1, 2, 3, 4, 254}) EXPECT_NE(pairs[k].first, kept) << "palette " << p;
      // Colours 0..4 are transparency and the head palette's: never a replacement.
      EXPECT_GT(pairs[k].second, 4) << "palette " << p;
      EXPECT_LE(pairs[k].second, 255) << "palette " << p;
      for (size_t later = k + 1; later < pairs.size(); later++)
        EXPECT_NE(pairs[k].second, pairs[later].first) << "palette " << p << " pair " << k << " is recoloured again";
    }
  }
  ASSERT_EQ(d.head_pals.size(), 16u);
  for (size_t p = 0; p < 16; p++)
    for (int c : d.head_pals[p]) {
      EXPECT_GT(c, 4) << "head palette " << p << " would feed the next replacement or vanish";
      EXPECT_LE(c, 255);
    }
  // Every head set ships the same table as row 0, which the client composes with.
  std::vector<int> row0;
  ASSERT_TRUE(read_numbers(sprites("head0.def"), &row0));
  for (int n = 1; n < 32; n++) {
    std::vector<int> row;
    EXPECT_TRUE(read_numbers(sprites("head" + std::to_string(n) + ".def"), &row)) << n;
    EXPECT_EQ(row, row0) << "head" << n << ".def";
  }
}

// Composed as the client composes a character: the head rests on the body in
// every frame (head and body overlap at the neck), for every head set.
TEST(SpriteDefinitions, HeadsSitOnTheBodyInEveryFrame) {
  Defs d = read_defs();
  DATAFILE *body = load_datafile(sprites("player_sprite.dat").c_str());
  ASSERT_NE(body, nullptr);
  for (int n = 0; n < 32; n++) {
    DATAFILE *head = load_datafile(sprites("head" + std::to_string(n) + ".dat").c_str());
    ASSERT_NE(head, nullptr);
    for (int i = 0; i < 51; i++) {
      BITMAP *b = (BITMAP *)body[i].dat, *h = (BITMAP *)head[head_for_frame(i)].dat;
      int overlap = 0;
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
          if (!getpixel(h, x, y)) continue;
          int fx = d.hx[i] + x, fy = d.hy[i] + y;
          int under = getpixel(b, fx, fy);
          if (under > 0 && under != 11 && under != 13 && under != 15) overlap++;  // not the blade
        }
      EXPECT_GE(overlap, 3) << "head " << n << " floats off frame " << i;
      // ... but does not swallow it: most of the head is above or beside the body.
      int head_pixels = 0;
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) head_pixels += getpixel(h, x, y) != 0;
      EXPECT_LT(overlap, head_pixels / 2) << "head " << n << " sinks into frame " << i;
    }
    unload_datafile(head);
  }
  unload_datafile(body);
}
