// The tests' own system layer: records instead of showing, and a clock the test sets.
#include "test_system.h"

#include "core/system.h"

std::vector<std::string> captured_messages;
long fake_seconds = 1000000;
std::vector<BITMAP *> shown_pages;

void message_box(const char *text) { captured_messages.push_back(text); }
void system_set_message_log(const char *) {}
long system_seconds() { return fake_seconds; }
void system_pause(int) {}
void system_show_page(BITMAP *page) { shown_pages.push_back(page); }
