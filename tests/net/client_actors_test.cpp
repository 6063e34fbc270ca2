// Players and monsters through the real connection and dispatcher: a scripted server
// logs the client in, sends arrivals, attacks, deaths and removals, and reads back
// the client's attack, chord and position requests.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "actors/monster.h"
#include "actors/player.h"
#include "core/main.h"
#include "net/network.h"
#include "net/packet_handling.h"
#include "states/login.h"
#include "states/play.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"
#include "loopback.h"
#include "test_support.h"
#include "test_system.h"

namespace {

using Bytes = std::vector<unsigned char>;

class ActorsProtocol : public ::testing::Test {
 protected:
  TempDir dir;
  int listener = -1, stream = -1, udp = -1;

  void SetUp() override {
    std::string cmd = "cp -r '" + runtime_dir() + "/gfx' '" + runtime_dir() + "/data' .";
    ASSERT_EQ(system(cmd.c_str()), 0);
    if (!buf) buf = create_bitmap_ex(8, 320, 200);
    fake_seconds += 1000;  // later than any timer an earlier test left
    game_state = GAME_LOGIN;
    network_disabled = false;
    memset((void *)key, 0, KEY_MAX);
    // The server's ports are whatever the system gives; the client reads them from
    // its configuration.
    listener = loopback_bound(SOCK_STREAM, 0);
    udp = loopback_bound(SOCK_DGRAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_GE(udp, 0);
    ASSERT_EQ(listen(listener, 4), 0);
    char cfg[100];
    snprintf(cfg, sizeof cfg, "[network]\ntcp_port = %d\nudp_port = %d\n", loopback_port(listener), loopback_port(udp));
    override_config_data(cfg, (int)strlen(cfg));
    player_init();
    network_init();
  }
  void TearDown() override {
    memset((void *)key, 0, KEY_MAX);
    connected = false;
    reconnect = false;
    if (game_state == GAME_PLAY) play_cleanup();
    network_cleanup();
    for (Object *&o : objects) o = nullptr;
    object_list_cleanup();
    game_state = GAME_LOGIN;
    override_config_data(nullptr, 0);
    for (int fd : {stream, listener, udp})
      if (fd >= 0) close(fd);
  }

  bool tick_until(const std::function<bool()> &pred) {
    for (int i = 0; i < 400; i++) {
      network_update();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  Bytes read_stream() {
    Bytes out;
    unsigned char b[6000];
    while (loopback_readable(stream, 50)) {
      ssize_t n = recv(stream, b, sizeof b, 0);
      if (n <= 0) break;
      out.insert(out.end(), b, b + n);
    }
    return out;
  }
  std::vector<Bytes> read_datagrams() {
    std::vector<Bytes> out;
    unsigned char b[600];
    while (loopback_readable(udp, 50)) {
      ssize_t n = recv(udp, b, sizeof b, 0);
      if (n < 0) break;
      out.emplace_back(b, b + n);
    }
    return out;
  }
  void send(const Bytes &b) {
    ASSERT_EQ(::send(stream, b.data(), b.size(), 0), (ssize_t)b.size());
    ASSERT_TRUE(loopback_readable(tcp_client, 2000));
    network_update();
  }
  static void hold(int entry, bool down = true) { key[keymap[entry]] = down; }

  // Logs in as "abc" and enters play on map 2 as object 1 at tile (10, 8), with
  // 200 of 300 health, 55 stamina and a speed of 10 tiles a second.
  void enter_play() {
    strcpy(login, "abc");  // as typed on the login screen
    network_login("127.0.0.1", "abc", "xyz");
    ASSERT_TRUE(tick_until([&] {
      if (stream < 0 && loopback_readable(listener, 0)) stream = accept(listener, nullptr, nullptr);
      return stream >= 0 && login_packet_sent;
    }));
    read_stream();
    Bytes accept(42, 0);
    accept[0] = 1;
    accept[1 + 4] = 7;                                  // level
    accept[1 + 10] = 200, accept[1 + 12] = 44, accept[1 + 13] = 1;  // hp 200, mhp 300
    accept[1 + 18] = 55;                                // stamina
    accept[1 + 21] = 10, accept[1 + 22] = 8;            // tile
    accept[1 + 23] = 10;                                // tiles per second
    send(accept);
    ASSERT_EQ(game_state, GAME_PLAY);
    ASSERT_NE(player, nullptr);
    send({6, 1, 2, 0, 10, 8, 0});  // map 2, object 1, tile (10, 8)
    ASSERT_TRUE(map_loaded);
    ASSERT_EQ(objects[1], player);
    // Two seconds on: the verification datagram goes out and aims the datagram socket.
    fake_seconds += 2;
    network_update();
    read_stream();
  }
};

TEST_F(ActorsProtocol, LoginArrivalsAttacksDeathsAndRemovals) {
  enter_play();
  Player *me = player_local();
  EXPECT_EQ(player->x, 160);
  EXPECT_EQ(player->y, 128);
  EXPECT_EQ(me->hp, 200u);
  EXPECT_EQ(me->mhp, 300u);
  EXPECT_EQ(me->level, 7u);
  EXPECT_STREQ(me->name, "abc");
  EXPECT_NEAR(player->speed, 10 / 60.0f * 16, 1e-4);

  // A player arrives 30 pixels right of us; a record of 10 bytes is dropped.
  Bytes arrive = {5, 15, 4, 3, 0x21, 0x05, 0, 10, 0, 0, 12, 8, 0x88, 'R', 'o', 'w', 'a'};
  send(arrive);
  send({5, 10, 6, 3, 0, 0, 0, 10, 0, 0, 12, 8});
  auto *other = dynamic_cast<OtherPlayer *>(objects[4]);
  ASSERT_NE(other, nullptr);
  EXPECT_STREQ(other->name, "Rowa");
  EXPECT_EQ(other->x, 192);
  EXPECT_EQ(objects[6], nullptr);

  // A monster of kind 2 arrives 32 pixels below us at 6 tiles a second.
  send({17, 9, 2, 0, 10, 10, 6});
  auto *mon = dynamic_cast<ParticleMonster *>(objects[9]);
  ASSERT_NE(mon, nullptr);
  EXPECT_EQ(mon->color, 2);
  EXPECT_EQ(mon->y, 160);
  EXPECT_FLOAT_EQ(mon->speed, 6 / 60.0f * 16);

  // The monster hits us twice (25 and 5) and misses once.
  send({11, 9, 1, 0x60 | 0x00, 0x05, 25, 0, 5, 0});
  EXPECT_EQ(me->hp, 170u);
  EXPECT_EQ(me->anim_queue.size(), 2u);
  EXPECT_NE(player->evade_counter, 0);

  // We attack it: facing down, combat mode, the x key.
  player_gates.combat_mode = true;
  me->direction = 2;
  hold(KEYMAP_X);
  me->think();
  hold(KEYMAP_X, false);
  EXPECT_EQ(read_stream(), (Bytes{11, 0, 9}));
  EXPECT_EQ(me->hard_delay, 350);

  // Our a-key attack report costs 10 stamina.
  send({11, 1, 9, 0x20 | 0x01, 0x01, 40, 0});
  EXPECT_EQ(me->st, 45u);

  // Its death: the number is free at once, and a message naming it is skipped.
  send({13, 9});
  object_list_think();
  EXPECT_EQ(objects[9], nullptr);
  EXPECT_GT(mon->kill_counter, 0);

  // The other player leaves.
  send({7, 4});
  EXPECT_EQ(objects[4], nullptr);
  EXPECT_EQ(other->kill_counter, 300);
  object_list_think();
  EXPECT_EQ(other->kill_counter, 299);
  EXPECT_TRUE(captured_messages.empty());  // the artwork was found
}

TEST_F(ActorsProtocol, ChordsSendTheirRequestsWithTheSlotRules) {
  enter_play();
  read_stream();
  const struct {
    const char *name;
    bool combat;
    std::vector<int> held;
    int pressed;
    Bytes request;
  } cases[] = {
      {"sit: l then r", false, {KEYMAP_L}, KEYMAP_R, {21}},
      {"sit: r then l", false, {KEYMAP_R}, KEYMAP_L, {21}},
      {"no sit in combat", true, {KEYMAP_L}, KEYMAP_R, {}},
      {"regeneration", true, {KEYMAP_L}, KEYMAP_Y, {22}},
      {"b chord with a", true, {}, KEYMAP_A, {33, 0}},
      {"b chord with x and a direction", true, {KEYMAP_LEFT}, KEYMAP_X, {33, 6}},
      {"b chord with y and a direction", true, {KEYMAP_UP}, KEYMAP_Y, {33, 7}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    combat_mode = c.combat;
    menu_active = false;
    hold_b = c.name[0] == 'b';
    for (int k : c.held) hold(k);
    play_handle_key(keymap[c.pressed] << 8);
    for (int k : c.held) hold(k, false);
    EXPECT_EQ(read_stream(), c.request);
  }

  // Releasing b alone in combat mode: slot 1, or 5 with a direction held.
  combat_mode = true;
  hold(KEYMAP_B);
  play_handle_key(keymap[KEYMAP_B] << 8);
  EXPECT_TRUE(hold_b);
  hold(KEYMAP_B, false);
  hold(KEYMAP_DOWN);
  play_run_logic();
  hold(KEYMAP_DOWN, false);
  EXPECT_FALSE(hold_b);
  EXPECT_EQ(read_stream(), (Bytes{33, 5}));

  // Outside combat mode b opens the menu and arms hold_b; its release sends nothing.
  combat_mode = false;
  hold(KEYMAP_B);
  play_handle_key(keymap[KEYMAP_B] << 8);
  EXPECT_TRUE(menu_active);
  hold(KEYMAP_B, false);
  play_run_logic();
  EXPECT_FALSE(hold_b);
  EXPECT_EQ(read_stream(), Bytes{});
  menu_active = false;

  // F5: one PvP request in any six seconds.
  last_pvp_request = 0;
  EXPECT_EQ(play_handle_key(KEY_F5 << 8), PLAY_KEY_END_TICK);
  fake_seconds += 5;
  EXPECT_EQ(play_handle_key(KEY_F5 << 8), PLAY_KEY_PUT_BACK);
  EXPECT_EQ(read_stream(), (Bytes{10}));
  fake_seconds += 1;
  EXPECT_EQ(play_handle_key(KEY_F5 << 8), PLAY_KEY_END_TICK);
  EXPECT_EQ(read_stream(), (Bytes{10}));
}

TEST_F(ActorsProtocol, WalkingReportsThePositionEveryFifthTick) {
  enter_play();
  tileset = nullptr;  // open ground everywhere
  Player *me = player_local();
  read_datagrams();
  hold(KEYMAP_RIGHT);
  std::vector<int> sent_on;
  for (int t = 1; t <= 11; t++) {
    me->think();
    if (loopback_readable(udp, 20))
      for (const Bytes &d : read_datagrams()) {
        ASSERT_EQ(d.size(), 7u);
        EXPECT_EQ(d[0], 4);
        EXPECT_EQ(d[4] + d[5] + d[6], 100);
        sent_on.push_back(t);
      }
  }
  hold(KEYMAP_RIGHT, false);
  // The first step is reported at once, then every fifth tick.
  EXPECT_EQ(sent_on, (std::vector<int>{1, 6, 11}));
  // Standing still after the last report sends nothing more.
  for (int t = 0; t < 10; t++) me->think();
  EXPECT_TRUE(read_datagrams().empty());
}

}  // namespace
