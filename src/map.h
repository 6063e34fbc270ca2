// The tile map: index, files, layers, collision and the map change.
#pragma once
extern char map_flags;  // bit 0: no sky
