// The client's connection code against a scripted server on free loopback ports.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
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

#include "states/login.h"
#include "core/main.h"
#include "world/map.h"
#include "net/network.h"
#include "world/object.h"
#include "net/packet_handling.h"
#include "actors/player.h"
#include "loopback.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every message the dispatcher hands on, through the handlers the modules above
// the network register.
std::vector<Bytes> observed;
void _observe(const unsigned char *m, int size) { observed.emplace_back(m, m + size); }
void _observe_all() {
  for (int t = 0; t < 256; t++) packet_set_handler(t, _observe);
}

struct Dummy : Object {
  void think() override {}
};

// The game server's side: a stream port and a datagram port that the system chose,
// held from the start (a connect to the stream port is refused until it listens),
// and the accepted stream. The client is pointed at them through its configuration.
class ScriptedServer {
 public:
  int listener = -1, stream = -1, udp = -1;
  int tcp_port = 0, udp_port = 0;

  ScriptedServer() {
    listener = loopback_bound(SOCK_STREAM, 0);
    udp = loopback_bound(SOCK_DGRAM, 0);
    tcp_port = loopback_port(listener);
    udp_port = loopback_port(udp);
    char cfg[100];
    snprintf(cfg, sizeof cfg, "[network]\ntcp_port = %d\nudp_port = %d\n", tcp_port, udp_port);
    override_config_data(cfg, (int)strlen(cfg));
  }
  void listen_tcp() { ASSERT_EQ(listen(listener, 4), 0); }
  void open_udp() { ASSERT_GE(udp, 0); }
  ~ScriptedServer() {
    override_config_data(nullptr, 0);
    for (int fd : {stream, listener, udp})
      if (fd >= 0) close(fd);
  }
  bool accept_client(int ms) {
    if (!loopback_readable(listener, ms)) return false;
    stream = accept(listener, nullptr, nullptr);
    return stream >= 0;
  }
  Bytes read_stream() {
    Bytes out;
    unsigned char b[6000];
    while (stream >= 0 && loopback_readable(stream, 50)) {
      ssize_t n = recv(stream, b, sizeof b, 0);
      if (n <= 0) break;
      out.insert(out.end(), b, b + n);
    }
    return out;
  }
  std::vector<Bytes> read_datagrams() {
    std::vector<Bytes> out;
    unsigned char b[6000];
    while (loopback_readable(udp, 50)) {
      ssize_t n = recv(udp, b, sizeof b, 0);
      if (n < 0) break;
      out.emplace_back(b, b + n);
    }
    return out;
  }
  void send(const Bytes &b) { ASSERT_EQ(::send(stream, b.data(), b.size(), 0), (ssize_t)b.size()); }
};

class ClientNetwork : public ::testing::Test {
 protected:
  TempDir dir;  // the packet log lands here
  ScriptedServer server;

  void SetUp() override {
    _observe_all();
    observed.clear();
    game_state = GAME_LOGIN;
    udp_try_connection = false;
    network_disabled = false;
    reconnect = false;
    network_init();
  }
  void TearDown() override {
    connected = false;
    reconnect = false;
    for (int t = 0; t < 256; t++) packet_set_handler(t, nullptr);
    network_cleanup();
    for (Object *&o : objects) o = nullptr;
    object_list_cleanup();
    player = nullptr;
    game_state = GAME_LOGIN;
  }

  // Ticks (one second of the clock apart when `advance`) until pred holds; the lookup
  // runs on its own thread, so real time passes too.
  bool tick_until(const std::function<bool()> &pred, bool advance = false) {
    for (int i = 0; i < 400; i++) {
      if (advance) fake_seconds++;
      network_update();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Logs in to the scripted server as "abc"/"xyz" and takes the ping and login off.
  void log_in() {
    server.listen_tcp();
    network_login("127.0.0.1", "abc", "xyz");
    ASSERT_TRUE(tick_until([&] { return server.stream >= 0 || server.accept_client(0); }));
    ASSERT_TRUE(tick_until([&] { return login_packet_sent; }));
    Bytes got = server.read_stream();
    ASSERT_EQ(got.size(), 10u);
  }

  // One tick once the client's stream has something to read.
  void tick_when_readable() {
    ASSERT_TRUE(loopback_readable(tcp_client, 2000));
    network_update();
  }
};

TEST_F(ClientNetwork, NoServerGivesAttemptLinesFiveSecondsApartMarkedO) {
  network_login("127.0.0.1", "abc", "xyz");
  EXPECT_STREQ(message, "Connecting to 127.0.0.1...");
  ASSERT_TRUE(tick_until([] { return strstr(message, "#1") != nullptr; }));
  std::vector<std::pair<long, std::string>> lines{{(long)fake_seconds, message}};
  for (int s = 0; s < 12; s++) {
    fake_seconds++;
    for (int t = 0; t < 3; t++) network_update();
    if (lines.back().second != message) lines.push_back({(long)fake_seconds, message});
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].second, "Connection attempt #1... (O)");
  EXPECT_EQ(lines[1].second, "Connection attempt #2... (O)");
  EXPECT_EQ(lines[2].second, "Connection attempt #3... (O)");
  EXPECT_EQ(lines[1].first - lines[0].first, 5);
  EXPECT_EQ(lines[2].first - lines[1].first, 5);

  // A new login counts from 1 again.
  network_login("127.0.0.1", "abc", "xyz");
  ASSERT_TRUE(tick_until([] { return strstr(message, "attempt") != nullptr; }));
  EXPECT_STREQ(message, "Connection attempt #1... (O)");
}

TEST_F(ClientNetwork, FirstWriteIsThePingAndTheLoginFollowsInTheSameTick) {
  server.listen_tcp();
  network_login("127.0.0.1", "abc", "xyz");
  // Tick until the ping got through; that same tick must have sent the login.
  ASSERT_TRUE(tick_until([&] {
    server.accept_client(0);
    return !reconnect;
  }));
  EXPECT_TRUE(login_packet_sent);
  EXPECT_STREQ(message, "Connected, waiting for character data...");
  if (server.stream < 0) {
    ASSERT_TRUE(server.accept_client(1000));
  }
  Bytes got = server.read_stream();
  EXPECT_EQ(got, (Bytes{0, 1, 'a', 'b', 'c', 32, 'x', 'y', 'z', 0}));
}

TEST_F(ClientNetwork, PingsAreFourSecondsApartAndTheReplySetsCurrentPing) {
  log_in();
  std::vector<long> ping_seconds;
  for (int s = 0; s < 13; s++) {
    fake_seconds++;
    network_update();
    Bytes got = server.read_stream();
    for (unsigned char b : got) {
      ASSERT_EQ(b, 0);
      ping_seconds.push_back((long)fake_seconds);
    }
  }
  ASSERT_EQ(ping_seconds.size(), 3u);
  EXPECT_EQ(ping_seconds[1] - ping_seconds[0], 4);
  EXPECT_EQ(ping_seconds[2] - ping_seconds[1], 4);

  current_ping = -1;
  server.send({0});
  tick_when_readable();
  EXPECT_GE(current_ping, 0);
  EXPECT_LT(current_ping, 60000);
}

TEST_F(ClientNetwork, VerificationDatagramsCarryTheCodeUntilMessage8) {
  server.open_udp();
  log_in();
  Bytes accept(42, 0);
  accept[0] = 1;
  accept[1] = 0xFE, accept[2] = 0x01, accept[3] = 0x80, accept[4] = 0xFF;  // negative as signed
  server.send(accept);
  tick_when_readable();
  EXPECT_EQ(game_state, GAME_PLAY);
  EXPECT_TRUE(udp_try_connection);

  std::vector<long> sent_at;
  for (int s = 0; s < 6; s++) {
    fake_seconds++;
    network_update();
    for (const Bytes &d : server.read_datagrams()) {
      EXPECT_EQ(d, (Bytes{1, 0xFE, 0x01, 0x80, 0xFF}));
      sent_at.push_back((long)fake_seconds);
    }
  }
  ASSERT_GE(sent_at.size(), 3u);
  for (size_t i = 1; i < sent_at.size(); i++) EXPECT_EQ(sent_at[i] - sent_at[i - 1], 2);

  server.send({8});
  tick_when_readable();
  EXPECT_FALSE(udp_try_connection);
  server.read_datagrams();
  for (int s = 0; s < 6; s++) {
    fake_seconds++;
    network_update();
  }
  EXPECT_TRUE(server.read_datagrams().empty());
}

TEST_F(ClientNetwork, ServerTextOnTheLoginScreenEndsTheLinkAndStaysShown) {
  log_in();
  server.send({2, 12, 'B', 'a', 'd', ' ', 'p', 'a', 's', 's', 'w', 'o', 'r', 'd'});
  tick_when_readable();
  EXPECT_STREQ(message, "Bad password");
  EXPECT_FALSE(connected);
  EXPECT_EQ(server.read_stream(), (Bytes{9}));  // the client's goodbye
}

TEST_F(ClientNetwork, PingReplyHealthAndEnergyInOneChunkAreHandledInOneTick) {
  log_in();
  game_state = GAME_PLAY;
  server.send({0, 14, 10, 0, 20, 0, 23, 50});
  tick_when_readable();
  ASSERT_EQ(observed.size(), 3u);
  EXPECT_EQ(observed[0], (Bytes{0}));
  EXPECT_EQ(observed[1], (Bytes{14, 10, 0, 20, 0}));
  EXPECT_EQ(observed[2], (Bytes{23, 50}));
}

// Every stream, fed in pieces of every size from 1 byte up, is handled as the same
// messages in the same order.
TEST_F(ClientNetwork, StreamSplitAnywhereGivesTheSameMessages) {
  log_in();
  game_state = GAME_PLAY;
  Object *a = new Dummy, *b = new Dummy;
  objects[3] = a;
  objects[4] = b;
  b->obj_num = 4;
  player = b;

  struct Case {
    const char *name;
    std::vector<Bytes> messages;
  };
  const std::vector<Case> cases = {
      {"short fixed sizes", {{0}, {24, 77}, {14, 1, 2, 3, 4}, {23, 9}, {13, 3}, {22}}},
      {"counted texts and records",
       {{3, 3, 5, 'h', 'e', 'l', 'l', 'o'}, {2, 3, 'a', 'b', 'c'}, {5, 0}, {25, 1, 2, 0, 1, 1, 0, 0, 0, 7, 8, 2, 0, 0, 0}}},
      {"attack with knock-back and level-ups",
       {{11, 3, 4, 0x70, 0x05, 7, 7, 1, 0, 2, 0}, {18, 4, 0, 3}, {18, 3}, {11, 4, 3, 0x20, 0x00}}},
      {"hotkey list of mixed slots",
       {{34, 1, 5, 0, 0, 0, 1, 6, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 9, 1, 0}, {26, 2}}},
  };
  for (const Case &c : cases) {
    Bytes stream;
    for (const Bytes &m : c.messages) stream.insert(stream.end(), m.begin(), m.end());
    for (size_t piece = 1; piece <= stream.size(); piece++) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      observed.clear();
      a->dead = false;
      for (size_t at = 0; at < stream.size(); at += piece) {
        size_t n = std::min(piece, stream.size() - at);
        server.send(Bytes(stream.begin() + at, stream.begin() + at + n));
        tick_when_readable();
      }
      EXPECT_EQ(observed, c.messages);
    }
  }
  EXPECT_TRUE(captured_messages.empty());
}

// Position datagrams move objects only when they come from the server's datagram port.
TEST_F(ClientNetwork, PositionDatagramFromAForeignSourceIsDropped) {
  server.open_udp();
  log_in();
  game_state = GAME_PLAY;
  map_num = 2;
  Object *o = new Dummy;
  objects[7] = o;
  int client_port = nlGetLocalPort(udp_client);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(client_port);
  const unsigned char dgram[] = {4, 2, 0, 7, 10, 20, 0x53};

  int stranger = loopback_bound(SOCK_DGRAM, 0);
  ASSERT_GE(stranger, 0);
  sendto(stranger, dgram, sizeof dgram, 0, (sockaddr *)&to, sizeof to);
  close(stranger);
  ASSERT_TRUE(loopback_readable(udp_client, 2000));
  network_update();
  EXPECT_FALSE(o->net_updated);

  sendto(server.udp, dgram, sizeof dgram, 0, (sockaddr *)&to, sizeof to);
  ASSERT_TRUE(loopback_readable(udp_client, 2000));
  network_update();
  EXPECT_TRUE(o->net_updated);
  EXPECT_EQ(o->net_x, 10 * 16 + 3 - 8);
  EXPECT_EQ(o->net_y, 20 * 16 + 5 - 8);
}

}  // namespace

namespace {

// Leaving the game with Escape: the server gets the goodbye and the login screen
// says "Disconnected.", not that the connection was lost.
TEST_F(ClientNetwork, LeavingPlayIsADisconnectNotALoss) {
  maindata = load_datafile((runtime_dir() + "/gfx/main.dat").c_str());
  ASSERT_NE(maindata, nullptr);
  buf = create_bitmap_ex(8, 320, 200);
  screen = create_bitmap_ex(8, 320, 240);
  main_set_state(GAME_LOGIN);
  log_in();
  Bytes accept(42, 0);
  accept[0] = 1;
  server.send(accept);
  tick_when_readable();
  ASSERT_EQ(game_state, GAME_PLAY);

  main_set_state(GAME_LOGIN);  // Escape
  EXPECT_STREQ(message, "Disconnected.");
  EXPECT_FALSE(connected);
  EXPECT_FALSE(udp_try_connection);
  EXPECT_EQ(server.read_stream(), (Bytes{9}));

  login_cleanup();
  destroy_bitmap(buf);
  destroy_bitmap(screen);
  buf = screen = nullptr;
  unload_datafile(maindata);
  maindata = nullptr;
}

// Quitting while the client keeps trying to connect makes no new attempt on the
// way out.
TEST_F(ClientNetwork, QuittingDuringConnectionAttemptsMakesNoNewOne) {
  network_login("127.0.0.1", "abc", "xyz");
  ASSERT_TRUE(tick_until([] { return strstr(message, "#1") != nullptr; }));
  server.listen_tcp();  // a server that would take a new connection now
  fake_seconds += 10;   // the next attempt is long due
  network_cleanup();
  EXPECT_STREQ(message, "Connection attempt #1... (O)");
  EXPECT_FALSE(server.accept_client(300)) << "a connection was made at exit";
}

}  // namespace

namespace {

// A program the client starts (the message box) must not inherit its sockets.
TEST_F(ClientNetwork, SocketsAreCloseOnExec) {
  for (NLsocket s : {tcp_client, udp_client}) {
    int flags = fcntl(s, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_TRUE(flags & FD_CLOEXEC) << s;
  }
}

}  // namespace
