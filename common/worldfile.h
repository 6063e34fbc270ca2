// The world table data/world.txt: where new characters start, the portals, and each map's flags byte.
#pragma once
#include <map>
#include <string>
#include <vector>

// Stepping onto cell (tx, ty) of from_map takes a character to (to_tx, to_ty) of to_map.
struct Portal {
  int from_map, tx, ty;
  int to_map, to_tx, to_ty;
};

struct WorldFile {
  int start_map = 0, start_tx = 1, start_ty = 1;
  std::vector<Portal> portals;
  std::map<int, int> flags;  // map number -> flags byte of the map change message
};

// Lines "start MAP TX TY", "portal FROM TX TY TO TO_TX TO_TY", "flags MAP FLAGS";
// '#' starts a comment. Maps are 0 to 65535, tiles 0 to 255, flags 0 to 255.
// Lines not understood are skipped, each with a warning.
WorldFile worldfile_parse(const std::string &text, std::vector<std::string> &warnings);
// False (and the defaults) when the file cannot be opened.
bool worldfile_load(const std::string &path, WorldFile &out, std::vector<std::string> &warnings);
// The text of a world table; `comment` lines come first, each prefixed with "# ".
std::string worldfile_write(const WorldFile &w, const std::vector<std::string> &comment);

const Portal *worldfile_portal_at(const WorldFile &w, int map, int tx, int ty);
int worldfile_map_flags(const WorldFile &w, int map);  // 0 for a map without a line
