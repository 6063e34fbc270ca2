// The main menu and the status window: the menu's entries and selection, the stat
// raise buttons in their ring, and the stat rules.
#pragma once
#include <list>

#include "gui/gui.h"

// Help pages of the menu's elements.
const int HELP_PAGE_MENU = 2;
const int HELP_PAGE_UP_BUTTON = 3;

struct _MenuElement {
  static const int MAX_NAME = 39;
  char name[MAX_NAME + 1];
  void (*func)();  // null: shown, but the selection skips it
};

class GUIMenu : public GUIElement {
 public:
  std::list<_MenuElement> elements;
  std::list<_MenuElement>::iterator selection;  // always an entry with a func
  bool selection_valid;

  GUIMenu(int x, int y, int w, int h, int dx, int dy, int dialog);
  ~GUIMenu() override;
  // Appends an entry; one with a func becomes the selection.
  void add_element(const char *name, void (*func)());
  void draw() override;
  void handle_keypress(int key) override;
  int get_help_page() override { return HELP_PAGE_MENU; }
};

class GUIUpButton : public GUIElement {
 public:
  bool (*check_func)(GUINumber *);  // may the raise happen? pays for it
  void (*up_func)();                // makes the raise
  GUINumber *target;                // the number beside the button
  GUIUpButton *prev, *next;         // the ring for up and down
  int counter;                      // ticks since creation: the focused button bobs

  GUIUpButton(GUINumber *target, bool (*check_func)(GUINumber *), void (*up_func)(), GUIUpButton *prev);
  ~GUIUpButton() override;
  void think() override;
  void draw() override;
  void handle_keypress(int key) override;
  int get_help_page() override { return HELP_PAGE_UP_BUTTON; }
};

// Not owning; null while the element does not exist.
extern GUIMenu *main_menu;
extern GUIUpButton *str_upbutton, *vit_upbutton, *dex_upbutton, *agi_upbutton, *int_upbutton, *wil_upbutton;
extern BITMAP *up_button_picture;  // object 4 of gfx/main.dat

// Builds the menu and the status window and gives the menu the focus.
void gui_menu();
void _menu_STATUS();
void _menu_ITEM();
// Pays for raising the number's value by one: v / 10 + 1 free points.
bool _check_stat(GUINumber *n);
// Raises the focused button's stat and tells the server (message 20).
void _up_stat();
