// The mode-7 sky band above the world view.
#include "world/sky.h"

#include "core/lookup.h"
#include "core/main.h"
#include "world/map.h"

BITMAP *sky_tex = nullptr;
PALETTE sky_palette;
BITMAP *sky = nullptr;
BITMAP *buf_sky = nullptr;
int coords_x[640][80], coords_y[640][80];
int scroll = 0;
int horizon_color = 0;

namespace {
const int SKY_SIZE = 128;  // texture pixels
const int HORIZON_COLOR = 81;
const int LOGIN_BACKGROUND = 1;
}  // namespace

// Builds the 8-bit 128 x 128 sky bitmap, the optional texture and the band with its sampling
// tables; before it runs, sky_update and sky_mode7_draw return early on the null bitmaps.
void sky_init() {
  sky = create_bitmap_ex(8, SKY_SIZE, SKY_SIZE);
  clear_to_color(sky, 0);
  for (int i = 0; i < 256; i++) sky_palette[i] = RGB{0, 0, 0, 0};
  // A missing picture leaves the band blank: the texture copy is skipped.
  sky_tex = load_bitmap("gfx/sky_day.bmp", sky_palette);
  // Only an 8-bit texture is kept, since the band copies palette indices byte by byte.
  if (sky_tex && bitmap_color_depth(sky_tex) != 8) {
    destroy_bitmap(sky_tex);
    sky_tex = nullptr;
  }
  horizon_color = HORIZON_COLOR;

  int w = conf_lowres ? 320 : 640, h = conf_lowres ? 40 : 80;
  float d = conf_lowres ? 32 : 64;
  buf_sky = create_bitmap_ex(8, w, h);
  clear_to_color(buf_sky, 0);

  for (int i = 0; i < h; i++) {
    // Lower rows get larger depth: with h 80, row 0 has z about 35.6 (texture row 35) and row 79
    // about 290.9, which & 127 wraps to row 34. Columns step z/d, starting half a band left, so
    // the middle column samples texture column 0.
    float z = 3200.0f / (h + 10 - i);
    float dz = z / d;
    int row = (int)z & 127;
    float x = (-w / 2) * dz;
    for (int k = 0; k < w; k++) {
      coords_y[k][i] = row;
      coords_x[k][i] = (int)x & 127;
      x += dz;
    }
  }
}

void sky_update() {
  if (!conf_sky || (map_flags & 1) || !sky) return;
  bool world = main_state().horizon;
  clear_to_color(sky, world ? 0 : LOGIN_BACKGROUND);
  if (world && sky_tex) {
    // A second copy one texture height above fills the gap the scroll opens.
    blit(sky_tex, sky, 0, 0, 0, scroll, SKY_SIZE, SKY_SIZE);
    blit(sky_tex, sky, 0, 0, 0, scroll - SKY_SIZE, SKY_SIZE, SKY_SIZE);
  }
  scroll++;
  if (scroll > SKY_SIZE) scroll = 0;
}

void sky_mode7_draw() {
  if (!conf_sky || !main_state().horizon || !buf_sky || !sky) return;
  // Any set flag blanks the band, not bit 0 alone.
  if (map_flags) {
    clear_to_color(buf_sky, 0);
  } else {
    for (int i = 0; i < buf_sky->h; i++) {
      unsigned char *out = buf_sky->line[i];
      for (int k = 0; k < buf_sky->w; k++) out[k] = sky->line[coords_y[k][i]][coords_x[k][i]];
    }
  }
  BITMAP *target = conf_triplebuffer ? page[1 - current_page] : screen;
  if (target) blit(buf_sky, target, 0, 0, 0, 0, buf_sky->w, buf_sky->h);
}

void sky_draw_horizon() {
  if (map_flags & 1) return;  // a map without a sky
  // Three translucent lines at trans_map entries 6, 4 and 2; solid_mode restores normal drawing
  // afterwards.
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  color_map = &trans_map[6];
  hline(buf, 0, 0, buf->w - 1, horizon_color);
  color_map = &trans_map[4];
  hline(buf, 0, 1, buf->w - 1, horizon_color);
  color_map = &trans_map[2];
  hline(buf, 0, 2, buf->w - 1, horizon_color);
  solid_mode();
}

void sky_cleanup() {
  if (sky) destroy_bitmap(sky);
  if (buf_sky) destroy_bitmap(buf_sky);
  if (sky_tex) destroy_bitmap(sky_tex);
  // With the pointers null, a second cleanup and later sky calls find no bitmaps and do nothing.
  sky = buf_sky = sky_tex = nullptr;
}
