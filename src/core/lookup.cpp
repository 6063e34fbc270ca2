// Colour mapping tables for translucent drawing, loaded with each tileset.
#include "core/lookup.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/main.h"

COLOR_MAP trans_map[9];

namespace {

const int TABLE_BYTES = 256 * 256;
const int FILE_TABLES = 5;  // tables 0..3, then 8

}  // namespace

void lookup_reset() {
  for (COLOR_MAP &m : trans_map)
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) m.data[a][b] = (unsigned char)(a ? a : b);
}

namespace {
// Drawing before any tileset has loaded must not read garbage tables.
struct LookupStartup {
  LookupStartup() { lookup_reset(); }
} lookup_startup;
}  // namespace

void lookup_gen(const char *name) {
  char path[128];
  snprintf(path, sizeof path, "gfx/tilesets/%s.cmp", name);
  PACKFILE *f = pack_fopen(path, F_READ_PACKED);
  if (!f) {
    message_box("Color mapping table not found.\n");
    return;
  }
  // Read everything first, so a short file leaves the previous tables whole.
  std::vector<unsigned char> bytes(FILE_TABLES * TABLE_BYTES);
  long got = pack_fread(bytes.data(), (long)bytes.size(), f);
  pack_fclose(f);
  if (got != (long)bytes.size()) {
    message_box("Color mapping table not found.\n");
    return;
  }
  for (int n = 0; n < 4; n++) memcpy(trans_map[n].data, &bytes[n * TABLE_BYTES], TABLE_BYTES);
  for (int n = 0; n < 4; n++)
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) trans_map[7 - n].data[a][b] = trans_map[n].data[b][a];
  memcpy(trans_map[8].data, &bytes[4 * TABLE_BYTES], TABLE_BYTES);
  // Drawing colour 0 never changes the screen, in table 8 as well.
  for (COLOR_MAP &m : trans_map)
    for (int b = 0; b < 256; b++) m.data[0][b] = (unsigned char)b;
}
