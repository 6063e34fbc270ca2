// The world table data/world.txt: where new characters start, the portals, and each map's flags byte.
#include "common/worldfile.h"

#include <sstream>

#include "common/files.h"

namespace {
// Map numbers take 0 to 65535 and tile coordinates 0 to 255; every number read from a line passes
// one of these checks before it is kept.
bool _map_ok(int m) { return m >= 0 && m < 65536; }
bool _tile_ok(int t) { return t >= 0 && t < 256; }
}  // namespace

// Starts from the WorldFile defaults, so a text with no start line keeps map 0 at cell (1, 1); a
// later start line, or a later flags line for the same map, overwrites an earlier one, while
// portals pile up in file order.
WorldFile worldfile_parse(const std::string &text, std::vector<std::string> &warnings) {
  WorldFile w;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // n counts every physical line, blank and comment-only ones included, so a warning names the
    // line as it stands in the file.
    n++;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ls(line);
    std::string word;
    // A line left empty once its comment is cut is skipped without a warning; a first word other
    // than start, portal or flags leaves ok false and so warns.
    if (!(ls >> word)) continue;
    bool ok = false;
    if (word == "start") {
      int m, x, y;
      ok = (bool)(ls >> m >> x >> y) && _map_ok(m) && _tile_ok(x) && _tile_ok(y);
      if (ok) w.start_map = m, w.start_tx = x, w.start_ty = y;
    } else if (word == "portal") {
      Portal p;
      ok = (bool)(ls >> p.from_map >> p.tx >> p.ty >> p.to_map >> p.to_tx >> p.to_ty) && _map_ok(p.from_map) &&
           _map_ok(p.to_map) && _tile_ok(p.tx) && _tile_ok(p.ty) && _tile_ok(p.to_tx) && _tile_ok(p.to_ty);
      if (ok) w.portals.push_back(p);
    } else if (word == "flags") {
      int m, f;
      ok = (bool)(ls >> m >> f) && _map_ok(m) && f >= 0 && f < 256;
      if (ok) w.flags[m] = f;
    }
    std::string rest;
    // A word after the expected numbers, as in "flags 3 1 x", makes the line warn.
    if (ok && (ls >> rest)) ok = false;
    if (!ok) warnings.push_back("world.txt line " + std::to_string(n) + ": not understood");
  }
  return w;
}

bool worldfile_load(const std::string &path, WorldFile &out, std::vector<std::string> &warnings) {
  // Reset first, so an unreadable file leaves the defaults in `out`.
  out = WorldFile();
  std::vector<uint8_t> bytes;
  if (!file_read_all(path, bytes)) return false;
  out = worldfile_parse(std::string(bytes.begin(), bytes.end()), warnings);
  return true;
}

std::string worldfile_write(const WorldFile &w, const std::vector<std::string> &comment) {
  std::ostringstream out;
  for (const std::string &c : comment) out << "# " << c << "\n";
  out << "start " << w.start_map << " " << w.start_tx << " " << w.start_ty << "\n";
  for (const Portal &p : w.portals)
    out << "portal " << p.from_map << " " << p.tx << " " << p.ty << " " << p.to_map << " " << p.to_tx << " "
        << p.to_ty << "\n";
  // std::map iterates in ascending map number, so flags lines come out sorted whatever order they
  // were read in.
  for (const auto &f : w.flags) out << "flags " << f.first << " " << f.second << "\n";
  return out.str();
}

// Returns the first portal listed for the cell, so of two portals on one cell the earlier line
// wins; the pointer points into w.portals.
const Portal *worldfile_portal_at(const WorldFile &w, int map, int tx, int ty) {
  for (const Portal &p : w.portals)
    if (p.from_map == map && p.tx == tx && p.ty == ty) return &p;
  return nullptr;
}

int worldfile_map_flags(const WorldFile &w, int map) {
  auto it = w.flags.find(map);
  return it == w.flags.end() ? 0 : it->second;
}
