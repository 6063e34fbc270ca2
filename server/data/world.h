// The server's view of the game world: world.txt, the maps and the tile types of their tilesets.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/tiles.h"
#include "common/worldfile.h"

namespace tolvar {

// One map, as far as the server cares: size and the walkability of each cell.
struct MapData {
  int num = 0;
  int w = 0, h = 0;
  std::string tileset;
  std::vector<uint8_t> lower;  // w * h tile numbers, row by row
  uint8_t types[256] = {0};    // tile type of each tile number

  // The cell (column, row) can be stood on: inside the map and its lower tile
  // is not of the blocking type.
  bool walkable_cell(int cx, int cy) const;
};

// Reads map bytes into `out`; false when they are damaged (what is missing reads
// as tile 0, as the client reads it).
bool read_map_bytes(const uint8_t *data, size_t size, MapData &out);

// Fills `types` for a tileset name; false when the tileset cannot be read.
using TileTypeLoader = std::function<bool(const std::string &name, uint8_t types[256])>;

class World {
 public:
  // `game_dir` holds data/ and gfx/.
  explicit World(std::string game_dir);

  // Reads data/world.txt (a missing file leaves the defaults).
  void load_world_file();
  const WorldFile &file() const { return file_; }

  // The map of that number, loaded on first use the way the client finds it:
  // data/maps/N.map, else data/maps.txt and the map datafile; a map found in
  // neither is the 40 by 40 placeholder on the "shrine" tileset.
  const MapData &map(int num);

  int map_flags(int num) const;
  const Portal *portal_at(int map, int tx, int ty) const;

  // A world held in memory (tests): the table, and maps that are then never
  // looked up on disk.
  void set_file(WorldFile file) { file_ = std::move(file); }
  void add_map(const MapData &m) { maps_[m.num] = std::make_unique<MapData>(m); }
  // Replaces the tileset reader (tests give tile types without a datafile).
  void set_tile_type_loader(TileTypeLoader loader) { tile_loader_ = std::move(loader); }

 private:
  bool _read_map(int num, MapData &m);
  void _load_types(MapData &m);
  void _read_index();

  std::string dir_;
  WorldFile file_;
  std::map<int, std::unique_ptr<MapData>> maps_;
  std::vector<std::pair<unsigned, std::string>> index_;  // data/maps.txt: object and datafile of map n
  bool index_read_ = false;
  TileTypeLoader tile_loader_;
};

// Reads tile types from gfx/tilesets/NAME.dat under `game_dir`: the pixel
// (t mod 16, t div 16) of the bitmap in object 1 is the type of tile t.
bool load_tileset_types(const std::string &game_dir, const std::string &name, uint8_t types[256]);

}  // namespace tolvar
