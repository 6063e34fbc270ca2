// Player sprite sets: the definition formats, the head per frame, the palette passes,
// the fallbacks and a missing body set.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actors/sprites.h"
#include "test_support.h"

namespace {

// An in-memory sprite set: `count` pictures of `size` pixels, picture i filled by fill(i).
struct FakeSet {
  // Holds count + 1 entries so the array ends in a DAT_END entry, the way the sprite code walks a
  // loaded datafile until it meets the terminator.
  std::vector<DATAFILE> objs;
  template <class F>
  FakeSet(int count, int size, F fill) : objs((size_t)count + 1) {
    for (int i = 0; i < count; i++) {
      BITMAP *b = create_bitmap_ex(8, size, size);
      fill(i, b);
      // Each entry is an 8-bit picture, so its recorded data size is one byte per pixel: 32 * 32 =
      // 1024 for a body frame.
      objs[(size_t)i] = DATAFILE{b, DAT_BITMAP, size * size, nullptr};
    }
    // Without this terminator, code that scans the set would run past picture count - 1.
    objs[(size_t)count] = DATAFILE{nullptr, DAT_END, 0, nullptr};
  }
  // Only DAT_BITMAP entries own a bitmap, so the terminator is skipped.
  ~FakeSet() {
    for (DATAFILE &d : objs)
      if (d.type == DAT_BITMAP) destroy_bitmap((BITMAP *)d.dat);
  }
  // The pointer is valid only while this FakeSet lives, so tests store it in the global tables
  // just for the duration of the test body.
  DATAFILE *get() { return objs.data(); }
};

class Sprites : public ::testing::Test {
 protected:
  // Filled by player_compose and freed in TearDown.
  BITMAP *frames[PLAYER_FRAMES] = {};
  BITMAP *head = nullptr;
  // Zeroes every global table so each test starts with no sets, zero head offsets and empty
  // palettes.
  void SetUp() override {
    memset(player_sprites, 0, sizeof player_sprites);
    memset(head_sprites, 0, sizeof head_sprites);
    memset(player_sprites_headx, 0, sizeof player_sprites_headx);
    memset(player_sprites_heady, 0, sizeof player_sprites_heady);
    memset(player_palettes, 0, sizeof player_palettes);
    memset(head_palettes, 0, sizeof head_palettes);
  }
  void TearDown() override {
    for (BITMAP *&b : frames)
      if (b) destroy_bitmap(b), b = nullptr;
    if (head) destroy_bitmap(head);
    memset(player_sprites, 0, sizeof player_sprites);
    memset(head_sprites, 0, sizeof head_sprites);
  }
  void compose(int body, int headnum, int body_pal, int head_pal) {
    player_compose(frames, &head, body, headnum, body_pal, head_pal, 0);
  }
};

// Body frames: a 4 by 4 block of colour 5 at (20, 20), one pixel of colour 2 at (30, 30).
void _body(int, BITMAP *b) {
  clear_to_color(b, 0);
  rectfill(b, 20, 20, 23, 23, 5);
  putpixel(b, 30, 30, 2);
}

TEST_F(Sprites, EachFrameGetsItsHeadPictureAtItsOffset) {
  FakeSet body(PLAYER_FRAMES, 32, _body);
  // Head picture i: colour 100 + i, with one pixel of colour 2 at (1, 1).
  FakeSet heads(HEAD_PICTURES, 16, [](int i, BITMAP *b) {
    clear_to_color(b, 100 + i);
    putpixel(b, 1, 1, 2);
  });
  player_sprites[0] = body.get();
  head_sprites[0] = heads.get();
  // Offsets (i % 16, i / 16) give each frame a different head position: frame 39 puts its head at
  // (7, 2).
  for (int i = 0; i < PLAYER_FRAMES; i++) {
    player_sprites_headx[0][i] = i % 16;
    player_sprites_heady[0][i] = i / 16;
  }
  head_palettes[0][3][1] = 77;  // colour 2 of head palette 3
  compose(0, 0, 0, 3);

  const struct {
    int frame, picture;
  } cases[] = {{0, 0}, {6, 0}, {7, 3}, {8, 0}, {16, 1}, {23, 4}, {39, 5}, {47, 2}, {48, 0}, {49, 0}, {50, 6}};
  for (auto c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(player_head_picture(c.frame), c.picture);
    int hx = c.frame % 16, hy = c.frame / 16;
    EXPECT_EQ(getpixel(frames[c.frame], hx + 5, hy + 5), 100 + c.picture);
    EXPECT_EQ(getpixel(frames[c.frame], hx + 15, hy + 15), 100 + c.picture);
    // A 16-pixel head placed at (hx, hy) ends at hx + 15, so this pixel shows plain background:
    // for frame 39 that is (23, 18), above the body block's rows 20..23.
    EXPECT_EQ(getpixel(frames[c.frame], hx + 16, hy + 16), 0);
    // The head palette pass covers the whole frame: head and body pixels of colour 2 alike.
    EXPECT_EQ(getpixel(frames[c.frame], hx + 1, hy + 1), 77);
    // The body's colour-2 pixel is remapped by the head palette even though it lies outside the
    // head.
    EXPECT_EQ(getpixel(frames[c.frame], 30, 30), 77);
  }
  // Head picture 0 is filled with colour 100, so away from its colour-2 pixel the standalone head
  // keeps that colour.
  EXPECT_EQ(getpixel(head, 8, 8), 100);
  EXPECT_EQ(getpixel(head, 1, 1), 77);
}

TEST_F(Sprites, BodyPalettePairsActInTurnAndChain) {
  FakeSet body(PLAYER_FRAMES, 32, _body);
  player_sprites[0] = body.get();
  PlayerPalette &p = player_palettes[0][4];
  p.l = 2;
  p.c1[0] = 5, p.c2[0] = 6;
  p.c1[1] = 6, p.c2[1] = 9;
  compose(0, 0, 4, 0);
  // Pairs apply in order: the block's colour 5 becomes 6 under the first pair, and the second pair
  // then turns 6 into 9.
  EXPECT_EQ(getpixel(frames[12], 21, 21), 9);
  // Other palette entries leave the picture alone.
  for (BITMAP *&b : frames) destroy_bitmap(b), b = nullptr;
  // compose allocates a fresh head bitmap, so the previous one is freed first.
  destroy_bitmap(head);
  compose(0, 0, 3, 0);
  // Palette 3 was zeroed by SetUp, so its pair count of 0 changes nothing.
  EXPECT_EQ(getpixel(frames[12], 21, 21), 5);
}

TEST_F(Sprites, MissingBodyAndHeadSetsFallBackToSetZero) {
  FakeSet body(PLAYER_FRAMES, 32, _body);
  FakeSet heads(HEAD_PICTURES, 16, [](int i, BITMAP *b) { clear_to_color(b, 100 + i); });
  player_sprites[0] = body.get();
  head_sprites[0] = heads.get();
  // Body set 5 and head set 12 are null, so set 0 is drawn; with the zeroed offsets the head lands
  // at (0, 0).
  compose(5, 12, 0, 0);
  EXPECT_EQ(getpixel(frames[0], 21, 21), 5);
  EXPECT_EQ(getpixel(frames[0], 3, 3), 100);
}

TEST_F(Sprites, WithoutAnyBodySetFramesAreBlankAndNothingBreaks) {
  compose(0, 0, 0, 0);
  for (BITMAP *b : frames) {
    ASSERT_NE(b, nullptr);
    // Frames are still allocated without a body set, just blank.
    EXPECT_EQ(getpixel(b, 16, 16), 0);
  }
}

TEST_F(Sprites, DefinitionFilesAreReadIntoTheirRows) {
  TempDir dir;
  std::string offsets;
  // Line i reads "i i+1", so frame 50 must get offsets (50, 51).
  for (int i = 0; i < PLAYER_FRAMES; i++) offsets += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  dir.write("gfx/sprites/0.def", offsets);
  dir.write("gfx/sprites/3.def", "7 8");  // short: frame 0 only
  // Palette 0 claims 22 pairs: 20 are kept and the last two skipped, so palette 1
  // starts at its own count.
  std::string pal = "22";
  for (int k = 0; k < 22; k++) pal += " " + std::to_string(k) + " " + std::to_string(200 + k);
  // The count -3 stores 0 pairs and consumes nothing more, so "2 1 2 2 3" becomes palette 3 with
  // the pairs (1, 2) and (2, 3).
  pal += "\n1 9 10\n-3\n2 1 2 2 3\n";
  dir.write("gfx/sprites/pal0.def", pal);
  dir.write("gfx/sprites/pal7.def", "1 1 1");  // no 7.def: never read
  // Each line fills one palette row of head set 31; row 2 is absent and stays zero.
  dir.write("gfx/sprites/head31.def", "1 2 3 4\n5 6 7 8\n");
  player_load_defs();

  EXPECT_EQ(player_sprites_headx[0][50], 50);
  EXPECT_EQ(player_sprites_heady[0][50], 51);
  EXPECT_EQ(player_sprites_headx[3][0], 7);
  EXPECT_EQ(player_sprites_heady[3][0], 8);
  // Frame 1 of set 3 is absent from the short file and keeps SetUp's zero.
  EXPECT_EQ(player_sprites_headx[3][1], 0);
  const PlayerPalette *p = player_palettes[0];
  EXPECT_EQ(p[0].l, 20);
  EXPECT_EQ(p[0].c1[19], 19);
  EXPECT_EQ(p[0].c2[19], 219);
  EXPECT_EQ(p[1].l, 1);
  EXPECT_EQ(p[1].c1[0], 9);
  EXPECT_EQ(p[1].c2[0], 10);
  EXPECT_EQ(p[2].l, 0);
  EXPECT_EQ(p[3].l, 2);
  EXPECT_EQ(p[3].c2[1], 3);
  EXPECT_EQ(player_palettes[7][0].l, 0);
  EXPECT_EQ(head_palettes[31][1][3], 8);
  EXPECT_EQ(head_palettes[31][2][0], 0);
}

TEST_F(Sprites, AMissingOrBrokenBodySetIsReportedOnce) {
  TempDir dir;
  player_load_sprite_sets();
  EXPECT_EQ(player_sprites[0], nullptr);
  // A failed load produces one message, not one per frame.
  ASSERT_EQ(captured_messages.size(), 1u);
  EXPECT_EQ(captured_messages[0], "ERROR: couldn't load gfx/sprites/player_sprite.dat.\n");
  dir.write("gfx/sprites/player_sprite.dat", "not a datafile");
  player_load_sprite_sets();
  EXPECT_EQ(player_sprites[0], nullptr);
  // The unreadable file fails the same way as a missing one and adds exactly one more message.
  EXPECT_EQ(captured_messages.size(), 2u);
  player_unload_sprite_sets();
}

}  // namespace
