// GUI elements of the play screen: the element list, sliding, hiding by dialog,
// keyboard focus, the dimming band, the GUI colour ramp and the simple kinds
// (windows, texts, numbers, pictures).
#pragma once
#include <allegro.h>

#include <list>

// Palette roles of the GUI.
const int GUI_RAMP_FIRST = 224;  // 224..239: window fill, brightest first; rebuilt by gui_loadpalette
const int GUI_RAMP_LAST = 239;
const int GUI_BORDER_OUTER = 252;  // also menu entries that can be chosen
const int GUI_TEXT = 253;          // also the inner border
const int GUI_DARK = 254;          // shadows, bar backgrounds
const int GUI_WHITE = 255;         // selected text
const int GUI_BAND = 156;          // the dimming band behind the menu
const int GUI_SHADOW = 0;          // text shadows

// Dialog groups: every element of one group is hidden and shown together.
const int DIALOG_HP = 100;
const int DIALOG_SKILL = 101;
const int DIALOG_MENU = 200;
const int DIALOG_STATUS = 201;
const int DIALOG_ITEM_LIST = 202;
const int DIALOG_ITEM_DESC = 203;
const int DIALOG_HOTKEY = 300;
const int DIALOG_LOOT = 301;

// Directions of gui_hide.
const int GUI_UP = 0, GUI_RIGHT = 1, GUI_DOWN = 2, GUI_LEFT = 3;

class GUIElement {
 public:
  int x, y;     // top-left corner in buf pixels; may lie off the screen
  int w, h;
  int dialog;
  int dx, dy;   // destination, approached every tick
  int nx, ny;   // home: the destination given at construction
  bool remove;  // deleted by the next removal pass
  bool remove_at_dest;
  int x_speed, y_speed;  // pixels per tick

  // Appends the element to gui_list, which owns it from then on.
  GUIElement(int x, int y, int w, int h, int dx, int dy, int dialog);
  virtual ~GUIElement() {}
  // One tick: the movement step. Every kind runs it first.
  virtual void think();
  virtual void draw() = 0;
  // key: a scancode of the graphics library.
  virtual void handle_keypress(int /*key*/) {}
  // msg points at the message's type byte; l bytes are there.
  virtual void handle_packet(const unsigned char * /*msg*/, int /*l*/) {}
  virtual int get_help_page() { return 0; }
};

extern std::list<GUIElement *> gui_list;  // creation order = drawing order; owns the elements
extern GUIElement *active;                // keyboard focus, or null; never a deleted element
extern int gui_fade;                      // 0..40: height step of the dimming band
extern int gui_recolor;                   // 0..60: calm (blue) to combat (red) ramp
extern bool gui_recolor_change;           // the ramp must be rebuilt at the next draw
extern BITMAP *corners;                   // 8 x 8: four 4 x 4 window corners
extern BITMAP *inv_tab;                   // the inventory tab strip

// What the GUI needs from above it (the play state's modes, the local player, the
// connection). The GUI includes only world and core; the play state hands these
// over with gui_set_links when it starts. Any of them may be null (the editor
// gives none): the GUI then reads false, shows nothing of the player and sends
// nothing.
struct GuiPlayer {
  const char *name;                      // the character's name
  const char *login_name;                // the name the user logged in with
  BITMAP *front;                         // front picture for the status window, or null
  BITMAP *head;                          // head picture for the chat echo, or null
  int obj_num;                           // network number: the colour of the player's chat
  const unsigned *level;
  const unsigned short *stat;            // six: strength, vitality, dexterity, agility, intelligence, will
  const unsigned *free_statpoints;
  const unsigned *hp, *mhp, *mp, *mmp, *st;
  const signed char *aura_target, *aura_current;  // red, green, blue in per cent
  const char *energy;
};

// The configured key numbers (scancodes) the GUI elements answer to.
struct GuiKeys {
  int up, down, a, x, y;
};

struct GuiLinks {
  GuiKeys keys;
  const bool *combat_mode;  // tints the ramp red
  const bool *menu_active;  // dims the screen; the help then follows the focus
  // Fills *out with the local player's values; false while there is none.
  bool (*player)(GuiPlayer *out);
  void (*send_packet)(const unsigned char *msg, int length);
  void (*send_chat)(const char *msg, int length);
  // The player owns its stat points: these spend and raise them.
  bool (*spend_statpoints)(unsigned cost);  // false (and nothing spent) when too few
  void (*raise_stat)(int index);
};
void gui_set_links(const GuiLinks &links);
// The links as set (all null before the first gui_set_links).
const GuiLinks &gui_links();
bool gui_combat_mode();
bool gui_menu_active();
// The local player's values; false while there is none.
bool gui_player(GuiPlayer *out);
void gui_send_packet(const unsigned char *msg, int length);
// Bitmap object n of gfx/main.dat, or null when there is none.
BITMAP *gui_main_bitmap(int n);

void gui_init();
void gui_think();
void gui_draw();
void gui_cleanup();
// Sends the dialog's elements off the screen in direction dir (GUI_UP ...), at the
// given speeds; with rem they delete themselves on arrival.
void gui_hide(int dialog_num, int dir, bool rem, int xspd, int yspd);
// Sends the dialog's elements back home.
void gui_unhide(int dialog_num);
void gui_handle_keypress(int key);
void gui_handle_packet(const unsigned char *msg, int l);
int gui_get_help_page();
// Rebuilds the GUI ramp 224..239 from gui_recolor in the current and base palettes.
void gui_loadpalette();
// The colour of ramp entry 224 + (15 - k) at recolour r (0..60), 0..63 per channel.
RGB gui_ramp_color(int k, int r);

// Empties all 16 hotkey slots.
void hotkey_reset();

// A framed box that opens from 8 x 8 to its full size.
class GUIWindow : public GUIElement {
 public:
  int current_w, current_h;  // drawn now
  int dest_w, dest_h;
  bool fill;  // the ramp gradient inside

  GUIWindow(int x, int y, int w, int h, int dx, int dy, int dialog, bool fill);
  void think() override;
  void draw() override;
};

// One line of text with a shadow.
class GUIText : public GUIElement {
 public:
  static const int MAX_TEXT = 299;
  char text[MAX_TEXT + 1];
  int color;

  GUIText(int x, int y, int w, int h, int dx, int dy, int color, const char *text, int dialog);
  void draw() override;
};

// A number read from a live variable at every frame.
class GUINumber : public GUIElement {
 public:
  int color;
  const unsigned *target_int;          // exactly one of the two is set
  const unsigned short *target_short;

  GUINumber(int x, int y, int w, int h, int dx, int dy, int color, const unsigned *target, int dialog);
  GUINumber(int x, int y, int w, int h, int dx, int dy, int color, const unsigned short *target, int dialog);
  unsigned value() const;
  void draw() override;
};

// A picture (not owned).
class GUIImage : public GUIElement {
 public:
  BITMAP *image;

  GUIImage(int x, int y, int dx, int dy, BITMAP *image, int dialog);
  void draw() override;
};
