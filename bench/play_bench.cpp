// The play state's frame and tick on a busy scene, each beside its floor (copying
// the bytes of three 320 by 200 layers) measured in the same run. Prints medians,
// frames per second and the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/main.h"
#include "world/object.h"
#include "scene.h"
#include "states/play.h"
#include "world/palette.h"

namespace {
bool scene_ready = false;

void BM_Floor(benchmark::State &state) {
  static std::vector<unsigned char> layers[3];
  for (auto &l : layers) l.assign(320 * 200, 7);
  for (auto _ : state) {
    for (auto &l : layers)
      for (int y = 0; y < 200; y++) memcpy(buf->line[y], l.data() + y * 320, 320);
    benchmark::ClobberMemory();
  }
}

void BM_Frame(benchmark::State &state) {
  if (!scene_ready) return state.SkipWithError("no runtime folder");
  for (auto _ : state) {
    play_draw_all();
    benchmark::ClobberMemory();
  }
}

void BM_Tick(benchmark::State &state) {
  if (!scene_ready) return state.SkipWithError("no runtime folder");
  for (auto _ : state) scene_tick();
}

BENCHMARK(BM_Floor)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Tick)->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps the medians of CPU time (the machine is shared), nanoseconds per iteration.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> median;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (r.aggregate_name == "median") median[r.run_name.function_name] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

// With --scene-picture=FILE.bmp, saves frames of the scene instead of measuring
// (with --calm, of the calm scene, names shown):
// FILE.bmp now, then FILE-N.bmp after every further 15 ticks for four more.
int _pictures(const char *path, bool calm) {
  std::string base(path);
  if (base.size() > 4) base.resize(base.size() - 4);
  for (int n = 0; n < 5; n++) {
    for (int t = 0; n && t < 15; t++) scene_tick();
    play_draw_world();
    if (calm)
      for (Object *o : object_list) o->display_name();
    std::string name = n ? base + "-" + std::to_string(n) + ".bmp" : std::string(path);
    if (save_bmp(name.c_str(), buf, base_palette) != 0) return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(8);
  buf = create_bitmap_ex(8, 320, 200);
  char cwd[4096];
  const char *picture = nullptr;
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], "--scene-picture=", 16) == 0) picture = argv[i] + 16;
  std::string picture_path = picture && picture[0] != '/' && getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + picture
                                                                                        : picture ? picture : "";
  bool calm = false;
  for (int i = 1; i < argc; i++)
    if (strcmp(argv[i], "--calm") == 0) calm = true;
  if (chdir(TOLVAR_RUNTIME_DIR) == 0) scene_ready = calm ? scene_build_calm() : scene_build();
  if (picture) return scene_ready ? _pictures(picture_path.c_str(), calm) : 1;
  benchmark::Initialize(&argc, argv);
  MedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  double floor = rep.median["BM_Floor"], frame = rep.median["BM_Frame"], tick = rep.median["BM_Tick"];
  if (floor > 0 && frame > 0 && tick > 0) {
    printf("\nmedians: floor %.1f us, frame %.1f us, tick %.1f us\n", floor / 1e3, frame / 1e3, tick / 1e3);
    printf("frame: %.0f per second (target >= 2000), %.1f x floor (target <= 20)\n", 1e9 / frame, frame / floor);
    printf("tick: %.2f of a frame (target <= 0.25)\n", tick / frame);
  }
  if (scene_ready) scene_destroy();
  return 0;
}
