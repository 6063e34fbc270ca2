// The server's view of the game world: world.txt, the maps and their tile types.
#include "data/world.h"

#include "log.h"
#include <allegro.h>
#include <cstdio>
#include <cstring>

#include "common/files.h"
#include "common/mapfile.h"
#include "common/mapindex.h"

namespace tolvar {

// The bounds test comes before indexing lower, which is row-major (cy * w + cx) and must hold w *
// h entries. A uint8_t tile number is always a valid index into types.
bool MapData::walkable_cell(int cx, int cy) const {
  if (cx < 0 || cy < 0 || cx >= w || cy >= h) return false;
  return !tile_type_blocks(types[lower[(size_t)cy * w + cx]]);
}

bool read_map_bytes(const uint8_t *data, size_t size, MapData &out) {
  MapFile f;
  // The fields are copied even when reading reports damage, so a damaged map is still usable. Only
  // the lower layer is kept.
  bool complete = mapfile_read(data, size, f);
  out.tileset = f.tileset;
  out.w = f.w;
  out.h = f.h;
  out.lower = std::move(f.layers[0]);
  return complete;
}

bool load_tileset_types(const std::string &game_dir, const std::string &name, uint8_t types[256]) {
  std::string path = game_dir + "/gfx/tilesets/" + name + ".dat";
  DATAFILE *df = load_datafile(path.c_str());
  if (!df) return false;
  bool ok = false;
  // The first test makes sure df[1] exists. The bitmap needs at least 16 by 16 pixels, one per
  // tile number. On failure, types is left untouched.
  if (df[0].type != DAT_END && df[1].type == DAT_BITMAP) {
    BITMAP *bmp = (BITMAP *)df[1].dat;
    if (bmp->w >= 16 && bmp->h >= 16) {
      for (int t = 0; t < 256; t++) types[t] = (uint8_t)getpixel(bmp, tile_type_x(t), tile_type_y(t));
      ok = true;
    }
  }
  unload_datafile(df);
  return ok;
}

World::World(std::string game_dir) : dir_(std::move(game_dir)) {
  // The lambda reads dir_ at call time through this.
  tile_loader_ = [this](const std::string &name, uint8_t types[256]) {
    return load_tileset_types(dir_, name, types);
  };
}

void World::load_world_file() {
  std::vector<std::string> warnings;
  // On failure the defaults in file_ stay, and the reader's warnings are not logged.
  if (!worldfile_load(dir_ + "/data/world.txt", file_, warnings)) {
    LOG_WARN("no %s/data/world.txt: new characters start on map 0 at tile (1, 1), no portals", dir_.c_str());
    return;
  }
  for (const std::string &w : warnings) LOG_WARN("%s", w.c_str());
  LOG_INFO("world: start on map %d at (%d, %d), %zu portals", file_.start_map, file_.start_tx, file_.start_ty,
           file_.portals.size());
}

int World::map_flags(int num) const { return worldfile_map_flags(file_, num); }

const Portal *World::portal_at(int map, int tx, int ty) const { return worldfile_portal_at(file_, map, tx, ty); }

void World::_read_index() {
  // Set before reading, so a missing or empty index is not read again on every later miss.
  index_read_ = true;
  std::vector<MapLocation> entries(MAP_INDEX_ENTRIES);
  int filled = mapindex_load(dir_ + "/data/maps.txt", entries.data(), MAP_INDEX_ENTRIES);
  for (int i = 0; i < filled; i++) index_.push_back({entries[i].index, entries[i].path});
}

bool World::_read_map(int num, MapData &m) {
  char path[64];
  // A loose map file takes precedence over the index. A damaged one still counts as found, so the
  // index is not tried. path + 1 drops the leading slash in the message.
  snprintf(path, sizeof path, "/data/maps/%d.map", num);
  std::vector<uint8_t> bytes;
  if (file_read_all(dir_ + path, bytes)) {
    if (!read_map_bytes(bytes.data(), bytes.size(), m)) LOG_WARN("map file %s is damaged", path + 1);
    return true;
  }
  if (!index_read_) _read_index();
  // An index entry holds the datafile and the object number of map num.
  if (num < 0 || (size_t)num >= index_.size()) return false;
  unsigned object = index_[num].first;
  const std::string &file = index_[num].second;
  std::string dat = dir_ + "/" + file;
  DATAFILE *df = load_datafile(dat.c_str());
  if (!df) {
    LOG_ERROR("couldn't find map datafile %s", file.c_str());
    return false;
  }
  int count = 0;
  while (df[count].type != DAT_END) count++;
  // The object must lie before the DAT_END entry counted above.
  bool ok = object < (unsigned)count;
  if (ok && !read_map_bytes((const uint8_t *)df[object].dat, (size_t)df[object].size, m))
    LOG_WARN("map %d: object %u of %s is damaged", num, object, file.c_str());
  if (!ok) LOG_ERROR("map %d: %s has no object %u", num, file.c_str(), object);
  unload_datafile(df);
  return ok;
}

void World::_load_types(MapData &m) {
  // Tries the map's own tileset first, then MAP_FALLBACK_TILESET, and finally sets every tile type
  // to 0.
  if (tile_loader_(m.tileset, m.types)) return;
  LOG_WARN("tileset %s couldn't be read, using shrine", m.tileset.c_str());
  if (tile_loader_(MAP_FALLBACK_TILESET, m.types)) return;
  LOG_ERROR("no tileset for map %d: every tile is walkable", m.num);
  memset(m.types, 0, sizeof m.types);
}

// Each number is loaded once and then served from maps_, which also holds maps given through
// add_map. The unique_ptr keeps the returned reference valid as maps_ grows.
const MapData &World::map(int num) {
  auto it = maps_.find(num);
  if (it != maps_.end()) return *it->second;
  auto m = std::make_unique<MapData>();
  m->num = num;
  // A map found neither loose nor in the index becomes the placeholder, but still gets tile types.
  if (!_read_map(num, *m)) {
    MapFile p = mapfile_placeholder();
    m->w = p.w;
    m->h = p.h;
    m->tileset = p.tileset;
    m->lower = std::move(p.layers[0]);
  }
  _load_types(*m);
  LOG_INFO("map %d: %dx%d, tileset %s", num, m->w, m->h, m->tileset.c_str());
  return *(maps_[num] = std::move(m));
}

}  // namespace tolvar
