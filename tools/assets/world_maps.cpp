// The world's maps: a shrine town, an open meadow and a crypt as map files, a grove
// and an underground sanctum inside a map datafile, the map index and the server's
// world table (starts, portals, map flags).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/mapfile.h"
#include "common/mapindex.h"
#include "common/worldfile.h"
#include "world_tiles.h"

namespace {

// Map numbers of the shipped world.
const int MAP_GROVE = 0, MAP_SANCTUM = 1, MAP_TOWN = 2, MAP_MEADOW = 3, MAP_CRYPT = 4;
const char *const AREAS_DAT = "data/maps/areas.dat";

struct Map {
  std::string tileset;
  int w, h;
  std::vector<unsigned char> lower, mid, upper;
  std::vector<bool> used;  // cells already given a feature
  AssetRng rng;
  Map(const std::string &ts, int w_, int h_, unsigned seed)
      : tileset(ts), w(w_), h(h_), lower(w_ * h_, T_GRASS), mid(w_ * h_, 0), upper(w_ * h_, 0),
        used(w_ * h_, false), rng(seed) {}
  bool in(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  unsigned char &lo(int x, int y) { return lower[y * w + x]; }
  unsigned char &mi(int x, int y) { return mid[y * w + x]; }
  unsigned char &up(int x, int y) { return upper[y * w + x]; }
  void fill(int x0, int y0, int x1, int y1, int t) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        if (in(x, y)) { lo(x, y) = (unsigned char)t; used[y * w + x] = true; }
  }
  bool free(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        if (!in(x, y) || used[y * w + x]) return false;
    return true;
  }
  void mark(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        if (in(x, y)) used[y * w + x] = true;
  }
  // A 2 by 2 tree: crown on the upper layer, trunk on the lower row (blocked).
  bool tree(int x, int y) {
    if (!free(x, y, x + 1, y + 1)) return false;
    up(x, y) = O_CANOPY_TL; up(x + 1, y) = O_CANOPY_TR;
    up(x, y + 1) = O_CANOPY_BL; up(x + 1, y + 1) = O_CANOPY_BR;
    lo(x, y + 1) = T_TRUNK_L; lo(x + 1, y + 1) = T_TRUNK_R;
    mark(x, y, x + 1, y + 1);
    return true;
  }
  // Trees over a region wherever nothing else stands, a little jittered.
  void forest(int x0, int y0, int x1, int y1, int density) {
    for (int y = y0; y < y1; y += 2)
      for (int x = x0 + (y / 2) % 2; x < x1; x += 2)
        if (rng.range(0, 99) < density) tree(x, y);
  }
  // Grass with a sprinkle of its variants and small plants.
  void meadow(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) {
        if (!in(x, y) || used[y * w + x]) continue;
        // Patches of darker grass follow a smooth wave so they read as lawn, not noise.
        float v = sinf(x * 0.45f + tileset.size()) + sinf(y * 0.37f) + sinf((x + y) * 0.23f);
        int r = rng.range(0, 99);
        lo(x, y) = r < 7 ? T_GRASS_FLOWERS : v > 0.9f ? T_GRASS2 : T_GRASS;
        int d = rng.range(0, 99);
        if (d < 4) mi(x, y) = O_TUFT;
        else if (d < 6) mi(x, y) = O_FLOWERS;
      }
  }
  // A decoration that blocks: the ground under it becomes blocked grass.
  void obstacle(int x, int y, int overlay) {
    if (!free(x, y, x, y)) return;
    lo(x, y) = T_GRASS_BLOCK;
    mi(x, y) = (unsigned char)overlay;
    mark(x, y, x, y);
  }
  // Water inside an ellipse, with shores where it meets land.
  void pond(int cx, int cy, float rx, float ry, int water, int deep) {
    std::vector<bool> wet(w * h, false);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        if (dx * dx + dy * dy <= 1) wet[y * w + x] = true;
      }
    auto is_wet = [&](int x, int y) { return in(x, y) && wet[y * w + x]; };
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (!wet[y * w + x]) continue;
        int t = deep;
        if (!is_wet(x, y - 1)) t = T_SHORE_N;
        else if (!is_wet(x, y + 1)) t = T_SHORE_S;
        else if (!is_wet(x - 1, y)) t = T_SHORE_W;
        else if (!is_wet(x + 1, y)) t = T_SHORE_E;
        else if (!is_wet(x, y - 2) || !is_wet(x, y + 2) || !is_wet(x - 2, y) || !is_wet(x + 2, y)) t = water;
        lo(x, y) = (unsigned char)t;
        mi(x, y) = 0;
        used[y * w + x] = true;
      }
  }
  // Walls around carved floors: a face where the floor lies below, a wall top elsewhere.
  void walls(int face, int top, bool (*floor)(int)) {
    std::vector<unsigned char> out = lower;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (floor(lo(x, y))) continue;
        bool near = false;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++)
            if (in(x + dx, y + dy) && floor(lo(x + dx, y + dy))) near = true;
        if (!near) continue;
        out[y * w + x] = (unsigned char)((in(x, y + 1) && floor(lo(x, y + 1))) ? face : top);
      }
    lower = out;
  }
  std::vector<unsigned char> bytes() const {
    const uint8_t *layers[3] = {lower.data(), mid.data(), upper.data()};
    return mapfile_write_layers(tileset.c_str(), w, h, layers, (size_t)w);
  }
};

struct World {
  WorldFile file;
  void portal(int from, int x, int y, int to, int tx, int ty) { file.portals.push_back({from, x, y, to, tx, ty}); }
};

bool _dungeon_floor(int t) {
  return t == T_DFLOOR || t == T_DFLOOR2 || t == T_STAIRS_UP || t == T_STAIRS_DOWN || t == T_DWATER;
}
bool _hall_floor(int t) { return t == T_MARBLE || t == T_CARPET || t == T_STAIRS_UP || t == T_PLAZA; }

// A cottage: roof rows over two wall rows, a door in the middle of the bottom row.
void _house(Map &m, int x, int y, int w, int h) {
  m.fill(x, y, x + w - 1, y + h - 3, T_ROOF);
  m.fill(x, y + (h - 2) / 2, x + w - 1, y + (h - 2) / 2, T_ROOF_RIDGE);
  m.fill(x, y + h - 2, x + w - 1, y + h - 1, T_HOUSE);
  for (int i = x + 1; i < x + w - 1; i += 2) m.lo(i, y + h - 2) = T_WINDOW;
  m.lo(x + w / 2, y + h - 1) = T_DOOR;
  for (int i = x; i < x + w; i++) m.up(i, y + h - 2) = O_EAVE;
  m.mark(x - 1, y - 1, x + w, y + h);
}

Map _town(World &world) {
  Map m("shrine", 48, 40, 7);
  // Temple court at the top: sandstone walls, marble inside, the crypt stairs.
  m.fill(14, 1, 33, 12, T_WALL_TOP);
  m.fill(16, 3, 31, 11, T_MARBLE);
  m.fill(16, 3, 31, 3, T_WALL);
  m.fill(23, 4, 24, 11, T_CARPET);
  m.fill(14, 12, 33, 12, T_WALL);
  m.lo(23, 12) = T_GATE; m.lo(24, 12) = T_GATE;
  for (int x : {17, 20, 27, 30}) {
    m.mi(x, 5) = O_PILLAR; m.up(x, 4) = O_PILLAR_TOP; m.mi(x, 9) = O_PILLAR; m.up(x, 8) = O_PILLAR_TOP;
  }
  m.mi(23, 4) = O_ALTAR; m.mi(24, 4) = O_ALTAR;
  m.mi(22, 4) = O_CANDLE; m.mi(25, 4) = O_CANDLE;
  m.mi(18, 3) = O_BANNER; m.mi(29, 3) = O_BANNER; m.mi(16, 3) = O_TORCH; m.mi(31, 3) = O_TORCH;
  m.lo(31, 10) = T_STAIRS_DOWN;
  m.mi(15, 12) = O_TORCH; m.mi(32, 12) = O_TORCH;

  // Plaza with a well, cobbled lanes to the gate, the bridge and the east road.
  m.fill(14, 15, 33, 25, T_PLAZA);
  m.fill(23, 13, 24, 14, T_COBBLE);
  m.fill(34, 19, 47, 21, T_COBBLE);
  m.fill(23, 26, 24, 29, T_COBBLE);
  m.lo(24, 20) = T_GRASS_BLOCK; m.mi(24, 20) = O_WELL;
  // Flower beds and trees break the square up.
  for (int bx : {16, 29})
    for (int by : {16, 22}) {
      m.fill(bx, by, bx + 2, by + 2, T_GRASS_FLOWERS);
      m.mi(bx, by + 2) = O_FLOWERS; m.mi(bx + 2, by) = O_FLOWERS;
      m.used[(by) * m.w + bx] = false; m.used[(by) * m.w + bx + 1] = false;
      m.used[(by + 1) * m.w + bx] = false; m.used[(by + 1) * m.w + bx + 1] = false;
      m.tree(bx, by);
    }
  m.mi(15, 16) = O_BARREL; m.mi(16, 16) = O_CRATE; m.mi(32, 24) = O_BARREL;
  m.mi(44, 18) = O_SIGN;

  _house(m, 3, 14, 7, 6);
  _house(m, 3, 23, 7, 6);
  _house(m, 37, 12, 8, 6);
  _house(m, 37, 23, 8, 6);
  m.fill(6, 20, 6, 20, T_PATH); m.fill(6, 29, 6, 29, T_PATH);
  m.fill(7, 20, 13, 20, T_PATH); m.fill(7, 29, 13, 29, T_PATH); m.fill(13, 21, 13, 28, T_PATH);
  m.fill(41, 18, 41, 18, T_PATH); m.fill(41, 29, 41, 30, T_PATH); m.fill(25, 29, 40, 29, T_PATH);

  // River across the south, bridged below the plaza.
  for (int x = 0; x < 48; x++) {
    m.lo(x, 31) = T_SHORE_N; m.lo(x, 32) = T_WATER; m.lo(x, 33) = T_DEEP; m.lo(x, 34) = T_WATER; m.lo(x, 35) = T_SHORE_S;
  }
  m.mark(0, 31, 47, 35);
  m.fill(23, 30, 24, 36, T_BRIDGE);
  m.fill(23, 30, 24, 30, T_COBBLE);
  m.fill(23, 36, 24, 36, T_PATH);
  for (int x = 2; x < 46; x += 5) if (x < 21 || x > 26) m.mi(x, 32) = O_LILY;
  for (int x = 4; x < 46; x += 7) if (x < 21 || x > 26) m.mi(x, 34) = O_REEDS;

  // Graveyard beyond the river, behind a fence.
  for (int x = 28; x <= 40; x++) m.obstacle(x, 37, O_FENCE);
  for (int x = 30; x <= 39; x += 3) { m.obstacle(x, 38, O_GRAVE); }

  // Woods around the edges, leaving the road east open.
  for (int x = 0; x < 48; x++) { m.obstacle(x, 0, O_BUSH); }
  m.forest(0, 1, 14, 13, 85);
  m.forest(34, 1, 48, 12, 85);
  m.forest(0, 29, 13, 31, 70);
  m.forest(0, 36, 22, 40, 80);
  m.forest(41, 36, 48, 40, 80);
  for (int y = 1; y < 31; y++) { m.obstacle(0, y, O_BUSH); if (y < 18 || y > 22) m.obstacle(47, y, O_BUSH); }
  m.meadow(0, 0, 47, 39);
  m.mi(12, 18) = O_FLOWERS; m.mi(35, 26) = O_FLOWERS;

  // Exits: the east road to the meadow, the temple stairs down to the crypt.
  for (int y = 19; y <= 21; y++) world.portal(MAP_TOWN, 47, y, MAP_MEADOW, 2, y + 3);
  world.portal(MAP_TOWN, 31, 10, MAP_CRYPT, 5, 4);
  return m;
}

Map _meadow(World &world) {
  Map m("meadow", 64, 48, 11);
  // Cliffs along the north-east with a cave mouth.
  m.fill(40, 0, 63, 5, T_CLIFF);
  for (int x = 40; x < 64; x++) if ((x * 7) % 5 == 0) m.fill(x, 6, x, 6, T_CLIFF);
  m.lo(52, 5) = T_CAVE;
  m.fill(52, 6, 52, 6, T_PATH);
  m.mi(51, 6) = O_TORCH; m.lo(51, 6) = T_GRASS_BLOCK;

  // The road from the town in the west, winding east and up to the cave; a lane north.
  for (int x = 0; x < 52; x++) {
    int y = 22 + (int)(3 * sinf(x * 0.15f));
    m.fill(x, y, x, y + 2, T_PATH);
  }
  m.fill(0, 22, 2, 24, T_PATH);
  for (int y = 7; y < 24; y++) m.fill(51, y, 53, y, T_PATH);
  for (int y = 0; y < 22; y++) m.fill(30, y, 32, y, T_PATH);

  // A lake with reeds and lilies.
  m.pond(44, 34, 9, 6, T_WATER, T_DEEP);
  m.mi(40, 34) = O_LILY; m.mi(46, 33) = O_LILY; m.mi(43, 36) = O_LILY;

  // A fenced field with a hut.
  for (int x = 8; x <= 22; x++) { m.obstacle(x, 30, O_FENCE); m.obstacle(x, 40, O_FENCE); }
  for (int y = 31; y <= 39; y++) { m.obstacle(8, y, O_FENCE); if (y != 35) m.obstacle(22, y, O_FENCE); }
  for (int y = 32; y <= 38; y += 2) m.fill(10, y, 20, y, T_PATH);
  _house(m, 13, 25, 5, 4);
  m.mi(12, 28) = O_BARREL;

  // Woods in the north-west and the south, scattered trees and rocks elsewhere.
  m.forest(0, 0, 28, 18, 80);
  m.forest(34, 8, 50, 18, 40);
  m.forest(0, 42, 64, 48, 85);
  m.forest(24, 26, 38, 42, 25);
  m.forest(56, 8, 64, 42, 55);
  for (int i = 0; i < 25; i++) m.obstacle(m.rng.range(1, 62), m.rng.range(8, 44), i % 3 ? O_ROCK : O_BUSH);
  for (int i = 0; i < 6; i++) m.obstacle(m.rng.range(30, 60), m.rng.range(10, 40), O_STUMP);
  m.meadow(0, 0, 63, 47);
  for (int i = 0; i < 40; i++) {
    int x = m.rng.range(0, 63), y = m.rng.range(0, 47);
    if (m.lo(x, y) == T_GRASS || m.lo(x, y) == T_GRASS2) m.lo(x, y) = T_GRASS_FLOWERS;
  }
  m.mi(29, 20) = O_SIGN; m.lo(29, 20) = T_GRASS_BLOCK;

  for (int y = 22; y <= 24; y++) world.portal(MAP_MEADOW, 0, y, MAP_TOWN, 45, y - 3);
  world.portal(MAP_MEADOW, 52, 5, MAP_CRYPT, 40, 38);
  for (int x = 30; x <= 32; x++) world.portal(MAP_MEADOW, x, 0, MAP_GROVE, x - 11, 37);
  return m;
}

Map _crypt(World &world) {
  Map m("crypt", 48, 48, 13);
  m.fill(0, 0, 47, 47, T_VOID);
  struct Room { int x, y, w, h; } rooms[] = {
      {2, 2, 10, 8}, {16, 2, 16, 12}, {35, 3, 10, 11}, {3, 16, 10, 10},
      {16, 18, 14, 12}, {34, 19, 11, 9}, {17, 36, 12, 9}, {35, 33, 10, 10}};
  auto carve = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) m.lo(x, y) = m.rng.range(0, 4) ? T_DFLOOR : T_DFLOOR2;
  };
  for (const Room &r : rooms) carve(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
  // Corridors two cells wide between room centres, across then down.
  int links[][2] = {{0, 1}, {1, 2}, {0, 3}, {3, 4}, {1, 4}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
  for (auto &l : links) {
    const Room &a = rooms[l[0]], &b = rooms[l[1]];
    int ax = a.x + a.w / 2, ay = a.y + a.h / 2, bx = b.x + b.w / 2, by = b.y + b.h / 2;
    carve(ax < bx ? ax : bx, ay, ax < bx ? bx : ax, ay + 1);
    carve(bx, ay < by ? ay : by, bx + 1, ay < by ? by : ay);
  }
  // The pool and the features of the rooms.
  m.fill(37, 7, 42, 10, T_DWATER);
  m.lo(4, 3) = T_STAIRS_UP;      // up to the temple
  m.lo(40, 37) = T_STAIRS_UP;    // up to the meadow's cave
  m.lo(23, 42) = T_STAIRS_DOWN;  // down to the sanctum
  m.walls(T_DWALL, T_DWALL_TOP, _dungeon_floor);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 48; x++) {
      if (m.lo(x, y) == T_DWALL && m.rng.range(0, 99) < 12) m.mi(x, y) = O_TORCH;
      else if (m.lo(x, y) == T_DWALL && m.rng.range(0, 99) < 6) m.up(x, y) = O_COBWEB;
      else if (m.lo(x, y) == T_DFLOOR2 && m.rng.range(0, 99) < 25) m.mi(x, y) = O_RUBBLE;
    }
  for (int x = 18; x <= 30; x += 4) { m.mi(x, 5) = O_PILLAR; m.up(x, 4) = O_PILLAR_TOP; m.mi(x, 10) = O_PILLAR; m.up(x, 9) = O_PILLAR_TOP; }
  m.mi(5, 19) = O_BONES; m.mi(9, 22) = O_BONES; m.mi(7, 24) = O_BONES; m.mi(11, 17) = O_MUSHROOM;
  m.mi(22, 20) = O_ALTAR; m.mi(23, 20) = O_ALTAR; m.mi(21, 20) = O_CANDLE; m.mi(24, 20) = O_CANDLE;
  for (int x = 17; x <= 28; x += 5) { m.mi(x, 27) = O_STALAG; m.lo(x, 27) = T_DFLOOR_BLOCK; }
  m.mi(36, 26) = O_CRATE; m.mi(37, 26) = O_BARREL; m.mi(43, 20) = O_BONES;
  m.mi(22, 42) = O_CANDLE; m.mi(24, 42) = O_CANDLE;

  world.portal(MAP_CRYPT, 4, 3, MAP_TOWN, 30, 10);
  world.portal(MAP_CRYPT, 40, 37, MAP_MEADOW, 52, 7);
  world.portal(MAP_CRYPT, 23, 42, MAP_SANCTUM, 20, 30);
  return m;
}

Map _grove(World &world) {
  Map m("meadow", 40, 40, 17);
  // The lane from the meadow, a clearing with a stone circle and a spring.
  m.fill(19, 28, 21, 39, T_PATH);
  m.pond(27, 12, 3.2f, 2.6f, T_WATER, T_WATER);
  m.mi(27, 12) = O_LILY;
  for (int a = 0; a < 10; a++) {
    float ang = a * 6.2831853f / 10;
    m.obstacle(20 + (int)lroundf(6 * cosf(ang)), 18 + (int)lroundf(5 * sinf(ang)), O_ROCK);
  }
  m.fill(20, 18, 20, 18, T_GRASS_BLOCK);
  m.mi(20, 18) = O_ALTAR;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++)
      if ((x - 20) * (x - 20) + (y - 18) * (y - 18) * 1.3f < 90) m.mark(x, y, x, y);
  m.mark(18, 27, 22, 39);
  m.fill(20, 24, 20, 27, T_PATH);
  m.forest(0, 0, 40, 40, 95);
  m.meadow(0, 0, 39, 39);
  for (int i = 0; i < 14; i++) {
    int x = m.rng.range(13, 27), y = m.rng.range(11, 25);
    if (!m.mi(x, y) && m.lo(x, y) != T_PATH && !m.up(x, y)) m.mi(x, y) = i % 2 ? O_MUSHROOM : O_FLOWERS;
  }
  for (int x = 19; x <= 21; x++) world.portal(MAP_GROVE, x, 39, MAP_MEADOW, x + 11, 2);
  return m;
}

Map _sanctum(World &world) {
  Map m("shrine", 40, 40, 19);
  m.fill(0, 0, 39, 39, T_VOID);
  m.fill(8, 6, 31, 32, T_MARBLE);
  m.fill(19, 8, 20, 32, T_CARPET);
  m.fill(14, 33, 25, 36, T_MARBLE);  // the stair alcove
  m.lo(20, 35) = T_STAIRS_UP;
  m.walls(T_WALL, T_WALL_TOP, _hall_floor);
  for (int y = 10; y <= 28; y += 6)
    for (int x : {12, 16, 23, 27}) { m.mi(x, y) = O_PILLAR; m.up(x, y - 1) = O_PILLAR_TOP; }
  m.mi(19, 7) = O_ALTAR; m.mi(20, 7) = O_ALTAR; m.mi(18, 7) = O_CANDLE; m.mi(21, 7) = O_CANDLE;
  for (int x = 9; x <= 30; x += 4) m.mi(x, 5) = (x / 4) % 2 ? O_BANNER : O_TORCH;
  world.portal(MAP_SANCTUM, 20, 35, MAP_CRYPT, 23, 41);
  return m;
}

}  // namespace

void world_build_maps(AssetContext &ctx) {
  World world;
  world.file.start_map = MAP_TOWN;
  world.file.start_tx = 23;
  world.file.start_ty = 18;
  std::vector<unsigned char> town = _town(world).bytes();
  std::vector<unsigned char> meadow = _meadow(world).bytes();
  std::vector<unsigned char> crypt = _crypt(world).bytes();
  std::vector<unsigned char> grove = _grove(world).bytes();
  std::vector<unsigned char> sanctum = _sanctum(world).bytes();
  world.file.flags[MAP_CRYPT] = 1;  // underground: no sky
  world.file.flags[MAP_SANCTUM] = 1;

  asset_write_bytes(ctx, "data/maps/2.map", town);
  asset_write_bytes(ctx, "data/maps/3.map", meadow);
  asset_write_bytes(ctx, "data/maps/4.map", crypt);
  // Maps 0 and 1 have no map file: the index finds them in the areas datafile.
  asset_dat_data(ctx, AREAS_DAT, grove);
  asset_dat_data(ctx, AREAS_DAT, sanctum);
  MapLocation index[2] = {{0, ""}, {1, ""}};
  for (MapLocation &l : index) snprintf(l.path, sizeof l.path, "%s", AREAS_DAT);
  asset_write_file(ctx, "data/maps.txt", mapindex_write(index, 2));
  asset_write_file(ctx, "data/world.txt",
                   worldfile_write(world.file,
                                   {"The reference server's world: where characters begin, where portals lead, and",
                                    "the flags byte of each map (bit 0: no sky, e.g. underground).",
                                    "start MAP TX TY | portal FROM TX TY TO TO_TX TO_TY | flags MAP FLAGS"}));
}
