// Player sprite sets: body and head datafiles, head offsets, body and head palettes,
// and the composition of a character's 51 frames and head portrait.
#include "actors/sprites.h"

#include <cstring>

#include "core/main.h"

DATAFILE *player_sprites[PLAYER_ROWS];
DATAFILE *head_sprites[HEAD_ROWS];
int player_sprites_headx[PLAYER_ROWS][PLAYER_FRAMES];
int player_sprites_heady[PLAYER_ROWS][PLAYER_FRAMES];
PlayerPalette player_palettes[PLAYER_ROWS][PALETTES_PER_ROW];
int head_palettes[HEAD_ROWS][PALETTES_PER_ROW][4];

namespace {

const char *const BODY_SET_PATH = "gfx/sprites/player_sprite.dat";

}  // namespace

bool PlayerPalette::read(FILE *f) {
  int count;
  if (fscanf(f, "%d", &count) != 1) return false;
  // The count is clamped into 0..20 but kept whole for the skip loop below. For example, 25 keeps
  // 20 pairs and skips 5, while -3 keeps none and skips none, because 20 < -3 is false.
  l = count < 0 ? 0 : count > PALETTE_PAIRS ? PALETTE_PAIRS : count;
  for (int k = 0; k < l; k++)
    if (fscanf(f, "%d %d", &c1[k], &c2[k]) != 2) return false;
  // Pairs beyond what the palette holds belong to this entry; read past them so
  // the next entry starts at its own count.
  for (long k = PALETTE_PAIRS; k < count; k++) {
    int a, b;
    if (fscanf(f, "%d %d", &a, &b) != 2) return false;
  }
  return true;
}

void PlayerPalette::apply(BITMAP *bmp) const {
  // The bound on PALETTE_PAIRS guards against an l that was set outside read().
  for (int k = 0; k < l && k < PALETTE_PAIRS; k++) _replace_pixel(bmp, c1[k], c2[k]);
}

// Each line is taken as one byte per pixel, so this only suits 8-bit memory bitmaps like the ones
// player_compose creates.
void _replace_pixel(BITMAP *bmp, int col1, int col2) {
  for (int y = 0; y < bmp->h; y++) {
    unsigned char *line = bmp->line[y];
    for (int x = 0; x < bmp->w; x++)
      if (line[x] == col1) line[x] = (unsigned char)col2;
  }
}

// The first failed read stops the row: frames read before it keep their new offsets and later
// frames keep their old ones.
void player_read_head_offsets(FILE *f, int row) {
  for (int i = 0; i < PLAYER_FRAMES; i++)
    if (fscanf(f, "%d %d", &player_sprites_headx[row][i], &player_sprites_heady[row][i]) != 2) return;
}

// An entry that fails ends the row, so the palettes after it keep their previous contents.
void player_read_palettes(FILE *f, int row) {
  for (int p = 0; p < PALETTES_PER_ROW; p++)
    if (!player_palettes[row][p].read(f)) return;
}

void player_read_head_palettes(FILE *f, int row) {
  for (int p = 0; p < PALETTES_PER_ROW; p++) {
    int *c = head_palettes[row][p];
    if (fscanf(f, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]) != 4) return;
  }
}

void player_load_defs() {
  char path[64];
  for (int n = 0; n < PLAYER_ROWS; n++) {
    snprintf(path, sizeof path, "gfx/sprites/%d.def", n);
    FILE *f = fopen(path, "r");
    if (!f) continue;
    player_read_head_offsets(f, n);
    fclose(f);
    snprintf(path, sizeof path, "gfx/sprites/pal%d.def", n);
    f = fopen(path, "r");
    if (!f) continue;
    player_read_palettes(f, n);
    fclose(f);
  }
  for (int n = 0; n < HEAD_ROWS; n++) {
    snprintf(path, sizeof path, "gfx/sprites/head%d.def", n);
    FILE *f = fopen(path, "r");
    if (!f) continue;
    player_read_head_palettes(f, n);
    fclose(f);
  }
}

void player_sprites_init() {
  memset(player_sprites, 0, sizeof player_sprites);
  memset(head_sprites, 0, sizeof head_sprites);
  player_load_defs();
}

bool player_sprite_set_usable(DATAFILE *d, int count, int w, int h) {
  if (!d) return false;
  for (int i = 0; i < count; i++) {
    // Reaching the end marker before `count` objects refuses the set, so the array is never read
    // past its end.
    if (d[i].type == DAT_END || d[i].type != DAT_BITMAP) return false;
    BITMAP *b = (BITMAP *)d[i].dat;
    // Larger pictures pass; composition only copies their top-left corner.
    if (!b || bitmap_color_depth(b) != 8 || b->w < w || b->h < h) return false;
  }
  return true;
}

void player_load_sprite_sets() {
  // A refused or missing body set leaves slot 0 empty, so every later call tries to load it again.
  if (!player_sprites[0]) {
    DATAFILE *d = load_datafile(BODY_SET_PATH);
    if (!d) {
      message_box("ERROR: couldn't load gfx/sprites/player_sprite.dat.\n");
    } else if (!player_sprite_set_usable(d, PLAYER_FRAMES, PLAYER_FRAME_SIZE, PLAYER_FRAME_SIZE)) {
      unload_datafile(d);
      message_box("ERROR: gfx/sprites/player_sprite.dat does not hold 51 pictures of 32 by 32.\n");
    } else {
      player_sprites[0] = d;
    }
  }
  char path[64];
  for (int n = 0; n < HEAD_ROWS; n++) {
    // Empty head slots, including refused sets, are retried on each call, while loaded ones are
    // kept.
    if (head_sprites[n]) continue;
    snprintf(path, sizeof path, "gfx/sprites/head%d.dat", n);
    DATAFILE *d = load_datafile(path);
    // A head set that cannot serve is treated as missing: the composition falls
    // back to head 0.
    if (d && !player_sprite_set_usable(d, HEAD_PICTURES, HEAD_SIZE, HEAD_SIZE)) {
      unload_datafile(d);
      d = nullptr;
    }
    head_sprites[n] = d;
  }
}

void player_unload_sprite_sets() {
  // The loop runs by reference so each slot is emptied and a later load starts over.
  for (DATAFILE *&d : player_sprites) {
    if (d) unload_datafile(d);
    d = nullptr;
  }
  for (DATAFILE *&d : head_sprites) {
    if (d) unload_datafile(d);
    d = nullptr;
  }
}

int player_head_picture(int frame) {
  // Frames 0..47 form three facing groups of 16, and the group picks the head, plus 3 on the hurt
  // picture. Frame 23 gives 1 and frame 39 gives 5. Sitting frames 48 and 49 give 0, and 50 (dead)
  // gives 6.
  if (frame < 48) return frame / 16 + (frame % 16 == 7 ? 3 : 0);
  if (frame < 50) return 0;
  return 6;
}

namespace {

// A missing set yields no picture, so the frame keeps its cleared background.
BITMAP *_picture(DATAFILE *d, int i) { return d ? (BITMAP *)d[i].dat : nullptr; }

void _head_palette_pass(BITMAP *bmp, int head_pal) {
  // Only row 0 of the head palettes is consulted, whatever head is drawn.
  const int *c = head_palettes[0][head_pal];
  // The pass covers the whole bitmap, so body pixels in colours 1..4 change as well.
  for (int j = 0; j < 4; j++) _replace_pixel(bmp, j + 1, c[j]);
}

}  // namespace

void player_compose(BITMAP *sprites[PLAYER_FRAMES], BITMAP **head_sprite, int body, int head, int body_pal,
                    int head_pal, int job) {
  // Set 0 can itself be empty, and the frames are then composed without a body.
  DATAFILE *body_set = (body >= 0 && body < PLAYER_ROWS && player_sprites[body]) ? player_sprites[body]
                                                                                 : player_sprites[0];
  DATAFILE *head_set = (head >= 0 && head < HEAD_ROWS && head_sprites[head]) ? head_sprites[head]
                                                                             : head_sprites[0];
  // PALETTES_PER_ROW is 16, so the mask wraps any number into 0..15. For example, 18 becomes 2.
  body_pal &= PALETTES_PER_ROW - 1;
  head_pal &= PALETTES_PER_ROW - 1;
  // The job only selects the head offset row, and out-of-range values use row 0.
  if (job < 0 || job >= PLAYER_ROWS) job = 0;
  const PlayerPalette &pal = player_palettes[0][body_pal];
  for (int i = 0; i < PLAYER_FRAMES; i++) {
    BITMAP *s = create_bitmap_ex(8, PLAYER_FRAME_SIZE, PLAYER_FRAME_SIZE);
    clear_to_color(s, 0);
    if (BITMAP *b = _picture(body_set, i)) blit(b, s, 0, 0, 0, 0, PLAYER_FRAME_SIZE, PLAYER_FRAME_SIZE);
    // The body palette runs before the head is pasted, so head pixels are only touched by the head
    // pass.
    pal.apply(s);
    if (BITMAP *h = _picture(head_set, player_head_picture(i)))
      draw_sprite(s, h, player_sprites_headx[job][i], player_sprites_heady[job][i]);
    _head_palette_pass(s, head_pal);
    sprites[i] = s;
  }
  // Like the 51 frames, the portrait is created here and belongs to the caller.
  BITMAP *hs = create_bitmap_ex(8, HEAD_SIZE, HEAD_SIZE);
  clear_to_color(hs, 0);
  if (BITMAP *h = _picture(head_set, 0)) blit(h, hs, 0, 0, 0, 0, HEAD_SIZE, HEAD_SIZE);
  _head_palette_pass(hs, head_pal);
  *head_sprite = hs;
}
