// Start-up, the fixed-rate main loop, the back buffer and its presentation, the
// state switch, shutdown.
#include "core/main.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <unistd.h>

GAME_STATE game_state{GAME_LOGIN};  // main_set_state is its one writer
BITMAP *buf = nullptr;
BITMAP *page[2] = {nullptr, nullptr};
int current_page = 0;
DATAFILE *maindata = nullptr;
int font_width = 0, font_height = 0;
FONT *default_font = nullptr;

std::atomic<int> timer{0};
std::atomic<int> frame{0};
std::atomic<int> fps{0};
std::atomic<bool> shutdown_flag{false};

bool vsynced = false;
int conf_fullscreen = 0, conf_lowres = 1, conf_sky = 1, conf_vsync = 0, conf_triplebuffer = 0, conf_sleep = 0;
int screenshot_guard = 0;
int main_view_map = -1;

namespace {

const MainProgram *program = nullptr;
bool state_entered = false;  // the first main_set_state runs no cleanup

const int TICK_PERIOD = 19886;      // the library's 1193181 Hz timer clock: 60 ticks a second
const int SECOND_PERIOD = 1193181;
const int SCREENSHOT_GUARD_TICKS = 60;
const int FPS_COLOR = 255;

// SIGINT and SIGTERM end the client like the close button does. The library's own
// handler would tear it down from inside the signal, which can hang in X11 calls.
void _on_stop_signal(int) { shutdown_flag.store(true); }

bool _init_failed(const char *text) {
  message_box(text);
  return false;
}

void _take_screenshot() {
  char name[64];
  main_screenshot_name(name, sizeof name);
  PALETTE pal;
  get_palette(pal);
  save_bitmap(name, buf, pal);  // the result is ignored: a failed screenshot is not fatal
  screenshot_guard = SCREENSHOT_GUARD_TICKS;
}

int _usage() {
  fprintf(stderr,
          "usage: tolvar [--view-map N] [--message-log FILE]\n"
          "  --view-map N       look at map N with a free camera instead of logging in\n"
          "  --message-log FILE append the text of every message box to FILE instead of\n"
          "                     showing the box (for scripted runs)\n");
  return 2;
}

}  // namespace

void main_set_program(const MainProgram *p) { program = p; }

const GameStateInfo &main_state() { return program->states[game_state]; }

void main_set_state(GAME_STATE next) {
  if (state_entered && main_state().cleanup) main_state().cleanup();
  game_state = next;
  state_entered = true;
  if (main_state().init) main_state().init();
}

void main_show_status(const char *text, int len) {
  if (program && main_state().status) main_state().status(text, len);
}

ScreenGeometry main_geometry(int lowres, int sky) {
  ScreenGeometry g;
  int scale = lowres ? 1 : 2;
  g.sky_rows = sky ? 40 * scale : 0;
  g.width = 320 * scale;
  g.height = 200 * scale + g.sky_rows;
  g.view_y = g.sky_rows;
  return g;
}

void main_drop_missed_ticks() { timer.store(0); }

void inc_timer() { timer.fetch_add(1); }
END_OF_FUNCTION(inc_timer)

void count_fps() { fps.store(frame.exchange(0)); }
END_OF_FUNCTION(count_fps)

void close_game() { shutdown_flag.store(true); }
END_OF_FUNCTION(close_game)

void main_read_config() {
  conf_fullscreen = get_config_int("gfx", "fullscreen", 0);
  conf_lowres = get_config_int("gfx", "lowres", 1);
  // The screen has room for one 40-line band only, so every nonzero value means 1.
  conf_sky = get_config_int("gfx", "sky", 1) ? 1 : 0;
  conf_vsync = get_config_int("gfx", "vsync", 0);
  conf_triplebuffer = get_config_int("gfx", "triplebuffer", 0);
  conf_sleep = get_config_int("misc", "sleep", 0);
}

bool init() {
  srand((unsigned int)time(nullptr));
  if (allegro_init() != 0) return _init_failed("ERROR: Couldn't initialize graphics mode.");
  signal(SIGINT, _on_stop_signal);
  signal(SIGTERM, _on_stop_signal);
  install_timer();
  install_keyboard();
  main_read_config();

  ScreenGeometry g = main_geometry(conf_lowres, conf_sky);
  set_color_depth(8);
  // Page flipping needs room for two pages in video memory: ask for a virtual
  // screen twice as high, and fall back to the plain size (the pages then fail below).
  int card = conf_fullscreen ? GFX_AUTODETECT_FULLSCREEN : GFX_AUTODETECT_WINDOWED;
  if (!(conf_triplebuffer && set_gfx_mode(card, g.width, g.height, g.width, g.height * 2) == 0) &&
      set_gfx_mode(card, g.width, g.height, 0, 0) != 0)
    return _init_failed("ERROR: Couldn't initialize graphics mode.");
  clear_to_color(screen, 0);

  if (conf_triplebuffer) {
    page[0] = create_video_bitmap(SCREEN_W, SCREEN_H);
    page[1] = create_video_bitmap(SCREEN_W, SCREEN_H);
    if (!page[0] || !page[1]) return _init_failed("ERROR: Couldn't initialize graphics mode.");
    clear_to_color(page[0], 0);
    clear_to_color(page[1], 0);
    system_show_page(page[0]);
  }

  set_window_title("Tolvar Client");
  shutdown_flag.store(false);

  buf = create_bitmap_ex(8, 320, 200);
  clear_to_color(buf, 0);

  maindata = load_datafile("gfx/main.dat");
  if (!maindata) return _init_failed("ERROR: Couldn't load gfx/main.dat (run the client in its runtime folder).");
  int objects_in_main = 0;
  while (maindata[objects_in_main].type != DAT_END) objects_in_main++;
  if (objects_in_main < 2 || maindata[1].type != DAT_FONT)
    return _init_failed("ERROR: gfx/main.dat has no font at object 1.");
  default_font = font;
  font = (FONT *)maindata[1].dat;
  font_width = text_length(font, "0");
  font_height = text_height(font);

  if (program->start) program->start();

  LOCK_VARIABLE(timer);
  LOCK_VARIABLE(frame);
  LOCK_VARIABLE(fps);
  LOCK_FUNCTION(inc_timer);
  LOCK_FUNCTION(count_fps);
  install_int_ex(inc_timer, TICK_PERIOD);
  install_int_ex(count_fps, SECOND_PERIOD);
  LOCK_FUNCTION(close_game);
  set_close_button_callback(close_game);
  set_display_switch_mode(SWITCH_BACKGROUND);
  return true;
}

int main_screenshot_name(char *out, size_t size) {
  for (int n = 0;; n++) {
    snprintf(out, size, "screen%d.bmp", n);
    if (access(out, F_OK) != 0) return n;
  }
}

void main_update_screen() {
  BITMAP *target = conf_triplebuffer ? page[1 - current_page] : screen;

  if (conf_vsync && !vsynced) vsync();

  if (target) {
    if (conf_lowres) {
      blit(buf, target, 0, 0, 0, 40 * conf_sky, buf->w, buf->h);
    } else if (target->w >= 640 && target->h >= 2 * (40 * conf_sky + 200)) {
      // Four screen pixels per 32-bit store, written straight into both target lines.
      acquire_bitmap(target);
      for (int i = 0; i < 200; i++) {
        const unsigned char *src = buf->line[i];
        int row = 2 * (40 * conf_sky + i);
        uint32_t *d0 = (uint32_t *)bmp_write_line(target, row);
        uint32_t *d1 = (uint32_t *)bmp_write_line(target, row + 1);
        for (int w = 0; w < 160; w++) {
          uint32_t a = src[0], b = src[1];
          uint32_t word = a | (a << 8) | (b << 16) | (b << 24);
          d0[w] = word;
          d1[w] = word;
          src += 2;
        }
      }
      bmp_unwrite_line(target);
      release_bitmap(target);
    }
  }

  vsynced = false;

  if (conf_triplebuffer) {
    current_page = 1 - current_page;
    system_show_page(page[current_page]);
  }
}

void main_loop_pass() {
  while (timer.load() > 0) {
    // Taken off first: a state that drops the missed ticks sets the count to 0 in
    // its tick, and the next tick of the clock must still run.
    timer.fetch_sub(1);
    main_state().run_logic();
    if (program->tick) program->tick();
    // The logic may have switched states: the new state's entry decides.
    if (main_state().network && program->network_tick) program->network_tick();
    if (screenshot_guard > 0) screenshot_guard--;
  }

  main_state().draw_all();
  // The horizon blend comes before the texts on top, so it never covers them.
  if (conf_sky && main_state().horizon && program->horizon) program->horizon();
  if (key[KEY_F2]) textprintf_ex(buf, font, 0, 0, FPS_COLOR, -1, "FPS:%d", fps.load());
  if (main_state().draw_hud) main_state().draw_hud();
  main_update_screen();
  if (conf_sky && main_state().horizon && program->sky_band) program->sky_band();
  if (key[KEY_PRTSCR] && screenshot_guard == 0) _take_screenshot();
  frame.fetch_add(1);
  if (conf_sleep) sched_yield();
}

void main_shutdown() {
  if (program->stop) program->stop();
  if (default_font) font = default_font;
  if (maindata) unload_datafile(maindata);
  maindata = nullptr;
  if (state_entered && main_state().cleanup) main_state().cleanup();
  if (buf) destroy_bitmap(buf);
  buf = nullptr;
  if (conf_triplebuffer) {
    for (BITMAP *&p : page) {
      if (p) destroy_bitmap(p);
      p = nullptr;
    }
  }
}

int main_run(int argc, char **argv, const MainProgram *p) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--view-map") == 0 && i + 1 < argc) {
      main_view_map = atoi(argv[++i]);
      if (main_view_map < 0) return _usage();
    } else if (strcmp(argv[i], "--message-log") == 0 && i + 1 < argc) {
      system_set_message_log(argv[++i]);
    } else {
      return _usage();
    }
  }

  main_set_program(p);
  if (!init()) return 1;
  if (program->connect) program->connect();
  main_set_state(main_view_map >= 0 ? GAME_VIEW : GAME_LOGIN);
  while (!shutdown_flag.load()) main_loop_pass();
  main_shutdown();
  return 0;
}
