// Cost of one server tick with 64 players walking over loopback, with and without a connection flooding pings.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/protocol.h"
#include "log.h"
#include "net/server.h"

namespace {

const int PLAYERS = 64;

// A bot: a stream and a datagram socket on loopback.
struct Bot {
  int tcp = -1, udp = -1;
  std::vector<uint8_t> in;
  uint32_t code = 0;
  int obj = -1;
  bool verified = false;

  Bot(int tcp_port, int udp_port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(tcp, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    a.sin_port = htons((uint16_t)tcp_port);
    if (connect(tcp, (sockaddr *)&a, sizeof a) != 0) abort();
    fcntl(tcp, F_SETFL, O_NONBLOCK);
    udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    a.sin_port = htons((uint16_t)udp_port);
    connect(udp, (sockaddr *)&a, sizeof a);
  }
  ~Bot() {
    close(tcp);
    close(udp);
  }
  void send(const uint8_t *b, size_t n) {
    while (n > 0) {
      ssize_t w = ::send(tcp, b, n, MSG_NOSIGNAL);
      if (w > 0) b += w, n -= (size_t)w;
      else if (errno != EAGAIN) return;
    }
  }
  // Reads what arrived; notes the login and the map change.
  void drain() {
    uint8_t buf[16384];
    ssize_t r;
    while ((r = recv(tcp, buf, sizeof buf, MSG_DONTWAIT)) > 0) in.insert(in.end(), buf, buf + r);
    int n;
    while ((n = wire_message_size(in.data(), in.size(), obj)) > 0) {
      if (in[0] == SMSG_LOGIN_ACCEPTED) code = (uint32_t)in[1] | in[2] << 8 | in[3] << 16 | (uint32_t)in[4] << 24;
      if (in[0] == SMSG_MAP_CHANGE) obj = in[1];
      if (in[0] == SMSG_UDP_CONFIRMED) verified = true;
      in.erase(in.begin(), in.begin() + n);
    }
    while (recv(udp, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
  }
};

struct Setup {
  std::string dir;
  std::unique_ptr<tolvar::Server> server;
  std::vector<std::unique_ptr<Bot>> bots;
  std::unique_ptr<Bot> flooder;
  int64_t ticks = 0;

  void tick() { server->tick(1000000 + ++ticks * 1000 / tolvar::TICKS_PER_SECOND); }

  explicit Setup(bool flood) {
    tolvar::log_set_level(tolvar::LogLevel::Error);
    char tmpl[] = "/tmp/tolvar-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    // Accounts made beforehand with the cheapest hash, so that 64 logins take no time.
    if (sodium_init() < 0) abort();
    mkdir((dir + "/db").c_str(), 0700);
    {
      tolvar::Storage db;
      std::string error;
      if (!db.open(dir + "/db/tolvar.db", error)) abort();
      for (int i = 0; i < PLAYERS; i++) {
        char hash[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(hash, "pw", 2, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0) abort();
        tolvar::Character ch;
        ch.x = 16 * (2 + i % 40);
        ch.y = 16 * (2 + i / 40 * 10);
        int64_t id;
        if (!db.create_account("bot" + std::to_string(i), hash, ch, id)) abort();
      }
    }
    tolvar::ServerConfig cfg;
    cfg.tcp_port = cfg.udp_port = 0;
    cfg.game_dir = dir;
    cfg.data_dir = dir + "/db";
    cfg.log_level = "error";
    cfg.max_clients = PLAYERS + 8;
    cfg.max_pending_per_address = cfg.max_hash_jobs = cfg.max_hash_jobs_per_address = PLAYERS + 8;
    cfg.flood_seconds = cfg.login_timeout = 3600;  // the flooder stays: its steady cost is what is measured
    server = std::make_unique<tolvar::Server>(cfg);
    tolvar::MapData m;
    m.num = 0;
    m.w = 48;
    m.h = 40;
    m.lower.assign(48 * 40, 1);
    server->world().add_map(m);
    std::string error;
    if (!server->start(error)) abort();

    for (int i = 0; i < PLAYERS; i++) {
      bots.push_back(std::make_unique<Bot>(server->tcp_port(), server->udp_port()));
      uint8_t login[LOGIN_PACKET_SIZE];
      bots.back()->send(login, (size_t)login_request_encode(login, ("bot" + std::to_string(i)).c_str(), "pw"));
    }
    auto all = [&](bool Bot::*flag_or_null, bool want_obj) {
      for (int round = 0; round < 20000; round++) {
        tick();
        bool done = true;
        for (auto &b : bots) {
          b->drain();
          if (want_obj ? b->obj < 0 : !(b.get()->*flag_or_null)) done = false;
        }
        if (done) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      abort();
    };
    all(nullptr, true);
    for (auto &b : bots) {
      uint8_t v[VERIFY_DATAGRAM_SIZE];
      ::send(b->udp, v, (size_t)verify_datagram_encode(v, b->code), 0);
    }
    all(&Bot::verified, false);
    if (flood) flooder = std::make_unique<Bot>(server->tcp_port(), server->udp_port());
  }

  ~Setup() {
    bots.clear();
    flooder.reset();
    server.reset();
    (void)!system(("rm -rf '" + dir + "'").c_str());
  }

  // What the players and the flooder do between two ticks: every player reports
  // a step every fifth tick (spread over the ticks) and pings every fourth second.
  void play() {
    const signed char aura[3] = {33, 33, 34};
    for (int i = 0; i < PLAYERS; i++) {
      Bot &b = *bots[i];
      if ((ticks + i) % 5 == 0) {
        int step = (int)((ticks + i) / 5 % 8);
        int x = 16 * (2 + i % 40) + (step < 4 ? step : 8 - step) * 2;
        uint8_t d[POSITION_DATAGRAM_SIZE];
        ::send(b.udp, d, (size_t)position_datagram_encode(d, x, 16 * (2 + i / 40 * 10), aura), 0);
      }
      if ((ticks + i * 3) % 240 == 0) {
        uint8_t ping = CMSG_PING;
        b.send(&ping, 1);
      }
      b.drain();
    }
    if (flooder) {
      static const std::vector<uint8_t> pings(64 * 1024, CMSG_PING);
      while (::send(flooder->tcp, pings.data(), pings.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
      }
      flooder->drain();
    }
  }
};

// Argument: 1 with a connection flooding pings.
void BM_ServerTick(benchmark::State &state) {
  Setup s(state.range(0) != 0);
  for (int i = 0; i < 120; i++) s.play(), s.tick();  // into the steady state
  // The tick's own processor time (user and system) on this thread: the other
  // programs of a busy machine do not count, the system calls do.
  auto thread_seconds = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
  };
  for (auto _ : state) {
    s.play();
    double t0 = thread_seconds();
    s.tick();
    state.SetIterationTime(thread_seconds() - t0);
  }
  state.counters["connections"] = (double)s.server->connection_count();
}
BENCHMARK(BM_ServerTick)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
