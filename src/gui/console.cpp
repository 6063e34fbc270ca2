// The chat console: the line history and the input line.
#include "gui/console.h"

bool console_active = false;
