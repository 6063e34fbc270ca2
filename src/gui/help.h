// Context help: F1 opens a translucent panel that widens from the middle and shows
// the page for what the player is doing, with key pictures in the text.
#pragma once

const int HELP_PAGES = 30;
const int HELP_ROWS = 16;
const int HELP_COLUMNS = 64;
const int HELP_WIDTH_MAX = 160;  // half the panel's width when open

struct HelpPage {
  char text[1030];  // 16 rows of 64 characters; row r starts at 64 * r
  bool active = false;  // the page was read whole
};

extern HelpPage help[HELP_PAGES];
extern bool help_active;  // the panel is wanted open
extern int help_width;    // half the panel's current width, 0..160

// Reads data/help.txt: pages of 16 lines each.
void help_init();
void help_think();
void help_draw();
// The page the panel shows now: the focused element's with the menu open, else
// 1 in combat mode and 0 otherwise.
int help_current_page();
