// The chat console: the line history and the input line.
#include "gui/console.h"

bool console_active = false;

// The history and its drawing come with the console; lines until then go nowhere.
void console_add_line(const char * /*text*/, int /*len*/, int /*color*/) {}
