// Tilesets, their colour tables, the sky picture and the maps.
#include "assets.h"

void build_world_art(AssetContext &, const RGB *) {}
