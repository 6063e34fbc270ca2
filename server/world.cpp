// The server's view of the game world: world.txt, the maps and their tile types.
#include "world.h"
#include "log.h"
#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tolvar {

// Reads world.txt one line at a time. Text after '#' is dropped and blank lines are skipped. Each
// line must be exactly one known keyword with in-range numbers, otherwise it only produces a
// warning. A later start line replaces an earlier one, a later flags line for the same map
// replaces the earlier value, and portal lines accumulate. Duplicate portals are kept, but
// portal_at returns the first.
WorldFile parse_world_file(const std::string &text, std::vector<std::string> &warnings) {
  WorldFile w;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    n++;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ls(line);
    std::string word;
    if (!(ls >> word)) continue;
    std::string rest;
    bool ok = false;
    if (word == "start") {
      int m, x, y;
      // For example, "start 3 10 12" is accepted, while "start 3 10 300" is not, because tile
      // coordinates must be below 256 and map numbers below 65536.
      ok = (bool)(ls >> m >> x >> y) && m >= 0 && m < 65536 && x >= 0 && x < 256 && y >= 0 && y < 256;
      if (ok) w.start_map = m, w.start_tx = x, w.start_ty = y;
    } else if (word == "portal") {
      Portal p;
      ok = (bool)(ls >> p.from_map >> p.tx >> p.ty >> p.to_map >> p.to_tx >> p.to_ty) && p.from_map >= 0 &&
           p.from_map < 65536 && p.to_map >= 0 && p.to_map < 65536 && p.tx >= 0 && p.tx < 256 && p.ty >= 0 &&
           p.ty < 256 && p.to_tx >= 0 && p.to_tx < 256 && p.to_ty >= 0 && p.to_ty < 256;
      if (ok) w.portals.push_back(p);
    } else if (word == "flags") {
      int m, f;
      ok = (bool)(ls >> m >> f) && m >= 0 && m < 65536 && f >= 0 && f < 256;
      if (ok) w.flags[m] = f;
    }
    // Any token left over after a recognised line, as in "flags 2 1 9", turns an accepted line
    // into a warning.
    if (ok && (ls >> rest)) ok = false;
    if (!ok) warnings.push_back("world.txt line " + std::to_string(n) + ": not understood");
  }
  return w;
}

// Cells outside the map count as blocked. A cell's lower-layer tile number indexes the tileset's
// types table.
bool MapData::walkable_cell(int cx, int cy) const {
  if (cx < 0 || cy < 0 || cx >= w || cy >= h) return false;
  return types[lower[(size_t)cy * w + cx]] != kTileBlocked;
}

// Layout: a tileset name of at most 49 bytes ending in a newline, then one width byte and one
// height byte, then at least three cell layers. Only the first layer is kept as lower. For
// example, a 40x30 map needs 3600 bytes after the two size bytes. out is changed only when the
// data is long enough.
bool parse_map_bytes(const uint8_t *data, size_t size, MapData &out) {
  size_t i = 0;
  std::string name;
  while (i < size && data[i] != '\n' && i < 49) name += (char)data[i++];
  // A name running to 49 bytes without a newline stops the loop at byte 49, and the map is
  // rejected.
  if (i >= size || data[i] != '\n') return false;
  i++;
  if (size - i < 2) return false;
  int w = data[i], h = data[i + 1];
  i += 2;
  size_t cells = (size_t)w * h;
  if (size - i < cells * 3) return false;
  out.tileset = name;
  out.w = w;
  out.h = h;
  out.lower.assign(data + i, data + i + cells);
  return true;
}

// Tile types come from the second object of the tileset datafile, which must be a bitmap of at
// least 16x16. The pixel value at column t % 16, row t / 16 becomes the type of tile t. Checking
// df[0] against DAT_END first ensures df[1] exists before it is read.
bool load_tileset_types(const std::string &game_dir, const std::string &name, uint8_t types[256]) {
  std::string path = game_dir + "/gfx/tilesets/" + name + ".dat";
  DATAFILE *df = load_datafile(path.c_str());
  if (!df) return false;
  bool ok = false;
  if (df[0].type != DAT_END && df[1].type == DAT_BITMAP) {
    BITMAP *bmp = (BITMAP *)df[1].dat;
    if (bmp->w >= 16 && bmp->h >= 16) {
      for (int t = 0; t < 256; t++) types[t] = (uint8_t)getpixel(bmp, t % 16, t / 16);
      ok = true;
    }
  }
  unload_datafile(df);
  return ok;
}

World::World(std::string game_dir) : dir_(std::move(game_dir)) {
  // The loader captures this, so it reads dir_ of this World object.
  tile_loader_ = [this](const std::string &name, uint8_t types[256]) {
    return load_tileset_types(dir_, name, types);
  };
}

void World::load_world_file() {
  std::ifstream in(dir_ + "/data/world.txt");
  if (!in) {
    LOG_WARN("no %s/data/world.txt: new characters start on map 0 at tile (1, 1), no portals", dir_.c_str());
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> warnings;
  file_ = parse_world_file(ss.str(), warnings);
  for (const std::string &w : warnings) LOG_WARN("%s", w.c_str());
  LOG_INFO("world: start on map %d at (%d, %d), %zu portals", file_.start_map, file_.start_tx, file_.start_ty,
           file_.portals.size());
}

// A map with no flags line has flags 0.
int World::map_flags(int num) const {
  auto it = file_.flags.find(num);
  return it == file_.flags.end() ? 0 : it->second;
}

// A linear search over all portals that returns the first one whose source tile matches.
const Portal *World::portal_at(int map, int tx, int ty) const {
  for (const Portal &p : file_.portals) {
    if (p.from_map == map && p.tx == tx && p.ty == ty) return &p;
  }
  return nullptr;
}

void World::_read_index() {
  // The flag is set before reading, so a missing or short maps.txt is not read again on later
  // misses.
  index_read_ = true;
  std::ifstream in(dir_ + "/data/maps.txt");
  if (!in) return;
  int obj;
  std::string path;
  // Entries are "object path" pairs keyed by their position in the file, so the k-th pair serves
  // map k. Reading stops after 5000 entries, at a negative object number, or at a malformed pair.
  for (int k = 0; k < 5000 && (in >> obj); k++) {
    if (obj < 0) break;
    if (!(in >> path)) break;
    index_[k] = {obj, path};
  }
}

// A numbered .map file takes precedence, and the maps.txt index is used only when that file cannot
// be opened. path + 1 leaves out the leading slash in the log line.
bool World::_read_map(int num, MapData &m) {
  char path[64];
  snprintf(path, sizeof path, "/data/maps/%d.map", num);
  std::ifstream in(dir_ + path, std::ios::binary);
  if (in) {
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (parse_map_bytes(bytes.data(), bytes.size(), m)) return true;
    LOG_ERROR("map file %s is damaged", path + 1);
    return false;
  }
  if (!index_read_) _read_index();
  auto it = index_.find(num);
  if (it == index_.end()) return false;
  std::string dat = dir_ + "/" + it->second.second;
  DATAFILE *df = load_datafile(dat.c_str());
  if (!df) {
    LOG_ERROR("couldn't find map datafile %s", it->second.second.c_str());
    return false;
  }
  int count = 0;
  while (df[count].type != DAT_END) count++;
  bool ok = false;
  int obj = it->second.first;
  // An object number outside the datafile's object count fails the map instead of reading past the
  // end.
  if (obj >= 0 && obj < count) ok = parse_map_bytes((const uint8_t *)df[obj].dat, (size_t)df[obj].size, m);
  if (!ok) LOG_ERROR("map %d: object %d of %s is not a map", num, obj, it->second.second.c_str());
  unload_datafile(df);
  return ok;
}

// Falls back from the map's own tileset to "shrine". If that fails too, every type is 0, which the
// log reports as walkable.
void World::_load_types(MapData &m) {
  if (tile_loader_(m.tileset, m.types)) return;
  LOG_WARN("tileset %s couldn't be read, using shrine", m.tileset.c_str());
  if (tile_loader_("shrine", m.types)) return;
  LOG_ERROR("no tileset for map %d: every tile is walkable", m.num);
  memset(m.types, 0, sizeof m.types);
}

// Maps are built once and cached, including the 40x40 "shrine" placeholder of tile 1 used when a
// map cannot be read, so a failed map is not retried. The returned reference points into the
// cache.
const MapData &World::map(int num) {
  auto it = maps_.find(num);
  if (it != maps_.end()) return *it->second;
  auto m = std::make_unique<MapData>();
  m->num = num;
  if (!_read_map(num, *m)) {
    m->w = m->h = 40;
    m->tileset = "shrine";
    m->lower.assign(40 * 40, 1);
  }
  _load_types(*m);
  LOG_INFO("map %d: %dx%d, tileset %s", num, m->w, m->h, m->tileset.c_str());
  return *(maps_[num] = std::move(m));
}

}  // namespace tolvar
