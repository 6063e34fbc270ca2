// The object model: depth sort, think and removal passes, dormant objects, animators
// and the attack report decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cstring>

#include "actors/player.h"
#include "core/main.h"
#include "core/packet.h"
#include "gui/console.h"
#include "states/play.h"
#include "world/map.h"
#include "net/packet_handling.h"
#include "world/object.h"
#include "test_support.h"

namespace {

std::vector<std::string> g_log;

class Probe : public Object {
 public:
  std::string name;
  int thinks = 0;
  Probe *spawn_child = nullptr;
  bool spawn = false;
  explicit Probe(const std::string &n, int sy = 0) : name(n) { sort_y = sy; }
  void think() override {
    thinks++;
    g_log.push_back("think " + name);
    if (spawn) {
      spawn = false;
      spawn_child = new Probe(name + ".child");
    }
  }
  void draw_lower() override { g_log.push_back("lower " + name); }
  void draw_upper() override { g_log.push_back("upper " + name); }
  void draw_top() override { g_log.push_back("top " + name); }
  void display_name() override { g_log.push_back("name " + name); }
  // The attack report's effects, as seen by target and attacker.
  void attack(int target, Packet *p) override { _attack(target, p); }
  void get_dmg(unsigned int dmg, int delay, float vx, float vy) override {
    g_log.push_back("dmg " + std::to_string(dmg) + " " + std::to_string(delay));
    EXPECT_GE(vx, -1.0f);
    EXPECT_LT(vx, 1.0f);
    EXPECT_GE(vy, -4.98f - 1e-4f);
    EXPECT_LE(vy, -3.0f);
  }
  void evade(int d) override { g_log.push_back("evade " + std::to_string(d)); }
  void combat_hit(int, Packet *, int num) override { g_log.push_back("hit " + std::to_string(num)); }
};

class Watch : public Object {
 public:
  bool *deleted;
  explicit Watch(bool *d) : deleted(d) {}
  ~Watch() override { *deleted = true; }
  void think() override {}
};

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    map_change_pending = false;
  }
  void TearDown() override { object_list_cleanup(); }
};

std::vector<std::string> order() {
  std::vector<std::string> v;
  for (Object *o : object_list) v.push_back(static_cast<Probe *>(o)->name);
  return v;
}

TEST_F(ObjectTest, DepthSortIsStableAndUsesHighOffsetOnlyInTheUpperPass) {
  Probe *a = new Probe("a", 100);
  a->high_offset = 10;
  new Probe("b", 105);
  new Probe("c", 100);  // ties with a: a is older and stays in front of it in the list
  new Probe("d", 50);
  object_list_draw_lower();
  EXPECT_EQ(order(), (std::vector<std::string>{"d", "a", "c", "b"}));
  EXPECT_EQ(g_log, (std::vector<std::string>{"lower d", "lower a", "lower c", "lower b"}));
  g_log.clear();
  object_list_draw_upper();
  EXPECT_EQ(order(), (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_TRUE(drawing_upper_layer);
  // The sorted order is kept in the list; the top pass does not sort.
  a->high_offset = -1000;
  g_log.clear();
  object_list_draw_top();
  EXPECT_EQ(g_log, (std::vector<std::string>{"top d", "top c", "top b", "top a"}));
}

TEST_F(ObjectTest, ObjectsCreatedDuringThinkThinkInTheSameTick) {
  Probe *a = new Probe("a");
  a->spawn = true;
  new Probe("b");
  object_list_think();
  ASSERT_NE(a->spawn_child, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"think a", "think b", "think a.child"}));
}

TEST_F(ObjectTest, RemovalDeletesFlaggedObjectsAndKeepsTheOrderOfTheRest) {
  bool gone1 = false, gone2 = false, kept = false;
  Watch *w1 = new Watch(&gone1);
  new Watch(&kept);
  Watch *w2 = new Watch(&gone2);
  Watch *w3 = new Watch(&kept);
  w1->remove = true;
  w2->remove = true;
  object_list_think();
  EXPECT_TRUE(gone1);
  EXPECT_TRUE(gone2);
  EXPECT_FALSE(kept);
  ASSERT_EQ(object_list.size(), 2u);
  EXPECT_EQ(object_list.back(), w3);
}

TEST_F(ObjectTest, DormantObjectsAreSortedButNeitherThinkNorDrawNorShowNames) {
  map_change_pending = true;
  Probe *z = new Probe("z", 1);
  map_change_pending = false;
  EXPECT_TRUE(z->newmap);
  Probe *live = new Probe("live", 0);
  EXPECT_FALSE(live->newmap);
  object_list_think();
  object_list_draw_lower();
  object_list_draw_upper();
  object_list_draw_top();
  object_list_display_names();
  EXPECT_EQ(g_log, (std::vector<std::string>{"think live", "lower live", "upper live", "top live", "name live"}));
  EXPECT_EQ(object_list.front(), live);  // sorted by sort_y though dormant
  EXPECT_EQ(z->thinks, 0);
}

// The play state's world frame shows the names.
TEST_F(ObjectTest, NamesShowOnlyWhileTheNameKeyAloneIsHeldOutsideConsoleAndMenu) {
  keymap[KEYMAP_R] = KEY_W;
  keymap[KEYMAP_L] = KEY_Q;
  buf = create_bitmap_ex(8, 320, 200);
  new Probe("p");
  struct Case { bool r, l, console, menu, shown; } cases[] = {
      {true, false, false, false, true}, {false, false, false, false, false},
      {true, true, false, false, false}, {true, false, true, false, false},
      {true, false, false, true, false}};
  for (const Case &c : cases) {
    g_log.clear();
    key[KEY_W] = c.r;
    key[KEY_Q] = c.l;
    console_active = c.console;
    menu_active = c.menu;
    play_draw_world();
    bool shown = std::count(g_log.begin(), g_log.end(), "name p") == 1;
    EXPECT_EQ(shown, c.shown) << c.r << c.l << c.console << c.menu;
  }
  key[KEY_W] = key[KEY_Q] = 0;
  console_active = menu_active = false;
  destroy_bitmap(buf);
  buf = nullptr;
}

TEST_F(ObjectTest, RemoveAnimatorDoomsOnTheEleventhTickUnlessAlreadyDying) {
  Probe *p = new Probe("p");
  p->animators.push_back(new RemoveAnimator(10));
  for (int i = 0; i < 10; i++) p->run_animators();
  EXPECT_EQ(p->kill_counter, -1);
  p->run_animators();
  EXPECT_EQ(p->kill_counter, 300);
  EXPECT_EQ(p->animators.size(), 1u);  // stays attached

  Probe *q = new Probe("q");
  q->kill_counter = 5;
  q->animators.push_back(new RemoveAnimator(0));
  q->run_animators();
  EXPECT_EQ(q->kill_counter, 5);
}

TEST_F(ObjectTest, AttachAnimatorFollowsItsTargetAndEndsWhenVisible) {
  Probe *target = new Probe("t");
  target->setx(100);
  target->sety(50);
  Probe *follower = new Probe("f");
  follower->setx(10);
  follower->sety(20);
  follower->show_delay = 3;
  follower->animators.push_back(new AttachAnimator(target, true));
  target->setx(107);
  target->sety(45);
  follower->run_animators();
  EXPECT_EQ(follower->x, 17);
  EXPECT_EQ(follower->y, 15);
  EXPECT_EQ(follower->sort_y, 15);
  EXPECT_EQ(follower->animators.size(), 1u);  // not shown yet
  follower->run_animators();
  EXPECT_EQ(follower->x, 17);  // the target did not move again

  // Already visible: moves once and is deleted in the same tick.
  Probe *shown = new Probe("s");
  shown->animators.push_back(new AttachAnimator(target, true));
  target->setx(110);
  shown->run_animators();
  EXPECT_EQ(shown->x, 3);
  EXPECT_TRUE(shown->animators.empty());
}

// The attack report: type 11, attacker, target, flags, mask, [push-back], damage values.
struct AttackFixture : ObjectTest {
  Probe *attacker = nullptr, *target = nullptr;
  Packet p{};
  void SetUp() override {
    ObjectTest::SetUp();
    attacker = new Probe("attacker");
    target = new Probe("target");
    objects[1] = attacker;
    objects[2] = target;
  }
  void TearDown() override {
    objects[1] = objects[2] = nullptr;
    ObjectTest::TearDown();
  }
  void load(std::vector<unsigned char> bytes, int extra = 0) {
    for (int i = 0; i < extra; i++) bytes.push_back(0xEE);
    memcpy(p._data, bytes.data(), bytes.size());
    p.data = p._data;
    p.length = p.orig_length = (int)bytes.size();
  }
};

TEST_F(AttackFixture, ThreeStrikesWithTwoConnectedAreNineBytes) {
  load({11, 1, 2, 3 << 5, 0x05, 0x34, 0x12, 7, 0}, 4);
  attacker->attack(2, &p);
  EXPECT_EQ(p.data - p._data, 9);
  EXPECT_EQ(p.length, 4);
  EXPECT_EQ(g_log, (std::vector<std::string>{"dmg 4660 0", "hit 0", "evade 30", "hit 1", "dmg 7 20", "hit 2"}));
}

TEST_F(AttackFixture, LengthFollowsStrikesMaskAndPushBack) {
  struct Case { unsigned char flags, mask; int len; } cases[] = {
      {0, 0, 5}, {1 << 5, 0, 5}, {1 << 5, 1, 7}, {7 << 5, 0x7F, 19}, {(7 << 5) | 0x10, 0x7F, 21},
      {0x10, 0, 7}, {(2 << 5) | 0x0F, 0x80, 5},  // mask bits past hit_count and kind bits are not strikes
  };
  for (const Case &c : cases) {
    g_log.clear();
    load({11, 1, 2, c.flags, c.mask, 3, 4}, 30);
    attacker->attack(2, &p);
    EXPECT_EQ(p.data - p._data, c.len) << (int)c.flags << " " << (int)c.mask;
  }
}

TEST_F(AttackFixture, PushBackMovesTheTargetUnlessTheNetworkIsPaused) {
  load({11, 1, 2, (1 << 5) | 0x10, 1, 9, 4, 50, 0});
  attacker->attack(2, &p);
  EXPECT_EQ(target->net_x, 144);
  EXPECT_EQ(target->net_y, 64);
  EXPECT_EQ(target->stunlock, 30);
  EXPECT_EQ(g_log.front(), "dmg 50 0");

  Probe *other = new Probe("other");
  objects[3] = other;
  map_change_pending = true;
  load({11, 1, 3, (1 << 5) | 0x10, 1, 9, 4, 60, 0});
  g_log.clear();
  attacker->attack(3, &p);
  map_change_pending = false;
  objects[3] = nullptr;
  EXPECT_EQ(p.length, 0);  // the position bytes were consumed
  EXPECT_EQ(other->net_x, -1);
  EXPECT_EQ(other->stunlock, 0);
  EXPECT_EQ(g_log.front(), "dmg 60 0");  // the damage value came from the right place
}

TEST_F(AttackFixture, ATruncatedReportIsNotReadPastItsBytes) {
  // Declares three connected strikes, carries one value and a half.
  load({11, 1, 2, 3 << 5, 0x07, 5, 0, 9});
  attacker->attack(2, &p);
  EXPECT_EQ(g_log, (std::vector<std::string>{"dmg 5 0", "hit 0"}));
  EXPECT_EQ(p.length, 0);
  EXPECT_EQ(p.data - p._data, 8);

  g_log.clear();
  load({11, 1, 2});
  attacker->attack(2, &p);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(p.length, 0);
}

// Followers hold ObjectRef handles: once the followed object is deleted nothing can
// read it, through a handle or through objects[].

// Counts down kill_counter like every dying world object.
class Mortal : public Object {
 public:
  bool *deleted;
  explicit Mortal(bool *d = nullptr) : deleted(d) {}
  ~Mortal() override {
    if (deleted) *deleted = true;
  }
  void think() override {
    if (kill_counter > 0 && --kill_counter == 0) remove = true;
  }
};

// Reads its target every tick for as long as the handle holds it.
class Reader : public Object {
 public:
  ObjectRef target;
  int seen_x = -1;
  explicit Reader(Object *t) : target(t) {}
  void think() override {
    if (target) seen_x = target->x;
  }
};

TEST_F(ObjectTest, HandlesTurnNullWhenTheirObjectIsDeletedAndUnlinkWhenTheyGo) {
  Mortal *t = new Mortal;
  t->x = 42;
  Reader *r = new Reader(t);
  ObjectRef copy = r->target;
  ObjectRef assigned;
  assigned = copy;
  {
    ObjectRef scoped(t);  // leaves the object's list again when it goes out of scope
  }
  Reader *early = new Reader(t);
  early->remove = true;  // a handle whose holder is deleted before the object
  object_list_think();
  EXPECT_EQ(r->seen_x, 42);
  EXPECT_EQ(copy.get(), t);

  t->remove = true;
  object_list_think();  // r thinks before the removal step: t is still alive then
  r->seen_x = -1;
  object_list_think();
  EXPECT_EQ(r->target.get(), nullptr);
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_EQ(assigned.get(), nullptr);
  EXPECT_EQ(r->seen_x, -1);
  ASSERT_EQ(object_list.size(), 1u);

  // Re-aiming a handle moves it from one object's list to the other's.
  Mortal *a = new Mortal, *b = new Mortal;
  r->target = a;
  r->target = b;
  a->remove = true;
  object_list_think();
  EXPECT_EQ(r->target.get(), b);
}

TEST_F(ObjectTest, DeletingAnObjectEmptiesItsEntriesInObjects) {
  Mortal *o = new Mortal;
  o->obj_num = 9;
  objects[9] = o;
  objects[200] = o;  // filed under another number as well
  Mortal *keep = new Mortal;
  objects[10] = keep;
  o->remove = true;
  object_list_think();
  EXPECT_EQ(objects[9], nullptr);
  EXPECT_EQ(objects[200], nullptr);
  EXPECT_EQ(objects[10], keep);
  object_list_cleanup();
  for (Object *slot : objects) EXPECT_EQ(slot, nullptr);
}

TEST_F(ObjectTest, AnAttachmentToADeletedObjectEndsAndTheFollowerStaysPut) {
  Mortal *target = new Mortal;
  target->setx(100);
  Probe *follower = new Probe("f");
  follower->setx(10);
  follower->show_delay = 5;
  follower->animators.push_back(new AttachAnimator(target, true));
  target->setx(104);
  object_list_think();
  EXPECT_EQ(follower->x, 14);
  target->remove = true;
  object_list_think();  // still alive while the animators run; deleted at the end
  object_list_think();
  EXPECT_EQ(follower->x, 14);
  EXPECT_TRUE(follower->animators.empty());
}

// An object that arrives before the first map change is doomed by it (no fade, so
// nobody had emptied objects[]) and deleted two ticks later. Its number must not
// lead to it in between nor afterwards; messages that name it are then skipped.
TEST_F(ObjectTest, TheFirstMapChangeLeavesNoEntryForTheObjectsItDooms) {
  TempDir dir;
  map_init();
  map_loaded = false;
  game_state = GAME_PLAY;
  bool deleted = false;
  Mortal *early = new Mortal(&deleted);
  early->obj_num = 5;
  objects[5] = early;
  Reader *follower = new Reader(early);
  Player *me = new Player(nullptr, 0);
  player = me;

  Packet p{};
  const unsigned char change[] = {6, 3, 1, 0, 2, 2, 0};  // to map 1, the player becomes number 3
  memcpy(p._data, change, sizeof change);
  p.data = p._data;
  p.length = p.orig_length = sizeof change;
  handle_tcp_chunk(&p);
  EXPECT_TRUE(map_loaded);
  EXPECT_EQ(objects[5], nullptr);
  EXPECT_EQ(objects[3], me);

  for (int tick = 0; tick < 3; tick++) {
    me->kill_counter = -1;  // the local player refuses to die
    object_list_think();
    // Death toggle and sit for number 5: skipped as addressed to nobody.
    const unsigned char msgs[] = {13, 5, 21, 5, 1};
    memcpy(p._data, msgs, sizeof msgs);
    p.data = p._data;
    p.length = p.orig_length = sizeof msgs;
    handle_tcp_chunk(&p);
    EXPECT_EQ(objects[5], nullptr);
  }
  EXPECT_TRUE(deleted);
  EXPECT_EQ(follower->target.get(), nullptr);
  EXPECT_EQ(objects[3], me);
  map_cleanup();
  player = nullptr;
}

}  // namespace
