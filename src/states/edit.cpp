// The built-in map editor. For now the state only exists: it shows an empty screen
// with a note and Escape goes back to the login screen.
#include "states/edit.h"

#include "core/main.h"
#include "world/map.h"

char edit_message[80] = "";
int edit_message_timeout = 0;

namespace {
const int NOTE_COLOR = 15;
}  // namespace

void edit_init() {
  edit_message[0] = 0;
  edit_message_timeout = 0;
  clear_keybuf();
  // No map is open: show the sky band blank, as for a map without sky.
  map_set_flags(1);
  // The login screen left the palette faded out.
  set_palette(default_palette);
}

void edit_run_logic() {
  if (edit_message_timeout > 0) edit_message_timeout--;
  // Keys come from the key buffer, so the Escape that leaves is used up here and
  // the login screen does not read it again as "quit".
  while (keypressed()) {
    if ((readkey() >> 8) != KEY_ESC) continue;
    clear_keybuf();
    main_set_state(GAME_LOGIN);
    return;
  }
}

void edit_draw_all() {
  clear_to_color(buf, 0);
  textout_centre_ex(buf, font, "Map editor: not built yet", buf->w / 2, buf->h / 2 - 12, NOTE_COLOR, -1);
  textout_centre_ex(buf, font, "ESC: back to the login screen", buf->w / 2, buf->h / 2 + 2, NOTE_COLOR, -1);
}

void edit_cleanup() {}
