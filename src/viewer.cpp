// A debug view of one map with a free camera, for looking at the world.
#include "viewer.h"
static void _nothing() {}
static void _draw() { clear_to_color(buf, 0); }
StateOps viewer_state_ops(int) { return StateOps{_nothing, _nothing, _draw, _nothing}; }
