// Finds a text drawn in the game's font in a picture of the client: prints "x y"
// for every place where each pixel of the text's glyphs has the given colour.
//   tolvar-find-text RUNTIME_DIR IMAGE TEXT [COLOUR]
// An 8-bit picture (the client's own Print Screen) is matched by palette index
// (default 255, white); any other depth (a shot of the X window) only by pure
// white. Exit status 0 when the text is found, 1 when not, 2 on a bad argument.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: tolvar-find-text RUNTIME_DIR IMAGE TEXT [COLOUR]\n");
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
  int colour = argc > 4 ? atoi(argv[4]) : 255;

  std::string dat = std::string(argv[1]) + "/gfx/main.dat";
  DATAFILE *main_dat = load_datafile(dat.c_str());
  if (!main_dat) {
    fprintf(stderr, "cannot read %s\n", dat.c_str());
    return 2;
  }
  FONT *game_font = (FONT *)main_dat[1].dat;

  set_color_conversion(COLORCONV_NONE);
  PALETTE pal;
  BITMAP *image = load_bitmap(argv[2], pal);
  if (!image) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  int depth = bitmap_color_depth(image);
  auto is_ink = [&](int x, int y) {
    int c = getpixel(image, x, y);
    if (depth == 8) return c == colour;
    return getr_depth(depth, c) == 255 && getg_depth(depth, c) == 255 && getb_depth(depth, c) == 255;
  };

  // The text's glyph pixels, as the client's textout draws them.
  int w = text_length(game_font, argv[3]), h = text_height(game_font);
  BITMAP *glyphs = create_bitmap_ex(8, w, h);
  clear_to_color(glyphs, 0);
  textout_ex(glyphs, game_font, argv[3], 0, 0, 1, -1);
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (getpixel(glyphs, x, y) == 1) ink.push_back({x, y});
  if (ink.empty()) return 2;

  int found = 0;
  for (int y = 0; y + h <= image->h; y++) {
    for (int x = 0; x + w <= image->w; x++) {
      bool all = true;
      for (const auto &p : ink) {
        if (!is_ink(x + p.first, y + p.second)) {
          all = false;
          break;
        }
      }
      if (all) {
        printf("%d %d\n", x, y);
        found++;
      }
    }
  }
  return found ? 0 : 1;
}
