// The login screen.
#include "login.h"
#include "main.h"
void login_init() {}
void login_run_logic() {}
// Fills buf wholly with colour 0; nothing else is drawn here.
void login_draw_all() { clear_to_color(buf, 0); }
void login_cleanup() {}
