// GUI elements of the play screen, the GUI colour ramp and the hotkeys.
#pragma once

// Writes the GUI colour ramp, entries 224..239, into the current and base palettes.
void gui_loadpalette();
// Empties all 16 hotkey slots.
void hotkey_reset();
