// The map file format: tileset name line, width, height, then lower, middle and upper layers row by row.
#include "common/mapfile.h"

#include <cstring>

#include "common/files.h"

const char *const MAP_FALLBACK_TILESET = "shrine";

namespace {
// The name line, width and height; returns the offset of the layers. `complete`
// is cleared when the data ends inside the header.
size_t _read_header(const uint8_t *bytes, size_t size, char tileset[MAP_NAME_LINE + 1], int &w, int &h,
                    bool &complete) {
  // The newline ends the name and is consumed but not stored. Width and height are one byte each,
  // so they run from 0 to 255.
  size_t pos = 0;
  int n = 0;
  bool newline = false;
  while (pos < size && n < MAP_NAME_LINE) {
    char c = (char)bytes[pos++];
    if (c == '\n') {
      newline = true;
      break;
    }
    tileset[n++] = c;
  }
  tileset[n] = 0;
  // A name that fills all 49 bytes without a newline is taken as it is.
  complete = newline || n == MAP_NAME_LINE;
  w = h = 0;
  if (pos < size) w = bytes[pos++];
  else complete = false;
  if (pos < size) h = bytes[pos++];
  else complete = false;
  return pos;
}
}  // namespace

// Each of h rows in each of the 3 layers takes w bytes, written stride apart into the caller's
// buffers, which need h rows of at least w bytes. When the data runs out, the rest is zero-filled
// and complete becomes false; bytes beyond the last row are ignored. For example, w = 2 and h = 1
// with 4 layer bytes fills layers 0 and 1, and layer 2 stays zero.
bool mapfile_read_layers(const uint8_t *bytes, size_t size, char tileset[MAP_NAME_LINE + 1], int &w, int &h,
                         uint8_t *const layers[3], size_t stride) {
  bool complete;
  size_t pos = _read_header(bytes, size, tileset, w, h, complete);
  for (int l = 0; l < 3; l++) {
    for (int r = 0; r < h; r++) {
      uint8_t *row = layers[l] + (size_t)r * stride;
      size_t have = size - pos;
      size_t take = have < (size_t)w ? have : (size_t)w;
      if (take) memcpy(row, bytes + pos, take);
      if (take < (size_t)w) {
        memset(row + take, 0, (size_t)w - take);
        complete = false;
      }
      pos += take;
    }
  }
  return complete;
}

bool mapfile_read(const uint8_t *bytes, size_t size, MapFile &out) {
  char name[MAP_NAME_LINE + 1];
  bool complete;
  // The header is read here only for w and h, to size the layers; mapfile_read_layers reads it
  // again, and its result replaces this complete.
  _read_header(bytes, size, name, out.w, out.h, complete);
  for (auto &l : out.layers) l.assign((size_t)out.w * out.h, 0);
  uint8_t *rows[3] = {out.layers[0].data(), out.layers[1].data(), out.layers[2].data()};
  complete = mapfile_read_layers(bytes, size, name, out.w, out.h, rows, (size_t)out.w);
  out.tileset = name;
  return complete;
}

std::vector<uint8_t> mapfile_write_layers(const char *tileset, int w, int h, const uint8_t *const layers[3],
                                          size_t stride) {
  size_t name_len = 0;
  while (name_len < (size_t)MAP_NAME_MAX && tileset[name_len] && tileset[name_len] != '\n') name_len++;
  // Each size is written as a single byte, so it is taken modulo 256 for the layers too; 300
  // becomes 44.
  w &= 255;
  h &= 255;
  std::vector<uint8_t> out;
  out.reserve(name_len + 3 + (size_t)w * h * 3);
  out.insert(out.end(), tileset, tileset + name_len);
  out.push_back('\n');
  out.push_back((uint8_t)w);
  out.push_back((uint8_t)h);
  for (int l = 0; l < 3; l++)
    for (int r = 0; r < h; r++) out.insert(out.end(), layers[l] + (size_t)r * stride, layers[l] + (size_t)r * stride + w);
  return out;
}

std::vector<uint8_t> mapfile_write(const MapFile &m) {
  const uint8_t *layers[3] = {m.layers[0].data(), m.layers[1].data(), m.layers[2].data()};
  return mapfile_write_layers(m.tileset.c_str(), m.w, m.h, layers, (size_t)m.w);
}

MapFile mapfile_placeholder() {
  MapFile m;
  m.tileset = MAP_FALLBACK_TILESET;
  m.w = m.h = MAP_PLACEHOLDER_SIZE;
  // Tile 1 covers the lower layer, and the middle and upper layers are empty.
  m.layers[0].assign((size_t)m.w * m.h, 1);
  m.layers[1].assign((size_t)m.w * m.h, 0);
  m.layers[2].assign((size_t)m.w * m.h, 0);
  return m;
}

// Returns false only when the file cannot be read; a short file still loads zero-filled, with
// complete set to false.
bool mapfile_load(const std::string &path, MapFile &out, bool &complete) {
  std::vector<uint8_t> bytes;
  if (!file_read_all(path, bytes)) return false;
  complete = mapfile_read(bytes.data(), bytes.size(), out);
  return true;
}

bool mapfile_save(const std::string &path, const MapFile &m) {
  std::vector<uint8_t> bytes = mapfile_write(m);
  return file_write_all(path, bytes.data(), bytes.size());
}
