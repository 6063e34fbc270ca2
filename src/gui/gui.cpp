// GUI elements of the play screen, the GUI colour ramp and the hotkeys.
#include "gui/gui.h"

// The ramp comes with the GUI elements (palette_set_gui_ramp takes it); until then
// entries 224..239 keep the tileset's colours.
void gui_loadpalette() {}
void hotkey_reset() {}
