// The built-in map editor.
#pragma once

extern char edit_message[80];     // shown at the bottom of the editor screen
extern int edit_message_timeout;  // ticks the message stays

void edit_init();
void edit_run_logic();
void edit_draw_all();
void edit_cleanup();
