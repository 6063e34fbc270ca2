// The server under abuse over loopback, ticked by the test on a fake clock: floods, slow logins, guessing rounds, odd chat bytes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "common/mapfile.h"
#include "common/protocol.h"
#include "net/auth.h"
#include "net/server.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes login_msg(const std::string &name, const std::string &password) {
  Bytes b(LOGIN_PACKET_SIZE);
  b.resize((size_t)login_request_encode(b.data(), name.c_str(), password.c_str()));
  return b;
}

std::string text_of(const Bytes &m) { return m.size() > 2 && m[0] == SMSG_TEXT ? std::string(m.begin() + 2, m.end()) : ""; }

// A server in this thread, ticked by hand on a clock of its own.
class TickedServer {
 public:
  explicit TickedServer(const TempDir &dir, const std::function<void(tolvar::ServerConfig &)> &tweak = nullptr) {
    MapFile m;
    m.tileset = "test";
    m.w = 16;
    m.h = 6;
    for (auto &l : m.layers) l.assign(96, 0);
    m.layers[0].assign(96, 1);
    Bytes map = mapfile_write(m);
    dir.write("game/data/maps/0.map", std::string(map.begin(), map.end()));
    dir.write("game/data/world.txt", "start 0 2 2\n");
    cfg.address = "0.0.0.0";
    cfg.tcp_port = 0;
    cfg.udp_port = 0;
    cfg.game_dir = dir.path() + "/game";
    cfg.data_dir = dir.path() + "/db";
    cfg.auto_register = true;
    cfg.log_level = "error";
    if (tweak) tweak(cfg);
    server = std::make_unique<tolvar::Server>(cfg);
    server->world().set_tile_type_loader([](const std::string &, uint8_t types[256]) {
      memset(types, 0, 256);
      return true;
    });
    std::string error;
    started = server->start(error);
    EXPECT_TRUE(started) << error;
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      ticks++;
      server->tick(1000000 + ticks * 1000 / tolvar::TICKS_PER_SECOND);
    }
  }

  tolvar::ServerConfig cfg;
  std::unique_ptr<tolvar::Server> server;
  bool started = false;
  int64_t ticks = 0;
};

// A scripted client: a stream and a datagram socket, read without waiting.
class Peer {
 public:
  Peer(const TickedServer &s, const char *local_ip = "127.0.0.1") {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, local_ip, &a.sin_addr);
    tcp_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;  // each request goes out at once, as the fake clock runs faster than the real one
    setsockopt(tcp_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bind(tcp_, (sockaddr *)&a, sizeof a);
    udp_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bind(udp_, (sockaddr *)&a, sizeof a);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)s.server->tcp_port());
    connected_ = connect(tcp_, (sockaddr *)&a, sizeof a) == 0;
    fcntl(tcp_, F_SETFL, O_NONBLOCK);
    a.sin_port = htons((uint16_t)s.server->udp_port());
    connect(udp_, (sockaddr *)&a, sizeof a);
  }
  ~Peer() { hang_up(); }
  void hang_up() {
    if (tcp_ >= 0) close(tcp_), close(udp_);
    tcp_ = udp_ = -1;
  }

  // Everything or nothing: a short write here would be a broken test.
  void send(const Bytes &b) {
    size_t at = 0;
    while (at < b.size()) {
      ssize_t n = ::send(tcp_, b.data() + at, b.size() - at, MSG_NOSIGNAL);
      if (n > 0) at += (size_t)n;
      else if (errno == EAGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      else return;
    }
  }
  // As much as the socket takes now; the bytes written.
  size_t send_some(const uint8_t *data, size_t len) {
    ssize_t n = ::send(tcp_, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    return n > 0 ? (size_t)n : 0;
  }
  void send_udp(const Bytes &b) { ::send(udp_, b.data(), b.size(), 0); }

  // Every whole message that has arrived.
  std::vector<Bytes> take() {
    uint8_t tmp[65536];
    for (;;) {
      ssize_t r = recv(tcp_, tmp, sizeof tmp, MSG_DONTWAIT);
      if (r > 0) {
        buf_.insert(buf_.end(), tmp, tmp + r);
        continue;
      }
      if (r == 0) eof_ = true;
      break;
    }
    std::vector<Bytes> out;
    for (;;) {
      int n = wire_message_size(buf_.data(), buf_.size(), obj);
      if (n <= 0) break;
      out.emplace_back(buf_.begin(), buf_.begin() + n);
      buf_.erase(buf_.begin(), buf_.begin() + n);
    }
    return out;
  }
  // Position datagrams that have arrived.
  int datagrams() {
    int n = 0;
    uint8_t d[2048];
    while (recv(udp_, d, sizeof d, MSG_DONTWAIT) > 0) n++;
    return n;
  }
  bool closed() {
    take();
    return eof_;
  }
  bool connected() const { return connected_; }

  int obj = -1;
  uint32_t code = 0;

 private:
  int tcp_ = -1, udp_ = -1;
  bool connected_ = false, eof_ = false;
  Bytes buf_;
};

// Ticks until `done` holds (the password hash runs on a thread: real time passes too).
bool tick_until(TickedServer &s, const std::function<bool()> &done) {
  for (int i = 0; i < 5000; i++) {
    s.tick();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Logs in and proves the datagram path; the messages seen on the way stay unread.
void play(TickedServer &s, Peer &p, const std::string &name) {
  p.send(login_msg(name, "secret"));
  std::vector<Bytes> got;
  ASSERT_TRUE(tick_until(s, [&] {
    for (Bytes &m : p.take()) {
      if (m[0] == SMSG_LOGIN_ACCEPTED) p.code = (uint32_t)m[1] | m[2] << 8 | m[3] << 16 | (uint32_t)m[4] << 24;
      if (m[0] == SMSG_MAP_CHANGE) p.obj = m[1];
      got.push_back(m);
    }
    return p.obj >= 0;
  })) << name << " did not get in";
  Bytes verify(VERIFY_DATAGRAM_SIZE);
  verify_datagram_encode(verify.data(), p.code);
  p.send_udp(verify);
  ASSERT_TRUE(tick_until(s, [&] {
    for (Bytes &m : p.take())
      if (m[0] == SMSG_UDP_CONFIRMED) return true;
    return false;
  }));
}

void move(Peer &p, int x, int y) {
  const signed char aura[3] = {33, 33, 34};
  Bytes d(POSITION_DATAGRAM_SIZE);
  position_datagram_encode(d.data(), x, y, aura);
  p.send_udp(d);
}

void add_account(const TempDir &dir, const std::string &name, const std::string &password) {
  mkdir((dir.path() + "/db").c_str(), 0700);
  tolvar::Storage db;
  std::string error;
  ASSERT_TRUE(db.open(dir.path() + "/db/tolvar.db", error)) << error;
  tolvar::Character ch;
  ch.x = ch.y = 32;
  int64_t id;
  ASSERT_TRUE(db.create_account(name, tolvar::password_hash(password), ch, id));
}

// One connection floods while ann pings every 100 ms and walks, and bob watches:
// ann's answers come within the tick, bob's positions keep their 12 a second,
// the flood is handled a share at a time, and the flooder is dropped.
TEST(ServerAbuse, AFloodingConnectionNeitherStallsNorStarvesTheOthers) {
  struct Flood {
    const char *what;
    bool logs_in;
    Bytes unit;         // repeated...
    size_t total;       // ...to this many bytes
    int dropped_within;  // ticks
  } floods[] = {
      {"1 MB of pings", false, Bytes{CMSG_PING}, 1 << 20, 5 * 60 + 2},
      {"500 k chat lines", true, Bytes{CMSG_CHAT, 'a'}, 2 * 524288, 2},
  };
  for (const Flood &f : floods) {
    SCOPED_TRACE(f.what);
    TempDir dir;
    TickedServer s(dir);
    ASSERT_TRUE(s.started);
    Peer ann(s), bob(s), flooder(s);
    play(s, ann, "ann");
    play(s, bob, "bob");
    if (f.logs_in) play(s, flooder, "mallory");
    ann.take(), bob.take(), flooder.take();
    bob.datagrams();

    Bytes flood;
    while (flood.size() < 64 * 1024) flood.insert(flood.end(), f.unit.begin(), f.unit.end());
    size_t sent = 0;
    int worst_reply = 0, replies = 0, flood_answers = 0, flood_ticks = 0, chat_seen = 0;
    int64_t ping_tick = -1, dropped_at = -1;
    std::vector<int> positions_per_second;
    int positions = 0;
    bool counting = false;
    const int start = (int)s.ticks;
    for (int t = 0; t < 8 * 60; t++) {
      if (dropped_at < 0) {
        while (sent < f.total) {
          size_t n = flooder.send_some(flood.data() + sent % f.unit.size(),
                                       std::min(flood.size() - f.unit.size(), f.total - sent));
          if (n == 0) break;
          sent += n;
        }
      }
      if (t % 6 == 0 && ping_tick < 0) {
        ann.send({CMSG_PING});
        ping_tick = s.ticks;
      }
      // A step right after each broadcast keeps the map changing for the next one.
      if (s.ticks % 5 == 0) move(ann, 32 + (int)(s.ticks / 5) % 2, 32);
      // The fake clock would outrun the loopback; a few milliseconds a tick let
      // what was sent arrive even on a busy machine.
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      s.tick();
      for (const Bytes &m : ann.take()) {
        if (m[0] != SMSG_PING_REPLY || ping_tick < 0) continue;
        worst_reply = std::max(worst_reply, (int)(s.ticks - ping_tick));
        replies++;
        ping_tick = -1;
      }
      for (const Bytes &m : bob.take()) chat_seen += m[0] == SMSG_CHAT;
      if (dropped_at < 0) {
        // Answers to the flood arrive at most a share a tick (counted over the
        // whole flood, so that one delivered late does not look like two shares).
        flood_answers += (int)flooder.take().size();
        flood_ticks++;
        EXPECT_LE(flood_answers, flood_ticks * s.cfg.request_budget);
        if (flooder.closed()) dropped_at = s.ticks - start;
      }
      // Seconds counted between broadcasts (which fall on every fifth tick), so
      // a datagram a moment late still falls in its own second.
      positions += bob.datagrams();
      if (s.ticks % 60 == 2) {
        if (counting) positions_per_second.push_back(positions);
        positions = 0;
        counting = true;
      }
    }
    EXPECT_GE(replies, 8 * 10 - 1);
    EXPECT_LE(worst_reply, 12);  // 200 ms of the game's time
    // Twelve a second; a step that reaches the loopback a few ticks late (on a
    // busy machine the fake clock outruns it) leaves one window without a change.
    EXPECT_GE(positions_per_second.size(), 7u);
    int total = 0;
    for (int n : positions_per_second) {
      EXPECT_GE(n, 11);
      EXPECT_LE(n, 12);
      total += n;
    }
    EXPECT_GE(total, 12 * (int)positions_per_second.size() - 2);
    EXPECT_LE(chat_seen, s.cfg.chat_burst);
    EXPECT_GE(dropped_at, 0) << "the flooder was never dropped";
    EXPECT_LE(dropped_at, f.dropped_within);
  }
}

// Connections from one address that sit on an unfinished login cannot fill the
// server: past a few, that address is refused and others still get in.
TEST(ServerAbuse, SlowLoginsFromOneAddressAreCappedAndLockNobodyOut) {
  TempDir dir;
  TickedServer s(dir, [](tolvar::ServerConfig &cfg) { cfg.max_clients = 8; });
  ASSERT_TRUE(s.started);
  std::vector<std::unique_ptr<Peer>> slow;
  for (int i = 0; i < 12; i++) {
    slow.push_back(std::make_unique<Peer>(s));
    slow.back()->send({CMSG_LOGIN});  // one byte of a login, and no more
    s.tick();
  }
  s.tick(3);
  int open = 0;
  for (auto &p : slow) {
    std::vector<Bytes> got = p->take();
    if (!p->closed()) {
      open++;
      continue;
    }
    // Refused with the reason, or (past the refusals the server still answers) just closed.
    if (!got.empty()) {
      EXPECT_EQ(text_of(got[0]), "Too many connections from your address. Please try again later.");
    }
  }
  EXPECT_EQ(open, s.cfg.max_pending_per_address);
  Peer other(s, "127.0.0.2");
  play(s, other, "ann");
  ASSERT_GE(other.obj, 0);
  // One of the slow ones gives up: its address may try again.
  for (auto &p : slow) {
    if (!p->closed()) {
      p->hang_up();
      break;
    }
  }
  s.tick(2);
  Peer again(s);
  s.tick(2);
  EXPECT_FALSE(again.closed());
}

// Rounds of connect, guess, hang up: the password queue stays short, every
// attempt counts toward the lockout, and a real login elsewhere gets in at once.
TEST(ServerAbuse, GuessingRoundsThatHangUpStillCountAndCannotFillTheQueue) {
  TempDir dir;
  add_account(dir, "ann", "secret");
  TickedServer s(dir, [](tolvar::ServerConfig &cfg) {
    cfg.auto_register = false;
    cfg.login_max_failures = 5;
  });
  ASSERT_TRUE(s.started);
  int most_pending = 0;
  for (int round = 0; round < 300; round++) {
    Peer p(s);
    p.send(login_msg("ann", "wrong" + std::to_string(round)));
    s.tick();
    most_pending = std::max(most_pending, s.server->pending_logins());
    p.hang_up();
    s.tick();
  }
  EXPECT_LE(most_pending, s.cfg.max_hash_jobs_per_address);
  // The guesses were counted though nobody waited for their answers...
  Peer guesser(s);
  guesser.send(login_msg("bob", "wrong"));
  std::vector<Bytes> got;
  ASSERT_TRUE(tick_until(s, [&] {
    for (Bytes &m : guesser.take()) got.push_back(m);
    return guesser.closed();
  }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(text_of(got[0]), "Too many failed logins. Please wait a minute and try again.");
  // ...and ann, from elsewhere, waits behind at most the few already queued.
  EXPECT_LE(s.server->pending_logins(), s.cfg.max_hash_jobs_per_address);
  Peer ann(s, "127.0.0.2");
  ann.send(login_msg("ann", "secret"));
  ASSERT_TRUE(tick_until(s, [&] {
    for (Bytes &m : ann.take())
      if (m[0] == SMSG_LOGIN_ACCEPTED) return true;
    return false;
  }));
}

// A chat line ends at the first control byte, a tab too: what follows is the
// next message, here the goodbye.
TEST(ServerAbuse, AChatLineEndsAtItsFirstControlByte) {
  TempDir dir;
  TickedServer s(dir);
  ASSERT_TRUE(s.started);
  Peer ann(s), bob(s);
  play(s, ann, "ann");
  play(s, bob, "bob");
  bob.take();
  ann.send({CMSG_CHAT, 'h', 'i', 0x09});
  s.tick(2);
  std::vector<Bytes> got = bob.take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Bytes{SMSG_CHAT, (uint8_t)ann.obj, 2, 'h', 'i'}));
  EXPECT_EQ(got[1], (Bytes{SMSG_OBJECT_REMOVED, (uint8_t)ann.obj}));
  EXPECT_TRUE(ann.closed());
}

}  // namespace
