// Script bindings for item effects.
#pragma once
void script_init();
void script_cleanup();
