// The mode-7 sky band above the world view.
#pragma once
#include <allegro.h>

extern BITMAP *sky_tex;       // gfx/sky_day.bmp, pixels in entries 208..223; null when missing
extern PALETTE sky_palette;   // 160..175 morning, 176..191 night, 192..207 evening, 208..223 day
extern BITMAP *sky;           // 128 x 128: the texture as scrolled this tick
extern BITMAP *buf_sky;       // the rendered band, 320 x 40 or 640 x 80
extern int coords_x[640][80], coords_y[640][80];  // texture column/row per band column, row
extern int scroll;            // texture scroll, pixels, 0..128
extern int horizon_color;     // palette index of the horizon blend lines

void sky_init();
void sky_update();
void sky_mode7_draw();
// The top three rows of buf fade into horizon_color, where the sky band meets the
// world view; nothing on a map without a sky (flag bit 0).
void sky_draw_horizon();
void sky_cleanup();
