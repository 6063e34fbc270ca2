// Tilesets, their colour tables, the sky picture and the maps.
#include "assets.h"
#include "world_tiles.h"

void build_world_art(AssetContext &ctx, const RGB *pal) {
  world_build_tilesets(ctx, pal);
  world_build_sky(ctx, pal);
  world_build_maps(ctx);
}
