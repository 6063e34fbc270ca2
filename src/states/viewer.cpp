// A debug view of one map with a free camera, for looking at the world.
#include "states/viewer.h"

#include <cstdio>
#include <cstring>

#include "world/map.h"
#include "net/network.h"
#include "world/object.h"
#include "world/palette.h"
#include "states/play.h"
#include "actors/player.h"

static int view_map = 0;
static Object *marker = nullptr;  // stands where the local player would
static const int CAMERA_STEP = 4;  // pixels per tick while an arrow key is held
static const int TIME_STEP = 4;    // time-of-day units per tick while PgUp/PgDn is held

// Stands where the local player would: a small marker at its position.
class ViewerMarker : public Object {
 public:
  void think() override { kill_counter = -1; }
  void draw_upper() override {
    int sx = x - cam_x, sy = y - cam_y;
    circlefill(buf, sx + 8, sy + 12, 4, 254);
    rectfill(buf, sx + 5, sy + 2, sx + 11, sy + 12, 248);
    circlefill(buf, sx + 8, sy + 2, 3, 255);
  }
};

// Where the world begins and the map's flags, from data/world.txt.
static void _read_world(int map, unsigned int *tx, unsigned int *ty, unsigned int *flags, bool *has_start) {
  FILE *f = fopen("data/world.txt", "r");
  if (!f) return;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    int a, b, c, d;
    if (sscanf(line, "start %d %d %d", &a, &b, &c) == 3 && a == map) {
      *tx = (unsigned int)b;
      *ty = (unsigned int)c;
      *has_start = true;
    } else if (sscanf(line, "flags %d %d", &a, &d) == 2 && a == map) {
      *flags = (unsigned int)d;
    }
  }
  fclose(f);
}

static void _init() {
  map_init();
  network_disabled = false;
  marker = new ViewerMarker();
  unsigned int tx = 0, ty = 0, flags = 0;
  bool has_start = false;
  _read_world(view_map, &tx, &ty, &flags, &has_start);
  next_map_flags = flags;
  next_map = (unsigned int)view_map;
  next_charnum = 0;
  // The map's size is known only after loading: load, then place the marker.
  next_x = next_y = 0;
  map_change();
  if (!has_start) {
    tx = (unsigned int)map_w / 2;
    ty = (unsigned int)map_h / 2;
  }
  marker->setx((int)tx * 16);
  marker->sety((int)ty * 16);
  cam_target_x = cam_x = marker->x - buf->w / 2 + 8;
  cam_target_y = cam_y = marker->y - buf->h / 2 + 8;
  timer = 0;
}

static void _run_logic() {
  // From the key buffer: a quick tap can fall between two ticks of the key state.
  while (keypressed())
    if ((readkey() >> 8) == KEY_ESC) shutdown_flag = true;
  // A free camera: it jumps by whole steps and the usual clamps keep it on the map.
  if (key[KEY_LEFT]) cam_x -= CAMERA_STEP;
  if (key[KEY_RIGHT]) cam_x += CAMERA_STEP;
  if (key[KEY_UP]) cam_y -= CAMERA_STEP;
  if (key[KEY_DOWN]) cam_y += CAMERA_STEP;
  if (key[KEY_PGUP] || key[KEY_PGDN]) {
    current_time = (unsigned char)(current_time + (key[KEY_PGUP] ? TIME_STEP : -TIME_STEP));
    palette_update_time();
  }
  cam_target_x = cam_x;
  cam_target_y = cam_y;
  camera_think();
  map_think();
  object_list_think();
}

static void _draw_all() {
  palette_draw();
  play_draw_world();
}

static void _cleanup() {
  object_list_cleanup();
  marker = nullptr;
  map_cleanup();
}

StateOps viewer_state_ops(int map) {
  view_map = map;
  return StateOps{_init, _run_logic, _draw_all, _cleanup};
}
