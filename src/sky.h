// The mode-7 sky band above the world view.
#pragma once
extern int horizon_color;
void sky_init();
void sky_update();
void sky_mode7_draw();
void sky_cleanup();
