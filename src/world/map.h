// The tile map: index, files, layers, collision and the map change.
#pragma once
#include <allegro.h>
#include <cstddef>

#include "common/mapindex.h"

class Object;

extern MapLocation map_locations[MAP_INDEX_ENTRIES];  // the map index: entry n says where map n lives
extern unsigned int map_num;
extern int map_w, map_h;  // cells, 0..255
extern unsigned char lower_layer[256][256], mid_layer[256][256], upper_layer[256][256];  // [row][column]
extern char map_flags;    // bit 0: no sky, only entries 32..47 take the tint
extern bool map_loaded;   // a map has been shown since the play state began
extern bool map_change_pending;  // a deferred change is fading out: new objects stay dormant
extern BITMAP *tileset;
extern DATAFILE *tileset_datafile;
extern DATAFILE *map_datafile;
extern char tileset_path[50];
extern char tileset_current_path[50];
extern char current_path[50];
// The pending map change: map number, player position (pixels), player object
// number, the map's flags.
extern unsigned int next_map, next_x, next_y, next_charnum, next_map_flags;

// Reads the index and forgets the loaded map and its files; also map_reset().
void map_init();
// Forgets the session's map state: no map shown, no change pending, no next map.
// Called when the play state ends.
void map_reset();
void map_think();
void map_draw_lower();
void map_draw_mid();
void map_draw_upper();
void map_cleanup();
bool map_check(int x, int y);
int map_getpixel(int x, int y, int layer);
void map_putpixel(int x, int y, int tile, int layer);
// Writes the current map to data/maps/NUM.map; false when it could not be written
// whole (the editor says which).
bool map_save(unsigned int num);
void map_change();
void map_change(int charnum, unsigned int num);
// The pending change the server asks for: the local player's object number, the map,
// its arrival position in pixels and its flags.
void map_set_next(unsigned int charnum, unsigned int map, unsigned int x, unsigned int y, unsigned int flags);
// Starts the deferred change for the next_* values already set: clears objects
// (keeping the local player under next_charnum) and fades out over 24 steps. The
// fade's end calls on_faded, which runs map_change() (and whatever its caller
// resumes afterwards).
void map_begin_change(void (*on_faded)());
// Sets the current map's flags (the editor shows a blank sky while no map is open).
void map_set_flags(int flags);
// Reads map bytes (the map file format, common/mapfile.h) into tileset_path, map_w,
// map_h and the layers; never reads past size. Cells the bytes do not reach become 0.
void map_parse(const unsigned char *bytes, size_t size);
