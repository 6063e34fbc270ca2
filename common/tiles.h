// Tile kinds: cell size, where a tileset keeps each tile's type, and which type blocks.
#pragma once

const int TILE_SIZE = 16;     // pixels of a map cell on each side
const int TILE_BLOCKED = 2;   // the tile type that nothing walks on

// The type of tile t is the colour index of the tileset bitmap's pixel
// (tile_type_x(t), tile_type_y(t)), inside the never-drawn ground tile 0.
inline int tile_type_x(int tile) { return tile % 16; }
inline int tile_type_y(int tile) { return tile / 16; }
inline bool tile_type_blocks(int type) { return type == TILE_BLOCKED; }
