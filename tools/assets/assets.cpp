// The asset builder's entry point and the file helpers shared by every builder.
#include "assets.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

// Creates every directory prefix ending at a '/', but never the final component, which callers use
// as a file name. Starting at index 1 skips the root of an absolute path, and mkdir's result is
// ignored, so directories that already exist pass silently.
static void _mkdirs(const std::string &path) {
  for (size_t i = 1; i < path.size(); i++) {
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

// The counter is shared by every builder, so names such as obj0000.bmp and obj0001.bin are unique
// across the whole run and follow call order.
static std::string _stage_file(AssetContext &ctx, const std::string &ext) {
  char name[64];
  snprintf(name, sizeof name, "obj%04d.%s", ctx.counter++, ext.c_str());
  return name;
}

// Any write failure ends the whole build with status 1.
static void _save_bmp(const std::string &path, BITMAP *bmp, const RGB *pal) {
  _mkdirs(path);
  if (save_bmp(path.c_str(), bmp, pal) != 0) {
    fprintf(stderr, "tolvar-assets: cannot write %s\n", path.c_str());
    exit(1);
  }
}

// Manifest lines keep call order, which is each datafile's object order.
void asset_dat_bitmap(AssetContext &ctx, const std::string &datfile, BITMAP *bmp, const RGB *pal) {
  std::string name = _stage_file(ctx, "bmp");
  _save_bmp(ctx.stage + "/files/" + name, bmp, pal);
  ctx.manifest.push_back(datfile + " BMP " + name);
}

void asset_dat_palette(AssetContext &ctx, const std::string &datfile, const RGB *pal) {
  std::string name = _stage_file(ctx, "bmp");
  BITMAP *b = create_bitmap_ex(8, 16, 16);
  // Pixel i holds colour i, so 256 pixels fill the 16 x 16 grid exactly (colour 17 sits at (1, 1))
  // and the saved picture carries the palette.
  for (int i = 0; i < 256; i++) putpixel(b, i % 16, i / 16, i);
  _save_bmp(ctx.stage + "/files/" + name, b, pal);
  destroy_bitmap(b);
  ctx.manifest.push_back(datfile + " PAL " + name);
}

void asset_dat_font(AssetContext &ctx, const std::string &datfile, BITMAP *sheet, const RGB *pal) {
  std::string name = _stage_file(ctx, "bmp");
  _save_bmp(ctx.stage + "/files/" + name, sheet, pal);
  ctx.manifest.push_back(datfile + " FONT " + name);
}

void asset_dat_data(AssetContext &ctx, const std::string &datfile, const std::vector<unsigned char> &bytes) {
  std::string name = _stage_file(ctx, "bin");
  std::string path = ctx.stage + "/files/" + name;
  _mkdirs(path);
  std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
  ctx.manifest.push_back(datfile + " DATA " + name);
}

std::string asset_plain_path(AssetContext &ctx, const std::string &relpath) {
  std::string path = ctx.stage + "/plain/" + relpath;
  _mkdirs(path);
  return path;
}

void asset_write_file(AssetContext &ctx, const std::string &relpath, const std::string &content) {
  std::ofstream(asset_plain_path(ctx, relpath), std::ios::binary) << content;
}

void asset_write_bytes(AssetContext &ctx, const std::string &relpath, const std::vector<unsigned char> &bytes) {
  std::ofstream(asset_plain_path(ctx, relpath), std::ios::binary)
      .write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

void asset_write_bmp(AssetContext &ctx, const std::string &relpath, BITMAP *bmp, const RGB *pal) {
  _save_bmp(asset_plain_path(ctx, relpath), bmp, pal);
}

// Exit status is 2 for a wrong argument count and 1 when the library fails to start.
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: tolvar-assets STAGING_DIR\n");
    return 2;
  }
  // SYSTEM_NONE starts the library without a display, which a command-line build needs.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "tolvar-assets: cannot start the graphics library\n");
    return 1;
  }
  // Bitmaps created from here on are 8-bit palette pictures.
  set_color_depth(8);
  AssetContext ctx;
  ctx.stage = argv[1];
  mkdir(ctx.stage.c_str(), 0755);

  // build_palette fills pal before any later builder uses it. The order of the builder calls fixes
  // the staged file numbering and the manifest order.
  PALETTE pal;
  build_palette(ctx, pal);
  build_main_art(ctx, pal);
  build_world_art(ctx, pal);
  build_text_data(ctx);
  build_sprite_art(ctx, pal);
  build_monster_art(ctx, pal);

  // The manifest is written only after every builder has run, one object per line.
  std::ofstream m(ctx.stage + "/manifest.txt");
  for (const std::string &line : ctx.manifest) m << line << "\n";
  return 0;
}
