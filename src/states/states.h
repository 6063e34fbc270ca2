// The client's top-level states and what the main loop runs around them, handed to
// core's loop by the program entry.
#pragma once
#include "core/main.h"

const MainProgram *states_program();
