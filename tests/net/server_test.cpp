// The server driven by scripted clients over loopback: byte-exact messages both ways.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include "common/protocol.h"
#include <sqlite3.h>
#include "net/server.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int WAIT_MS = 20000;  // how long a scripted client waits for an answer before giving up (a slow machine hashes slowly)

Bytes bytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back((uint8_t)x);
  return b;
}

Bytes with_text(Bytes b, const std::string &s) {
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Map file bytes: tileset name line, size, three layers (middle and upper empty).
std::string map_file(const std::string &tileset, int w, int h, const std::vector<std::string> &rows) {
  std::string s = tileset + "\n";
  s += (char)w;
  s += (char)h;
  for (const std::string &r : rows)
    for (char c : r) s += (char)(c == '#' ? 2 : 1);
  s += std::string((size_t)w * h * 2, '\0');
  return s;
}

// A small world: map 0 is 16 by 6 with a wall at column 3, rows 3 to 5, and a
// portal at (5, 2) to map 1 (6 by 6, flags 1) at (3, 3). Tile 2 is a wall.
void write_world(const TempDir &dir) {
  dir.write("game/data/maps/0.map", map_file("test", 16, 6,
                                             {"................", "................", "................",
                                              "...#............", "...#............", "...#............"}));
  dir.write("game/data/maps/1.map", map_file("test", 6, 6, {"......", "......", "......", "......", "......", "......"}));
  dir.write("game/data/world.txt", "# test world\nstart 0 2 2\nportal 0 5 2 1 3 3\nflags 1 1\n");
}

class ServerRunner {
 public:
  ServerRunner(const TempDir &dir, std::function<void(tolvar::ServerConfig &)> tweak = nullptr) {
    cfg_.address = "127.0.0.1";
    cfg_.tcp_port = 0;  // the kernel picks free ports, so tests run side by side
    cfg_.udp_port = 0;
    cfg_.game_dir = dir.path() + "/game";
    cfg_.data_dir = dir.path() + "/db";
    cfg_.auto_register = true;
    cfg_.day_length = 100000;
    cfg_.start_time = 128;
    cfg_.log_level = "warn";
    if (tweak) tweak(cfg_);
    start();
  }
  ~ServerRunner() { stop(); }
  void start() {
    std::string error;
    server_ = std::make_unique<tolvar::Server>(cfg_);
    server_->world().set_tile_type_loader([](const std::string &, uint8_t types[256]) {
      memset(types, 0, 256);
      types[2] = TILE_BLOCKED;
      return true;
    });
    if (!server_->start(error)) server_.reset();
    ASSERT_TRUE(server_) << error;
    tcp_port_ = server_->tcp_port();
    udp_port_ = server_->udp_port();
    thread_ = std::thread([this] { server_->run(); });
  }
  void stop() {
    if (!server_) return;
    server_->request_stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }
  const tolvar::ServerConfig &config() const { return cfg_; }
  int tcp_port() const { return tcp_port_; }
  int udp_port() const { return udp_port_; }

 private:
  tolvar::ServerConfig cfg_;
  int tcp_port_ = 0, udp_port_ = 0;
  std::unique_ptr<tolvar::Server> server_;
  std::thread thread_;
};

// Size of a server message from its first bytes; 0 when more bytes are needed to tell.
size_t server_msg_size(const Bytes &b) {
  if (b.empty()) return 0;
  switch (b[0]) {
    case 0: case 8: case 9: return 1;
    case 1: return 42;
    case 7: case 24: return 2;
    case 6: return 7;
    case 2: case 5: return b.size() >= 2 ? 2 + b[1] : 0;
    case 3: return b.size() >= 3 ? 3 + b[2] : 0;
    default: ADD_FAILURE() << "unexpected server message type " << (int)b[0]; return 1;
  }
}

class Client {
 public:
  // `local_ip`: the loopback address the stream comes from.
  explicit Client(const ServerRunner &server, const char *local_ip = "127.0.0.1")
      : tcp_port_(server.tcp_port()), udp_port_(server.udp_port()) {
    tcp_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, local_ip, &a.sin_addr);
    bind(tcp_, (sockaddr *)&a, sizeof a);
    a.sin_port = htons((uint16_t)tcp_port_);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    connected_ = connect(tcp_, (sockaddr *)&a, sizeof a) == 0;
    udp_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    a.sin_port = htons((uint16_t)udp_port_);
    connect(udp_, (sockaddr *)&a, sizeof a);
  }
  ~Client() {
    close(tcp_);
    close(udp_);
  }
  bool connected() const { return connected_; }

  void send(const Bytes &b) { ASSERT_EQ(::send(tcp_, b.data(), b.size(), MSG_NOSIGNAL), (ssize_t)b.size()); }
  void send_udp(const Bytes &b) { ::send(udp_, b.data(), b.size(), 0); }
  // A datagram from another loopback address than the stream's.
  void send_udp_from(const char *ip, const Bytes &b) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &a.sin_addr);
    bind(s, (sockaddr *)&a, sizeof a);
    a.sin_port = htons((uint16_t)udp_port_);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    sendto(s, b.data(), b.size(), 0, (sockaddr *)&a, sizeof a);
    close(s);
  }

  // The next whole message; empty when the stream ended or nothing came in time.
  Bytes read_msg() {
    for (;;) {
      size_t n = server_msg_size(buf_);
      if (n && buf_.size() >= n) {
        Bytes m(buf_.begin(), buf_.begin() + n);
        buf_.erase(buf_.begin(), buf_.begin() + n);
        return m;
      }
      pollfd p{tcp_, POLLIN, 0};
      if (poll(&p, 1, WAIT_MS) <= 0) return {};
      uint8_t tmp[4096];
      ssize_t r = recv(tcp_, tmp, sizeof tmp, 0);
      if (r <= 0) {
        eof_ = true;
        return {};
      }
      buf_.insert(buf_.end(), tmp, tmp + r);
    }
  }

  // The next message that is not a ping reply, a time of day or the status line
  // that greets a player.
  Bytes next() {
    for (;;) {
      Bytes m = read_msg();
      if (m.empty() || (m[0] != 0 && m[0] != 24 && !greeting(m))) return m;
    }
  }
  static bool greeting(const Bytes &m) {
    return m.size() > 8 && m[0] == 2 && std::string(m.begin() + 2, m.begin() + 8) == "Level ";
  }

  // Reads until the server closes the stream; the messages seen on the way.
  std::vector<Bytes> until_closed() {
    std::vector<Bytes> seen;
    for (;;) {
      Bytes m = read_msg();
      if (m.empty()) break;
      seen.push_back(m);
    }
    EXPECT_TRUE(eof_) << "the server kept the connection open";
    return seen;
  }

  // Logs in and takes messages 1 and 6; returns message 1.
  Bytes login(const std::string &name, const std::string &password) {
    send(with_text(bytes({1}), name + " " + password + std::string(1, '\0')));
    Bytes m1 = next();
    EXPECT_EQ(m1.size(), 42u);
    if (m1.size() != 42) return m1;
    code_ = Bytes(m1.begin() + 1, m1.begin() + 5);
    Bytes m6 = next();
    EXPECT_EQ(m6.size(), 7u);
    if (m6.size() == 7) obj_ = m6[1];
    return m1;
  }

  void verify() {
    Bytes d = bytes({1});
    d.insert(d.end(), code_.begin(), code_.end());
    send_udp(d);
    for (;;) {
      Bytes m = next();
      ASSERT_FALSE(m.empty()) << "no confirmation of the datagram path";
      if (m == bytes({8})) return;
      pending_.push_back(m);
    }
  }

  void move_to(int x, int y) {
    WirePosition p = position_encode(x, y);
    send_udp(bytes({4, p.tx, p.ty, p.fine, 33, 33, 34}));
  }

  // Reads position datagrams until one puts `obj` at (x, y).
  bool wait_position(int obj, int x, int y) {
    for (;;) {
      pollfd p{udp_, POLLIN, 0};
      if (poll(&p, 1, WAIT_MS) <= 0) return false;
      uint8_t d[2048];
      ssize_t n = recv(udp_, d, sizeof d, 0);
      if (n < 3 || d[0] != 4) continue;
      for (ssize_t i = 3; i + 4 <= n; i += 4) {
        if (d[i] != obj) continue;
        int px, py;
        position_decode(WirePosition{d[i + 1], d[i + 2], d[i + 3]}, px, py);
        if (px == x && py == y) return true;
      }
    }
  }

  // Where the next position datagram puts `obj`, ignoring datagrams already
  // waiting; (-1000, -1000) when none comes.
  std::pair<int, int> next_position(int obj) {
    uint8_t d[2048];
    while (recv(udp_, d, sizeof d, MSG_DONTWAIT) > 0) {
    }
    for (;;) {
      pollfd p{udp_, POLLIN, 0};
      if (poll(&p, 1, WAIT_MS) <= 0) return {-1000, -1000};
      ssize_t n = recv(udp_, d, sizeof d, 0);
      if (n < 3 || d[0] != 4) continue;
      for (ssize_t i = 3; i + 4 <= n; i += 4) {
        if (d[i] != obj) continue;
        int px, py;
        position_decode(WirePosition{d[i + 1], d[i + 2], d[i + 3]}, px, py);
        return {px, py};
      }
    }
  }

  // A round trip on the stream: everything sent before has been handled.
  void sync() {
    send(bytes({0}));
    for (;;) {
      Bytes m = read_msg();
      ASSERT_FALSE(m.empty()) << "no ping reply";
      if (m[0] == 0) return;
      pending_.push_back(m);
    }
  }

  const Bytes &code() const { return code_; }
  int obj() const { return obj_; }
  std::vector<Bytes> pending_;

 private:
  int tcp_port_, udp_port_;
  int tcp_ = -1, udp_ = -1;
  bool connected_ = false, eof_ = false;
  Bytes buf_, code_;
  int obj_ = -1;
};

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ServerLogin, NewAccountGetsRecordThenMapChange) {
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir);
  Client c(server);
  ASSERT_TRUE(c.connected());
  c.send(with_text(bytes({1}), std::string("ann secret") + '\0'));
  Bytes m1 = c.next();
  ASSERT_EQ(m1.size(), 42u);
  // Code, level 1, a face and clothes of its own (head and palettes), headgear and
  // body 0, hp 100/100, mp 50/50, st 100, tile (2, 2), speed 10, energy 100, no
  // stat points, six stats of 5, hotkeys ready.
  Bytes want = bytes({1, m1[1], m1[2], m1[3], m1[4], 1, m1[6] & 15, m1[7], 0, 0, 0, 100, 0, 100, 0, 50, 0, 50, 0,
                      100, 0, 0, 2, 2, 10, 100, 0, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 0, 0});
  EXPECT_EQ(m1, want);
  EXPECT_EQ(c.read_msg(), bytes({6, 0, 0, 0, 2, 2, 0}));
  EXPECT_EQ(c.read_msg(), bytes({24, 128}));
  EXPECT_EQ(c.read_msg(), with_text(bytes({2, 28}), "Level 1, experience 0 of 40."));
  // Pings are answered, before and after the datagram path is proven.
  c.send(bytes({0, 0}));
  EXPECT_EQ(c.read_msg(), bytes({0}));
  EXPECT_EQ(c.read_msg(), bytes({0}));
}

// An account made straight in the database, as an earlier session would have.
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

// The text of the one message a refused login gets before the server closes.
std::string refusal(Client &c, const Bytes &login) {
  c.send(login);
  std::vector<Bytes> got = c.until_closed();
  EXPECT_EQ(got.size(), 1u);
  return got.size() == 1 && got[0].size() > 2 && got[0][0] == 2 ? std::string(got[0].begin() + 2, got[0].end())
                                                                 : "";
}

Bytes login_bytes(const std::string &body) { return with_text(bytes({1}), body + std::string(1, '\0')); }

TEST(ServerLogin, RefusalsStateTheRuleAndAWrongPasswordTellsNothingAboutTheAccount) {
  const std::string name_rule = "Please enter a login name of up to 16 letters and digits.";
  const std::string password_rule = "Please enter a password of 1 to 16 plain ASCII characters.";
  const std::string wrong = "Wrong login name or password.";
  struct Case {
    const char *what;
    Bytes login;
    std::string text;
  } cases[] = {
      {"wrong password, account online", login_bytes("ann wrong"), wrong},
      {"wrong password, account offline", login_bytes("bob wrong"), wrong},
      {"wrong password, no such account", login_bytes("zed wrong"), wrong},
      {"right password, account online", login_bytes("Ann secret"), "This account is already logged in."},
      {"an address as the name", login_bytes("127.0.0.9 pw"), name_rule},
      {"punctuation in the name", login_bytes("a'--; pw"), name_rule},
      {"format directives in the name", login_bytes("%s%n%s%n pw"), name_rule},
      {"a control byte in the name", login_bytes("a\x01" "b pw"), name_rule},
      {"a name of 17 letters", login_bytes("abcdefghijklmnopq pw"), name_rule},
      {"a password of 17 characters", login_bytes("bob 12345678901234567"), password_rule},
      {"an empty password", login_bytes("bob "), password_rule},
      {"a password with a non-ASCII letter", login_bytes("bob caf\xc3\xa9"), password_rule},
      {"a login longer than 35 bytes", with_text(bytes({1}), "bob " + std::string(36, 'x')), password_rule},
      {"a name running past 35 bytes", with_text(bytes({1}), std::string(40, 'x')), name_rule},
  };
  TempDir dir;
  write_world(dir);
  add_account(dir, "ann", "secret");
  add_account(dir, "bob", "hunter22");
  ServerRunner server(dir, [](tolvar::ServerConfig &cfg) {
    cfg.auto_register = false;
    cfg.login_max_failures = 100;
  });
  Client ann(server);
  ASSERT_EQ(ann.login("ann", "secret").size(), 42u);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Client c(server);
    EXPECT_EQ(refusal(c, k.login), k.text);
  }
  ann.sync();
}

TEST(ServerLogin, FailedLoginsAreThrottledPerAccountAndPerAddress) {
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir, [](tolvar::ServerConfig &cfg) { cfg.login_max_failures = 3; });
  {
    Client c(server);
    c.login("ann", "secret");
  }
  for (int i = 0; i < 3; i++) {
    Client c(server);
    EXPECT_EQ(refusal(c, login_bytes("ANN nope")), "Wrong login name or password.");
  }
  const std::string blocked = "Too many failed logins. Please wait a minute and try again.";
  // The account is locked from any address, even with the right password...
  Client other_address(server, "127.0.0.3");
  EXPECT_EQ(refusal(other_address, login_bytes("ann secret")), blocked);
  // ...and the guessing address is locked for every account.
  Client same_address(server);
  EXPECT_EQ(refusal(same_address, login_bytes("bob hunter22")), blocked);
  Client elsewhere(server, "127.0.0.3");
  EXPECT_EQ(elsewhere.login("bob", "hunter22").size(), 42u);
}

TEST(ServerLogin, PasswordIsNeitherStoredNorLoggedInClear) {
  TempDir dir;
  write_world(dir);
  const std::string password = "Pl41nT3xtPass";
  testing::internal::CaptureStderr();
  {
    ServerRunner server(dir, [](tolvar::ServerConfig &cfg) { cfg.log_level = "debug"; });
    Client c(server);
    c.login("ann", password);
    c.verify();
  }
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ann logged in"), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos);
  std::string db = slurp(dir.path() + "/db/tolvar.db") + slurp(dir.path() + "/db/tolvar.db-wal");
  EXPECT_NE(db.find("$argon2id$"), std::string::npos);
  EXPECT_EQ(db.find(password), std::string::npos);
}

TEST(ServerWorld, TwoPlayersSeeArrivalMovesChatAndLeaving) {
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir);
  Client ann(server), bob(server);
  Bytes ann_rec = ann.login("ann", "secret");
  Bytes bob_rec = bob.login("bob", "hunter22");
  ASSERT_EQ(ann.obj(), 0);
  ASSERT_EQ(bob.obj(), 1);
  // Both stand at pixel (32, 32): tile 2, fine 8 on both axes. Each sees the
  // other as that one sees itself: body, palettes, head and headgear of its record.
  auto arrival = [](int obj, const Bytes &rec, const char *name) {
    return with_text(bytes({5, 14, obj, rec[9], rec[6], rec[7], rec[8], 10, 0, 0, 2, 2, 0x88}), name);
  };
  EXPECT_EQ(bob.next(), arrival(0, ann_rec, "ann"));
  EXPECT_EQ(ann.next(), arrival(1, bob_rec, "bob"));

  ann.verify();
  bob.verify();
  ann.move_to(40, 36);
  EXPECT_TRUE(bob.wait_position(0, 40, 36));

  ann.send(with_text(bytes({2}), "hi bob"));
  EXPECT_EQ(bob.next(), with_text(bytes({3, 0, 6}), "hi bob"));
  ann.send(with_text(bytes({2}), "#hello all"));
  EXPECT_EQ(bob.next(), with_text(bytes({2, 14}), "ann: hello all"));
  // The speaker gets no copy of its own line (the client echoes it).
  ann.sync();
  EXPECT_TRUE(ann.pending_.empty());

  ann.send(bytes({9}));
  EXPECT_EQ(bob.next(), bytes({7, 0}));
}

TEST(ServerWorld, DatagramsNeedTheVerifiedAddress) {
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir);
  Client ann(server), bob(server);
  ann.login("ann", "secret");
  bob.login("bob", "hunter22");
  bob.verify();
  // A wrong code, or the right one from another address than the stream's, earns
  // no confirmation, and ann's moves count only once verified.
  ASSERT_EQ(ann.code().size(), 4u);
  Bytes wrong = bytes({1}), right = bytes({1});
  for (int i = 0; i < 4; i++) wrong.push_back((uint8_t)~ann.code()[i]);
  right.insert(right.end(), ann.code().begin(), ann.code().end());
  ann.send_udp(wrong);
  ann.send_udp_from("127.0.0.2", right);
  ann.move_to(48, 32);
  ann.sync();
  for (const Bytes &m : ann.pending_) EXPECT_NE(m, bytes({8}));
  EXPECT_EQ(bob.next_position(0), std::make_pair(32, 32));
  ann.verify();
  ann.move_to(40, 32);
  EXPECT_TRUE(bob.wait_position(0, 40, 32));
}

TEST(ServerWorld, BadClientIsDroppedWhileOthersPlayOn) {
  std::vector<std::pair<const char *, Bytes>> cases = {
      {"unknown type", bytes({200})},
      {"server-only type", bytes({5, 3, 1, 2, 3})},
      {"stat index out of range", bytes({20, 6})},
      {"chat line longer than the input line", with_text(bytes({2}), std::string(99, 'a'))},
      {"second login", with_text(bytes({1}), std::string("ann x") + '\0')},
  };
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir);
  Client ann(server);
  ann.login("ann", "secret");
  for (auto &k : cases) {
    SCOPED_TRACE(k.first);
    Client bad(server);
    bad.login("mallory", "secret");
    Bytes arrival = ann.next();
    ASSERT_FALSE(arrival.empty());
    EXPECT_EQ(arrival[0], 5);
    bad.send(k.second);
    bad.until_closed();
    EXPECT_EQ(ann.next(), bytes({7, (int)bad.obj()}));
    ann.sync();
  }
  // Before the login only pings, the login itself and the goodbye are taken.
  Client early(server);
  early.send(bytes({2, 'h', 'i'}));
  early.until_closed();
  Client runaway(server);
  runaway.send(with_text(bytes({1}), std::string(40, 'x')));
  runaway.until_closed();
  ann.sync();
}

TEST(ServerStream, SplitAndBatchedMessagesAreReassembled) {
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir);
  Client ann(server), bob(server);
  // A login cut in three pieces.
  ann.send(bytes({1, 'a', 'n'}));
  usleep(20000);
  ann.send(bytes({'n', ' ', 's', 'e'}));
  usleep(20000);
  ann.send(bytes({'c', 'r', 'e', 't', 0}));
  ASSERT_EQ(ann.next().size(), 42u);
  ann.next();
  bob.login("bob", "hunter22");
  ann.next();
  bob.next();
  // A chat line cut by the stream, then a batch of two lines and a ping.
  ann.send(with_text(bytes({2}), "hel"));
  usleep(10000);
  ann.send(with_text(bytes({}), "lo"));
  EXPECT_EQ(bob.next(), with_text(bytes({3, 0, 5}), "hello"));
  // Printable type values (33, 34) inside a line are text, a control byte ends it.
  ann.send(with_text(bytes({2}), "a\"b"));
  EXPECT_EQ(bob.next(), with_text(bytes({3, 0, 3}), "a\"b"));
  ann.send(with_text(with_text(bytes({2}), "one"), std::string("\0\x02two\0", 6)));
  EXPECT_EQ(bob.next(), with_text(bytes({3, 0, 3}), "one"));
  EXPECT_EQ(bob.next(), with_text(bytes({3, 0, 3}), "two"));
}

TEST(ServerStream, ConnectionCapRefusesTheExtraClient) {
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir, [](tolvar::ServerConfig &cfg) { cfg.max_clients = 1; });
  Client ann(server);
  ann.login("ann", "secret");
  Client extra(server);
  std::vector<Bytes> got = extra.until_closed();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], with_text(bytes({2, 19}), "The server is full."));
  ann.sync();
}

TEST(ServerPersistence, RestartKeepsPositionLooksLevelExperienceAndTheTimeOfDay) {
  TempDir dir;
  write_world(dir);
  Bytes first;
  {
    ServerRunner server(dir, [](tolvar::ServerConfig &cfg) { cfg.start_time = 200; });
    Client ann(server);
    first = ann.login("ann", "secret");
    ann.verify();
    ann.move_to(40, 36);
    ann.sync();
    // The server stops with ann still connected: shutdown saves her and says goodbye.
    server.stop();
    EXPECT_EQ(ann.next(), bytes({9}));
  }
  {
    // Levels and experience are kept with the character.
    tolvar::Storage db;
    std::string error;
    ASSERT_TRUE(db.open(dir.path() + "/db/tolvar.db", error)) << error;
    tolvar::Account acc;
    tolvar::Character ch;
    ASSERT_TRUE(db.find_account("ann", acc));
    ASSERT_TRUE(db.load_character(acc.id, ch));
    EXPECT_EQ(ch.experience, 0);
    ch.level = 3;
    ch.experience = 17;
    ASSERT_TRUE(db.save_character(acc.id, ch));
  }
  // The day goes on where it was, whatever the configured start.
  ServerRunner server(dir, [](tolvar::ServerConfig &cfg) { cfg.start_time = 0; });
  Client ann(server);
  ann.send(with_text(bytes({1}), std::string("ann secret") + '\0'));
  Bytes m1 = ann.read_msg();
  ASSERT_EQ(m1.size(), 42u);
  EXPECT_EQ(m1[5], 3);
  EXPECT_EQ(Bytes(m1.begin() + 6, m1.begin() + 10), Bytes(first.begin() + 6, first.begin() + 10));
  EXPECT_EQ(m1[22], 3);  // tile (40 + 8) / 16, the body's centre
  EXPECT_EQ(m1[23], 2);
  EXPECT_EQ(ann.read_msg()[0], 6);
  EXPECT_EQ(ann.read_msg(), bytes({24, 200}));
  EXPECT_EQ(ann.read_msg(), with_text(bytes({2, 30}), "Level 3, experience 17 of 240."));
}

// A database from before experience was kept opens with every character at 0.
TEST(ServerPersistence, OlderDatabaseGainsTheExperienceColumn) {
  TempDir dir;
  std::string path = dir.path() + "/old.db";
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char *sql =
        "CREATE TABLE accounts (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        " pwhash TEXT NOT NULL, created INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE characters (account_id INTEGER PRIMARY KEY, map INTEGER NOT NULL, x INTEGER NOT NULL,"
        " y INTEGER NOT NULL, level INTEGER NOT NULL, hp INTEGER NOT NULL, mhp INTEGER NOT NULL,"
        " mp INTEGER NOT NULL, mmp INTEGER NOT NULL, st INTEGER NOT NULL, energy INTEGER NOT NULL,"
        " free_statpoints INTEGER NOT NULL, str INTEGER NOT NULL, vit INTEGER NOT NULL, dex INTEGER NOT NULL,"
        " agi INTEGER NOT NULL, intelligence INTEGER NOT NULL, wil INTEGER NOT NULL, body INTEGER NOT NULL,"
        " head INTEGER NOT NULL, headgear INTEGER NOT NULL, body_pal INTEGER NOT NULL, head_pal INTEGER NOT NULL,"
        " headgear_pal INTEGER NOT NULL, speed INTEGER NOT NULL);"
        "INSERT INTO accounts (id, name, pwhash) VALUES (1, 'old', 'x');"
        "INSERT INTO characters VALUES (1, 0, 32, 32, 4, 90, 130, 40, 70, 100, 100, 2, 5, 7, 5, 5, 5, 5,"
        " 0, 3, 0, 2, 1, 0, 10);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  tolvar::Storage db;
  std::string error;
  ASSERT_TRUE(db.open(path, error)) << error;
  tolvar::Character ch;
  ASSERT_TRUE(db.load_character(1, ch));
  EXPECT_EQ(ch.level, 4);
  EXPECT_EQ(ch.head, 3);
  EXPECT_EQ(ch.experience, 0);
  ch.experience = 55;
  ASSERT_TRUE(db.save_character(1, ch));
  ASSERT_TRUE(db.load_character(1, ch));
  EXPECT_EQ(ch.experience, 55);
}

std::set<int> open_fds() {
  std::set<int> fds;
  DIR *d = opendir("/proc/self/fd");
  while (dirent *e = d ? readdir(d) : nullptr)
    if (e->d_name[0] != '.') fds.insert(atoi(e->d_name));
  if (d) fds.erase(dirfd(d)), closedir(d);
  return fds;
}

// No child process can inherit the server's sockets or its database: every
// descriptor it holds is closed on exec.
TEST(ServerFiles, EverySocketAndFileIsCloseOnExec) {
  std::set<int> before = open_fds();
  TempDir dir;
  write_world(dir);
  ServerRunner server(dir);
  Client ann(server);  // its own sockets are close-on-exec too
  ann.login("ann", "secret");
  ann.verify();
  ann.move_to(40, 32);
  ann.sync();
  int checked = 0;
  for (int fd : open_fds()) {
    if (before.count(fd)) continue;
    char target[256] = "";
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (n > 0) target[n] = 0;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd << ": " << target;
    checked++;
  }
  EXPECT_GE(checked, 6);  // listener, datagram socket, connection, database, the test's two sockets
}

}  // namespace
