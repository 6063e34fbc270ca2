// The server's messages that make and drive players and monsters.
#pragma once

// Registers the actors' message handlers with the dispatcher (start-up).
void actors_register_handlers();
