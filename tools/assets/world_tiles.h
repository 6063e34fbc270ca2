// Tile numbers shared by the tileset painter and the map builder.
#pragma once
#include "assets.h"

// Ground tiles (top half of a tileset, drawn opaque). Tile 0 holds the type table.
enum GroundTile {
  T_GRASS = 1, T_GRASS2, T_GRASS_FLOWERS, T_PATH, T_COBBLE, T_PLAZA, T_WOOD, T_SAND,
  T_GRASS_BLOCK, T_WATER, T_DEEP, T_BRIDGE, T_SHORE_N, T_SHORE_S, T_MARBLE,
  T_WALL = 16, T_WALL_TOP, T_HOUSE, T_ROOF, T_ROOF_RIDGE, T_DOOR, T_WINDOW, T_CARPET,
  T_DFLOOR = 24, T_DFLOOR2, T_DWALL, T_DWALL_TOP, T_STAIRS_DOWN, T_STAIRS_UP, T_CAVE, T_CLIFF,
  T_TRUNK_L = 32, T_TRUNK_R, T_VOID, T_DWATER, T_SHORE_W, T_SHORE_E, T_HEDGE, T_GATE, T_DFLOOR_BLOCK,
  T_GROUND_COUNT
};

// Overlay tiles (bottom half, colour 0 transparent): middle and upper layers.
enum OverlayTile {
  // A tree crown is 2 by 2 tiles: 1, 2 above 17, 18.
  O_CANOPY_TL = 1, O_CANOPY_TR = 2,
  O_BUSH = 3, O_ROCK, O_FLOWERS, O_FENCE, O_TORCH, O_EAVE, O_SIGN, O_PILLAR_TOP, O_LILY,
  O_BARREL, O_WELL, O_GRAVE, O_ALTAR, O_STALAG,
  O_CANOPY_BL = 17, O_CANOPY_BR = 18,
  O_MUSHROOM = 19, O_BONES, O_CRATE, O_PILLAR, O_BANNER, O_COBWEB, O_TUFT, O_STUMP, O_RUBBLE,
  O_CANDLE, O_ARCH, O_REEDS,
  O_COUNT
};

// Ground tiles whose tile-type pixel is TILE_BLOCKED (common/tiles.h).
bool world_tile_blocked(int ground_tile);

void world_build_tilesets(AssetContext &ctx, const RGB *master);
void world_build_sky(AssetContext &ctx, const RGB *master);
void world_build_maps(AssetContext &ctx);
