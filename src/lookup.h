// Colour mapping tables for translucent drawing, loaded with each tileset.
#pragma once
#include <allegro.h>

// Nine colour mapping tables: row = colour drawn, column = colour underneath.
extern COLOR_MAP trans_map[9];
void lookup_gen();
