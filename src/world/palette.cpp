// The camera, the three palettes with their stepwise fades, and the day/night tint.
#include "world/palette.h"

#include <cstdlib>

#include "core/main.h"
#include "world/map.h"
#include "world/object.h"
#include "world/sky.h"

int cam_x = 0, cam_y = 0;
int cam_target_x = 0, cam_target_y = 0;

PALETTE base_palette;
PALETTE current_palette;
PALETTE backup_palette;

int fade_counter = 0;
bool fade_dir_in = false;
RGB fade_color = {0, 0, 0, 0};
bool rot_palette = false;
void (*event_func)() = nullptr;
unsigned char current_time = 128;

namespace {

// Fades and the tint touch entries 0..223; 224..255 are the GUI ramp and fixed colours.
const int FADED_ENTRIES = 224;
const int SKY_FIRST = 208;
const int SKY_MORNING = 160, SKY_NIGHT = 176, SKY_EVENING = 192, SKY_DAY = 208;
const int GUI_RAMP_FIRST = 224, GUI_RAMP_SIZE = 16;

RGB gui_ramp[GUI_RAMP_SIZE];
bool gui_ramp_given = false;

unsigned char _step(int c, int t) {
  int d = abs(t - c);
  if (c < t) c += d / 16 + 1;
  else if (c > t) c -= d / 16 + 1;
  return (unsigned char)c;
}

// Components are 0..63; the evening band's blends run past their end points, so a
// result is kept inside the range the hardware tables accept.
unsigned char _store(float v) {
  int c = (int)v;
  if (c < 0) c = 0;
  if (c > 63) c = 63;
  return (unsigned char)c;
}

void _tinted_range(int *first, int *last) {
  if (map_flags & 1) {
    *first = 32;
    *last = 47;
  } else {
    *first = 0;
    *last = 207;
  }
}

}  // namespace

void camera_think() {
  int dx = (cam_target_x - cam_x) / 16;
  int dy = (cam_target_y - cam_y) / 16;
  cam_y += dy;
  cam_x += dx;
  int lx = 16 * map_w - buf->w;
  if (cam_x < 0) cam_x = 0;
  if (cam_x >= lx) cam_x = lx - 1;
  int ly = 16 * map_h - buf->h;
  if (cam_y < 0) cam_y = 0;
  if (cam_y >= ly) cam_y = ly - 1;
  rot_palette = true;
}

void palette_draw() {
  if (rot_palette && fade_counter != 0) {
    for (int i = 0; i < FADED_ENTRIES; i++) {
      const RGB &t = fade_dir_in ? base_palette[i] : fade_color;
      RGB &c = current_palette[i];
      c.r = _step(c.r, t.r);
      c.g = _step(c.g, t.g);
      c.b = _step(c.b, t.b);
    }
    palette_load_gui_ramp();
    set_palette(current_palette);
    vsynced = true;
    rot_palette = false;
    fade_counter--;
  }
  if (fade_counter == 0 && !fade_dir_in && event_func) {
    void (*f)() = event_func;
    event_func = nullptr;
    f();
  }
}

void palette_fade_in(RGB color, int l, bool fill) {
  if (fill)
    for (int i = 0; i < FADED_ENTRIES; i++) current_palette[i] = color;
  fade_dir_in = true;
  fade_counter = l;
}

void palette_fade_out(RGB color, int l) {
  fade_color = color;
  fade_dir_in = false;
  fade_counter = l;
}

void palette_set_backup() {
  for (int i = 0; i < 256; i++) backup_palette[i] = base_palette[i];
}

void palette_restore() {
  for (int i = 0; i < 256; i++) base_palette[i] = backup_palette[i];
}

void palette_set_fade(RGB color, float x) {
  int first, last;
  _tinted_range(&first, &last);
  for (int i = first; i <= last; i++) {
    RGB &p = base_palette[i];
    p.r = _store(p.r * (1 - x) + color.r * x);
    p.g = _store(p.g * (1 - x) + color.g * x);
    p.b = _store(p.b * (1 - x) + color.b * x);
  }
}

void palette_set_multiply(RGB color, float x) {
  int first, last;
  _tinted_range(&first, &last);
  for (int i = first; i <= last; i++) {
    RGB &p = base_palette[i];
    p.r = _store(p.r * (1 - x) + x * (color.r / 63.0f) * p.r);
    p.g = _store(p.g * (1 - x) + x * (color.g / 63.0f) * p.g);
    p.b = _store(p.b * (1 - x) + x * (color.b / 63.0f) * p.b);
  }
}

void palette_interpolate_sky(int source, int dest, float x) {
  for (int i = 0; i < 16; i++) {
    const RGB &s = sky_palette[source + i];
    const RGB &d = sky_palette[dest + i];
    RGB &p = base_palette[SKY_FIRST + i];
    p.r = _store(s.r * (1 - x) + d.r * x);
    p.g = _store(s.g * (1 - x) + d.g * x);
    p.b = _store(s.b * (1 - x) + d.b * x);
  }
}

void palette_update_time() {
  const RGB white = {63, 63, 63, 0};
  // Night and dusk multiply every channel below full strength. A multiply colour
  // with one channel at 63 keeps that channel whole: grass (little blue) went
  // dark at night while pale stone and sand kept all their blue and glowed violet,
  // and at dusk they kept all their red. With every channel dimmed, each material
  // darkens by about the same share of its brightness and takes the same cast.
  const RGB blue = {4, 8, 26, 0};
  const RGB dusk = {52, 34, 26, 0};
  int t = current_time;
  palette_restore();
  if (t < 64) {
    palette_set_fade(white, 0.125f - (64 - t) / 512.0f);
    palette_set_multiply(blue, (64 - t) / 96.0f);
    palette_interpolate_sky(SKY_NIGHT, SKY_MORNING, t / 64.0f);
  } else if (t < 128) {
    palette_set_fade(white, 0.125f - (t - 64) / 512.0f);
    palette_interpolate_sky(SKY_MORNING, SKY_DAY, t / 64.0f - 1);
  } else if (t < 196) {
    palette_set_multiply(dusk, (t - 128) / 64.0f);
    palette_interpolate_sky(SKY_DAY, SKY_EVENING, t / 64.0f - 2);
  } else {
    palette_set_multiply(dusk, (256 - t) / 64.0f);
    palette_set_multiply(blue, (t - 196) / 96.0f);
    palette_interpolate_sky(SKY_EVENING, SKY_NIGHT, t / 64.0f - 3);
  }
  if (fade_counter == 0) {
    for (int i = 0; i < 256; i++) current_palette[i] = base_palette[i];
    set_palette_range(current_palette, 0, FADED_ENTRIES - 1, FALSE);
  }
}

void palette_set_time(unsigned char t) {
  current_time = t;
  palette_update_time();
}

void palette_set_event(void (*f)()) { event_func = f; }

void palette_reset() {
  fade_counter = 0;
  rot_palette = false;
  event_func = nullptr;
}

void palette_set_gui_ramp(const RGB ramp[16]) {
  for (int i = 0; i < GUI_RAMP_SIZE; i++) gui_ramp[i] = ramp[i];
  gui_ramp_given = true;
  palette_load_gui_ramp();
}

void palette_load_gui_ramp() {
  if (!gui_ramp_given) return;
  for (int i = 0; i < GUI_RAMP_SIZE; i++) current_palette[GUI_RAMP_FIRST + i] = base_palette[GUI_RAMP_FIRST + i] = gui_ramp[i];
}

void camera_set(int x, int y) {
  cam_target_x = cam_x = x;
  cam_target_y = cam_y = y;
}

void palette_load_tileset(const RGB *pal) {
  for (int i = 1; i < 256; i++) current_palette[i] = base_palette[i] = pal ? pal[i] : RGB{0, 0, 0, 0};
  current_palette[0] = base_palette[0] = RGB{0, 0, 0, 0};
  palette_load_gui_ramp();
  for (int i = SKY_FIRST; i < SKY_FIRST + 16; i++) current_palette[i] = base_palette[i] = sky_palette[i];
}

void set_cam() {
  if (!player || !buf) return;
  camera_set(player->x - buf->w / 2 + 8, player->y - buf->h / 2 + 8);
}
