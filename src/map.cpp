// The tile map: index, files, layers, collision and the map change.
#include "map.h"
char map_flags = 0;
