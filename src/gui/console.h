// The chat console: up to eight recent lines at the bottom left that slide out by
// themselves, oldest first, and the input line that sends chat to the server.
#pragma once
#include <allegro.h>

const int CONSOLE_LINES = 8;
const int CONSOLE_LINE_SIZE = 150;  // a line holds at most 149 characters and a terminator
const int CONSOLE_INPUT_SIZE = 100;
const int CONSOLE_INPUT_MAX = 98;   // characters the input line takes
const int CONSOLE_PICTURE = 16;     // head pictures are 16 x 16
const int CONSOLE_SLIDE_DELAY = 600;  // ticks before the oldest line slides, run down by line_count a tick

extern char lines[CONSOLE_LINES][CONSOLE_LINE_SIZE];  // 0 the newest
extern int colors[CONSOLE_LINES];                      // colour of each line's offset copy
extern BITMAP *line_images[CONSOLE_LINES];             // owned 16 x 16 copies, or null
extern int line_count;
extern int scroll_timer_count;  // ticks until the oldest line slides
extern int scroll_pos;          // pixels the oldest line has slid left
extern int scroll_max;          // how far it slides before it goes
extern char text[CONSOLE_INPUT_SIZE];  // the input line (not terminated)
extern int console_size;        // characters in text
extern int console_length;      // cursor column in characters
extern bool console_active;     // the input line is open: no keys go to the game

void console_init();
void console_cleanup();
void console_add_line(const char *l, int length, int color);
void console_add_line(const char *l);
// The console keeps its own copy of the picture's top-left 16 x 16 pixels.
void console_add_line(BITMAP *picture, const char *l, int length, int color);
// Hands the console the key the play state read this tick (the library's character
// and scancode): the console reads it instead of the key buffer, so the keys
// behind it stay waiting in their order.
void console_give_key(int c, int scancode);
void console_think();
void console_draw();
