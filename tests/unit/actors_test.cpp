// Players and monsters: walking (remote and local), the animation queue, facings,
// the server's correction, targets, stamina, the aura balance, monster facing and approach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "actors/monster.h"
#include "actors/player.h"
#include "core/main.h"
#include "net/network.h"
#include "states/play.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"
#include "test_support.h"

namespace {

// Each test starts from known globals: no key held, combat, menu and PvP off, the object table
// empty and a 20 by 20 map. TearDown undoes the same state so it does not carry into the next
// test.
class Actors : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drawing target is made once and kept for every later test. Tests clear it before they
    // draw.
    if (!buf) buf = create_bitmap_ex(8, 320, 200);
    network_disabled = false;
    combat_mode = false;
    menu_active = false;
    player_gates = PlayerGates{false, false, false};
    pvp_mode = false;
    memset((void *)key, 0, KEY_MAX);
    for (Object *&o : objects) o = nullptr;
    // A 20 by 20 map of open ground; tile 1 is a wall.
    tileset = create_bitmap_ex(8, 16, 16);
    clear_to_color(tileset, 0);
    putpixel(tileset, 1, 0, 2);
    map_w = map_h = 20;
    // Every tile starts as 0, open ground, until a test places a wall.
    memset(lower_layer, 0, sizeof lower_layer);
  }
  void TearDown() override {
    memset((void *)key, 0, KEY_MAX);
    for (Object *&o : objects) o = nullptr;
    object_list_cleanup();
    destroy_bitmap(tileset);
    tileset = nullptr;
    map_w = map_h = 0;
    aura_updated = false;
  }
  // Presses or releases whichever physical key the keymap binds to the entry, so tests follow the
  // loaded keymap.
  static void hold(int entry, bool down = true) { key[keymap[entry]] = down; }
  // The server position is set equal to the drawn one, so the first think applies no correction.
  Player *local(int x, int y, float speed) {
    Player *p = new Player(nullptr, 0);
    object_set_player(p);
    p->setx(x);
    p->sety(y);
    p->net_x = x;
    p->net_y = y;
    p->speed = speed;
    return p;
  }
  // An other-player record: object 9, speed byte 15 (4 pixels per tick), at the
  // pixel position (tx * 16 + 3 - 8, ty * 16 + 5 - 8), then the name.
  static std::vector<unsigned char> record(int tx, int ty, const std::string &name) {
    // For tx 10 and ty 4, the position is 10 * 16 + 3 - 8 = 155 and 4 * 16 + 5 - 8 = 61, as the
    // first test checks.
    std::vector<unsigned char> r = {9, 0, 0, 0, 0, 15, 0, 0, (unsigned char)tx, (unsigned char)ty, 0x53};
    r.insert(r.end(), name.begin(), name.end());
    return r;
  }
};

TEST_F(Actors, OtherPlayerRecordGivesPositionSpeedAndAName) {
  auto r = record(10, 4, "ABCDEFGHIJKLMNOPQRSTU");
  // Constructing from a record puts the object into the table slot named by the record's first
  // byte.
  OtherPlayer *o = new OtherPlayer(r.data(), (int)r.size());
  EXPECT_EQ(objects[9], o);
  EXPECT_EQ(o->obj_num, 9);
  EXPECT_EQ(o->x, 155);
  EXPECT_EQ(o->y, 61);
  EXPECT_EQ(o->net_x, 155);
  EXPECT_FLOAT_EQ(o->speed, 4.0f);
  EXPECT_STREQ(o->name, "ABCDEFGHIJKLMNOP");  // kept to 16 characters
  auto bare = record(1, 1, "");
  OtherPlayer *b = new OtherPlayer(bare.data(), (int)bare.size());
  EXPECT_STREQ(b->name, "");
  // An empty name still gets its pictures.
  EXPECT_NE(b->sprites[0], nullptr);
}

TEST_F(Actors, RemotePlayerWalksAtItsSpeedAndSnapsTheRest) {
  auto r = record(0, 0, "r");
  OtherPlayer *o = new OtherPlayer(r.data(), (int)r.size());
  o->speed = 2;
  o->setx(140);
  o->sety(50);
  o->net_x = 101;
  o->net_y = 50;
  std::vector<int> xs;
  // From 140 to 101 is 39 pixels. Nineteen ticks of 2 reach 102 at index 18, and the last pixel is
  // snapped on the twentieth tick. Facing 3 means walking left throughout.
  for (int i = 0; i < 22; i++) {
    object_list_think();
    xs.push_back(o->x);
    EXPECT_EQ(o->direction, 3);
  }
  // 2 pixels a tick while more than 2 remain, then the snap.
  EXPECT_EQ(xs[0], 138);
  EXPECT_EQ(xs[18], 102);
  EXPECT_EQ(xs[19], 101);
  EXPECT_EQ(xs[21], 101);

  // Standing still, a position 1 pixel away is not taken up.
  o->net_x = 102;
  // Two ticks, so a pickup of the 1-pixel gap that came one tick late would still show.
  object_list_think();
  object_list_think();
  EXPECT_EQ(o->x, 101);
}

TEST_F(Actors, QueuedAnimationsPlayFasterWhileOthersWait) {
  Player *p = local(32, 32, 2);
  p->anim_queue.push_back({10, 15});
  p->anim_queue.push_back({11, 15});
  std::vector<int> shown;
  // Two 15-tick animations are queued. The first is cut to 8 ticks because another waits behind
  // it, and the second plays its full 15. After 23 ticks the queue is empty and frame 0 shows.
  for (int i = 0; i < 25; i++) {
    p->anim_select();
    shown.push_back(p->anim_current_frame);
  }
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 10), 8);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 11), 15);
  EXPECT_EQ(shown[24], 0);
}

TEST_F(Actors, FacingChoosesThePictureGroup) {
  Player *p = local(32, 32, 2);
  const struct {
    int direction, queued, shown;
  } cases[] = {{2, 10, 10}, {0, 10, 42}, {3, 10, 26}, {1, 7, 23}, {0, 48, 48}, {3, 49, 49}};
  for (auto c : cases) {
    p->direction = c.direction;
    p->anim_queue.assign(1, _anim{c.queued, 1});
    p->anim_select();
    EXPECT_EQ(p->anim_current_frame, c.shown) << c.direction << " " << c.queued;
  }
  // Sitting forces frame 48 and turns the player to face down. Being dead shows frame 50.
  p->sitting = true;
  p->direction = 1;
  p->anim_select();
  EXPECT_EQ(p->anim_current_frame, 48);
  EXPECT_EQ(p->direction, 2);
  p->dead = true;
  p->anim_select();
  EXPECT_EQ(p->anim_current_frame, 50);
}

TEST_F(Actors, LocalPlayerWalksAroundWallsAndStopsAtMapEdges) {
  lower_layer[3][2] = 1;  // a wall at pixels (32..47, 48..63)
  // Each case makes a new player, holds its keys for one think, then checks place and facing. The
  // blocked and map-edge cases all end facing down (2).
  const struct {
    const char *name;
    int x, y;
    std::vector<int> keys;
    int to_x, to_y, facing;
  } cases[] = {
      {"wall to the left", 48, 48, {KEYMAP_LEFT}, 48, 48, 2},
      {"open to the right", 48, 48, {KEYMAP_RIGHT}, 50, 48, 1},
      {"left and right cancel, right last", 100, 100, {KEYMAP_LEFT, KEYMAP_RIGHT}, 100, 100, 1},
      {"left map edge", 2, 100, {KEYMAP_LEFT}, 2, 100, 2},
      {"top map edge", 100, 2, {KEYMAP_UP}, 100, 2, 2},
      {"right map edge", 302, 100, {KEYMAP_RIGHT}, 302, 100, 2},
      {"bottom map edge", 100, 302, {KEYMAP_DOWN}, 100, 302, 2},
      {"diagonal, vertical facing wins", 100, 100, {KEYMAP_RIGHT, KEYMAP_UP}, 102, 98, 0},
      {"wall below", 32, 30, {KEYMAP_DOWN}, 32, 30, 2},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Player *p = local(c.x, c.y, 2);
    for (int k : c.keys) hold(k);
    p->think();
    EXPECT_EQ(p->x, c.to_x);
    EXPECT_EQ(p->y, c.to_y);
    EXPECT_EQ(p->direction, c.facing);
    for (int k : c.keys) hold(k, false);
    // Marking the player removed and thinking the list deletes it, so the next case's player is
    // the only one.
    p->remove = true;
    object_list_think();
  }
}

TEST_F(Actors, ServerPositionWinsOnlyBeyond64Pixels) {
  const struct {
    int net_x, net_y, x, y;
  } cases[] = {{164, 36, 100, 100}, {165, 100, 165, 100}, {100, 35, 100, 35}, {36, 165, 100, 165}};
  for (auto c : cases) {
    Player *p = local(100, 100, 2);
    p->net_x = c.net_x;
    p->net_y = c.net_y;
    p->net_updated = true;
    p->think();
    EXPECT_EQ(p->x, c.x) << c.net_x;
    EXPECT_EQ(p->y, c.y) << c.net_y;
    // The flag is cleared whether or not the server position was taken.
    EXPECT_FALSE(p->net_updated);
    p->remove = true;
    object_list_think();
  }
}

TEST_F(Actors, TargetIsTheNearestTargetableObjectInFrontWithin40Pixels) {
  Player *p = local(100, 100, 2);
  p->direction = 2;  // facing down
  // All three are in the same column as the down-facing player. The monster 39 pixels below is in
  // range, the one 40 below is not, and the one above is behind.
  ParticleMonster *near = new ParticleMonster(100, 139, 0);
  ParticleMonster *far = new ParticleMonster(100, 140, 0);
  ParticleMonster *behind = new ParticleMonster(100, 80, 0);
  objects[5] = far;
  // Only the out-of-range monster is in the table so far, so there is no target.
  EXPECT_EQ(p->choose_target(), -1);
  objects[7] = near;
  objects[3] = behind;
  EXPECT_EQ(p->choose_target(), 7);
  // An other player only in PvP mode.
  auto r = record(7, 7, "o");
  OtherPlayer *o = new OtherPlayer(r.data(), (int)r.size());
  o->setx(110);
  o->sety(110);
  // think() runs after each change of pvp_mode before the target is asked for. With PvP on, slot
  // 9, which is closer than the monster 39 pixels away, is chosen.
  o->think();
  EXPECT_EQ(p->choose_target(), 7);
  pvp_mode = true;
  o->think();
  EXPECT_EQ(p->choose_target(), 9);
}

TEST_F(Actors, AttackKeyRequestsOnlyWithATargetAndStartsTheHardDelay) {
  Player *p = local(100, 100, 2);
  player_gates.combat_mode = true;
  hold(KEYMAP_X);
  p->think();
  EXPECT_EQ(p->hard_delay, 0);
  EXPECT_EQ(p->anim_queue.size(), 2u);  // the attack pictures play anyway
  // A monster 20 pixels below the down-facing player gives the attack a target.
  objects[4] = new ParticleMonster(100, 120, 0);
  p->anim_queue.clear();
  p->think();
  EXPECT_EQ(p->hard_delay, 350);
  // While the hard delay runs, the player neither walks nor attacks.
  hold(KEYMAP_DOWN);
  p->think();
  EXPECT_EQ(p->y, 100);
}

TEST_F(Actors, StaminaRisesOnePointEvery30Ticks) {
  Player *p = local(100, 100, 2);
  p->st = 95;
  // Starting from 95, points arrive at ticks 30, 60, 90, 120 and 150. So 149 thinks give 99, the
  // 150th gives 100, and 100 is then held as the cap.
  for (int i = 0; i < 149; i++) p->think();
  EXPECT_EQ(p->st, 99u);
  p->think();
  EXPECT_EQ(p->st, 100u);
  for (int i = 0; i < 100; i++) p->think();
  EXPECT_EQ(p->st, 100u);
}

TEST_F(Actors, AuraShiftsTwoPointsWhileTheSourceHasThem) {
  object_set_player(nullptr);
  aura_target[0] = 100, aura_target[1] = 0, aura_target[2] = 0;
  aura_current[0] = 100, aura_current[1] = 0, aura_current[2] = 0;
  hold(KEYMAP_L);
  hold(KEYMAP_A);
  // With l and a held, the shift points at the first aura value, which already holds all 100.
  // Nothing moves, but aura_updated is still set.
  play_shift_aura();
  EXPECT_EQ(aura_target[0], 100);
  EXPECT_EQ(aura_target[1], 0);
  EXPECT_EQ(aura_target[2], 0);
  EXPECT_TRUE(aura_updated);
  hold(KEYMAP_A, false);
  hold(KEYMAP_X);
  // With x instead, two points pass from the first value to the second. player_follow_aura then
  // moves the current values one point per call toward the target.
  play_shift_aura();
  EXPECT_EQ(aura_target[0], 98);
  EXPECT_EQ(aura_target[1], 2);
  EXPECT_EQ(aura_target[2], 0);
  player_follow_aura();
  EXPECT_EQ(aura_current[0], 99);
  EXPECT_EQ(aura_current[1], 1);
  player_follow_aura();
  EXPECT_EQ(aura_current[0], 98);
  EXPECT_EQ(aura_current[1], 2);
  // Without l nothing shifts.
  aura_updated = false;
  hold(KEYMAP_L, false);
  play_shift_aura();
  EXPECT_EQ(aura_target[0], 98);
  EXPECT_FALSE(aura_updated);
}

TEST_F(Actors, MonsterFacesThePlayerAndWalksToItsServerPosition) {
  Player *p = local(100, 100, 2);
  const struct {
    int mx, my, facing;
  } faces[] = {{100, 60, 2}, {100, 140, 0}, {60, 100, 1}, {140, 100, 3}, {70, 90, 1}};
  for (auto f : faces) {
    ParticleMonster *m = new ParticleMonster(f.mx, f.my, 0);
    m->think();
    EXPECT_EQ(m->direction, f.facing) << f.mx << "," << f.my;
  }
  (void)p;
  ParticleMonster *m = new ParticleMonster(50, 40, 12);
  EXPECT_EQ(m->color, 0);  // an unknown kind shows as kind 0
  m->speed = 2;
  m->net_x = 60;
  std::vector<int> xs;
  for (int i = 0; i < 5; i++) {
    m->think();
    xs.push_back(m->x);
    if (i == 0) {
      EXPECT_EQ(m->direction, 1);  // the walking facing wins over facing the player
    }
  }
  // At speed 2, the monster covers the 10 pixels to its server x of 60 in five ticks.
  EXPECT_EQ(xs, (std::vector<int>{52, 54, 56, 58, 60}));
}

TEST_F(Actors, DyingMonsterLeavesTheTableAndEndsItsCloud) {
  ParticleMonster *killed = new ParticleMonster(50, 40, 3);
  killed->obj_num = 4;
  objects[4] = killed;
  // The monster's constructor appends its cloud last to the object list, so back() is that cloud.
  Object *cloud = object_list.back();
  killed->dead = true;
  object_list_think();
  EXPECT_EQ(objects[4], nullptr);
  EXPECT_FALSE(killed->targetable);
  EXPECT_EQ(cloud->kill_counter, 299);  // it counts down beside the monster

  ParticleMonster *removed = new ParticleMonster(80, 40, 8);
  Object *cloud2 = object_list.back();
  // Setting kill_counter directly also ends the monster. Its cloud's count must not go negative.
  removed->kill_counter = 300;  // what the object-removed message does
  object_list_think();
  EXPECT_GE(cloud2->kill_counter, 0);
}

}  // namespace

namespace {
// Keys typed faster than the ticks: each tick takes the first waiting key, and the
// ones behind it stay waiting in their order.
int _no_key() { return 0; }

TEST_F(Actors, WaitingKeysAreHandledOneATickInTheirOrder) {
  // Without a keyboard driver the library's buffer works through these hooks.
  install_keyboard_hooks(_no_key, _no_key);
  clear_keybuf();
  // Each key code packs the scancode in the high byte and the character in the low byte.
  simulate_keypress(KEY_SPACE << 8 | ' ');
  simulate_keypress(KEY_F6 << 8);
  simulate_keypress(KEY_SPACE << 8 | ' ');
  hp_display_on = true;
  // Each call takes one waiting key. Space turns combat on, then F6 turns the HP display off, then
  // the second space turns combat off, leaving the buffer empty.
  play_run_logic();
  EXPECT_TRUE(combat_mode);
  EXPECT_TRUE(hp_display_on);
  play_run_logic();
  EXPECT_FALSE(hp_display_on);
  EXPECT_TRUE(combat_mode);
  play_run_logic();
  EXPECT_FALSE(combat_mode);
  EXPECT_FALSE(keypressed());
  // hp_display_on is a global, so it is set back on before the test ends.
  hp_display_on = true;
}
}  // namespace

namespace {
// The picture is drawn in two halves around the feet line, mirrored facing left,
// and not at all while an evasion's after-images stand in for it.
TEST_F(Actors, CharacterDrawsInTwoHalvesAroundItsFeet) {
  Player *p = local(100, 100, 2);
  for (int f : {0, 16}) {
    // Frames 0 and 16 are painted colour 10 on the left half and 20 on the right, so a mirrored
    // draw shows colour 20 where 10 would be.
    clear_to_color(p->sprites[f], 0);
    rectfill(p->sprites[f], 0, 0, 15, 31, 10);   // left half
    rectfill(p->sprites[f], 16, 0, 31, 31, 20);  // right half
  }
  cam_x = cam_y = 0;
  const struct {
    int direction;
    bool upper;
    int left_colour, first_row, last_row;
  } cases[] = {{2, true, 10, 84, 99}, {2, false, 10, 100, 115}, {3, true, 20, 84, 99}, {3, false, 20, 100, 115}};
  for (auto c : cases) {
    p->direction = c.direction;
    p->anim_select();
    clear_to_color(buf, 0);
    if (c.upper)
      p->draw_upper();
    else
      p->draw_lower();
    int top = -1, bottom = -1;
    for (int r = 0; r < 200; r++)
      if (getpixel(buf, 100, r)) {
        if (top < 0) top = r;
        bottom = r;
      }
    EXPECT_EQ(top, c.first_row) << c.direction << c.upper;
    EXPECT_EQ(bottom, c.last_row) << c.direction << c.upper;
    EXPECT_EQ(getpixel(buf, 92, c.first_row), c.left_colour);
    // Each pass must leave the clip rectangle whole again.
    EXPECT_EQ(buf->cl, 0);
    EXPECT_EQ(buf->ct, 0);
    EXPECT_EQ(buf->cb, 200);
  }
  // While evading, after-images stand in for the picture, so neither pass draws at the player's
  // column.
  p->evade(30);
  clear_to_color(buf, 0);
  p->draw_upper();
  p->draw_lower();
  EXPECT_EQ(getpixel(buf, 100, 95), 0);
}
}  // namespace

namespace {
TEST_F(Actors, EveryNewPlayerReadsTheKeymapFromTheConfiguration) {
  const char cfg[] = "[keymap]\nup = 30\nb = 40\nr = 41\n";
  // The configuration is read when a player is made, so the override can be dropped right after.
  // Keys it does not name keep their defaults, and the next player, made without it, gets KEY_UP
  // back.
  override_config_data(cfg, (int)strlen(cfg));
  local(0, 0, 2);
  override_config_data(nullptr, 0);
  EXPECT_EQ(keymap[KEYMAP_UP], 30);
  EXPECT_EQ(keymap[KEYMAP_B], 40);
  EXPECT_EQ(keymap[KEYMAP_R], 41);
  EXPECT_EQ(keymap[KEYMAP_X], KEY_Z);  // the rest keep their defaults
  EXPECT_EQ(keymap[KEYMAP_L], KEY_Q);
  local(0, 0, 2);
  EXPECT_EQ(keymap[KEYMAP_UP], KEY_UP);
}
}  // namespace
