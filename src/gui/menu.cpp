// The main menu and the status window: the menu's entries and selection, the stat
// raise buttons in their ring, and the stat rules.
#include "gui/menu.h"

#include <cmath>
#include <cstring>

#include "common/protocol.h"
#include "core/main.h"

// Set by gui_menu and reset to null by the menu's own destructor; the Y key on a raise button
// gives the focus back to it.
GUIMenu *main_menu = nullptr;
// Each button's destructor nulls whichever of these pointers refers to it, through BUTTONS.
GUIUpButton *str_upbutton = nullptr, *vit_upbutton = nullptr, *dex_upbutton = nullptr, *agi_upbutton = nullptr,
            *int_upbutton = nullptr, *wil_upbutton = nullptr;
// Fetched by gui_menu; while it is null, the raise buttons draw nothing.
BITMAP *up_button_picture = nullptr;

namespace {

const int UP_BUTTON_OBJECT = 4;  // object of gfx/main.dat
const int UP_BUTTON_W = 48;
// The cast truncates towards zero, and counter / 10 never lands exactly on a peak of the sine, so
// the offset runs from -4 to 4. At counter 16, 5 * sin(1.6) is about 4.998, which becomes 4.
const int BOB_PIXELS = 5;
const double BOB_TICKS = 10.0;  // sin(counter / 10): a period of about 63 ticks

// Position i is the stat index that _up_stat passes to raise_stat and the request; gui_menu fills
// the buttons in this order.
GUIUpButton **const BUTTONS[STAT_COUNT] = {&str_upbutton, &vit_upbutton, &dex_upbutton,
                                            &agi_upbutton, &int_upbutton, &wil_upbutton};

// A configured value of 0 counts as unbound, so a key code of 0 never matches it.
bool _is_key(int key, int configured) { return configured != 0 && key == configured; }

}  // namespace

// ---------------------------------------------------------------- the menu

GUIMenu::GUIMenu(int _x, int _y, int _w, int _h, int _dx, int _dy, int _dialog)
    : GUIElement(_x, _y, _w, _h, _dx, _dy, _dialog), selection(elements.end()), selection_valid(false) {}

// Only the menu that main_menu points to clears it, so deleting another menu leaves main_menu
// alone.
GUIMenu::~GUIMenu() {
  elements.clear();
  if (main_menu == this) main_menu = nullptr;
}

// Names longer than MAX_NAME are cut off and terminated. Each entry that has a function becomes
// the selection, so after gui_menu the selection is "Item", the last such entry.
void GUIMenu::add_element(const char *name, void (*func)()) {
  _MenuElement e;
  strncpy(e.name, name, _MenuElement::MAX_NAME);
  e.name[_MenuElement::MAX_NAME] = 0;
  e.func = func;
  elements.push_back(e);
  if (func) {
    selection = std::prev(elements.end());
    selection_valid = true;
  }
}

// Rows are h / n apart, which is 158 / 10 = 15 pixels in gui_menu. Each name sits on a dark shadow
// shifted by 2 pixels.
void GUIMenu::draw() {
  int n = (int)elements.size();
  if (n == 0) return;
  int row = y;
  for (auto it = elements.begin(); it != elements.end(); ++it) {
    int yt = row - font_height / 2;
    textout_ex(buf, font, it->name, x + 2, yt + 2, GUI_DARK, -1);
    int color = it->func ? GUI_BORDER_OUTER : GUI_DARK;
    // The highlight shows only while this menu holds the focus.
    if (selection_valid && it == selection && active == this) color = GUI_WHITE;
    textout_ex(buf, font, it->name, x, yt, color, -1);
    row += h / n;
  }
}

// selection_valid becomes true only once an entry with a function exists, and the skipping loops
// below need one to stop.
void GUIMenu::handle_keypress(int key) {
  if (!selection_valid) return;
  const GuiKeys &k = gui_links().keys;
  if (_is_key(key, k.x) || _is_key(key, k.a)) {
    if (selection->func) selection->func();
  }
  // Down wraps around and skips entries without a function. From Status it passes Job, Sigil and
  // Skill to reach Item, and from Item it passes Config to Monster to reach Status.
  if (_is_key(key, k.down)) {
    do {
      if (++selection == elements.end()) selection = elements.begin();
    } while (!selection->func);
  }
  // Stepping back from the first entry wraps to the last.
  if (_is_key(key, k.up)) {
    do {
      if (selection == elements.begin()) selection = elements.end();
      --selection;
    } while (!selection->func);
  }
}

// ---------------------------------------------------------------- raise buttons

GUIUpButton::GUIUpButton(GUINumber *_target, bool (*_check_func)(GUINumber *), void (*_up_func)(),
                         GUIUpButton *_prev)
    : GUIElement(_target->x + _target->w, _target->y, UP_BUTTON_W, _target->h, _target->dx + _target->w,
                 _target->dy, _target->dialog),
      check_func(_check_func), up_func(_up_func), target(_target), prev(_prev), next(nullptr), counter(0) {
  // This builds a chain in creation order; gui_menu then closes it into a ring.
  if (prev) prev->next = this;
}

GUIUpButton::~GUIUpButton() {
  for (GUIUpButton **b : BUTTONS)
    if (*b == this) *b = nullptr;
}

// The counter advances even while unfocused, so a button picks up the bob at whatever phase it has
// reached.
void GUIUpButton::think() {
  GUIElement::think();
  counter++;
}

void GUIUpButton::draw() {
  if (!up_button_picture) return;
  int by = y;
  if (active == this) by += (int)(BOB_PIXELS * sin(counter / BOB_TICKS));
  draw_sprite(buf, up_button_picture, x, by);
}

// A null check_func lets the raise go ahead without a payment check.
void GUIUpButton::handle_keypress(int key) {
  const GuiKeys &k = gui_links().keys;
  if (_is_key(key, k.x) || _is_key(key, k.a)) {
    // The raise itself is the player's: up_func asks for it once it is paid.
    if (!check_func || check_func(target)) {
      if (up_func) up_func();
    }
  }
  if (_is_key(key, k.y)) active = main_menu;
  if (_is_key(key, k.down) && next) active = next;
  if (_is_key(key, k.up) && prev) active = prev;
}

// ---------------------------------------------------------------- entries and stat rules

void _menu_STATUS() { active = str_upbutton; }

void _menu_ITEM() {
  gui_hide(DIALOG_MENU, GUI_RIGHT, false, 5, 1);
  gui_hide(DIALOG_STATUS, GUI_LEFT, false, 5, 1);
  // The item windows open here and take the focus once they exist.
}

// The cost depends on the stat's current value. The check fails when there is no spend_statpoints
// hook.
bool _check_stat(GUINumber *n) {
  const GuiLinks &l = gui_links();
  return l.spend_statpoints && l.spend_statpoints(stat_raise_cost(n->value()));
}

// The focused button identifies the stat. Without a matching button nothing is raised or sent;
// otherwise the raise is applied locally and a request goes to the server.
void _up_stat() {
  int index = -1;
  for (int i = 0; i < STAT_COUNT; i++)
    if (active && active == *BUTTONS[i]) index = i;
  if (index < 0) return;
  const GuiLinks &l = gui_links();
  if (l.raise_stat) l.raise_stat(index);
  unsigned char out[2];
  gui_send_packet(out, raise_stat_request_encode(out, index));
}

void gui_menu() {
  GuiPlayer p;
  bool have = gui_player(&p);
  up_button_picture = gui_main_bitmap(UP_BUTTON_OBJECT);

  new GUIWindow(240, 0, 80, 168, 240, 0, DIALOG_MENU, true);
  GUIMenu *menu = new GUIMenu(250, 10, 80, 158, 250, 10, DIALOG_MENU);
  menu->add_element("Config", nullptr);
  menu->add_element("Guild", nullptr);
  menu->add_element("Party", nullptr);
  menu->add_element("Quest", nullptr);
  menu->add_element("Monster", nullptr);
  menu->add_element("Status", _menu_STATUS);
  menu->add_element("Job", nullptr);
  menu->add_element("Sigil", nullptr);
  menu->add_element("Skill", nullptr);
  menu->add_element("Item", _menu_ITEM);

  new GUIText(-50, 20, 100, 15, 50, 20, GUI_TEXT, have && p.name ? p.name : "", DIALOG_STATUS);
  if (have && p.front) new GUIImage(-50, 10, 10, 10, p.front, DIALOG_STATUS);
  new GUIText(-50, 50, 100, 15, 20, 50, GUI_TEXT, "Level", DIALOG_STATUS);
  new GUINumber(-50, 50, 100, 15, 90, 50, GUI_TEXT, p.level, DIALOG_STATUS);
  for (int i = 0; i < STAT_COUNT; i++)
    new GUIText(-50, 80 + 10 * i, 100, 15, 20, 80 + 10 * i, GUI_TEXT, STAT_NAMES[i], DIALOG_STATUS);
  new GUIText(-50, 130, 100, 15, 20, 150, GUI_TEXT, "Free points", DIALOG_STATUS);
  new GUINumber(-50, 130, 20, 15, 90, 150, GUI_TEXT, p.free_statpoints, DIALOG_STATUS);
  GUIUpButton *prev = nullptr;
  for (int i = 0; i < STAT_COUNT; i++) {
    int row = 80 + 10 * i;
    // Without a stat array, each number has a null target.
    GUINumber *n = new GUINumber(-50, row, 20, 15, 90, row, GUI_TEXT, p.stat ? &p.stat[i] : nullptr, DIALOG_STATUS);
    *BUTTONS[i] = prev = new GUIUpButton(n, _check_stat, _up_stat, prev);
  }
  // Closes the ring, so down from the last stat goes to the first, and up from the first goes to
  // the last.
  str_upbutton->prev = wil_upbutton;
  wil_upbutton->next = str_upbutton;

  main_menu = menu;
  active = menu;
}
