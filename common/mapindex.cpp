// The map index data/maps.txt: "%d %s" pairs, pair k saying which object of which datafile holds map k.
#include "common/mapindex.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/files.h"

namespace {
bool _space(char c) { return isspace((unsigned char)c) != 0; }
}  // namespace

// Each pass reads one pair: it skips white space, takes a sign and digits, skips white space
// again, then takes the path up to the next white space. For example, "3 maps/a.dat\n-1\n" fills
// entry 0 with 3 and "maps/a.dat", then stops at -1 and returns 1.
int mapindex_parse(const char *text, size_t size, MapLocation *entries, int max) {
  size_t pos = 0;
  int k = 0;
  while (k < max) {
    while (pos < size && _space(text[pos])) pos++;
    // A number: optional sign and digits, as the index's writer puts it.
    size_t start = pos;
    if (pos < size && (text[pos] == '-' || text[pos] == '+')) pos++;
    size_t digits = pos;
    while (pos < size && isdigit((unsigned char)text[pos])) pos++;
    // No digits, or more than 10 characters counting the sign, is not a pair and ends the list.
    if (pos == digits || pos - start > 10) break;
    // strtol needs a terminated string, so the scanned characters are copied into one that ends
    // exactly after the last digit.
    long index = strtol(std::string(text + start, pos - start).c_str(), nullptr, 10);
    if (index < 0) break;
    while (pos < size && _space(text[pos])) pos++;
    size_t path_start = pos;
    while (pos < size && !_space(text[pos])) pos++;
    size_t len = pos - path_start;
    if (len == 0) break;
    // A path that is too long is still stored, cut to MAP_INDEX_PATH_MAX characters, and the loop
    // stops after storing it.
    bool too_long = len > (size_t)MAP_INDEX_PATH_MAX;
    if (too_long) len = MAP_INDEX_PATH_MAX;
    entries[k].index = (unsigned int)index;
    memcpy(entries[k].path, text + path_start, len);
    entries[k].path[len] = 0;
    k++;
    if (too_long) break;
  }
  return k;
}

// Entries are reset before the file is read, so even on -1 every entry reads MAP_NO_INDEX.
int mapindex_load(const std::string &path, MapLocation *entries, int max) {
  for (int i = 0; i < max; i++) {
    entries[i].index = MAP_NO_INDEX;
    entries[i].path[0] = 0;
  }
  std::vector<uint8_t> bytes;
  if (!file_read_all(path, bytes)) return -1;
  return mapindex_parse((const char *)bytes.data(), bytes.size(), entries, max);
}

std::string mapindex_write(const MapLocation *entries, int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += std::to_string(entries[i].index) + " " + entries[i].path + "\n";
  // The closing -1 is the negative number that makes mapindex_parse stop.
  return text + "-1\n";
}
