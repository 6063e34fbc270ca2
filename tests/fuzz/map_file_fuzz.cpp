// Map bytes from files and datafiles: any input loads without reading past its end.
#include <cstddef>
#include <cstdint>

#include "world/map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  map_parse(data, size);
  // The parsed size must fit the layer arrays, whatever the header said.
  if (map_w < 0 || map_w > 255 || map_h < 0 || map_h > 255) __builtin_trap();
  for (int r = 0; r < map_h; r++) (void)map_getpixel(map_w - 1, r, 2);
  return 0;
}
