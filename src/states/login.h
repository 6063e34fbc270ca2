// The login screen: plasma, the three-field dialog, the status line and the credits.
#pragma once
#include <allegro.h>

extern char ip[50];        // the server field: printable ASCII
extern char login[17];     // the login name field: ASCII letters and digits
extern char password[17];  // the password field: printable ASCII
extern char message[256];  // the status line
extern DIALOG login_dialog[7];
extern BITMAP *credits;
extern int credits_scroll;  // half-pixels

// Dialog objects of the three fields.
const int LOGIN_FIELD_IP = 3, LOGIN_FIELD_LOGIN = 4, LOGIN_FIELD_PASSWORD = 5;

void login_init();
void login_run_logic();
void login_draw_all();
void login_cleanup();
void login_setmessage(const char *msg, int len);
// One key as the keyboard buffer gave it (the character and the scancode), in the
// order typed: Enter connects (unless a connection or login is under way), Escape
// quits, F10 opens the editor, Tab and Shift+Tab or Up and Down move between the
// fields, and every other key goes to the field with the focus, which takes only
// the characters of its rule. False when the screen was left (later keys are not
// for it).
bool login_handle_key(int c, int scancode);
// Whether a field (LOGIN_FIELD_...) takes the character c.
bool login_field_accepts(int field, int c);
// The field with the focus.
int login_focus();
