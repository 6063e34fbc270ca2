// The built-in map editor.
#include "edit.h"
#include "main.h"

// The editor state's entry points: only drawing does anything, clearing buf to colour 0.
char edit_message[80] = "";
int edit_message_timeout = 0;

void edit_init() {}
void edit_run_logic() {}
void edit_draw_all() { clear_to_color(buf, 0); }
void edit_cleanup() {}
