// Script bindings for item effects.
#include "effects/script.h"
void script_init() {}
void script_cleanup() {}
