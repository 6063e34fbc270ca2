// The chat console: the line history and the input line.
#include "console.h"

bool console_active = false;
