// The map viewer (tolvar --view-map N): one map with a free camera, no server.
#include "states/viewer.h"

#include <string>
#include <vector>

#include "common/worldfile.h"
#include "core/main.h"
#include "states/play.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

namespace {

const int CAMERA_STEP = 4;  // pixels per tick while an arrow key is held
const int TIME_STEP = 4;    // time-of-day units per tick while PgUp/PgDn is held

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

}  // namespace

void viewer_init() {
  map_init();
  object_set_player(new ViewerMarker());
  // Where the world begins and the map's flags, from data/world.txt.
  WorldFile world;
  std::vector<std::string> warnings;
  bool has_world = worldfile_load("data/world.txt", world, warnings);
  // The map's size is known only after loading: load, then place the marker.
  map_set_next(0, (unsigned int)main_view_map, 0, 0, (unsigned int)worldfile_map_flags(world, main_view_map));
  map_change();
  int tx = map_w / 2, ty = map_h / 2;
  if (has_world && world.start_map == main_view_map) {
    tx = world.start_tx;
    ty = world.start_ty;
  }
  player->setx(tx * 16);
  player->sety(ty * 16);
  set_cam();
  main_drop_missed_ticks();
}

void viewer_run_logic() {
  // From the key buffer: a quick tap can fall between two ticks of the key state.
  while (keypressed())
    if ((readkey() >> 8) == KEY_ESC) close_game();
  // A free camera: it jumps by whole steps and the usual clamps keep it on the map.
  int dx = (key[KEY_RIGHT] ? CAMERA_STEP : 0) - (key[KEY_LEFT] ? CAMERA_STEP : 0);
  int dy = (key[KEY_DOWN] ? CAMERA_STEP : 0) - (key[KEY_UP] ? CAMERA_STEP : 0);
  camera_set(cam_x + dx, cam_y + dy);
  if (key[KEY_PGUP] || key[KEY_PGDN])
    palette_set_time((unsigned char)(current_time + (key[KEY_PGUP] ? TIME_STEP : -TIME_STEP)));
  camera_think();
  map_think();
  object_list_think();
}

void viewer_draw_all() {
  palette_draw();
  play_draw_world();
}

void viewer_cleanup() {
  object_list_cleanup();
  map_cleanup();
  map_reset();
  palette_reset();
}
