// Presentation cost: the 32-bit doubling store against the library's stretch blit
// and a plain blit, all into memory bitmaps of the screen's size.
#include <benchmark/benchmark.h>

#include "core/main.h"

namespace {
struct Headless {
  Headless() {
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    buf = create_bitmap_ex(8, 320, 200);
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) putpixel(buf, x, y, (x ^ y) & 0xff);
  }
};
Headless &headless() {
  static Headless h;
  return h;
}
}  // namespace

// Argument: conf_lowres (0 doubled to 640 x 480, 1 plain 320 x 240), sky on.
static void BM_Present(benchmark::State &state) {
  headless();
  conf_lowres = (int)state.range(0);
  conf_sky = 1;
  conf_triplebuffer = 0;
  game_state = GAME_LOGIN;
  ScreenGeometry g = main_geometry(conf_lowres, conf_sky);
  screen = create_bitmap_ex(8, g.width, g.height);
  for (auto _ : state) main_update_screen();
  destroy_bitmap(screen);
  screen = nullptr;
}
BENCHMARK(BM_Present)->Arg(0)->Arg(1);

static void BM_StretchBlitDoubled(benchmark::State &state) {
  headless();
  BITMAP *target = create_bitmap_ex(8, 640, 480);
  for (auto _ : state) stretch_blit(buf, target, 0, 0, 320, 200, 0, 80, 640, 400);
  destroy_bitmap(target);
}
BENCHMARK(BM_StretchBlitDoubled);

BENCHMARK_MAIN();
