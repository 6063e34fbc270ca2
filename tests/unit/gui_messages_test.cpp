// The server's messages that reach the GUI: console lines beside the actors' own
// part of the same messages, and the bars' maxima.
#include <cstring>
#include <vector>

#include "actors/messages.h"
#include "actors/player.h"
#include "gui/bars.h"
#include "gui/console.h"
#include "gui/gui_messages.h"
#include "gui_fixture.h"
#include "net/packet_handling.h"
#include "world/object.h"

namespace {

// An object with a chosen head picture, so a chat line that names it can carry that picture.
struct Speaker : Object {
  BITMAP *head = nullptr;
  void think() override {}
  BITMAP *get_head() override { return head; }
};

class GuiMessages : public GuiTest {
 protected:
  Packet p;
  void SetUp() override {
    GuiTest::SetUp();
    game_state = GAME_PLAY;
    actors_register_handlers();
    gui_register_handlers();
    console_init();
  }
  void TearDown() override {
    console_cleanup();
    // The table slots are emptied before the objects are freed, so no slot is left pointing at a
    // deleted Speaker.
    for (int t = 0; t < 256; t++) objects[t] = nullptr;
    object_list_cleanup();
    packet_reset();
    GuiTest::TearDown();
  }
  // Loads the bytes into the packet and returns the handler's result. Every test here expects 0.
  int run(const std::vector<unsigned char> &b) {
    memcpy(p._data, b.data(), b.size());
    p.orig_length = (int)b.size();
    return handle_tcp_chunk(&p);
  }
};

TEST_F(GuiMessages, ChatNoticesAndTheWelcomeBecomeConsoleLines) {
  Speaker *monster = new Speaker;
  Speaker *ann = new Speaker;
  ann->head = create_bitmap(16, 16);
  clear_to_color(ann->head, 9);
  objects[4] = monster;
  objects[6] = ann;
  // Several messages arrive in a single chunk and are all handled in one call.
  EXPECT_EQ(run({2, 2, 'h', 'i', 3, 200, 3, 'y', 'o', '!', 3, 4, 2, 'g', 'r', 3, 6, 2, 'o', 'k', 10, 1, 10, 0, 8}), 0);
  ASSERT_EQ(line_count, 6);  // the monster's line shows only as its bubble
  const struct {
    const char *text;
    int color;
    bool picture;
  } want[] = {{"Connected to server. Press F1 for context help.", 255, false},
              {"### PvP mode is OFF.", 0, false},
              {"### PvP mode is ON.", 0, false},
              {"ok", 6, true},
              {"yo!", 0, false},
              {"hi", 0, false}};  // the server's text, through the play state's status display
  // The newest line comes first: the welcome, which is last in the chunk, sits at index 0, and
  // "hi", which is first, sits at index 5.
  for (int i = 0; i < 6; i++) {
    EXPECT_STREQ(lines[i], want[i].text) << i;
    EXPECT_EQ(colors[i], want[i].color) << i;
    EXPECT_EQ(line_images[i] != nullptr, want[i].picture) << i;
  }
  // The line's picture comes from ann's head, which was filled with colour 9.
  EXPECT_EQ(getpixel(line_images[3], 3, 3), 9);
  destroy_bitmap(ann->head);
}

TEST_F(GuiMessages, HealthWithMaximaSetsTheBarMaxima) {
  // Creates hpbar and mpbar, so the message has bars whose maxima it can set.
  gui_hp_display();
  // The expected maxima match little-endian pairs: 0x2c, 1 gives 44 + 256 = 300, and 200, 0 gives
  // 200.
  EXPECT_EQ(run({15, 10, 0, 20, 0, 0x2c, 1, 200, 0}), 0);
  EXPECT_EQ(hpbar->max, 300u);
  EXPECT_EQ(mpbar->max, 200u);
}

}  // namespace
