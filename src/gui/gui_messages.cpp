// The server's messages that reach the GUI: console lines, the bars' maxima and
// the messages for the focused window.
#include "gui/gui_messages.h"

#include "common/wire.h"
#include "gui/bars.h"
#include "gui/console.h"
#include "gui/gui.h"
#include "net/packet_handling.h"
#include "world/object.h"

namespace {

const int WELCOME_COLOR = 255;

unsigned _u16(const unsigned char *b) { return (unsigned)b[0] | (unsigned)b[1] << 8; }

// 3: a present speaker's line goes with the speaker's head and number as its colour;
// a speaker without a head (a monster) has only the bubble. An absent speaker's
// text still shows, plain.
void _chat(const unsigned char *m, int) {
  const char *text = (const char *)m + 3;
  if (Object *speaker = objects[m[1]]) {
    if (BITMAP *head = speaker->get_head()) console_add_line(head, text, m[2], m[1]);
  } else {
    console_add_line(text, m[2], 0);
  }
}

void _udp_confirmed(const unsigned char *, int) {
  console_add_line("Connected to server. Press F1 for context help.", 47, WELCOME_COLOR);
}

void _pvp_mode(const unsigned char *m, int) { console_add_line(m[1] ? "### PvP mode is ON." : "### PvP mode is OFF."); }

void _health_max(const unsigned char *m, int) { gui_set_bar_maxima(_u16(m + 5), _u16(m + 7)); }

// 27 to 30: items gained or lost reach the focused window while the menu is open.
void _item_change(const unsigned char *m, int size) {
  if (gui_menu_active()) gui_handle_packet(m, size);
}

}  // namespace

void gui_register_handlers() {
  packet_add_handler(SMSG_CHAT, _chat);
  packet_add_handler(SMSG_UDP_CONFIRMED, _udp_confirmed);
  packet_add_handler(SMSG_PVP_MODE, _pvp_mode);
  packet_add_handler(SMSG_HEALTH_MAX, _health_max);
  packet_add_handler(SMSG_USE_ITEM_GAINED, _item_change);
  packet_add_handler(SMSG_ETC_ITEM_GAINED, _item_change);
  packet_add_handler(SMSG_LOOT_GAINED, _item_change);
  packet_add_handler(SMSG_ITEM_LOST, _item_change);
}
