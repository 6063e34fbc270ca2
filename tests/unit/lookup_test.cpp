// The colour tables: identity at start-up, loading, transposes and a damaged file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "core/lookup.h"
#include "world/map.h"
#include "test_support.h"

namespace {

// Five tables in the packed file; entry [a][b] of file table t encodes t, a and b.
unsigned char entry(int t, int a, int b) { return (unsigned char)(a * 7 + b * 13 + t * 31); }

// Writes five tables of 65536 bytes each, row a then column b, into gfx/tilesets/<name>.cmp as a
// packed file; bytes below 5 * 65536 cuts the file short.
void write_cmp(const char *name, long bytes) {
  std::vector<unsigned char> data(5 * 65536);
  for (int t = 0; t < 5; t++)
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) data[t * 65536 + a * 256 + b] = entry(t, a, b);
  // The folders may already exist, so the results of mkdir are not checked.
  mkdir("gfx", 0755);
  mkdir("gfx/tilesets", 0755);
  std::string path = std::string("gfx/tilesets/") + name + ".cmp";
  PACKFILE *f = pack_fopen(path.c_str(), F_WRITE_PACKED);
  pack_fwrite(data.data(), bytes, f);
  pack_fclose(f);
}

// Before any load, each of the nine tables gives a for (a, b), or b when a is 0; the loops sample
// every 17th a and every 5th b.
TEST(Lookup, StartsAsIdentityTables) {
  for (int n = 0; n < 9; n++)
    for (int a = 0; a < 256; a += 17)
      for (int b = 0; b < 256; b += 5) ASSERT_EQ(trans_map[n].data[a][b], a ? a : b) << n;
}

TEST(Lookup, LoadsFourTablesTheirTransposesAndTableEight) {
  TempDir dir;
  write_cmp("test", 5 * 65536);
  lookup_gen("test");
  EXPECT_TRUE(captured_messages.empty());
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) {
      // Row 0 of all nine tables stays identity after a load, whatever the file holds there.
      for (int n = 0; n < 9; n++)
        if (a == 0) {
          ASSERT_EQ(trans_map[n].data[0][b], b) << "table " << n;
        }
      if (a == 0) continue;
      // Table 7 - n pairs with table n: n 0 gives 7 and n 3 gives 4, so tables 4 to 7 hold the
      // transposes of 3 to 0.
      for (int n = 0; n < 4; n++) {
        ASSERT_EQ(trans_map[n].data[a][b], entry(n, a, b));
        if (b != 0) {
          ASSERT_EQ(trans_map[7 - n].data[a][b], trans_map[n].data[b][a]);
        }
        // Column 0 of the transposes keeps the file's row 0.
        ASSERT_EQ(trans_map[7 - n].data[a][0], entry(n, 0, a));
      }
      // File table 4 lands in table 8 untransposed.
      ASSERT_EQ(trans_map[8].data[a][b], entry(4, a, b));
    }
}

TEST(Lookup, MissingOrShortFileKeepsThePreviousTables) {
  TempDir dir;
  write_cmp("good", 5 * 65536);
  // One byte short of the full size, so the loader must reject it just as it rejects an absent
  // file.
  write_cmp("short", 5 * 65536 - 1);
  lookup_gen("good");
  for (const char *bad : {"short", "absent"}) {
    captured_messages.clear();
    lookup_gen(bad);
    ASSERT_EQ(captured_messages, std::vector<std::string>{"Color mapping table not found.\n"}) << bad;
    // The values loaded from "good" must survive each failed load, checked in a direct table and
    // at the far corner of table 8.
    EXPECT_EQ(trans_map[2].data[9][4], entry(2, 9, 4)) << bad;
    EXPECT_EQ(trans_map[8].data[255][255], entry(4, 255, 255)) << bad;
  }
}

TEST(Lookup, ShippedTablesRiseInOpacityAndTableEightDims) {
  TempDir dir;
  // The shipped art is copied into the temporary folder so that lookup_gen finds it by its
  // relative path.
  std::string cmd = "cp -r '" + runtime_dir() + "/gfx' .";
  ASSERT_EQ(system(cmd.c_str()), 0);
  DATAFILE *d = load_datafile("gfx/tilesets/shrine.dat");
  ASSERT_NE(d, nullptr);
  RGB *pal = (RGB *)d[0].dat;
  lookup_gen("shrine");
  ASSERT_TRUE(captured_messages.empty());
  // White drawn over black: brighter in every later table.
  int white = 255, black = 254;
  // Starting at -1 lets table 0 pass with any brightness.
  int last = -1;
  for (int n = 0; n < 8; n++) {
    const RGB &c = pal[trans_map[n].data[white][black]];
    int lum = c.r + c.g + c.b;
    EXPECT_GE(lum, last) << "table " << n;
    last = lum;
  }
  // The last table must end brighter than three times table 0's red channel, so the rise is more
  // than flat.
  EXPECT_GT(last, pal[trans_map[0].data[white][black]].r * 3);
  // Colour 156 darkens what it covers.
  const RGB &under = pal[255];
  const RGB &dim = pal[trans_map[8].data[156][255]];
  EXPECT_LT(dim.r + dim.g + dim.b, (under.r + under.g + under.b) / 2);
  unload_datafile(d);
}

}  // namespace
