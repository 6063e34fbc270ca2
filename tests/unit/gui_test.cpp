// GUI elements: sliding, hiding by dialog, windows, the ramp and the band; the main
// menu with its raise buttons; the bars and the aura gauge.
#include <cstring>
#include <set>

#include "core/lookup.h"
#include "gui/bars.h"
#include "gui/menu.h"
#include "gui_fixture.h"
#include "world/palette.h"

// The single definition behind the fixture's extern declaration.
FakePlayer *fake = nullptr;

namespace {

// A 20 x 10 element that draws nothing, used only to watch movement and hiding. It belongs to
// dialog 1 unless another is given.
class Box : public GUIElement {
 public:
  Box(int x, int y, int dx, int dy, int dialog = 1) : GUIElement(x, y, 20, 10, dx, dy, dialog) {}
  void draw() override {}
};

// Compares pointers only, so an element that has been deleted can be checked without touching it.
bool _listed(GUIElement *e) {
  for (GUIElement *g : gui_list)
    if (g == e) return true;
  return false;
}

// For example, 13 across at 6 a tick goes 6, 12, 13, which takes three ticks. With no distance to
// cover it takes none.
TEST_F(GuiTest, AnElementLandsOnItsDestinationWithoutOvershooting) {
  // Speeds 6 across and 5 down: a remainder costs one short step more.
  struct Case {
    int dx, dy, ticks;
  } cases[] = {{12, 0, 2}, {13, 0, 3}, {-13, 0, 3}, {0, 10, 2}, {0, 11, 3}, {5, 4, 1}, {0, 0, 0}};
  for (const Case &c : cases) {
    Box *b = new Box(0, 0, c.dx, c.dy);
    for (int t = 0; t < c.ticks; t++) {
      // The destination must not be reached before the last tick of the count.
      EXPECT_FALSE(b->x == c.dx && b->y == c.dy) << c.dx << "," << c.dy << " early at tick " << t;
      b->think();
      // No step may go past the destination.
      EXPECT_LE(abs(b->x), abs(c.dx));
      EXPECT_LE(abs(b->y), abs(c.dy));
    }
    EXPECT_EQ(b->x, c.dx);
    EXPECT_EQ(b->y, c.dy);
  }
}

// The hidden positions are one pixel past each edge for a 20 x 10 box: y -11, x 321, y 201 and x
// -21. Direction 7 leaves the destination where it was.
TEST_F(GuiTest, HidingSendsADialogPastAnEdgeAndUnhideBringsItHome) {
  struct Case {
    int dir, dx, dy;
  } cases[] = {{GUI_UP, 50, -11}, {GUI_RIGHT, 321, 40}, {GUI_DOWN, 50, 201}, {GUI_LEFT, -21, 40}, {7, 50, 40}};
  for (const Case &c : cases) {
    Box *b = new Box(50, 40, 50, 40, 201);
    Box *other = new Box(50, 40, 50, 40, 202);
    gui_hide(201, c.dir, false, 1, 2);
    EXPECT_EQ(b->dx, c.dx) << c.dir;
    EXPECT_EQ(b->dy, c.dy) << c.dir;
    EXPECT_EQ(b->x_speed, 1);
    EXPECT_EQ(b->y_speed, 2);
    // Only the named dialog moves; the element of dialog 202 keeps its destination.
    EXPECT_EQ(other->dx, 50);
    // Deletes both boxes, so each case starts from an empty list.
    gui_cleanup();
  }

  // Kept alive off the screen, then back at the speeds it left with.
  Box *b = new Box(50, 40, 50, 40, 100);
  // With removal off, the box waits 51 pixels up at y -11 and stays listed.
  gui_hide(100, GUI_UP, false, 1, 2);
  ticks(40);
  EXPECT_TRUE(_listed(b));
  EXPECT_EQ(b->y, -11);
  gui_unhide(100);
  // At 2 a tick, 25 ticks cover 50 of the 51 pixels home, and the 26th tick is the short step.
  ticks(25);
  EXPECT_EQ(b->y, 39);  // 2 pixels a tick
  ticks(1);
  EXPECT_EQ(b->y, 40);
  EXPECT_EQ(b->x_speed, 1);
}

TEST_F(GuiTest, ElementsHiddenWithRemovalLeaveInTheTickTheyArrive) {
  Box *first = new Box(50, 40, 50, 40, 201);
  Box *second = new Box(50, 40, 50, 40, 201);
  Box *stays = new Box(50, 40, 50, 40, 200);
  active = second;
  // second holds the focus, so its removal has to clear active.
  gui_hide(201, GUI_LEFT, true, 5, 1);  // to x = -21: 71 pixels, 14 steps and a short one
  ticks(14);
  EXPECT_TRUE(_listed(first));
  EXPECT_TRUE(_listed(second));
  ticks(1);
  EXPECT_FALSE(_listed(first));
  EXPECT_FALSE(_listed(second));
  EXPECT_TRUE(_listed(stays));
  EXPECT_EQ(active, nullptr);  // focus never points at a deleted element
  EXPECT_EQ(gui_get_help_page(), 0);
}

// ticks(12) is enough for both heights to open fully, which the assertion checks before drawing.
TEST_F(GuiTest, AnOpenedWindowFillsDownTheRampOverItsHeight) {
  // Full height 168: step 11, ramp 224..238; full height 16: step 1, ramp 224..236.
  struct Case {
    int h;
    int last;
  } cases[] = {{168, 238}, {16, 236}};
  for (const Case &c : cases) {
    GUIWindow *w = new GUIWindow(20, 10, 80, c.h, 20, 10, 200, true);
    ticks(12);
    ASSERT_EQ(w->current_h, c.h);
    clear_to_color(buf, 0);
    gui_draw();
    std::set<int> fill;
    // Samples column 60 inside the borders; the set's smallest and largest values are the two ends
    // of the ramp.
    for (int j = 10 + 2; j <= 10 + c.h - 2; j++) fill.insert(px(60, j));
    EXPECT_EQ(*fill.begin(), GUI_RAMP_FIRST) << c.h;
    EXPECT_EQ(*fill.rbegin(), c.last) << c.h;
    // The top edge is the outer border colour with a row of GUI_TEXT beneath it, and the side
    // borders stand at x 20 and x 100.
    EXPECT_EQ(px(60, 10), GUI_BORDER_OUTER);
    EXPECT_EQ(px(60, 11), GUI_TEXT);
    EXPECT_EQ(px(20, 10 + c.h / 2), GUI_BORDER_OUTER);
    EXPECT_EQ(px(100, 10 + c.h / 2), GUI_BORDER_OUTER);
    gui_cleanup();
  }
}

TEST_F(GuiTest, WindowsAreClippedAtTheEdgesOrNotDrawnAtAll) {
  new GUIWindow(-10, 20, 40, 40, -10, 20, 200, true);
  ticks(12);
  gui_draw();
  EXPECT_EQ(px(0, 40), GUI_BORDER_OUTER);  // the left border stands at column 0
  EXPECT_EQ(px(1, 40), GUI_TEXT);
  // Row 40 is 18 rows into the fill, three rows to a ramp colour.
  EXPECT_EQ(px(2, 40), GUI_RAMP_FIRST + (40 - 20 - 2) / 3);
  // The right border is at -10 + 40 = 30.
  EXPECT_EQ(px(30, 40), GUI_BORDER_OUTER);
  EXPECT_EQ(px(1, 21), GUI_BORDER_OUTER);  // the corner piece, drawn from column 0
  gui_cleanup();

  clear_to_color(buf, 0);
  // Each of these lies wholly past one edge, so every row must stay entirely 0.
  new GUIWindow(-100, 20, 40, 40, -100, 20, 200, true);
  new GUIWindow(100, 300, 40, 40, 100, 300, 200, true);
  new GUIWindow(400, -5, 40, 40, 400, -5, 200, true);
  ticks(12);
  gui_draw();
  for (int y = 0; y < 200; y++) ASSERT_EQ(columns_of(y, 0).size(), 320u) << y;
}

TEST_F(GuiTest, CombatTurnsTheRampRedOverASecondAndBack) {
  struct Case {
    int r;
    RGB top;
  } cases[] = {{0, {0, 29, 44, 0}}, {60, {44, 0, 0, 0}}};
  // Whatever gui_recolor is, entry 239 stays black, and both palettes carry the same colour at
  // 224.
  for (const Case &c : cases) {
    gui_recolor = c.r;
    gui_loadpalette();
    for (PALETTE *p : {&current_palette, &base_palette}) {
      EXPECT_EQ((*p)[224].r, c.top.r);
      EXPECT_EQ((*p)[224].g, c.top.g);
      EXPECT_EQ((*p)[224].b, c.top.b);
      EXPECT_EQ((*p)[239].r + (*p)[239].g + (*p)[239].b, 0);
    }
  }
  gui_recolor = 0;
  player.combat = true;
  // gui_recolor rises by one a tick in combat and stops at 60: it is 59 after 59 ticks and still
  // 60 after 64.
  ticks(59);
  EXPECT_EQ(gui_recolor, 59);
  ticks(5);
  EXPECT_EQ(gui_recolor, 60);
  EXPECT_TRUE(gui_recolor_change);  // set by the tick that changed it
  // Drawing applies the changed palette and clears the flag.
  gui_draw();
  EXPECT_FALSE(gui_recolor_change);
  EXPECT_EQ(current_palette[224].r, 44);
  player.combat = false;
  ticks(60);
  EXPECT_EQ(gui_recolor, 0);
}

TEST_F(GuiTest, TheDimmingBandGrowsFromTheMiddleAndShrinksAway) {
  // Table 8 turns every pixel drawn in GUI_BAND into 99, so the band shows up as colour 99.
  for (int a = 0; a < 256; a++) trans_map[8].data[GUI_BAND][a] = 99;
  player.menu = true;
  ticks(1);
  gui_draw();
  // After one tick the band covers rows 98 to 102, five rows centred on row 100.
  for (int y = 0; y < 200; y++) EXPECT_EQ(px(5, y) == 99, y >= 98 && y <= 102) << y;
  ticks(45);
  // gui_fade stops at 40 even after 45 ticks, when the band covers the full height.
  EXPECT_EQ(gui_fade, 40);
  gui_draw();
  EXPECT_EQ(columns_of(0, 99).size(), 320u);
  EXPECT_EQ(columns_of(199, 99).size(), 320u);
  player.menu = false;
  ticks(40);
  EXPECT_EQ(gui_fade, 0);
  // Restores the tables changed above.
  lookup_reset();
}

TEST_F(GuiTest, ATooLongTextIsCutWithOneMessage) {
  std::string s(300, 'x');
  // A text of 300 characters is cut to 299, with a single error message.
  GUIText *t = new GUIText(0, 0, 100, 15, 0, 0, GUI_TEXT, s.c_str(), 201);
  ASSERT_EQ(captured_messages.size(), 1u);
  EXPECT_EQ(captured_messages[0], "ERROR: too long string passed to GUIText\n");
  EXPECT_EQ(strlen(t->text), 299u);
}

// ---------------------------------------------------------------- menu

// Rows of the entry drawn at index i of the main menu hold colour c somewhere.
bool _entry_has(int i, int c) {
  // Entry i is centred on row 10 + 15 * i, and only columns 250 to 319 are searched.
  int yt = 10 + 15 * i - font_height / 2;
  for (int y = yt; y < yt + font_height; y++)
    for (int x = 250; x < 320; x++)
      if (buf->line[y][x] == c) return true;
  return false;
}

const char *_selected() { return main_menu->selection->name; }

TEST_F(GuiTest, MenuSelectionWrapsAndSkipsEntriesWithoutAFunction) {
  gui_menu();
  ASSERT_EQ(active, main_menu);
  EXPECT_STREQ(_selected(), "Item");
  gui_draw();
  // Entry 9 is drawn in white and entry 5 is not.
  EXPECT_TRUE(_entry_has(9, GUI_WHITE));
  EXPECT_FALSE(_entry_has(5, GUI_WHITE));
  struct Step {
    int key;
    const char *then;
  } steps[] = {{KEY_DOWN, "Status"}, {KEY_DOWN, "Item"}, {KEY_UP, "Status"}, {KEY_UP, "Item"}, {KEY_F3, "Item"}};
  for (const Step &s : steps) {
    gui_handle_keypress(s.key);
    EXPECT_STREQ(_selected(), s.then);
  }
}

TEST_F(GuiTest, StatusHandsTheFocusToARingOfRaiseButtons) {
  gui_menu();
  gui_handle_keypress(KEY_DOWN);  // Status
  gui_handle_keypress(KEY_Z);
  ASSERT_EQ(active, str_upbutton);
  clear_to_color(buf, 0);
  gui_draw();
  EXPECT_FALSE(_entry_has(5, GUI_WHITE));  // the menu lost the focus
  EXPECT_TRUE(_entry_has(5, GUI_BORDER_OUTER));
  EXPECT_EQ(gui_get_help_page(), 3);
  // Moving up from the first button wraps round to wil_upbutton.
  gui_handle_keypress(KEY_UP);
  EXPECT_EQ(active, wil_upbutton);
  gui_handle_keypress(KEY_DOWN);
  EXPECT_EQ(active, str_upbutton);
  gui_handle_keypress(KEY_DOWN);
  EXPECT_EQ(active, vit_upbutton);
  gui_handle_keypress(KEY_X);  // "y": back to the menu
  EXPECT_EQ(active, main_menu);
  EXPECT_EQ(gui_get_help_page(), 2);
}

TEST_F(GuiTest, RaisingAStatCostsMoreFromTenAndNothingWithoutPoints) {
  struct Case {
    int stat;
    unsigned short from;
    unsigned free_points;
    unsigned short to;
    unsigned left;
  } cases[] = {{0, 9, 5, 10, 4}, {0, 10, 5, 11, 3}, {2, 19, 2, 20, 0}, {5, 0, 0, 0, 0}, {1, 10, 1, 10, 1}};
  for (const Case &c : cases) {
    gui_menu();
    player.sent.clear();
    player.stat[c.stat] = c.from;
    player.free_statpoints = c.free_points;
    active = c.stat == 0 ? str_upbutton : c.stat == 1 ? vit_upbutton : c.stat == 2 ? dex_upbutton : wil_upbutton;
    gui_handle_keypress(KEY_A);
    EXPECT_EQ(player.stat[c.stat], c.to) << c.from;
    EXPECT_EQ(player.free_statpoints, c.left) << c.from;
    if (c.to != c.from) {
      ASSERT_EQ(player.sent.size(), 1u);
      // A raise sends a two-byte request: 20, then the stat's index.
      EXPECT_EQ(player.sent[0], (std::vector<unsigned char>{20, (unsigned char)c.stat}));
    } else {
      EXPECT_TRUE(player.sent.empty());
    }
    gui_cleanup();
  }
}

// ---------------------------------------------------------------- bars and aura

TEST_F(GuiTest, BarsGlideToTheirShareAndDrainWhenOverfull) {
  struct Case {
    unsigned value, max;
    int dest;
  } cases[] = {{100, 100, 80}, {101, 100, 80}, {200, 100, 0}, {50, 100, 40}, {50, 0, 0}, {4000000000u, 1, 0}};
  for (const Case &c : cases) {
    GUIBar *b = new GUIBar(2, 4, 80, 2, 4, 248, &c.value, c.max, 100);
    b->think();
    EXPECT_EQ(b->dest_pos, c.dest) << c.value << "/" << c.max;
    EXPECT_EQ(b->current_pos, 1);  // it first heads for the full length
    gui_cleanup();
  }

  // A full bar covers its whole background row, end points included.
  unsigned full = 30;
  // After 80 ticks this full bar covers columns 2 to 82 of row 40, 81 pixels of 247 on row 41, and
  // no GUI_DARK on row 40.
  GUIBar *lone = new GUIBar(2, 40, 80, 2, 40, 248, &full, 30, 100);
  ticks(80);
  gui_draw();
  EXPECT_EQ(columns_of(40, 248).front(), 2);
  EXPECT_EQ(columns_of(40, 248).back(), 82);
  EXPECT_EQ(columns_of(41, 247).size(), 81u);
  EXPECT_TRUE(columns_of(40, GUI_DARK).empty());
  lone->remove = true;

  player.hp = player.mhp = 100;
  gui_hp_display();
  ticks(80);
  // hpbar is 80 pixels long, so a full bar stands at 80.
  EXPECT_EQ(hpbar->current_pos, 80);

  player.hp = 200;  // twice the maximum: the bar drains a pixel a tick
  ticks(11);
  EXPECT_EQ(hpbar->current_pos, 70);
  // A maximum of 0 for health sends its bar to 0, and mpbar takes 50.
  gui_set_bar_maxima(0, 50);
  ticks(80);
  EXPECT_EQ(hpbar->current_pos, 0);
  clear_to_color(buf, 0);
  gui_draw();
  EXPECT_EQ(columns_of(4, 248), std::vector<int>{2});  // an empty bar shows its first column
  EXPECT_EQ(px(3, 4), GUI_DARK);
  EXPECT_EQ(mpbar->max, 50u);
}

TEST_F(GuiTest, AnEvenAuraStandsLevelWithItsMarkersOnTop) {
  GUIAuraDisplay *a = new GUIAuraDisplay(82, 2, 82, 2, 100);
  player.energy = 0;
  gui_draw();
  // 33, 33 and 34 (drawn as 33): every column's top is row 2 + trunc(12 - 3.96) = 10.
  struct Column {
    int x, marker, fill;
  } cols[] = {{82, 248, 247}, {84, 242, 241}, {86, 246, 245}};
  for (const Column &c : cols) {
    EXPECT_EQ(px(c.x, 9), GUI_DARK) << c.x;
    EXPECT_EQ(px(c.x, 10), c.marker) << c.x;
    EXPECT_EQ(px(c.x + 1, 10), c.marker) << c.x;
    EXPECT_EQ(px(c.x, 11), c.fill) << c.x;
    EXPECT_EQ(px(c.x, 14), c.fill) << c.x;
  }
  ticks(2000);
  // With energy at 0, no bubbles are left after 2000 ticks.
  EXPECT_TRUE(a->bubbles_r.empty() && a->bubbles_g.empty() && a->bubbles_b.empty());

  // Hidden above the top edge: nothing reaches the buffer.
  a->bubbles_r.push_back({1.0f, 0.0f, 0});
  // Drawn 13 rows above the screen, the gauge and its bubble must leave the buffer untouched.
  a->y = -13;
  clear_to_color(buf, 0);
  gui_draw();
  for (int y = 0; y < 20; y++) EXPECT_EQ(columns_of(y, 0).size(), 320u) << y;
}

TEST_F(GuiTest, BubblesRiseBelowTheMarkerAndGoPastTheTop) {
  GUIAuraDisplay *a = new GUIAuraDisplay(82, 2, 82, 2, 100);
  player.energy = 0;
  // A red bubble rising 0.1 pixels a tick from the bottom.
  a->bubbles_r.push_back({0.0f, 0.1f, 1});
  ticks(25);  // 2.5 pixels up, below the marker at 33 per cent (3.96 pixels)
  gui_draw();
  // At 2.5 pixels up, the bubble is drawn on row 2 + 12 - 2 = 12.
  EXPECT_EQ(px(83, 2 + 12 - 2), 248);
  ticks(20);  // 4.5 pixels: past the marker, no longer drawn
  clear_to_color(buf, 0);
  gui_draw();
  int red = 0;
  for (int y = 0; y < 20; y++) red += (int)columns_of(y, 248).size();
  EXPECT_EQ(red, 2);  // the marker alone
  // It is no longer drawn but still listed, and 80 more ticks remove it.
  EXPECT_EQ(a->bubbles_r.size(), 1u);
  ticks(80);
  EXPECT_TRUE(a->bubbles_r.empty());
}

}  // namespace
