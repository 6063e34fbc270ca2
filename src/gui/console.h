// The chat console: the line history and the input line.
#pragma once

extern bool console_active;  // the input line is open: no keys go to the game

// Adds a line to the history (text of len bytes; color 0 plain).
void console_add_line(const char *text, int len, int color);
