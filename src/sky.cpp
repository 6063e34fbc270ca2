// The mode-7 sky band above the world view.
#include "sky.h"
int horizon_color = 0;
void sky_init() {}
void sky_update() {}
void sky_mode7_draw() {}
void sky_cleanup() {}
