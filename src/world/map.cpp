// The tile map: index, files, layers, collision and the map change.
#include "world/map.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/files.h"
#include "common/mapfile.h"
#include "common/tiles.h"
#include "core/lookup.h"
#include "core/main.h"
#include "world/object.h"
#include "world/palette.h"

MapLocation map_locations[MAP_INDEX_ENTRIES];
unsigned int map_num = 0;
int map_w = 0, map_h = 0;
// The layers are always 256 by 256 cells, indexed [row][column]; map_w and map_h only bound the
// part that is drawn, parsed and saved.
unsigned char lower_layer[256][256], mid_layer[256][256], upper_layer[256][256];
char map_flags = 0;
bool map_loaded = false;
bool map_change_pending = false;
BITMAP *tileset = nullptr;
DATAFILE *tileset_datafile = nullptr;
DATAFILE *map_datafile = nullptr;
// tileset_path is the tileset the map asks for, tileset_current_path the one last loaded, and
// current_path the map datafile that is open; comparing them skips a reload when nothing changed.
char tileset_path[50] = "";
char tileset_current_path[50] = "";
char current_path[50] = "";
unsigned int next_map = 0, next_x = 0, next_y = 0, next_charnum = 0, next_map_flags = 0;

namespace {

const int TILE = TILE_SIZE;      // pixels
// The lower layer takes its tiles from the top of the tileset, while the mid and upper layers take
// theirs from this pixel row down.
const int OVERLAY_Y = 256;       // first row of the overlay tiles in the tileset
const char *const FALLBACK_TILESET = MAP_FALLBACK_TILESET;

// These are two views of the same three arrays: row pointers for the placeholder's row copies, and
// flat byte pointers with a 256-byte stride for the map file reader and writer.
unsigned char (*const LAYERS[3])[256] = {lower_layer, mid_layer, upper_layer};
uint8_t *const LAYER_ROWS[3] = {&lower_layer[0][0], &mid_layer[0][0], &upper_layer[0][0]};

}  // namespace

// Only the session flags and the pending change are cleared; the layers and the loaded datafiles
// stay as they are.
void map_reset() {
  map_loaded = false;
  map_change_pending = false;
  next_map = next_x = next_y = next_charnum = next_map_flags = 0;
}

// A missing index shows a message box and initialisation carries on.
void map_init() {
  if (mapindex_load("data/maps.txt", map_locations, MAP_INDEX_ENTRIES) < 0)
    message_box("data/maps.txt not found. Uh oh.");
  map_num = 0;
  map_w = map_h = 0;
  map_reset();
  tileset_datafile = nullptr;
  map_datafile = nullptr;
  tileset = nullptr;
  current_path[0] = tileset_path[0] = tileset_current_path[0] = 0;
  objects_clear();
}

void map_think() {}

namespace {
// Tile t is the cell at column t % 16 and row t / 16, counted from src_y. For example, t = 35 is
// column 3, row 2. Tile 0 is empty and skipped, and every used cell is drawn with no culling by
// the camera.
void _draw_layer(unsigned char (*layer)[256], int src_y, bool masked) {
  if (!tileset) return;
  for (int r = 0; r < map_h; r++) {
    for (int c = 0; c < map_w; c++) {
      int t = layer[r][c];
      if (!t) continue;
      int sx = (t % 16) * TILE, sy = (t / 16) * TILE + src_y;
      int dx = c * TILE - cam_x, dy = r * TILE - cam_y;
      if (masked) masked_blit(tileset, buf, sx, sy, dx, dy, TILE, TILE);
      else blit(tileset, buf, sx, sy, dx, dy, TILE, TILE);
    }
  }
}

}  // namespace

void map_draw_lower() { _draw_layer(lower_layer, 0, false); }
void map_draw_mid() { _draw_layer(mid_layer, OVERLAY_Y, true); }
void map_draw_upper() { _draw_layer(upper_layer, OVERLAY_Y, true); }

void map_cleanup() {
  if (tileset_datafile) unload_datafile(tileset_datafile);
  if (map_datafile) unload_datafile(map_datafile);
  tileset_datafile = nullptr;
  map_datafile = nullptr;
  tileset = nullptr;
  current_path[0] = 0;
  tileset_current_path[0] = 0;
}

// Pixel coordinates become a cell. The lower-layer tile's type is one pixel of the tileset, at
// tile_type_x/tile_type_y of that tile, and tile_type_blocks decides from its colour.
bool map_check(int x, int y) {
  int c = x / TILE, r = y / TILE;
  // A server position can put the player off the arrays: nothing there is walkable.
  if (c < 0 || c > 255 || r < 0 || r > 255) return false;
  if (!tileset) return true;
  int t = lower_layer[r][c];
  return !tile_type_blocks(getpixel(tileset, tile_type_x(t), tile_type_y(t)));
}

namespace {
// Layers 0, 1 and 2 are lower, mid and upper; any other number gives null, so map_getpixel returns
// 0 and map_putpixel does nothing.
unsigned char (*_layer(int layer))[256] {
  switch (layer) {
    case 0: return lower_layer;
    case 1: return mid_layer;
    case 2: return upper_layer;
    default: return nullptr;
  }
}
}  // namespace

int map_getpixel(int x, int y, int layer) {
  unsigned char (*l)[256] = _layer(layer);
  // Coordinates wrap instead of being checked: x = 300 reads column 44.
  return l ? l[y & 255][x & 255] : 0;
}

void map_putpixel(int x, int y, int tile, int layer) {
  unsigned char (*l)[256] = _layer(layer);
  if (l) l[y & 255][x & 255] = (unsigned char)tile;
}

bool map_save(unsigned int num) {
  char path[64];
  snprintf(path, sizeof path, "data/maps/%u.map", num);
  std::vector<uint8_t> bytes = mapfile_write_layers(tileset_path, map_w, map_h, LAYER_ROWS, 256);
  return file_write_all(path, bytes.data(), bytes.size());
}

// The name read from the bytes is copied into tileset_path and cut to its 50-byte size.
void map_parse(const unsigned char *bytes, size_t size) {
  char name[MAP_NAME_LINE + 1];
  mapfile_read_layers(bytes, size, name, map_w, map_h, LAYER_ROWS, 256);
  snprintf(tileset_path, sizeof tileset_path, "%s", name);
}

namespace {

// The placeholder's layers are packed at width m.w, so they are copied one row at a time into the
// 256-wide arrays; cells outside m.w by m.h keep their old values.
void _placeholder() {
  MapFile m = mapfile_placeholder();
  map_w = m.w;
  map_h = m.h;
  for (int l = 0; l < 3; l++)
    for (int r = 0; r < m.h; r++) memcpy(LAYERS[l][r], &m.layers[l][(size_t)r * m.w], (size_t)m.w);
  snprintf(tileset_path, sizeof tileset_path, "%s", m.tileset.c_str());
}

void _load_from_index() {
  // A map number beyond the index, or one marked MAP_NO_INDEX, gets the placeholder map.
  if (map_num >= (unsigned int)MAP_INDEX_ENTRIES || map_locations[map_num].index == MAP_NO_INDEX) {
    _placeholder();
    return;
  }
  const MapLocation &loc = map_locations[map_num];
  if (strcmp(current_path, loc.path) != 0) {
    if (map_datafile) unload_datafile(map_datafile);
    map_datafile = load_datafile(loc.path);
    if (!map_datafile) message_box("ERROR: couldn't find map datafile.\n");
    snprintf(current_path, sizeof current_path, "%s", loc.path);
  }
  // An index entry naming a missing datafile or object leaves nothing to read.
  int count = 0;
  if (map_datafile)
    while (map_datafile[count].type != DAT_END) count++;
  // The entries are counted up to DAT_END, so an index past the end of the datafile falls back to
  // the placeholder instead of reading past it.
  if (loc.index < (unsigned int)count) {
    const DATAFILE &d = map_datafile[loc.index];
    map_parse((const unsigned char *)d.dat, (size_t)d.size);
  } else {
    _placeholder();
  }
}

// Loads the tileset the map asks for with its colour tables; a missing one is said
// once and the fallback tileset comes with its own tables.
void _load_tileset() {
  // The tileset is reloaded when the map names a different one or none is loaded. lookup_gen is
  // given the name that actually loaded.
  if (strcmp(tileset_path, tileset_current_path) != 0 || !tileset_datafile) {
    snprintf(tileset_current_path, sizeof tileset_current_path, "%s", tileset_path);
    if (tileset_datafile) unload_datafile(tileset_datafile);
    char path[128];
    snprintf(path, sizeof path, "gfx/tilesets/%s.dat", tileset_path);
    tileset_datafile = load_datafile(path);
    const char *loaded = tileset_path;
    if (!tileset_datafile) {
      message_box("Tileset datafile couldn't be found.");
      snprintf(path, sizeof path, "gfx/tilesets/%s.dat", FALLBACK_TILESET);
      tileset_datafile = load_datafile(path);
      loaded = FALLBACK_TILESET;
    }
    lookup_gen(loaded);
  }
  tileset = nullptr;
  RGB *pal = nullptr;
  // The expected layout is a palette at entry 0 and the tileset bitmap at entry 1. Without a
  // palette, palette_load_tileset gets null and the entries go black.
  if (tileset_datafile && tileset_datafile[0].type != DAT_END && tileset_datafile[1].type == DAT_BITMAP) {
    tileset = (BITMAP *)tileset_datafile[1].dat;
    if (tileset_datafile[0].type == DAT_PALETTE) pal = (RGB *)tileset_datafile[0].dat;
  }
  palette_load_tileset(pal);
}

}  // namespace

void map_change() {
  map_loaded = true;
  map_change_pending = false;
  map_num = next_map;
  map_flags = (char)(next_map_flags & 255);

  // In the editor, the layers are reset before loading, and cells the load leaves untouched keep
  // these values.
  if (game_state == GAME_EDIT) {
    memset(lower_layer, 1, sizeof lower_layer);
    memset(mid_layer, 0, sizeof mid_layer);
    memset(upper_layer, 0, sizeof upper_layer);
  }

  char path[64];
  snprintf(path, sizeof path, "data/maps/%u.map", map_num);
  std::vector<uint8_t> bytes;
  // A file in data/maps takes precedence over the map's index entry.
  if (file_read_all(path, bytes)) map_parse(bytes.data(), bytes.size());
  else _load_from_index();

  // The old map's objects leave objects[] as they are doomed; the fading change has
  // already emptied it, the first change (no fade) has not.
  for (Object *o : object_list) {
    // Objects created during the fade belong to the new map and wake up here; every other object
    // is given two ticks to live and is removed from objects[].
    if (o->newmap) {
      o->newmap = false;
    } else {
      o->kill_counter = 2;
      object_forget(o);
    }
  }

  // The local player is registered under its new number and placed both locally and as its server
  // position, so no correction pulls it back. The camera then centres on it.
  if (player) {
    player->stunlock = 0;
    player->obj_num = (int)next_charnum;
    objects_set((int)next_charnum, player);
    player->setx((int)next_x);
    player->net_x = (int)next_x;
    player->sety((int)next_y);
    player->net_y = (int)next_y;
    set_cam();
  }

  // This one pass runs the woken objects and deletes any that are flagged for removal before the
  // first frame of the new map.
  object_list_think();

  _load_tileset();

  // The order matters here. palette_load_tileset has just written base_palette, the backup is
  // taken from it, and palette_update_time restores from that backup before tinting for the time
  // of day.
  palette_set_backup();
  palette_fade_in(RGB{0, 0, 0, 0}, 32, true);
  palette_update_time();
}

// next_x, next_y and next_map_flags keep whatever values were last set.
void map_change(int charnum, unsigned int num) {
  next_charnum = (unsigned int)charnum;
  next_map = num;
  map_change();
}

void map_set_next(unsigned int charnum, unsigned int map, unsigned int x, unsigned int y, unsigned int flags) {
  next_charnum = charnum;
  next_map = map;
  next_x = x;
  next_y = y;
  next_map_flags = flags;
}

void map_begin_change(void (*on_faded)()) {
  // While this flag is set, the Object constructor marks new objects as newmap, so they stay
  // dormant until map_change.
  map_change_pending = true;
  objects_clear();
  if (player && next_charnum < 256) {
    objects_set((int)next_charnum, player);
    player->obj_num = (int)next_charnum;
  }
  palette_fade_out(RGB{0, 0, 0, 0}, 24);
  palette_set_event(on_faded);
}

// Only the low 8 bits are kept.
void map_set_flags(int flags) { map_flags = (char)(flags & 255); }
