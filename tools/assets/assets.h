// Shared helpers of the asset builder: where files go and how datafile objects are listed.
#pragma once
#include <allegro.h>
#include <string>
#include <vector>

// The staging folder: pictures meant for datafiles go to files/, everything the
// runtime folder takes as it is goes to plain/, and manifest.txt lists the
// datafile objects in object-number order (pack.sh packs them with `dat`).
struct AssetContext {
  std::string stage;
  std::vector<std::string> manifest;
  int counter = 0;
};

// Datafile objects, appended in object-number order for their datafile.
void asset_dat_bitmap(AssetContext &ctx, const std::string &datfile, BITMAP *bmp, const RGB *pal);
void asset_dat_palette(AssetContext &ctx, const std::string &datfile, const RGB *pal);
// A font sheet in the library's bitmap-font layout (glyphs in colour 1 on 0, cells
// separated by 255), grabbed as a font.
void asset_dat_font(AssetContext &ctx, const std::string &datfile, BITMAP *sheet, const RGB *pal);
// A raw binary object.
void asset_dat_data(AssetContext &ctx, const std::string &datfile, const std::vector<unsigned char> &bytes);

// Plain files, relative to the runtime folder.
void asset_write_file(AssetContext &ctx, const std::string &relpath, const std::string &content);
void asset_write_bytes(AssetContext &ctx, const std::string &relpath, const std::vector<unsigned char> &bytes);
void asset_write_bmp(AssetContext &ctx, const std::string &relpath, BITMAP *bmp, const RGB *pal);
// Full path of a plain file in the staging folder (for writers that need a path,
// such as Allegro's packed-file calls). Creates the parent folders.
std::string asset_plain_path(AssetContext &ctx, const std::string &relpath);

// Deterministic pseudo-random numbers so that every build draws the same pictures.
struct AssetRng {
  unsigned int state;
  explicit AssetRng(unsigned int seed) : state(seed ? seed : 1) {}
  unsigned int next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int range(int lo, int hi) { return lo + (int)(next() % (unsigned int)(hi - lo + 1)); }
};

// The builders, one per group of artwork.
void build_palette(AssetContext &ctx, RGB *pal);      // master palette (palette.cpp)
void build_main_art(AssetContext &ctx, const RGB *pal);   // gfx/main.dat (main_art.cpp)
void build_world_art(AssetContext &ctx, const RGB *pal);  // tilesets, colour tables, sky, maps (world_art.cpp)
void build_text_data(AssetContext &ctx);                  // credits and other text tables (text_data.cpp)
void build_sprite_art(AssetContext &ctx, const RGB *pal); // player bodies, heads and their definitions (sprite_art.cpp)
void build_monster_art(AssetContext &ctx, const RGB *pal); // monster pictures (monster_art.cpp)
