// The chat console: the line history and the input line.
#pragma once

extern bool console_active;  // the input line is open: no keys go to the game
