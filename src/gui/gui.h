// GUI elements of the play screen, the GUI colour ramp and the hotkeys.
#pragma once

// Computes the GUI colour ramp, entries 224..239, and hands it to the palette.
void gui_loadpalette();
// Empties all 16 hotkey slots.
void hotkey_reset();
