// The login screen: plasma, the three-field dialog, the status line and the credits.
#pragma once
#include <allegro.h>

extern char ip[50];
extern char login[17];
extern char password[17];
extern char message[256];  // the status line
extern DIALOG login_dialog[7];
extern DIALOG_PLAYER *login_dialog_player;
extern BITMAP *credits;
extern int credits_scroll;  // half-pixels
extern BITMAP *plasma_mask;
extern unsigned char ptab1[64000], ptab2[64000];
extern int box_w, box_h;
extern float circle1, circle2, circle3, circle4, circle5, circle6, circle7, circle8;  // radians
extern long px1, py1, px2, py2, px3, py3, px4, py4;
extern long proll;  // colour roll, +1 per tick
extern PALETTE pal;
extern bool read_config;  // the network settings are read on the first entry only

void calc_plasma_tab();
// Fills p with the login palette.
void login_build_palette(RGB *p);
void login_init();
void login_run_logic();
void login_draw_all();
void login_cleanup();
void login_setmessage(const char *msg, int len);
