// Script bindings for item effects.
#include "script.h"
void script_init() {}
void script_cleanup() {}
