// The map file format: tileset name line, width, height, then lower, middle and upper layers row by row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

const int MAP_NAME_LINE = 49;          // bytes of the name line read at most, newline included
const int MAP_NAME_MAX = MAP_NAME_LINE - 1;  // bytes of a tileset name written
const int MAP_MAX_SIZE = 255;          // cells on each side
const int MAP_PLACEHOLDER_SIZE = 40;   // the map that neither a file nor the index has
extern const char *const MAP_FALLBACK_TILESET;  // "shrine"

struct MapFile {
  std::string tileset;
  int w = 0, h = 0;
  std::vector<uint8_t> layers[3];  // lower, middle, upper: w * h tile numbers each, row by row
};

// Reads map bytes: the name line (at most 49 bytes; the name ends at its newline,
// which is not kept), width and height as unsigned bytes, then the layers into
// layers[l][row * stride + column] for the first h rows and w columns. Bytes the
// data does not reach read as tile 0 (and a missing width or height as 0); the
// result says whether every byte was there. Nothing past `size` is read.
bool mapfile_read_layers(const uint8_t *bytes, size_t size, char tileset[MAP_NAME_LINE + 1], int &w, int &h,
                         uint8_t *const layers[3], size_t stride);
// The same into a MapFile.
bool mapfile_read(const uint8_t *bytes, size_t size, MapFile &out);

// Map bytes from layers laid out as for mapfile_read_layers; the tileset name is
// cut at MAP_NAME_MAX bytes and at a newline. width * height * 3 + name + 3 bytes.
std::vector<uint8_t> mapfile_write_layers(const char *tileset, int w, int h, const uint8_t *const layers[3],
                                          size_t stride);
std::vector<uint8_t> mapfile_write(const MapFile &m);

// The 40 by 40 placeholder on the fallback tileset: tile 1 below, nothing above.
MapFile mapfile_placeholder();

// Whole files, opened close-on-exec. False when the file cannot be opened;
// `complete` as for mapfile_read.
bool mapfile_load(const std::string &path, MapFile &out, bool &complete);
bool mapfile_save(const std::string &path, const MapFile &m);
