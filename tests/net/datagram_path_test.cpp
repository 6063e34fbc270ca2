// The real client's network code against the real server bound to every address: positions arrive when the client uses another loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "actors/player.h"
#include "common/mapfile.h"
#include "core/main.h"
#include "net/network.h"
#include "net/server.h"
#include "private_network.h"
#include "states/login.h"
#include "test_support.h"
#include "test_system.h"
#include "world/map.h"
#include "world/object.h"

namespace {


class DatagramPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client speaks to the protocol's fixed ports, which are free only on a
    // loopback of this process's own.
    if (!private_network_active()) GTEST_SKIP() << "needs a private network namespace (root or user namespaces)";
    MapFile m;
    m.tileset = "test";
    m.w = m.h = 8;
    for (auto &l : m.layers) l.assign(64, 0);
    m.layers[0].assign(64, 1);
    std::vector<uint8_t> bytes = mapfile_write(m);
    dir.write("data/maps/0.map", std::string(bytes.begin(), bytes.end()));
    dir.write("data/world.txt", "start 0 2 2\n");

    tolvar::ServerConfig cfg;
    cfg.address = "0.0.0.0";  // every address, the loopback ones included
    cfg.tcp_port = TCP_PORT;
    cfg.udp_port = UDP_PORT;
    cfg.game_dir = dir.path();
    cfg.data_dir = dir.path() + "/db";
    cfg.auto_register = true;
    cfg.log_level = "warn";
    server = std::make_unique<tolvar::Server>(cfg);
    server->world().set_tile_type_loader([](const std::string &, uint8_t types[256]) {
      memset(types, 0, 256);
      return true;
    });
    std::string error;
    ASSERT_TRUE(server->start(error)) << error;

    fake_seconds = 2000000;  // the client's clock
    game_state = GAME_LOGIN;
    network_disabled = false;
    network_init();  // the login makes the local player
  }

  void TearDown() override {
    if (!server) return;
    connected = false;
    reconnect = false;
    network_cleanup();
    for (Object *&o : objects) o = nullptr;
    object_list_cleanup();
    player = nullptr;
    game_state = GAME_LOGIN;
  }

  // Client and server take turns, a tick each, the client's clock a second
  // ahead every `seconds_every` turns; true once `done` holds. The password
  // hash and the client's name lookup run on threads, so real time passes too.
  bool run_until(const std::function<bool()> &done, int seconds_every = 60) {
    for (int turn = 0; turn < 3000; turn++) {
      if (turn % seconds_every == 0) fake_seconds++;
      network_update();
      server_now += 17;
      server->tick(server_now);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  TempDir dir;
  std::unique_ptr<tolvar::Server> server;
  int64_t server_now = 5000000;
};

TEST_F(DatagramPath, WildcardServerAnswersFromTheAddressTheClientUsed) {
  // 127.0.1.1 is a loopback address, but not the one the system answers from
  // unless told to.
  network_login("127.0.1.1", "ann", "secret");
  ASSERT_TRUE(run_until([] { return game_state == GAME_PLAY && map_loaded; })) << message;
  ASSERT_EQ(objects[player->obj_num], player);
  // The verification datagram goes out every two seconds until message 8.
  ASSERT_TRUE(run_until([] { return !udp_try_connection; }, 30));
  player->net_updated = false;
  ASSERT_TRUE(run_until([] { return player->net_updated; })) << "no position datagram got through";
  EXPECT_EQ(player->net_x, 32);
  EXPECT_EQ(player->net_y, 32);

  // The other way: the client's position reaches the server and comes back.
  player->net_updated = false;
  network_send_position(40, 36, aura_target);
  ASSERT_TRUE(run_until([] { return player->net_updated && player->net_x == 40; }));
  EXPECT_EQ(player->net_y, 36);
}

}  // namespace
