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
extern unsigned char current_time;  // time of day, 0..255, set by the server (128 noon)

void camera_think();
// Puts the camera and its target at (x, y) at once; camera_think clamps it.
void camera_set(int x, int y);
void palette_draw();
void palette_fade_in(RGB color, int l, bool fill);
void palette_fade_out(RGB color, int l);
void palette_set_backup();
void palette_restore();
void palette_set_fade(RGB color, float intensity);
void palette_set_multiply(RGB color, float intensity);
void palette_interpolate_sky(int source, int dest, float intensity);
void palette_update_time();
// The server's time of day: current_time, then the tint for it.
void palette_set_time(unsigned char t);
// The function the end of the running fade-out calls once (none: null).
void palette_set_event(void (*f)());
// Forgets the session's fade: none running, no event due. Called when play ends.
void palette_reset();
// The GUI colour ramp, entries 224..239, as the GUI computes it; kept here and written
// into the current and base palettes now and after every reload of them.
void palette_set_gui_ramp(const RGB ramp[16]);
// Writes the kept ramp into the current and base palettes (nothing before the GUI
// gave one).
void palette_load_gui_ramp();
// A new tileset's palette (null: black) into the current and base palettes: entry 0
// black, the GUI ramp over 224..239 and the sky colours over 208..223.
void palette_load_tileset(const RGB *pal);
// Puts the camera on the local player at once; nothing without a player.
void set_cam();
