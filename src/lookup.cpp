// Colour mapping tables for translucent drawing, loaded with each tileset.
#include "lookup.h"
COLOR_MAP trans_map[9];
void lookup_gen() {}
