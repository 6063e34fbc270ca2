// The server's messages that reach the GUI: console lines, the bars' maxima and
// the messages for the focused window.
#pragma once

// Registers the GUI's message handlers with the dispatcher (start-up), after the
// actors' own handlers of the same messages.
void gui_register_handlers();
