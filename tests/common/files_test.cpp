// The shared file formats: map files, the map index and the world table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/files.h"
#include "common/mapfile.h"
#include "common/mapindex.h"
#include "common/tiles.h"
#include "common/worldfile.h"

namespace {
using Bytes = std::vector<uint8_t>;

// A scratch folder removed afterwards.
struct Scratch {
  std::string path;
  // mkdtemp fills in the X's of tmpl in place; path copies the result before tmpl goes out of
  // scope.
  Scratch() {
    char tmpl[] = "/tmp/tolvar-common-XXXXXX";
    path = mkdtemp(tmpl);
  }
  // The path is single-quoted for the shell, and the result of system is discarded.
  ~Scratch() { (void)!system(("rm -rf '" + path + "'").c_str()); }
};

// Cell i of layer l holds (i * 7 + l) mod 256, so the three layers differ and a shifted or swapped
// cell shows.
MapFile sample(const std::string &tileset, int w, int h) {
  MapFile m;
  m.tileset = tileset;
  m.w = w;
  m.h = h;
  for (int l = 0; l < 3; l++) {
    m.layers[l].resize((size_t)w * h);
    for (size_t i = 0; i < m.layers[l].size(); i++) m.layers[l][i] = (uint8_t)(i * 7 + l);
  }
  return m;
}
}  // namespace

// For a 2 x 1 map: "rock\n" is 5 bytes, width and height one byte each, then 2 cells in each of 3
// layers, 13 in all.
TEST(MapFile, SizeIsThreeLayersNameAndThreeBytes) {
  Bytes b = mapfile_write(sample("rock", 2, 1));
  ASSERT_EQ(b.size(), 13u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), (Bytes{'r', 'o', 'c', 'k', '\n', 2, 1}));
}

TEST(MapFile, LargestMapRoundTripsThroughAFileAndFixedLayers) {
  Scratch dir;
  MapFile m = sample("grass", 255, 255);
  ASSERT_TRUE(mapfile_save(dir.path + "/1.map", m));
  MapFile back;
  bool complete = false;
  ASSERT_TRUE(mapfile_load(dir.path + "/1.map", back, complete));
  EXPECT_TRUE(complete);
  EXPECT_EQ(back.w, 255);
  EXPECT_EQ(back.h, 255);
  EXPECT_EQ(back.tileset, "grass");
  for (int l = 0; l < 3; l++) EXPECT_EQ(back.layers[l], m.layers[l]) << "layer " << l;

  // The same bytes into 256 by 256 arrays, as the client keeps its layers; cells
  // beyond the map keep what they held.
  static uint8_t layers[3][256][256];
  // 0xEE marks cells the read must leave alone.
  memset(layers, 0xEE, sizeof layers);
  // Each pointer starts one layer; the 256 passed alongside is the row stride.
  uint8_t *rows[3] = {&layers[0][0][0], &layers[1][0][0], &layers[2][0][0]};
  Bytes bytes = mapfile_write(sample("grass", 3, 2));
  char name[MAP_NAME_LINE + 1];
  int w, h;
  ASSERT_TRUE(mapfile_read_layers(bytes.data(), bytes.size(), name, w, h, rows, 256));
  // Row 1, column 2 of a 3-wide map is cell 5, so layer 0 holds 35; row 1, column 0 is cell 3,
  // layer 2 holds 23. Column 3 and row 2 lie outside the 3 x 2 map.
  EXPECT_EQ(layers[0][1][2], (uint8_t)(5 * 7));
  EXPECT_EQ(layers[2][1][0], (uint8_t)(3 * 7 + 2));
  EXPECT_EQ(layers[0][0][3], 0xEE);
  EXPECT_EQ(layers[0][2][0], 0xEE);
  // Writing from those arrays gives the bytes back.
  const uint8_t *crows[3] = {rows[0], rows[1], rows[2]};
  EXPECT_EQ(mapfile_write_layers("grass", 3, 2, crows, 256), bytes);
  EXPECT_FALSE(mapfile_load(dir.path + "/missing.map", back, complete));
}

// Each damaged input makes mapfile_read return false, yet it keeps the name and sizes it got and
// still sizes every layer to w * h.
TEST(MapFile, DamagedBytesReadAsEmptyCellsAndSaySo) {
  struct Case {
    const char *what;
    Bytes bytes;
    std::string tileset;
    int w, h;
  } cases[] = {
      {"nothing at all", {}, "", 0, 0},
      {"name without newline", {'a', 'b'}, "ab", 0, 0},
      {"no height", {'a', '\n', 2}, "a", 2, 0},
      {"layers cut short", {'a', '\n', 2, 2, 1, 2, 3}, "a", 2, 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    MapFile m;
    EXPECT_FALSE(mapfile_read(k.bytes.data(), k.bytes.size(), m));
    EXPECT_EQ(m.tileset, k.tileset);
    EXPECT_EQ(m.w, k.w);
    EXPECT_EQ(m.h, k.h);
    for (const auto &l : m.layers) EXPECT_EQ(l.size(), (size_t)k.w * k.h);
  }
  // A 2 x 2 map needs 12 layer bytes and only 3 follow: layer 0 gets them plus a zero, and the
  // later layers are all zero.
  MapFile m;
  Bytes cut = {'a', '\n', 2, 2, 1, 2, 3};
  mapfile_read(cut.data(), cut.size(), m);
  EXPECT_EQ(m.layers[0], (Bytes{1, 2, 3, 0}));
  EXPECT_EQ(m.layers[2], (Bytes{0, 0, 0, 0}));
  // A name line of 49 bytes without a newline is the name; the next bytes are the size.
  Bytes long_name(MAP_NAME_LINE, 'n');
  for (uint8_t v : {1, 1, 5, 6, 7}) long_name.push_back(v);
  ASSERT_TRUE(mapfile_read(long_name.data(), long_name.size(), m));
  EXPECT_EQ(m.tileset.size(), 49u);
  EXPECT_EQ(m.layers[1], (Bytes{6}));
  // Writing cuts a name to 48 bytes, so it always reads back.
  m.tileset = std::string(60, 'q');
  Bytes written = mapfile_write(m);
  MapFile again;
  ASSERT_TRUE(mapfile_read(written.data(), written.size(), again));
  EXPECT_EQ(again.tileset, std::string(48, 'q'));
}

TEST(MapFile, PlaceholderAndTileKinds) {
  MapFile p = mapfile_placeholder();
  EXPECT_EQ(p.w, 40);
  EXPECT_EQ(p.h, 40);
  EXPECT_EQ(p.tileset, "shrine");
  EXPECT_EQ(p.layers[0], Bytes(1600, 1));
  EXPECT_EQ(p.layers[1], Bytes(1600, 0));
  EXPECT_TRUE(tile_type_blocks(2));
  EXPECT_FALSE(tile_type_blocks(0));
  EXPECT_EQ(tile_type_x(33), 1);
  EXPECT_EQ(tile_type_y(33), 2);
}

// Each entry is a number and a path; parsing stops at a negative number, the end of the text, a
// cut path (which is still kept), a number with no path or something that is not a number, and
// returns how many entries it filled.
TEST(MapIndex, PairsFillEntriesUntilTheListEnds) {
  std::string longpath(80, 'p');
  struct Case {
    const char *what;
    std::string text;
    int filled;
  } cases[] = {
      {"ended by a negative number", "3 a.dat\n4 b.dat\n-1 c.dat\n6 d.dat\n", 2},
      {"no end marker", "3 a.dat 4 b.dat", 2},
      {"a long path is cut and ends the list", "3 a.dat\n5 " + longpath + "\n6 d.dat\n", 2},
      {"a number without a path", "3 a.dat\n4\n", 1},
      {"not a number", "x a.dat\n", 0},
      {"empty", "", 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    MapLocation e[4];
    // Entries start as MAP_NO_INDEX, so the check below sees that the one after the last filled
    // entry still holds it.
    for (MapLocation &l : e) l.index = MAP_NO_INDEX;
    EXPECT_EQ(mapindex_parse(k.text.data(), k.text.size(), e, 4), k.filled);
    if (k.filled < 4) {
      EXPECT_EQ(e[k.filled].index, MAP_NO_INDEX);
    }
  }
  MapLocation e[3];
  std::string text = "3 a.dat\n5 " + longpath + "\n";
  mapindex_parse(text.data(), text.size(), e, 3);
  // The 80-character path is cut to 49 characters.
  EXPECT_EQ(strlen(e[1].path), 49u);
  // At most `max` entries, whatever the file holds.
  std::string many;
  for (int i = 0; i < 10; i++) many += "1 x.dat\n";
  EXPECT_EQ(mapindex_parse(many.data(), many.size(), e, 3), 3);

  Scratch dir;
  MapLocation written[2] = {{0, "data/maps/areas.dat"}, {1, "data/maps/areas.dat"}};
  std::string out = mapindex_write(written, 2);
  // The writer ends the list with a line holding only -1.
  EXPECT_EQ(out, "0 data/maps/areas.dat\n1 data/maps/areas.dat\n-1\n");
  ASSERT_TRUE(file_write_all(dir.path + "/maps.txt", out.data(), out.size()));
  MapLocation loaded[MAP_INDEX_ENTRIES];
  EXPECT_EQ(mapindex_load(dir.path + "/maps.txt", loaded, MAP_INDEX_ENTRIES), 2);
  EXPECT_STREQ(loaded[1].path, "data/maps/areas.dat");
  EXPECT_EQ(loaded[2].index, MAP_NO_INDEX);
  EXPECT_EQ(loaded[MAP_INDEX_ENTRIES - 1].index, MAP_NO_INDEX);
  // A missing file gives -1, and entry 0, filled by the load before, reads MAP_NO_INDEX again.
  EXPECT_EQ(mapindex_load(dir.path + "/none.txt", loaded, MAP_INDEX_ENTRIES), -1);
  EXPECT_EQ(loaded[0].index, MAP_NO_INDEX);
}

// Keywords are start, portal and flags; "#" begins a comment even after fields, and blank lines
// are skipped. The four bad lines (a short portal, tile 300, a surplus field, an unknown keyword)
// each add one warning and change nothing.
TEST(WorldFile, ReadsStartPortalsAndFlagsAndSkipsBadLines) {
  std::vector<std::string> warnings;
  WorldFile w = worldfile_parse(
      "# comment only\n"
      "start 3 7 9   # where new characters begin\n"
      "portal 3 1 2 4 5 6\n"
      "portal 4 5 6 3 1 3\n"
      "flags 4 1\n"
      "\n"
      "portal 3 1 2 4 5\n"  // a field short
      "start 3 300 1\n"     // tile beyond 255
      "flags 4 1 extra\n"
      "teleport 1 2 3\n",
      warnings);
  EXPECT_EQ(w.start_map, 3);
  EXPECT_EQ(w.start_tx, 7);
  EXPECT_EQ(w.start_ty, 9);
  ASSERT_EQ(w.portals.size(), 2u);
  EXPECT_EQ(w.portals[1].to_map, 3);
  EXPECT_EQ(w.portals[1].to_ty, 3);
  EXPECT_EQ(worldfile_map_flags(w, 4), 1);
  EXPECT_EQ(worldfile_map_flags(w, 5), 0);
  EXPECT_EQ(warnings.size(), 4u);
  // Portal fields are the source map and tile, then the target map and tile; swapping the source
  // tile's x and y finds nothing.
  ASSERT_NE(worldfile_portal_at(w, 4, 5, 6), nullptr);
  EXPECT_EQ(worldfile_portal_at(w, 4, 5, 6)->to_tx, 1);
  EXPECT_EQ(worldfile_portal_at(w, 4, 6, 5), nullptr);

  // What the asset builder writes, the server reads back the same.
  std::string text = worldfile_write(w, {"a world", "of two maps"});
  // rfind from position 0 returning 0 means the text begins with the given lines, each written
  // after "# ".
  EXPECT_EQ(text.rfind("# a world\n# of two maps\n", 0), 0u);
  warnings.clear();
  WorldFile back = worldfile_parse(text, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(back.start_ty, 9);
  EXPECT_EQ(back.portals.size(), 2u);
  EXPECT_EQ(back.flags, w.flags);
}
