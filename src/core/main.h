// Start-up, the fixed-rate main loop, the back buffer and its presentation, the
// state switch, shutdown.
#pragma once
#include <allegro.h>
#include <atomic>

#include "core/system.h"

enum GAME_STATE { GAME_LOGIN = 0, GAME_PLAY = 1, GAME_EDIT = 2, GAME_VIEW = 3 };
const int GAME_STATE_COUNT = 4;

// One top-level state: its four entry points and what the loop does around it.
struct GameStateInfo {
  void (*init)();
  void (*run_logic)();   // one logic tick
  void (*draw_all)();    // one frame into buf
  void (*cleanup)();
  bool network;          // network_update runs after each logic tick
  bool horizon;          // a world view: the sky band shows and the view blends into it
  void (*draw_hud)();    // texts drawn after the horizon blend, so it never covers them; may be null
  void (*status)(const char *text, int len);  // shows connection news (status line, console); may be null
};

// Everything the loop runs that lives above core, handed over once by the program
// entry (src/tolvar_main.cpp). Core includes no module above it.
struct MainProgram {
  const GameStateInfo *states;  // GAME_STATE_COUNT entries, indexed by GAME_STATE
  void (*start)();              // subsystems' start-up, after the buffer and the font
  void (*connect)();            // the network's start-up, before the first state
  void (*tick)();               // after each state logic tick (the sky)
  void (*network_tick)();       // after that, in states whose entry says so
  void (*horizon)();            // blends the top of buf into the horizon, where the map has a sky
  void (*sky_band)();           // after presenting: the sky band
  void (*stop)();               // subsystems' shutdown, before the state's cleanup
};

extern GAME_STATE game_state;  // written only by main_set_state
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
extern int main_view_map;     // tolvar --view-map N: the map the viewer shows; -1 without

// Screen size for a geometry: 320 or 640 wide, 200/240 or 400/480 high.
struct ScreenGeometry {
  int width, height;
  int view_y;   // first screen row of the world view
  int sky_rows; // rows of sky band above it
};
ScreenGeometry main_geometry(int lowres, int sky);

// The program entry: command line, init, the program's start-up, the first state,
// the loop, shutdown; returns the exit status.
int main_run(int argc, char **argv, const MainProgram *program);
// Hands core the states and subsystems it runs (main_run does this itself).
void main_set_program(const MainProgram *program);
// Start-up steps 1 to 16; false when the client cannot go on (the message was shown).
bool init();
void main_read_config();
// One pass of the main loop: catch-up ticks, draw, horizon, HUD, present, sky band,
// screenshot, frame count.
void main_loop_pass();
void main_shutdown();
void main_update_screen();
// Smallest n for which "screen%d.bmp" does not exist; writes the name into out.
int main_screenshot_name(char *out, size_t size);

// The one state switch: the old state's cleanup (none before the first state), then
// game_state, then the new state's init. A state's own logic or drawing that calls it
// returns at once afterwards.
void main_set_state(GAME_STATE next);
// The table entry of the current state.
const GameStateInfo &main_state();
// Hands connection news to the current state's status display, if it has one.
void main_show_status(const char *text, int len);

// Drops the logic ticks that are due: a state that blocked for a while (a fade,
// loading) does not catch the missed time up afterwards.
void main_drop_missed_ticks();

void inc_timer();
void count_fps();
void close_game();
