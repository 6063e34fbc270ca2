// The server's world data and settings: world.txt, map lookup, tile types, configuration.
#include <allegro.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include "data/config.h"
#include "net/framing.h"
#include "test_support.h"
#include "data/world.h"

namespace {

// Tests for the server's world data, tileset types, configuration and client message framing.
// map_bytes builds a raw map file: the tileset name line, one byte each for width and height, a
// lower layer filled with one tile, then two empty layers. run_dat packs such files, or bitmaps,
// into datafiles with Allegro's dat tool. A World is given a tile type loader before its first map
// lookup, and that loader decides which cells are walkable. Configuration is read from a file and
// then from the command line, and framing_next is fed raw byte strings.
std::string map_bytes(const std::string &tileset, int w, int h, char lower) {
  std::string s = tileset + "\n";
  s += (char)w;
  s += (char)h;
  s += std::string((size_t)w * h, lower);
  s += std::string((size_t)w * h * 2, '\0');
  return s;
}

// Runs Allegro's `dat` in `dir`; false when it fails.
bool run_dat(const TempDir &dir, const std::string &args) {
  // The directories dat writes into are made first, and output is discarded, so only the exit
  // status reports a failure.
  std::string cmd = "cd '" + dir.path() + "' && mkdir -p gfx/tilesets data && dat " + args + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

TEST(ServerMap, FoundAsTheClientFindsIt) {
  TempDir dir;
  // Map 0 from its own file; map 1 as object 1 of a map datafile listed in
  // maps.txt; map 2 in neither, so the shrine placeholder.
  dir.write("data/maps/0.map", map_bytes("rock", 3, 2, 2));
  dir.write("staging/a.map", map_bytes("sand", 1, 1, 1));
  dir.write("staging/b.map", map_bytes("grass", 5, 4, 1));
  ASSERT_TRUE(run_dat(dir, "-a -n0 -t DATA data/world.dat staging/a.map staging/b.map"));
  // Map 0 still comes from its own file, as the width of 3 below shows.
  dir.write("data/maps.txt", "0 data/world.dat\n1 data/world.dat\n-1\n");
  tolvar::World world(dir.path());
  std::vector<std::string> asked;
  // Records every tileset name asked for. Returning false for "sand" never matters, since no
  // looked-up map uses it.
  world.set_tile_type_loader([&](const std::string &name, uint8_t types[256]) {
    asked.push_back(name);
    for (int t = 0; t < 256; t++) types[t] = t == 2 ? TILE_BLOCKED : 0;
    return name != "sand";
  });
  const tolvar::MapData &m0 = world.map(0);
  EXPECT_EQ(m0.w, 3);
  // Map 0's lower layer is all tile 2, which the loader marks blocked.
  EXPECT_FALSE(m0.walkable_cell(0, 0));
  const tolvar::MapData &m1 = world.map(1);
  EXPECT_EQ(m1.w, 5);
  EXPECT_EQ(m1.h, 4);
  EXPECT_EQ(m1.tileset, "grass");
  // (4, 3) is the far corner of the 5 by 4 map, the last cell inside it.
  EXPECT_TRUE(m1.walkable_cell(4, 3));
  // Cells outside the map are blocked, on every side.
  for (auto cell : {std::make_pair(-1, 0), std::make_pair(0, -1), std::make_pair(5, 0), std::make_pair(0, 4)}) {
    EXPECT_FALSE(m1.walkable_cell(cell.first, cell.second)) << cell.first << "," << cell.second;
  }
  const tolvar::MapData &m2 = world.map(2);
  EXPECT_EQ(m2.w, 40);
  EXPECT_EQ(m2.h, 40);
  EXPECT_EQ(m2.tileset, "shrine");
  EXPECT_TRUE(m2.walkable_cell(39, 39));
  // Each looked-up map asks for its tileset in lookup order.
  EXPECT_EQ(asked, (std::vector<std::string>{"rock", "grass", "shrine"}));
}

// A damaged map file reads the way the client reads it: what is missing is tile 0,
// so both sides agree on every cell.
TEST(ServerMap, DamagedMapFileReadsAsTheClientReadsIt) {
  TempDir dir;
  std::string full = map_bytes("rock", 4, 4, 1);
  // Keeps 21 bytes: 5 for "rock\n", 2 for the size and 14 of the 16 lower tiles, so cells (2, 3)
  // and (3, 3) are missing and read as walkable tile 0, while (1, 3) keeps blocked tile 1.
  dir.write("data/maps/7.map", full.substr(0, 3 + 4 + 14));
  tolvar::World world(dir.path());
  world.set_tile_type_loader([](const std::string &, uint8_t types[256]) {
    memset(types, 0, 256);
    types[1] = TILE_BLOCKED;
    return true;
  });
  const tolvar::MapData &m = world.map(7);
  EXPECT_EQ(m.w, 4);
  EXPECT_FALSE(m.walkable_cell(1, 3));
  EXPECT_TRUE(m.walkable_cell(2, 3));
  EXPECT_TRUE(m.walkable_cell(3, 3));
}

TEST(ServerTileset, TypesComeFromTheTopLeftPixelsOfObjectOne) {
  TempDir dir;
  // Types are read from a 16 by 16 pixel block: tile t takes pixel (t % 16, t / 16), so pixel (1,
  // 2) gives tile 2 * 16 + 1 = 33.
  BITMAP *bmp = create_bitmap_ex(8, 256, 512);
  clear_to_color(bmp, 5);
  putpixel(bmp, 3, 0, TILE_BLOCKED);   // tile 3
  putpixel(bmp, 1, 2, TILE_BLOCKED);   // tile 33
  PALETTE pal;
  // Allegro palette components run 0 to 63, hence i / 4.
  for (int i = 0; i < 256; i++) pal[i].r = pal[i].g = pal[i].b = i / 4;
  // Object names come from the file names, so the palette needs a file of its own.
  ASSERT_EQ(save_bmp((dir.path() + "/tiles.bmp").c_str(), bmp, pal), 0);
  ASSERT_EQ(save_bmp((dir.path() + "/palette.bmp").c_str(), bmp, pal), 0);
  destroy_bitmap(bmp);
  ASSERT_TRUE(run_dat(dir, "-a -n0 -bpp 8 -t PAL gfx/tilesets/cave.dat palette.bmp"));
  ASSERT_TRUE(run_dat(dir, "-a -n0 -bpp 8 -t BMP gfx/tilesets/cave.dat tiles.bmp"));
  uint8_t types[256];
  ASSERT_TRUE(tolvar::load_tileset_types(dir.path(), "cave", types));
  EXPECT_EQ(types[3], TILE_BLOCKED);
  EXPECT_EQ(types[33], TILE_BLOCKED);
  // A pixel left at the fill colour gives type 5, so the type is the raw pixel value.
  EXPECT_EQ(types[0], 5);
  EXPECT_EQ(types[255], 5);
  // With no datafile for the tileset the load fails.
  EXPECT_FALSE(tolvar::load_tileset_types(dir.path(), "missing", types));
}

TEST(ServerConfig, FileThenCommandLine) {
  TempDir dir;
  // The file sets day_length to 600 but the command line's 90 wins, since arguments are applied
  // after the file; "--data_dir=/x" shows the joined form is accepted too.
  dir.write("s.cfg", "# comment\naddress = 0.0.0.0\nday_length = 600  # ten minutes\nauto_register = on\n");
  tolvar::ServerConfig cfg;
  std::string error;
  bool help;
  ASSERT_TRUE(tolvar::config_from_args(cfg, {"--config", "s.cfg", "--day-length", "90", "--data_dir=/x"}, error, help))
      << error;
  EXPECT_EQ(cfg.address, "0.0.0.0");
  EXPECT_EQ(cfg.day_length, 90);
  EXPECT_TRUE(cfg.auto_register);
  EXPECT_EQ(cfg.database_path(), "/x/tolvar.db");

  // Each case must fail: an unknown key, a port above 65535, a value that is not on or off, an
  // option with no value, and a file line without '='.
  struct Bad {
    std::vector<std::string> args;
    const char *file;
  } bad[] = {
      {{"--no-such-key", "1"}, ""},
      {{"--tcp-port", "70000"}, ""},
      {{"--auto-register", "maybe"}, ""},
      {{"--max-clients"}, ""},
      {{"--config", "b.cfg"}, "address 1.2.3.4\n"},
  };
  for (const Bad &b : bad) {
    tolvar::ServerConfig c;
    // The file is written before parsing so that --config finds it.
    if (*b.file) dir.write("b.cfg", b.file);
    EXPECT_FALSE(tolvar::config_from_args(c, b.args, error, help)) << b.args[0];
  }
}

TEST(ServerFraming, ClientMessagesAreCutAtTheirEnds) {
  using tolvar::FrameStatus;
  struct Case {
    std::string bytes;
    bool final;
    FrameStatus status;
    // length is the number of bytes the message takes; final says no more bytes will come, which
    // turns an unterminated chat line from NeedMore into Complete, as "\x02hi" shows.
    size_t length;
  } cases[] = {
      {std::string("\0", 1), false, FrameStatus::Complete, 1},
      {std::string("\x0b\x01", 2), false, FrameStatus::NeedMore, 0},
      {std::string("\x0b\x01\x05\x00", 4), false, FrameStatus::Complete, 3},
      {std::string("\x01" "ann pw\0", 8), false, FrameStatus::Complete, 8},
      {std::string("\x01" "ann pw", 7), false, FrameStatus::NeedMore, 0},
      {"\x01" + std::string(34, 'x'), false, FrameStatus::Malformed, 0},
      {"\x02hi", false, FrameStatus::NeedMore, 0},
      {"\x02hi", true, FrameStatus::Complete, 3},
      // Any control byte ends a line, a tab included: it is the goodbye (9) that follows.
      {std::string("\x02hi\tyou\0", 9), false, FrameStatus::Complete, 3},
      {"\x02hi\x09", false, FrameStatus::Complete, 3},
      {"\x02hi!\x09", false, FrameStatus::Complete, 4},
      {"\x02hi\x7f", false, FrameStatus::Complete, 3},
      {"\x02" "caf\xc3\xa9", true, FrameStatus::Complete, 6},
      {"\x02" + std::string(98, 'a'), true, FrameStatus::Complete, 99},
      {"\x02" + std::string(99, 'a'), false, FrameStatus::Malformed, 0},
      {std::string("\x02\x00", 2), false, FrameStatus::Malformed, 0},
      {"\x21\x10", false, FrameStatus::Malformed, 0},
      {"\x21\x0f", false, FrameStatus::Complete, 2},
      {"\x03", false, FrameStatus::Malformed, 0},
      // A hotkey request right behind a chat line ends the line; a '!' or '"' that
      // is text stays in it.
      {"\x02hi\x21\x03", false, FrameStatus::Complete, 3},
      {std::string("\x02hi\x22\x05\x01\x05\x00", 8), false, FrameStatus::Complete, 3},
      {std::string("\x02hi!\x00", 5), false, FrameStatus::Complete, 4},
      {"\x02hi!\x02yo", false, FrameStatus::Complete, 4},
      {"\x02hi!", false, FrameStatus::NeedMore, 0},
      {"\x02hi!", true, FrameStatus::Complete, 4},
      {"\x02\"quoted\" text", true, FrameStatus::Complete, 14},
  };
  for (const Case &k : cases) {
    // Each case is framed alone from the start of its bytes, with no state kept between calls.
    tolvar::Frame r =
        tolvar::framing_next((const uint8_t *)k.bytes.data(), k.bytes.size(), k.final);
    EXPECT_EQ(r.status, k.status) << testing::PrintToString(k.bytes);
    if (k.status == FrameStatus::Complete) {
      EXPECT_EQ(r.length, k.length) << testing::PrintToString(k.bytes);
    }
  }
}

}  // namespace
