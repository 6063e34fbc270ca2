// GUI elements of the play screen, the GUI colour ramp and the hotkeys.
#include "gui/gui.h"

void gui_loadpalette() {}
void hotkey_reset() {}
