// The login screen.
#pragma once
void login_init();
void login_run_logic();
void login_draw_all();
void login_cleanup();
