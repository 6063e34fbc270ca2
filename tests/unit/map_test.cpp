// The map: file format, index and datafiles, queries, the map change and the shipped world.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "core/lookup.h"
#include "core/main.h"
#include "net/network.h"
#include "test_support.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"
#include "world/sky.h"

namespace {

class Thing : public Object {
 public:
  int thinks = 0;
  void think() override { thinks++; }
};

class MapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // buf is created only when it is null, so one 8-bit 320x200 bitmap serves every test of this
    // fixture.
    if (!buf) buf = create_bitmap_ex(8, 320, 200);
    game_state = GAME_PLAY;
    network_reset();
    palette_reset();
  }
  void TearDown() override {
    // Frees the map and every object so that no global state carries over into the next test.
    map_cleanup();
    object_list_cleanup();
  }
  // The built runtime's gfx/ and data/ in the working folder.
  void copy_runtime() {
    // Copies gfx/ and data/ from runtime_dir() into the current folder; a nonzero shell exit makes
    // the test fail at once through ASSERT.
    std::string cmd = "cp -r '" + runtime_dir() + "/gfx' '" + runtime_dir() + "/data' .";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
};

// Builds map file bytes: the tileset name, a newline, width and height as one byte each, then the
// lower, mid and upper layers of w*h bytes each. Cell i of layer l is (i*3 + l*50 + seed) wrapped
// to a byte. For example, with 255x255 and seed 9, the upper cell (254,254) has i = 254*255+254
// and the byte (i*3+100+9) mod 256.
std::string map_bytes(const std::string &name, int w, int h, unsigned char seed) {
  std::string s = name + "\n";
  s += (char)w;
  s += (char)h;
  for (int l = 0; l < 3; l++)
    for (int i = 0; i < w * h; i++) s += (char)(unsigned char)(i * 3 + l * 50 + seed);
  return s;
}

TEST_F(MapTest, SaveWritesTheFormat) {
  TempDir dir;
  mkdir("data", 0755);
  mkdir("data/maps", 0755);
  strcpy(tileset_path, "abcd");
  map_w = 2;
  map_h = 1;
  lower_layer[0][0] = 1; lower_layer[0][1] = 2;
  mid_layer[0][0] = 3; mid_layer[0][1] = 4;
  upper_layer[0][0] = 5; upper_layer[0][1] = 6;
  // The layers are indexed [row][column], so with map_h = 1 row 1 lies outside the map.
  lower_layer[1][0] = 99;  // outside the map: not written
  EXPECT_TRUE(map_save(7));
  // The 13 bytes are five for "abcd\n", two for the size and two cells for each of the three
  // layers, in the order lower, mid, upper.
  EXPECT_EQ(dir.read("data/maps/7.map"), std::string("abcd\n\x02\x01\x01\x02\x03\x04\x05\x06", 13));
}

TEST_F(MapTest, SaveIntoAMissingFolderSaysSo) {
  TempDir dir;
  map_w = map_h = 2;
  // Without data/maps the save returns false and creates no file.
  EXPECT_FALSE(map_save(7));
  EXPECT_FALSE(dir.exists("data/maps/7.map"));
}

TEST_F(MapTest, LargestMapRoundTripsThroughFileAndDatafileBytes) {
  TempDir dir;
  mkdir("data", 0755);
  mkdir("data/maps", 0755);
  // An index holding only -1 gives map_init a file to read but no usable entry.
  dir.write("data/maps.txt", "-1\n");
  map_init();
  std::string bytes = map_bytes("shrine", 255, 255, 9);
  map_parse((const unsigned char *)bytes.data(), bytes.size());
  EXPECT_EQ(map_w, 255);
  EXPECT_EQ(map_h, 255);
  EXPECT_STREQ(tileset_path, "shrine");
  EXPECT_TRUE(map_save(3));
  EXPECT_EQ(dir.read("data/maps/3.map"), bytes);
  // Clearing the upper layer proves that the second parse refilled it.
  memset(upper_layer, 0, sizeof upper_layer);
  map_parse((const unsigned char *)bytes.data(), bytes.size());
  EXPECT_EQ(upper_layer[254][254], (unsigned char)((254 * 255 + 254) * 3 + 100 + 9));
}

TEST_F(MapTest, ShortMapBytesLoadWhatIsThere) {
  memset(lower_layer, 7, sizeof lower_layer);
  // A name without a newline in its first 49 bytes still has its size read from the bytes that
  // follow, here 'x' for both width and height. The name is not checked in that case.
  struct Case { std::string bytes; int w, h; const char *name; } cases[] = {
      {"", 0, 0, ""},
      {"cave", 0, 0, "cave"},
      {"cave\n", 0, 0, "cave"},
      {std::string("cave\n\x04\x04\x01\x02\x03", 10), 4, 4, "cave"},
      {std::string(60, 'x'), 'x', 'x', ""},  // no newline within 49 bytes
  };
  for (const Case &c : cases) {
    map_parse((const unsigned char *)c.bytes.data(), c.bytes.size());
    EXPECT_EQ(map_w, c.w);
    EXPECT_EQ(map_h, c.h);
    if (*c.name) {
      EXPECT_STREQ(tileset_path, c.name);
    }
  }
  memset(lower_layer, 7, sizeof lower_layer);
  // Case 3 promises 4x4 cells but carries only three lower bytes. Those land in row 0, every other
  // cell inside 4x4 in each layer becomes 0, and cells outside keep the 7.
  map_parse((const unsigned char *)cases[3].bytes.data(), cases[3].bytes.size());
  EXPECT_EQ(lower_layer[0][2], 3);
  EXPECT_EQ(lower_layer[0][3], 0);   // promised but missing: empty
  EXPECT_EQ(upper_layer[3][3], 0);
  EXPECT_EQ(lower_layer[4][0], 7);   // outside the map: untouched
}

TEST_F(MapTest, CellAccessWrapsAndIgnoresOtherLayers) {
  lower_layer[5][44] = 12;
  // Coordinates wrap modulo 256: 300 and -212 both reach column 44, and 261 reaches row 5. Layer 0
  // is lower and layer 2 is upper. Layer 3 reads as 0, and layers 3 and -1 write nothing.
  EXPECT_EQ(map_getpixel(300, 5, 0), 12);
  EXPECT_EQ(map_getpixel(1, 1, 3), 0);
  EXPECT_EQ(map_getpixel(-212, 5, 0), 12);  // wraps like 300, never out of the array
  map_putpixel(300, 261, 9, 2);
  EXPECT_EQ(upper_layer[5][44], 9);
  unsigned char before[256][256];
  memcpy(before, mid_layer, sizeof before);
  map_putpixel(1, 1, 9, 3);
  map_putpixel(1, 1, 9, -1);
  EXPECT_EQ(memcmp(before, mid_layer, sizeof before), 0);
}

TEST_F(MapTest, CheckReadsTheTileTypeAndBlocksCellsOffTheArrays) {
  BITMAP *ts = create_bitmap_ex(8, 256, 512);
  clear_to_color(ts, 0);
  // Tile n takes its type from the tileset pixel at (n mod 16, n / 16), so tile 19 uses (3,1).
  // Type 2 blocks and type 1 walks.
  putpixel(ts, 5, 0, 2);   // tile 5 blocked
  putpixel(ts, 3, 1, 2);   // tile 19 blocked
  putpixel(ts, 6, 0, 1);   // other types walk
  tileset = ts;
  memset(lower_layer, 6, sizeof lower_layer);
  lower_layer[0][0] = 5;
  lower_layer[2][1] = 19;
  struct Case { int x, y; bool ok; } cases[] = {
      {0, 0, false}, {15, 15, false}, {16, 0, true}, {-1, 0, false}, {-15, -15, false},  // rounds to column 0
      {16, 32, false}, {31, 47, false}, {100, 100, true},
      {-16, 0, false}, {0, -16, false}, {4096, 0, false}, {0, 4096, false}, {4095, 4095, true},
      {1 << 30, 5, false}, {-(1 << 30), 5, false},
  };
  for (const Case &c : cases) EXPECT_EQ(map_check(c.x, c.y), c.ok) << c.x << "," << c.y;
  // The global is cleared before the bitmap is freed, so no later test sees a freed tileset.
  tileset = nullptr;
  destroy_bitmap(ts);
}

TEST_F(MapTest, MissingIndexAndMapsGiveTheShrinePlaceholder) {
  TempDir dir;
  copy_runtime();
  map_init();
  ASSERT_TRUE(captured_messages.empty());
  memset(lower_layer, 9, sizeof lower_layer);
  // Numbers missing from the index, including the largest unsigned short, each give the same 40x40
  // shrine placeholder without a message.
  for (unsigned int num : {77u, 5000u, 65535u}) {
    map_change(0, num);
    EXPECT_EQ(map_w, 40);
    EXPECT_EQ(map_h, 40);
    EXPECT_STREQ(tileset_path, "shrine");
    EXPECT_EQ(lower_layer[39][39], 1);
    EXPECT_EQ(mid_layer[0][0], 0);
    // In the play state only the 40x40 area is rewritten, unlike the editor, which clears all
    // 256x256 cells.
    EXPECT_EQ(lower_layer[40][40], 9);  // play state: cells outside keep their tiles
  }
  EXPECT_TRUE(captured_messages.empty());
  ASSERT_NE(tileset, nullptr);
}

TEST_F(MapTest, MissingIndexFileIsReported) {
  TempDir dir;
  map_init();
  EXPECT_EQ(captured_messages, std::vector<std::string>{"data/maps.txt not found. Uh oh."});
  EXPECT_EQ(map_locations[0].index, MAP_NO_INDEX);
}

TEST_F(MapTest, IndexLinesFillEntriesInOrderAndLongPathsStayInside) {
  TempDir dir;
  std::string longpath(80, 'p');
  // The 80-character path is cut to 49 characters, and the -1 line marks its entry as
  // MAP_NO_INDEX.
  dir.write("data/maps.txt", "3 a.dat\n4 b.dat\n5 " + longpath + "\n-1 c.dat\n6 d.dat\n");
  map_init();
  EXPECT_EQ(map_locations[0].index, 3u);
  EXPECT_STREQ(map_locations[1].path, "b.dat");
  EXPECT_EQ(strlen(map_locations[2].path), 49u);
  EXPECT_EQ(map_locations[3].index, MAP_NO_INDEX);
}

TEST_F(MapTest, TwoMapsOfOneDatafileLoadItOnceAndTilesetsLoadOnNameChange) {
  TempDir dir;
  copy_runtime();
  map_init();
  map_change(0, 0);
  EXPECT_STREQ(current_path, "data/maps/areas.dat");
  EXPECT_EQ(map_w, 40);
  // Both files gone: only a reload would notice.
  unlink("data/maps/areas.dat");
  unlink((std::string("gfx/tilesets/") + tileset_path + ".dat").c_str());
  unlink((std::string("gfx/tilesets/") + tileset_path + ".cmp").c_str());
  std::string first = tileset_path;
  map_change(0, 1);
  EXPECT_TRUE(captured_messages.empty());
  EXPECT_EQ(map_w, 40);
  // The sanctum uses another tileset, so it loaded that one.
  EXPECT_STRNE(tileset_path, first.c_str());
  EXPECT_STREQ(tileset_current_path, tileset_path);
  ASSERT_NE(tileset_datafile, nullptr);
  // Element 1 of the tileset datafile is the tile bitmap; element 0 holds the palette read later.
  EXPECT_EQ(tileset, (BITMAP *)tileset_datafile[1].dat);
  // The town shares the sanctum's tileset: no reload, so its files are not needed.
  unlink((std::string("gfx/tilesets/") + tileset_path + ".dat").c_str());
  unlink((std::string("gfx/tilesets/") + tileset_path + ".cmp").c_str());
  map_change(0, 2);
  EXPECT_TRUE(captured_messages.empty());
  EXPECT_EQ(map_w, 48);
}

// A map naming a missing tileset says so once and then shows shrine with shrine's
// own colour tables, not the previous tileset's.
TEST_F(MapTest, MissingTilesetFallsBackToShrineWithItsTables) {
  TempDir dir;
  copy_runtime();
  map_init();
  // The loop stops at the first of maps 0 to 2 whose tileset is not shrine, so `before` holds
  // another tileset's tables.
  for (unsigned int m = 0; m < 3 && (m == 0 || strcmp(tileset_path, "shrine") == 0); m++) map_change(0, m);
  ASSERT_STRNE(tileset_path, "shrine") << "a shipped map on another tileset";
  COLOR_MAP before = trans_map[2];
  dir.write("data/maps/9.map", map_bytes("nowhere", 3, 3, 1));
  map_change(0, 9);
  EXPECT_EQ(captured_messages, (std::vector<std::string>{"Tileset datafile couldn't be found."}));
  ASSERT_NE(tileset, nullptr);
  EXPECT_EQ(tileset->w, 256);
  COLOR_MAP shown = trans_map[2];
  lookup_gen("shrine");
  // Regenerating shrine's tables gives exactly what is shown. Differing from `before` proves the
  // tables were rebuilt rather than left over.
  EXPECT_EQ(memcmp(&shown, &trans_map[2], sizeof shown), 0);
  EXPECT_NE(memcmp(&before, &trans_map[2], sizeof before), 0);
}

TEST_F(MapTest, MapChangeRevivesNewObjectsDoomsOldOnesAndPlacesThePlayer) {
  TempDir dir;
  copy_runtime();
  map_init();
  Thing *old_thing = new Thing;
  Thing *me = new Thing;
  object_set_player(me);
  // Object number 7, map 2, pixel position (160,96) and flags 0x101, of which map_flags ends as 1.
  map_set_next(7, 2, 160, 96, 0x101);
  network_pause_for_map_change();
  EXPECT_TRUE(network_disabled);
  EXPECT_EQ(objects[7], me);
  EXPECT_EQ(fade_counter, 24);
  Thing *newcomer = new Thing;
  // An object created while a change is pending stays dormant until the change runs.
  EXPECT_TRUE(newcomer->newmap);
  // The fade-out runs its 24 steps, then the change.
  for (int i = 0; i < 24; i++) {
    rot_palette = true;
    palette_draw();
  }
  EXPECT_FALSE(network_disabled);
  EXPECT_EQ(map_num, 2u);
  EXPECT_EQ(map_flags, 1);
  EXPECT_TRUE(map_loaded);
  EXPECT_FALSE(newcomer->newmap);
  EXPECT_EQ(newcomer->thinks, 1);  // the change's own think pass
  // Objects from the old map are doomed with kill_counter 2, so they are deleted two ticks later.
  EXPECT_EQ(old_thing->kill_counter, 2);
  EXPECT_EQ(me->x, 160);
  EXPECT_EQ(me->net_y, 96);
  EXPECT_EQ(me->obj_num, 7);
  // The camera centres the player in the 320x200 view plus half a tile: x = 160-160+8 = 8 and y =
  // 96-100+8 = 4.
  EXPECT_EQ(cam_x, 160 - 160 + 8);
  EXPECT_EQ(cam_target_y, 96 - 100 + 8);
  // After the fade-out the fade turns inward and starts again at 32, from black.
  EXPECT_EQ(fade_counter, 32);
  EXPECT_TRUE(fade_dir_in);
  EXPECT_EQ(current_palette[5].r, 0);  // comes out of black
  DATAFILE *d = tileset_datafile;
  EXPECT_EQ(base_palette[200].g, ((RGB *)d[0].dat)[200].g);
  // The backup palette takes entry 212 from the sky palette, not from the tileset.
  EXPECT_EQ(backup_palette[212].b, sky_palette[212].b);
}

TEST_F(MapTest, EditorResetsEveryCellFirst) {
  TempDir dir;
  copy_runtime();
  map_init();
  game_state = GAME_EDIT;
  memset(mid_layer, 5, sizeof mid_layer);
  map_change(0, 2);
  EXPECT_EQ(mid_layer[255][255], 0);
  // The editor resets all cells, mid to 0 and lower to 1, before the map loads, and sets
  // next_charnum to 0.
  EXPECT_EQ(lower_layer[255][255], 1);
  EXPECT_EQ(next_charnum, 0u);
}

// Every shipped map loads, is a place of at least 40 by 40 with blocking walls or
// water, and every portal leads onto a walkable tile that is not itself a portal.
TEST_F(MapTest, ShippedWorldIsConnectedAndWalkable) {
  TempDir dir;
  copy_runtime();
  std::ifstream in("data/world.txt");
  ASSERT_TRUE(in.good());
  // Holds every portal's source tile, so an arrival that lands on a portal can be caught.
  std::set<std::tuple<int, int, int>> portals;
  std::vector<std::vector<int>> links;
  std::vector<int> start;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kw;
    ls >> kw;
    std::vector<int> v;
    int n;
    while (ls >> n) v.push_back(n);
    if (kw == "portal") {
      // A portal line carries source map, x and y, then arrival map, x and y; a start line carries
      // map, x and y.
      ASSERT_EQ(v.size(), 6u) << line;
      portals.insert({v[0], v[1], v[2]});
      links.push_back(v);
    } else if (kw == "start") {
      start = v;
    }
  }
  ASSERT_EQ(start.size(), 3u);
  ASSERT_GE(links.size(), 6u);
  auto walkable = [&](int map, int tx, int ty) {
    map_change(0, (unsigned int)map);
    EXPECT_TRUE(captured_messages.empty()) << map;
    EXPECT_GE(map_w, 40) << map;
    EXPECT_GE(map_h, 40) << map;
    EXPECT_TRUE(tx >= 0 && ty >= 0 && tx < map_w && ty < map_h) << map << " " << tx << "," << ty;
    // Tests the centre pixel of tile (tx,ty).
    return map_check(tx * 16 + 8, ty * 16 + 8);
  };
  map_init();
  EXPECT_TRUE(walkable(start[0], start[1], start[2]));
  for (const auto &l : links) {
    EXPECT_TRUE(walkable(l[0], l[1], l[2])) << "portal tile " << l[0] << " " << l[1] << "," << l[2];
    EXPECT_TRUE(walkable(l[3], l[4], l[5])) << "arrival " << l[3] << " " << l[4] << "," << l[5];
    EXPECT_EQ(portals.count({l[3], l[4], l[5]}), 0u) << "arrival on a portal";
    // The arrival's map is still loaded here. Cells are tested at their top-left pixel, and more
    // than twice the width must block.
    int blocked = 0;
    for (int y = 0; y < map_h; y++)
      for (int x = 0; x < map_w; x++) blocked += !map_check(x * 16, y * 16);
    EXPECT_GT(blocked, map_w * 2) << l[3];
  }
}

}  // namespace
