// Start-up, the fixed-rate main loop, the back buffer and its presentation, shutdown.
#pragma once
#include <allegro.h>
#include <atomic>

enum GAME_STATE { GAME_LOGIN = 0, GAME_PLAY = 1, GAME_EDIT = 2 };

extern GAME_STATE game_state;
extern BITMAP *buf;          // 320 x 200, 8-bit: everything is drawn here
extern BITMAP *page[2];      // flip pages, only with conf_triplebuffer
extern int current_page;     // page now on display
extern DATAFILE *maindata;   // gfx/main.dat
extern int font_width, font_height;
extern FONT *default_font;

// Shared with the library's timer and window threads.
extern std::atomic<int> timer;   // logic ticks due
extern std::atomic<int> frame;   // frames drawn in the current second
extern std::atomic<int> fps;     // frames drawn in the last whole second
extern std::atomic<bool> shutdown_flag;

extern bool vsynced;  // palette_draw has just waited for a retrace
extern int conf_fullscreen, conf_lowres, conf_sky, conf_vsync, conf_triplebuffer, conf_sleep;
extern int screenshot_guard;  // logic ticks until the next screenshot may be taken

// Screen size for a geometry: 320 or 640 wide, 200/240 or 400/480 high.
struct ScreenGeometry {
  int width, height;
  int view_y;   // first screen row of the world view
  int sky_rows; // rows of sky band above it
};
ScreenGeometry main_geometry(int lowres, int sky);

// The program entry (init, network_init, login_init, loop, shutdown); returns the exit status.
int main_run(int argc, char **argv);
// Start-up steps 1 to 16; false when the client cannot go on (the message was shown).
bool init();
void main_read_config();
// One pass of the main loop: catch-up ticks, draw, present, sky, screenshot, frame count.
void main_loop_pass();
void main_shutdown();
void main_update_screen();
// Smallest n for which "screen%d.bmp" does not exist; writes the name into out.
int main_screenshot_name(char *out, size_t size);

void inc_timer();
void count_fps();
void close_game();

// Per-state entry points; the loop dispatches through this table so that tests can
// put their own states in.
struct StateOps {
  void (*init)();
  void (*run_logic)();
  void (*draw_all)();
  void (*cleanup)();
};
extern StateOps state_ops[3];

// How a presented page is put on display; the library's call by default.
extern int (*main_show_page)(BITMAP *bmp);

// Every message box of the client goes through here. When message_hook is set the
// text goes to it instead of a box (tests); with TOLVAR_MESSAGE_LOG in the
// environment the text is appended to that file as well as shown (end-to-end tests,
// which also set TOLVAR_NO_MESSAGE_BOX to skip the blocking window).
void message_box(const char *text);
extern void (*message_hook)(const char *text);
