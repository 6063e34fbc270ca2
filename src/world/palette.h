// The camera, the three palettes with their stepwise fades, and the day/night tint.
#pragma once
#include <allegro.h>

extern int cam_x, cam_y;                // top-left of the view, world pixels
extern int cam_target_x, cam_target_y;  // where the camera is heading

extern PALETTE base_palette;     // what the world should look like now (tinted)
extern PALETTE current_palette;  // last given to the hardware
extern PALETTE backup_palette;   // untinted base, saved after each map change

extern int fade_counter;     // fade steps left; 0: no fade
extern bool fade_dir_in;     // true: towards base_palette; false: towards fade_color
extern RGB fade_color;
extern bool rot_palette;     // a fade step is due (armed once per tick)
extern void (*event_func)();  // called once when a fade-out has finished

void camera_think();
void palette_draw();
void palette_fade_in(RGB color, int l, bool fill);
void palette_fade_out(RGB color, int l);
void palette_set_backup();
void palette_restore();
void palette_set_fade(RGB color, float intensity);
void palette_set_multiply(RGB color, float intensity);
void palette_interpolate_sky(int source, int dest, float intensity);
void palette_update_time();
