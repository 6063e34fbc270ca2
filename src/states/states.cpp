// The client's top-level states and what the main loop runs around them, handed to
// core's loop by the program entry.
#include "states/states.h"

#include <cstring>

#include "actors/player.h"
#include "common/wire.h"
#include "effects/script.h"
#include "gui/console.h"
#include "gui/gui.h"
#include "items/item.h"
#include "net/network.h"
#include "states/edit.h"
#include "states/login.h"
#include "states/play.h"
#include "states/viewer.h"
#include "world/sky.h"

namespace {

// The server accepted the login: a fresh hotkey table, the local player from the
// record that came with the acceptance, then the world.
void _enter_play() {
  hotkey_reset();
  player_set_login_name(login);
  create_player(login_record, PLAYER_RECORD_SIZE);
  play_init();
}

// Leaving play (Escape) ends the connection without calling it a loss; the login
// screen says what happened.
void _leave_play() {
  play_cleanup();
  bool was_connected = network_leave();
  const char *text = was_connected ? "Disconnected." : "Connection to server lost.";
  login_setmessage(text, (int)strlen(text));
}

// Server texts and connection news in play go to the console, colour 0.
void _play_status(const char *text, int len) { console_add_line(text, len, 0); }

const GameStateInfo STATES[GAME_STATE_COUNT] = {
    // init, run_logic, draw_all, cleanup, network, horizon, draw_hud, status
    {login_init, login_run_logic, login_draw_all, login_cleanup, true, false, nullptr, login_setmessage},
    {_enter_play, play_run_logic, play_draw_all, _leave_play, true, true, play_draw_hud, _play_status},
    {edit_init, edit_run_logic, edit_draw_all, edit_cleanup, false, true, nullptr, nullptr},
    {viewer_init, viewer_run_logic, viewer_draw_all, viewer_cleanup, false, true, nullptr, nullptr},
};

void _start() {
  player_init();
  sky_init();
  item_init();
  script_init();
}

void _stop() {
  network_cleanup();
  sky_cleanup();
  script_cleanup();
  item_cleanup();
}

const MainProgram PROGRAM = {
    STATES, _start, network_init, sky_update, network_update, sky_draw_horizon, sky_mode7_draw, _stop,
};

}  // namespace

const MainProgram *states_program() { return &PROGRAM; }
