// Colour mapping tables for translucent drawing, loaded with each tileset.
#pragma once
#include <allegro.h>

// Nine colour mapping tables: row = colour drawn, column = colour underneath.
// Until a tileset's tables load they are identity tables (row 0 leaves the screen
// alone, every other row draws its own colour).
extern COLOR_MAP trans_map[9];
// Loads the tables of the tileset `name` (gfx/tilesets/NAME.cmp); on a missing or
// short file the message box says so and the previous tables stay.
void lookup_gen(const char *name);
// Puts the identity tables back.
void lookup_reset();
