// The map viewer (tolvar --view-map N): one map with a free camera, no server.
#pragma once

void viewer_init();
void viewer_run_logic();
void viewer_draw_all();
void viewer_cleanup();
