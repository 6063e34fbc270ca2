// Feeds arbitrary text to the three sprite definition readers (head offsets, body
// palettes, head palettes) as if it were each file, then composes a character with
// every palette the text produced.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/sprites.h"

// An in-memory set of `count` pictures of `size` pixels, every pixel a colour 0..7.
static DATAFILE *_fake_set(int count, int size) {
  DATAFILE *d = new DATAFILE[count + 1]();
  for (int i = 0; i < count; i++) {
    BITMAP *b = create_bitmap_ex(8, size, size);
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) b->line[y][x] = (unsigned char)((x + y + i) & 7);
    d[i] = DATAFILE{b, DAT_BITMAP, size * size, nullptr};
  }
  d[count].type = DAT_END;
  return d;
}

static void _read(const uint8_t *data, size_t size, void (*reader)(FILE *, int), int row) {
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!f) return;
  reader(f, row);
  fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    started = true;
    player_sprites[0] = _fake_set(PLAYER_FRAMES, PLAYER_FRAME_SIZE);
    head_sprites[0] = _fake_set(HEAD_PICTURES, HEAD_SIZE);
  }
  if (size == 0) return 0;
  memset(player_sprites_headx, 0, sizeof player_sprites_headx);
  memset(player_sprites_heady, 0, sizeof player_sprites_heady);
  memset(player_palettes, 0, sizeof player_palettes);
  memset(head_palettes, 0, sizeof head_palettes);
  _read(data, size, player_read_head_offsets, 0);
  _read(data, size, player_read_palettes, 0);
  _read(data, size, player_read_head_palettes, 0);
  _read(data, size, player_read_palettes, PLAYER_ROWS - 1);
  for (int p = 0; p < PALETTES_PER_ROW; p++)
    if (player_palettes[0][p].l < 0 || player_palettes[0][p].l > PALETTE_PAIRS) abort();

  // Offsets and colours of any value compose without writing outside a picture.
  BITMAP *frames[PLAYER_FRAMES];
  BITMAP *head = nullptr;
  int pal = data[0] & 15;
  player_compose(frames, &head, 0, 0, pal, pal, 0);
  for (BITMAP *b : frames) destroy_bitmap(b);
  destroy_bitmap(head);
  return 0;
}
