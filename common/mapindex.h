// The map index data/maps.txt: "%d %s" pairs, pair k saying which object of which datafile holds map k.
#pragma once
#include <cstddef>
#include <string>

const int MAP_INDEX_ENTRIES = 5000;     // map numbers the index can name
const unsigned int MAP_NO_INDEX = 1337; // `index` of an entry no line filled
const int MAP_INDEX_PATH_MAX = 49;      // characters of a datafile path

// One entry of the map index.
struct MapLocation {
  unsigned int index;  // object number in the datafile; MAP_NO_INDEX: no entry
  char path[MAP_INDEX_PATH_MAX + 1];
};

// Fills entries 0, 1, ... from the pairs of `text`, at most `max`. The list ends
// at a negative number, at anything that is not a pair, and after a path longer
// than 49 characters (which is cut to 49). Entries not filled are left alone.
// Returns the number filled.
int mapindex_parse(const char *text, size_t size, MapLocation *entries, int max);
// Sets every entry to MAP_NO_INDEX, then reads the file; -1 when it cannot be
// opened, else the number of entries filled.
int mapindex_load(const std::string &path, MapLocation *entries, int max);
// The text of an index of `count` entries, one pair a line, ended by -1.
std::string mapindex_write(const MapLocation *entries, int count);
