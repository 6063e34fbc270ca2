// Context help: F1 opens a translucent panel that widens from the middle and shows
// the page for what the player is doing, with key pictures in the text.
#include "gui/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lookup.h"
#include "core/main.h"
#include "gui/gui.h"

HelpPage help[HELP_PAGES];
bool help_active = false;
int help_width = 0;

namespace {

const char *const HELP_FILE = "data/help.txt";
const int LINE_READ = 66;         // fgets limit: 65 characters and the terminator
const int WIDTH_STEP = 8;         // pixels a tick
const int PANEL_TABLE = 3;        // blending table of the panel
const int KEYS_OBJECT = 7;        // object of gfx/main.dat: 12 x 12 key pictures side by side
const int KEY_SIZE = 12;
const int CELL_W = 5, CELL_H = 12;
const int PAGE_NORMAL = 0, PAGE_COMBAT = 1;
const char KEY_NAMES[] = "ABXYabxyLR";  // in the order of the pictures

}  // namespace

void help_init() {
  for (HelpPage &p : help) {
    p.active = false;
    memset(p.text, 0, sizeof p.text);
  }
  help_active = false;
  help_width = 0;  // a panel left open in the last session does not linger
  FILE *f = fopen(HELP_FILE, "r");
  if (!f) return;
  for (int page = 0; page < HELP_PAGES; page++) {
    for (int r = 0; r < HELP_ROWS; r++) {
      // A long line spills into the next row's slot; the next read overwrites it.
      if (!fgets(help[page].text + HELP_COLUMNS * r, LINE_READ, f)) break;
    }
    // A page counts only when the file goes on past its last line's newline or
    // ends right there.
    if (feof(f) || ferror(f)) break;
    help[page].active = true;
  }
  fclose(f);
}

void help_think() {
  if (help_active) {
    if (help_width < HELP_WIDTH_MAX) help_width += WIDTH_STEP;
  } else if (help_width > 0) {
    help_width -= WIDTH_STEP;
  }
}

int help_current_page() {
  if (gui_menu_active()) return gui_get_help_page();
  return gui_combat_mode() ? PAGE_COMBAT : PAGE_NORMAL;
}

void help_draw() {
  if (help_width == 0) return;
  drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
  color_map = &trans_map[PANEL_TABLE];
  rectfill(buf, 160 - help_width, 0, 160 + help_width, 200, GUI_DARK);
  solid_mode();

  int page = help_current_page();
  if (page < 0 || page >= HELP_PAGES || !help[page].active) return;
  BITMAP *keys = gui_main_bitmap(KEYS_OBJECT);
  int reach = help_width / 5;
  bool mark = false;  // the last "#" still waits for the character it shows
  for (int r = 0; r < HELP_ROWS; r++) {
    for (int c = 0; c < HELP_COLUMNS; c++) {
      char ch = help[page].text[HELP_COLUMNS * r + c];
      if (ch == '#') {
        mark = true;
        continue;
      }
      if (abs(32 - c) > reach) continue;
      if (mark) {
        mark = false;
        const char *k = ch ? strchr(KEY_NAMES, ch) : nullptr;
        if (k && keys)
          masked_blit(keys, buf, (int)(k - KEY_NAMES) * KEY_SIZE, 0, CELL_W * c - 6, CELL_H * r, KEY_SIZE,
                      KEY_SIZE);
        continue;
      }
      // Line ends and the empty rest of a row have no glyph to show.
      if ((unsigned char)ch < 32) continue;
      char s[2] = {ch, 0};
      textout_ex(buf, font, s, CELL_W * c, CELL_H * r, GUI_WHITE, -1);
    }
  }
}
