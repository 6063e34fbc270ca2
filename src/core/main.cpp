// Start-up, the fixed-rate main loop, the back buffer and its presentation, shutdown.
#include "core/main.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <unistd.h>

#include "states/edit.h"
#include "items/item.h"
#include "states/login.h"
#include "core/lookup.h"
#include "world/map.h"
#include "net/network.h"
#include "states/play.h"
#include "actors/player.h"
#include "effects/script.h"
#include "world/sky.h"
#include "states/viewer.h"

GAME_STATE game_state = GAME_LOGIN;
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

StateOps state_ops[3] = {
    {login_init, login_run_logic, login_draw_all, login_cleanup},
    {play_init, play_run_logic, play_draw_all, play_cleanup},
    {edit_init, edit_run_logic, edit_draw_all, edit_cleanup},
};

int (*main_show_page)(BITMAP *bmp) = show_video_bitmap;
void (*message_hook)(const char *text) = nullptr;

void message_box(const char *text) {
  if (message_hook) {
    message_hook(text);
    return;
  }
  const char *log = getenv("TOLVAR_MESSAGE_LOG");
  if (log && *log) {
    // End-to-end tests read the text back from here instead of a blocking window.
    FILE *f = fopen(log, "a");
    if (f) {
      fprintf(f, "%s\n", text);
      fclose(f);
    }
    return;
  }
  allegro_message("%s", text);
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

void inc_timer() { timer.fetch_add(1); }
END_OF_FUNCTION(inc_timer)

void count_fps() { fps.store(frame.exchange(0)); }
END_OF_FUNCTION(count_fps)

void close_game() { shutdown_flag.store(true); }
END_OF_FUNCTION(close_game)

// SIGINT and SIGTERM end the client like the close button does. The library's own
// handler would tear it down from inside the signal, which can hang in X11 calls.
static void _on_stop_signal(int) { shutdown_flag.store(true); }

void main_read_config() {
  conf_fullscreen = get_config_int("gfx", "fullscreen", 0);
  conf_lowres = get_config_int("gfx", "lowres", 1);
  // The screen has room for one 40-line band only, so every nonzero value means 1.
  conf_sky = get_config_int("gfx", "sky", 1) ? 1 : 0;
  conf_vsync = get_config_int("gfx", "vsync", 0);
  conf_triplebuffer = get_config_int("gfx", "triplebuffer", 0);
  conf_sleep = get_config_int("misc", "sleep", 0);
}

static bool _fail(const char *text) {
  message_box(text);
  return false;
}

bool init() {
  srand((unsigned int)time(nullptr));
  if (allegro_init() != 0) return _fail("ERROR: Couldn't initialize graphics mode.");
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
    return _fail("ERROR: Couldn't initialize graphics mode.");
  clear_to_color(screen, 0);

  if (conf_triplebuffer) {
    page[0] = create_video_bitmap(SCREEN_W, SCREEN_H);
    page[1] = create_video_bitmap(SCREEN_W, SCREEN_H);
    if (!page[0] || !page[1]) return _fail("ERROR: Couldn't initialize graphics mode.");
    clear_to_color(page[0], 0);
    clear_to_color(page[1], 0);
    main_show_page(page[0]);
  }

  set_window_title("Tolvar Client");
  shutdown_flag.store(false);
  game_state = GAME_LOGIN;

  buf = create_bitmap_ex(8, 320, 200);
  clear_to_color(buf, 0);

  maindata = load_datafile("gfx/main.dat");
  if (!maindata) return _fail("ERROR: Couldn't load gfx/main.dat (run the client in its runtime folder).");
  int objects_in_main = 0;
  while (maindata[objects_in_main].type != DAT_END) objects_in_main++;
  if (objects_in_main < 2 || maindata[1].type != DAT_FONT)
    return _fail("ERROR: gfx/main.dat has no font at object 1.");
  default_font = font;
  font = (FONT *)maindata[1].dat;
  font_width = text_length(font, "0");
  font_height = text_height(font);

  player_init();
  sky_init();
  item_init();
  script_init();

  LOCK_VARIABLE(timer);
  LOCK_VARIABLE(frame);
  LOCK_VARIABLE(fps);
  LOCK_FUNCTION(inc_timer);
  LOCK_FUNCTION(count_fps);
  install_int_ex(inc_timer, 19886);
  install_int_ex(count_fps, 1193181);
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

  if (conf_sky && !(map_flags & 1) && game_state != GAME_LOGIN) {
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    color_map = &trans_map[6];
    hline(buf, 0, 0, buf->w - 1, horizon_color);
    color_map = &trans_map[4];
    hline(buf, 0, 1, buf->w - 1, horizon_color);
    color_map = &trans_map[2];
    hline(buf, 0, 2, buf->w - 1, horizon_color);
    solid_mode();
  }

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
    main_show_page(page[current_page]);
  }
}

static void _take_screenshot() {
  char name[64];
  main_screenshot_name(name, sizeof name);
  PALETTE pal;
  get_palette(pal);
  save_bitmap(name, buf, pal);  // the result is ignored: a failed screenshot is not fatal
  screenshot_guard = 60;
}

void main_loop_pass() {
  while (timer.load() > 0) {
    state_ops[game_state].run_logic();
    sky_update();
    if (game_state == GAME_LOGIN || game_state == GAME_PLAY) network_update();
    if (screenshot_guard > 0) screenshot_guard--;
    timer.fetch_sub(1);
  }

  state_ops[game_state].draw_all();
  if (key[KEY_F2]) textprintf_ex(buf, font, 0, 0, 255, -1, "FPS:%d", fps.load());
  main_update_screen();
  if (conf_sky) sky_mode7_draw();
  if (key[KEY_PRTSCR] && screenshot_guard == 0) _take_screenshot();
  frame.fetch_add(1);
  if (conf_sleep) sched_yield();
}

void main_shutdown() {
  network_cleanup();
  sky_cleanup();
  script_cleanup();
  item_cleanup();
  if (default_font) font = default_font;
  if (maindata) unload_datafile(maindata);
  maindata = nullptr;
  state_ops[game_state].cleanup();
  if (buf) destroy_bitmap(buf);
  buf = nullptr;
  if (conf_triplebuffer) {
    for (BITMAP *&p : page) {
      if (p) destroy_bitmap(p);
      p = nullptr;
    }
  }
}

int main_run(int argc, char **argv) {
  int view_map = -1;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--view-map") == 0 && i + 1 < argc) {
      view_map = atoi(argv[++i]);
    } else {
      fprintf(stderr, "usage: tolvar [--view-map N]\n");
      return 2;
    }
  }

  if (!init()) return 1;
  if (view_map >= 0) {
    // The world view, the horizon blend and the sky band show outside the login
    // screen only, so the viewer runs in the editor's slot (which has no network).
    state_ops[GAME_EDIT] = viewer_state_ops(view_map);
    game_state = GAME_EDIT;
  }
  network_init();
  state_ops[game_state].init();
  while (!shutdown_flag.load()) main_loop_pass();
  main_shutdown();
  return 0;
}
