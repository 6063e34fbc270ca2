// Presentation cost: the 32-bit doubling store against the library's stretch blit
// and a plain blit, all into memory bitmaps of the screen's size.
#include <benchmark/benchmark.h>

#include "main.h"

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

static void BM_PresentDoubled(benchmark::State &state) {
  headless();
  conf_lowres = 0;
  conf_sky = 1;
  conf_triplebuffer = 0;
  game_state = GAME_LOGIN;
  screen = create_bitmap_ex(8, 640, 480);
  for (auto _ : state) main_update_screen();
  destroy_bitmap(screen);
  screen = nullptr;
}
BENCHMARK(BM_PresentDoubled);

static void BM_StretchBlitDoubled(benchmark::State &state) {
  headless();
  BITMAP *target = create_bitmap_ex(8, 640, 480);
  for (auto _ : state) stretch_blit(buf, target, 0, 0, 320, 200, 0, 80, 640, 400);
  destroy_bitmap(target);
}
BENCHMARK(BM_StretchBlitDoubled);

static void BM_PresentPlain(benchmark::State &state) {
  headless();
  conf_lowres = 1;
  conf_sky = 1;
  conf_triplebuffer = 0;
  game_state = GAME_LOGIN;
  screen = create_bitmap_ex(8, 320, 240);
  for (auto _ : state) main_update_screen();
  destroy_bitmap(screen);
  screen = nullptr;
}
BENCHMARK(BM_PresentPlain);

BENCHMARK_MAIN();
