// A debug view of one map with a free camera, for looking at the world.
#pragma once
#include "core/main.h"

// A debug view of one map with a free camera (tolvar --view-map N).
StateOps viewer_state_ops(int map);
