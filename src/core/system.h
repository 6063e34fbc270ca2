// The client's few calls into the operating system: message boxes, the wall clock,
// pausing the main thread and putting a video page on display.
//
// The program links core/system.cpp. The unit, network and fuzz tests link
// tests/support/test_system.cpp instead, which records boxes and pages, pauses
// nothing and runs a clock the test sets. Nothing else in src/ knows about tests.
#pragma once
#include <allegro.h>

// Shows text in a modal message box and returns when the user has closed it, or at
// once when the client is ending (SIGTERM, SIGINT, the close button): a box never
// keeps the client from ending. With a message log (tolvar --message-log FILE) the
// text is appended to that file instead and no box is shown.
void message_box(const char *text);
// Sends every later message box to the end of the file at `path` (a line each).
void system_set_message_log(const char *path);
// Wall-clock time in whole seconds (the standard library's clock).
long system_seconds();
// Pauses the main thread for `ms` milliseconds.
void system_pause(int ms);
// Puts a video page on display.
void system_show_page(BITMAP *page);
