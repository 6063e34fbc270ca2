// A reproducible busy play scene for benchmarks and pictures: a real map with all
// three layers filled, the local player, 50 other players walking, 30 monsters in
// their clouds, 20 damage numbers and 10 after-images, all from a fixed seed.
#pragma once

// Loads the map and the sprite sets from the working folder (a runtime folder) and
// builds the scene. False when the runtime files are missing.
bool scene_build();
// One play tick of the world, keeping the scene's population steady: walkers turn
// round at the ends of their beats, spent numbers and after-images are replaced.
void scene_tick();
// A calm scene for looking at: the map as it is, the local player, four players
// walking away in the four facings, one standing, a sitting and a lying one, the
// nine monster kinds in a row, two damage numbers, an evasion and a knock-back.
bool scene_build_calm();
void scene_destroy();
