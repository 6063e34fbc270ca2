// 64 scripted clients play against the real server over real sockets for about two minutes: logging in, walking, fighting, chatting and dropping at random; afterwards the server is up, holds no more descriptors than before, reported no fault, and every character is saved as its client was last told.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "data/storage.h"
#include "test_support.h"

namespace {

constexpr int CLIENTS = 64;
constexpr int STEP_PX = 12;            // per position report, under the speed of 10 cells a second
constexpr int REPORT_MS = 83;          // the client's fifth tick
constexpr int ATTACK_MS = 350;         // the client's hard delay
constexpr int QUIET_MS = 400;          // before a drop: everything it caused has been told
constexpr int WANDER_X0 = 12 * 16, WANDER_X1 = 35 * 16;  // the town's plaza and southern lawn
constexpr int WANDER_Y0 = 14 * 16, WANDER_Y1 = 30 * 16;

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int soak_seconds() {
  const char *s = getenv("TOLVAR_SOAK_SECONDS");
  return s && atoi(s) > 0 ? atoi(s) : 110;
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int count_fds(pid_t pid) {
  int n = 0;
  DIR *d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  while (dirent *e = d ? readdir(d) : nullptr)
    if (e->d_name[0] != '.') n++;
  if (d) closedir(d);
  return n;
}

// The real server program, on ports of its choosing, with a data folder of its own.
struct ServerProcess {
  pid_t pid = -1;
  std::string log;
  int tcp = 0, udp = 0;

  bool start(const std::string &runtime, const std::string &data_dir) {
    log = data_dir + "/server.log";
    pid = fork();
    if (pid == 0) {
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
      if (chdir(runtime.c_str()) != 0) _exit(127);
      execl("./tolvar-server", "tolvar-server", "--config", "tolvar-server.cfg", "--address", "127.0.0.1",
            "--tcp-port", "0", "--udp-port", "0", "--data-dir", data_dir.c_str(), "--auto-register", "true",
            "--max-clients", "100", "--log-level", getenv("TOLVAR_SOAK_LOG") ? getenv("TOLVAR_SOAK_LOG") : "info", (char *)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 300; i++) {
      std::string text = slurp(log);
      size_t at = text.find("listening on 127.0.0.1, TCP ");
      if (at != std::string::npos && sscanf(text.c_str() + at, "listening on 127.0.0.1, TCP %d and UDP %d", &tcp, &udp) == 2)
        return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      usleep(100000);
    }
    return false;
  }
  bool alive() const { return pid > 0 && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  // SIGTERM, then its exit status (-1: it had to be killed).
  int stop() {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; i++) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
  }
  ~ServerProcess() {
    if (pid > 0) stop();
  }
};

struct Stats {
  int logins = 0, refusals = 0, goodbyes = 0, resets = 0, closes = 0, cut_messages = 0;
  int attacks = 0, reports = 0, kills = 0, deaths = 0, chats = 0, sits = 0, regens = 0, pushes = 0;
  std::vector<std::string> faults;
  std::map<std::string, int> refusal_texts;
};

enum class Drop { GOODBYE, RESET, CLOSE, CUT };

// One scripted player. What the server last told it about its character is kept
// across sessions: that is what the database must hold at the end.
struct Bot {
  int index;
  std::string name, ip;
  std::mt19937 rng;
  Stats *stats;
  int tcp_port = 0, udp_port = 0;

  // Told by the server (level from the record and level-ups, experience from the
  // server's texts, position from the record, map changes, own position entries
  // and push-backs).
  int told_level = -1, told_xp = -1, told_x = -1, told_y = -1;

  enum Phase { OFFLINE, LOGGING_IN, PLAYING, QUIET } phase = OFFLINE;
  int tcp = -1, udp = -1;
  std::vector<uint8_t> in;
  int64_t wake_ms = 0;        // OFFLINE: reconnect then; QUIET: drop then
  int64_t session_end_ms = 0;
  Drop drop = Drop::GOODBYE;
  bool final_drop = false;

  // This session.
  uint32_t code = 0;
  bool verified = false;
  int obj = -1, map = -1;
  int x = 0, y = 0;           // where the bot believes it is (what it sends)
  int facing = 2;
  int goal_x = 0, goal_y = 0;
  int hp = 100, mhp = 100;
  bool sitting = false, dead = false, pvp = false;
  int64_t next_move_ms = 0, next_attack_ms = 0, next_ping_ms = 0, next_chat_ms = 0, next_verify_ms = 0;
  std::map<int, std::pair<int, int>> monsters, players;

  Bot(int i, Stats *s) : index(i), rng(1000 + i), stats(s) {
    name = "soak" + std::to_string(i);
    ip = "127.0.1." + std::to_string(i + 1);
  }

  int roll(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  void fault(const std::string &what) { stats->faults.push_back(name + ": " + what); }

  void send_tcp(const uint8_t *b, size_t n) {
    if (tcp >= 0 && ::send(tcp, b, n, MSG_NOSIGNAL) != (ssize_t)n) {
      // The server may drop a connection at any time; the bot notices on reading.
    }
  }
  void send_udp(const uint8_t *b, size_t n) {
    if (udp >= 0) ::send(udp, b, n, 0);
  }

  int open_socket(int type, int port) {
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (bind(s, (sockaddr *)&a, sizeof a) != 0) {
      close(s);
      return -1;
    }
    a.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(s, (sockaddr *)&a, sizeof a) != 0) {
      close(s);
      return -1;
    }
    fcntl(s, F_SETFL, O_NONBLOCK);
    return s;
  }

  void connect_and_login(int64_t now) {
    tcp = open_socket(SOCK_STREAM, tcp_port);
    udp = open_socket(SOCK_DGRAM, udp_port);
    if (tcp < 0 || udp < 0) {
      close_sockets();
      wake_ms = now + 500;
      return;
    }
    uint8_t m[LOGIN_PACKET_SIZE];
    send_tcp(m, (size_t)login_request_encode(m, name.c_str(), "soakpw"));
    phase = LOGGING_IN;
    in.clear();
    code = 0;
    verified = false;
    obj = map = -1;
    sitting = dead = pvp = false;
    monsters.clear();
    players.clear();
    // Sessions of 8 to 25 seconds: with the reconnections about three logins a
    // second, half of what the server's password worker can check.
    session_end_ms = now + roll(8000, 25000);
    next_ping_ms = now + 4000;
    next_chat_ms = now + roll(1000, 8000);
    next_attack_ms = now;
    wake_ms = now + 20000;  // a login that hangs is given up
  }

  void close_sockets() {
    if (tcp >= 0) close(tcp);
    if (udp >= 0) close(udp);
    tcp = udp = -1;
  }

  void go_offline(int64_t now) {
    bool refused = phase == LOGGING_IN;
    close_sockets();
    phase = OFFLINE;
    // After a refusal (the password queue was full, or the last session is not
    // over yet on the server's side) the bot waits longer.
    wake_ms = now + (refused ? roll(4000, 10000) : roll(1000, 3000));
    if (final_drop) wake_ms = INT64_MAX;
  }

  void begin_drop(int64_t now, bool final) {
    phase = QUIET;
    final_drop = final;
    wake_ms = now + QUIET_MS;
    int r = roll(0, 99);
    drop = r < 25 ? Drop::GOODBYE : r < 50 ? Drop::RESET : r < 75 ? Drop::CLOSE : Drop::CUT;
  }

  void do_drop(int64_t now) {
    switch (drop) {
      case Drop::GOODBYE: {
        uint8_t bye = CMSG_DISCONNECT;
        send_tcp(&bye, 1);
        stats->goodbyes++;
        break;
      }
      case Drop::RESET: {
        linger l{1, 0};  // an abortive close: the server sees a reset
        setsockopt(tcp, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        stats->resets++;
        break;
      }
      case Drop::CLOSE:
        stats->closes++;
        break;
      case Drop::CUT: {
        // The start of a message, and then nothing more.
        static const std::vector<std::vector<uint8_t>> cuts = {
            {CMSG_ATTACK}, {CMSG_ATTACK, 0}, {CMSG_RAISE_STAT}, {CMSG_CHAT, 'h', 'a', 'l', 'f'}, {CMSG_USE_ITEM, 3}};
        const std::vector<uint8_t> &c = cuts[(size_t)roll(0, (int)cuts.size() - 1)];
        send_tcp(c.data(), c.size());
        stats->cut_messages++;
        break;
      }
    }
    go_offline(now);
  }

  // --- what the server says ---------------------------------------------------

  void on_message(const uint8_t *m, size_t n, int64_t now) {
    switch (m[0]) {
      case SMSG_LOGIN_ACCEPTED:
        code = (uint32_t)m[1] | (uint32_t)m[2] << 8 | (uint32_t)m[3] << 16 | (uint32_t)m[4] << 24;
        told_level = m[5];
        hp = m[11] | m[12] << 8;
        mhp = m[13] | m[14] << 8;
        told_x = x = m[22] * 16;
        told_y = y = m[23] * 16;
        phase = PLAYING;
        stats->logins++;
        next_verify_ms = now;
        goal_x = x;
        goal_y = y;
        break;
      case SMSG_MAP_CHANGE: {
        MapChange c;
        map_change_decode(m, n, c);
        obj = c.obj;
        map = (int)c.map;
        told_x = x = c.tx * 16;
        told_y = y = c.ty * 16;
        goal_x = x;
        goal_y = y;
        monsters.clear();
        players.clear();
        break;
      }
      case SMSG_TEXT: {
        std::string t((const char *)m + 2, n - 2);
        int a, b, c;
        if (sscanf(t.c_str(), "Level %d, experience %d of %d.", &a, &b, &c) == 3) {
          if (a != told_level) fault("greeting names level " + std::to_string(a) + ", record " + std::to_string(told_level));
          told_xp = b;
        } else if (sscanf(t.c_str(), "You gain %d experience (%d of %d).", &a, &b, &c) == 3) {
          told_xp = b;
          stats->kills++;
        } else if (phase == LOGGING_IN) {
          stats->refusals++;  // e.g. still logged in from a moment ago; the server closes
          stats->refusal_texts[t]++;
        }
        break;
      }
      case SMSG_UDP_CONFIRMED:
        verified = true;
        break;
      case SMSG_PLAYER_ARRIVES: {
        OtherPlayerRecord r;
        if (other_player_record_decode(m + 2, n - 2, r)) players[r.obj] = {r.x, r.y};
        break;
      }
      case SMSG_MONSTER_ARRIVES:
        monsters[m[1]] = {m[4] * 16, m[5] * 16};
        break;
      case SMSG_OBJECT_REMOVED:
        monsters.erase(m[1]);
        players.erase(m[1]);
        break;
      case SMSG_DEATH_TOGGLE:
        if (m[1] == obj) {
          dead = !dead;
          if (dead) stats->deaths++;
          sitting = false;
        } else {
          monsters.erase(m[1]);  // a monster's death; a player's is shown, nothing more
        }
        break;
      case SMSG_ATTACK: {
        AttackReport r;
        if (!attack_report_decode(m, n, r)) {
          fault("bad attack report");
          break;
        }
        if (r.attacker == obj) stats->reports++;
        if (r.pushback) {
          if (r.target == obj) {
            told_x = x = r.push_tx * 16;
            told_y = y = r.push_ty * 16;
            goal_x = x;
            goal_y = y;
            stats->pushes++;
          } else if (monsters.count(r.target)) {
            monsters[r.target] = {r.push_tx * 16, r.push_ty * 16};
          }
        }
        break;
      }
      case SMSG_SOFT_DELAY:
        next_attack_ms = std::max(next_attack_ms, now + (m[1] | m[2] << 8));
        break;
      case SMSG_LEVEL_UP:
        if (m[1] == obj && n == 4) told_level++;
        break;
      case SMSG_HEALTH:
        hp = m[1] | m[2] << 8;
        break;
      case SMSG_HEALTH_MAX:
        hp = m[1] | m[2] << 8;
        mhp = m[5] | m[6] << 8;
        break;
      case SMSG_REGENERATION:
        hp = mhp;
        break;
      case SMSG_SIT:
        if (m[1] == obj) sitting = m[2] != 0;
        break;
      case SMSG_PVP_MODE:
        pvp = m[1] != 0;
        break;
      case SMSG_DISCONNECT:
        go_offline(now);
        break;
      default:
        break;
    }
  }

  void on_datagram(const uint8_t *d, size_t n) {
    unsigned dmap;
    PositionEntry e[POSITIONS_MAX_ENTRIES];
    int k = positions_datagram_decode(d, n, dmap, e);
    if (k < 0 || (int)dmap != map || phase == LOGGING_IN) return;
    for (int i = 0; i < k; i++) {
      if (e[i].obj == obj) {
        told_x = e[i].x;
        told_y = e[i].y;
        // Far from where it thought it was: the server's word wins, as in the client.
        if (std::abs(e[i].x - x) > 32 || std::abs(e[i].y - y) > 32) {
          x = goal_x = e[i].x;
          y = goal_y = e[i].y;
        }
      } else if (monsters.count(e[i].obj)) {
        monsters[e[i].obj] = {e[i].x, e[i].y};
      } else if (players.count(e[i].obj)) {
        players[e[i].obj] = {e[i].x, e[i].y};
      }
    }
  }

  void read_all(int64_t now) {
    uint8_t buf[8192];
    for (;;) {
      if (tcp < 0) return;
      ssize_t r = recv(tcp, buf, sizeof buf, 0);
      if (r > 0) {
        in.insert(in.end(), buf, buf + r);
        continue;
      }
      if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        parse(now);
        if (phase != OFFLINE) go_offline(now);  // refused, or dropped by the server
        return;
      }
      break;
    }
    parse(now);
    while (udp >= 0) {
      ssize_t r = recv(udp, buf, sizeof buf, 0);
      if (r <= 0) break;
      on_datagram(buf, (size_t)r);
    }
  }

  void parse(int64_t now) {
    size_t off = 0;
    while (off < in.size() && phase != OFFLINE) {
      int size = wire_message_size(in.data() + off, in.size() - off, obj);
      if (size < 0) {
        fault("unknown message type " + std::to_string(in[off]));
        in.clear();
        return;
      }
      if (size == 0) break;
      on_message(in.data() + off, (size_t)size, now);
      off += (size_t)size;
    }
    if (phase == OFFLINE) {
      in.clear();
    } else {
      in.erase(in.begin(), in.begin() + (long)off);
    }
  }

  // --- what it does -------------------------------------------------------------

  static bool in_front(int facing, int px, int py, int ox, int oy) {
    switch (facing) {
      case 0: return oy < py + 16;
      case 1: return ox > px - 16;
      case 2: return oy > py - 16;
      default: return ox < px + 16;
    }
  }

  void act(int64_t now) {
    if (phase == LOGGING_IN && now >= wake_ms) {
      go_offline(now);
      return;
    }
    if (phase != PLAYING) return;
    if (!verified && now >= next_verify_ms) {
      uint8_t v[VERIFY_DATAGRAM_SIZE];
      send_udp(v, (size_t)verify_datagram_encode(v, code));
      next_verify_ms = now + 500;
    }
    if (now >= next_ping_ms) {
      uint8_t p = CMSG_PING;
      send_tcp(&p, 1);
      next_ping_ms = now + 4000;
    }
    if (obj < 0 || !verified) return;
    if (now >= session_end_ms) {
      begin_drop(now, false);
      return;
    }
    if (now >= next_chat_ms) {
      std::string line = roll(0, 9) == 0 ? "#all of soak " + std::to_string(index) : "hello from " + name;
      uint8_t m[1 + CHAT_MAX_CHARS];
      send_tcp(m, (size_t)chat_request_encode(m, line.c_str(), (int)line.size()));
      stats->chats++;
      next_chat_ms = now + roll(3000, 9000);
      if (index % 8 == 0 && !pvp) {
        uint8_t r = CMSG_PVP;
        send_tcp(&r, 1);
      }
    }
    if (dead) return;
    // Tired: sit down (or regenerate); rested: stand up.
    if (!sitting && hp * 100 < mhp * 35 && roll(0, 200) == 0) {
      uint8_t r = roll(0, 3) == 0 ? CMSG_REGENERATE : CMSG_SIT;
      send_tcp(&r, 1);
      (r == CMSG_SIT ? stats->sits : stats->regens)++;
    } else if (sitting && (hp * 100 >= mhp * 90 || roll(0, 300) == 0)) {
      uint8_t r = CMSG_SIT;
      send_tcp(&r, 1);
    }
    if (sitting) return;

    // The nearest monster within eight cells, or a player in PvP.
    int tobj = -1, tx = 0, ty = 0;
    int64_t best = (int64_t)128 * 128;
    for (auto &kv : monsters) {
      int64_t d = (int64_t)(kv.second.first - x) * (kv.second.first - x) + (int64_t)(kv.second.second - y) * (kv.second.second - y);
      if (d < best) best = d, tobj = kv.first, tx = kv.second.first, ty = kv.second.second;
    }
    if (tobj < 0 && pvp) {
      for (auto &kv : players) {
        int64_t d = (int64_t)(kv.second.first - x) * (kv.second.first - x) + (int64_t)(kv.second.second - y) * (kv.second.second - y);
        if (d < 48 * 48 && d < best) best = d, tobj = kv.first, tx = kv.second.first, ty = kv.second.second;
      }
    }
    if (tobj >= 0 && now >= next_attack_ms && best < 40 * 40 && in_front(facing, x, y, tx, ty)) {
      uint8_t m[3];
      send_tcp(m, (size_t)attack_request_encode(m, roll(0, 3) == 0, tobj));
      stats->attacks++;
      next_attack_ms = now + ATTACK_MS;
      return;  // the client cannot walk during its hard delay
    }
    if (now < next_attack_ms || now < next_move_ms) return;
    next_move_ms = now + REPORT_MS;
    if (tobj >= 0) {
      // Beside it on its own side: level first, then across, facing it.
      goal_x = x < tx ? tx - 20 : tx + 20;
      goal_y = ty;
    } else if (x == goal_x && y == goal_y) {
      goal_x = roll(WANDER_X0, WANDER_X1);
      goal_y = roll(WANDER_Y0, WANDER_Y1);
    }
    int nx = x, ny = y;
    if (ny != goal_y) {
      ny += std::clamp(goal_y - ny, -STEP_PX, STEP_PX);
      facing = ny < y ? 0 : 2;
    } else if (nx != goal_x) {
      nx += std::clamp(goal_x - nx, -STEP_PX, STEP_PX);
      facing = nx < x ? 3 : 1;
    } else {
      return;
    }
    x = nx;
    y = ny;
    uint8_t d[POSITION_DATAGRAM_SIZE];
    const signed char aura[3] = {33, 33, 34};
    send_udp(d, (size_t)position_datagram_encode(d, x, y, aura));
    // A walker stuck at a wall picks another way now and then.
    if (roll(0, 40) == 0) {
      goal_x = roll(WANDER_X0, WANDER_X1);
      goal_y = roll(WANDER_Y0, WANDER_Y1);
    }
  }
};

TEST(Soak, SixtyFourClientsPlayAndDropAtRandomAndTheServerKeepsEverything) {
  TempDir dir;
  std::string data = dir.path() + "/server-data";
  mkdir(data.c_str(), 0700);
  ServerProcess server;
  ASSERT_TRUE(server.start(TOLVAR_RUNTIME_DIR, data)) << slurp(server.log);
  usleep(300000);
  int baseline = count_fds(server.pid);

  Stats stats;
  std::vector<Bot> bots;
  for (int i = 0; i < CLIENTS; i++) bots.emplace_back(i, &stats);
  int64_t start = now_ms(), end = start + soak_seconds() * 1000LL;
  for (Bot &b : bots) {
    b.tcp_port = server.tcp;
    b.udp_port = server.udp;
    b.wake_ms = start + b.index * 190;  // as fast as the server checks passwords
  }
  bool ending = false;
  for (;;) {
    int64_t now = now_ms();
    if (!ending && now >= end) {
      // Everyone leaves, each its own way.
      ending = true;
      for (Bot &b : bots) {
        b.final_drop = true;
        if (b.phase == Bot::PLAYING) {
          b.begin_drop(now, true);
        } else if (b.phase == Bot::OFFLINE) {
          b.wake_ms = INT64_MAX;
        }
      }
    }
    bool busy = false;
    std::vector<pollfd> fds;
    for (Bot &b : bots) {
      if (b.phase == Bot::OFFLINE) {
        if (now >= b.wake_ms) b.connect_and_login(now);
      } else {
        b.read_all(now);
        if (b.phase == Bot::QUIET && now >= b.wake_ms) b.do_drop(now);
        // A login under way at the end is seen through, so that the client hears
        // what the server made of its character.
        if (ending && b.phase == Bot::PLAYING) b.begin_drop(now, true);
        b.act(now);
      }
      if (b.phase != Bot::OFFLINE) {
        busy = true;
        fds.push_back({b.tcp, POLLIN, 0});
        fds.push_back({b.udp, POLLIN, 0});
      }
    }
    if (ending && !busy) break;
    if (now > end + 30000) {
      ADD_FAILURE() << "the clients did not finish";
      break;
    }
    poll(fds.data(), fds.size(), 5);
  }

  printf("logins %d, refused %d; drops: goodbye %d, reset %d, close %d, cut message %d\n", stats.logins,
         stats.refusals, stats.goodbyes, stats.resets, stats.closes, stats.cut_messages);
  printf("attacks %d, reports %d, kills %d, deaths %d, pushed %d, chat lines %d, sat %d, regenerated %d\n",
         stats.attacks, stats.reports, stats.kills, stats.deaths, stats.pushes, stats.chats, stats.sits,
         stats.regens);
  for (auto &kv : stats.refusal_texts) printf("  refused %d times: %s\n", kv.second, kv.first.c_str());
  for (const std::string &f : stats.faults) ADD_FAILURE() << f;
  EXPECT_GT(stats.logins, CLIENTS);  // every one, and then some again
  EXPECT_GT(stats.reports, 0);
  EXPECT_GT(stats.kills, 0);
  EXPECT_GT(stats.resets, 0);
  EXPECT_GT(stats.cut_messages, 0);

  // The server is up, has let every connection go and answers a newcomer.
  ASSERT_TRUE(server.alive()) << slurp(server.log).substr(0, 4000);
  int fds_now = 0;
  for (int i = 0; i < 100; i++) {
    fds_now = count_fds(server.pid);
    if (fds_now == baseline) break;
    usleep(100000);
  }
  EXPECT_EQ(fds_now, baseline) << "descriptors held after everyone left";
  {
    Stats late;
    Bot check(200, &late);
    check.name = "soaklate";
    check.tcp_port = server.tcp;
    check.udp_port = server.udp;
    check.connect_and_login(now_ms());
    for (int i = 0; i < 1000 && check.phase == Bot::LOGGING_IN; i++) {
      usleep(10000);
      check.read_all(now_ms());
    }
    EXPECT_EQ(check.phase, Bot::PLAYING) << "the server did not take a new login";
    check.drop = Drop::GOODBYE;
    check.do_drop(now_ms());
  }

  EXPECT_EQ(server.stop(), 0);
  std::string log = slurp(server.log);
  if (getenv("TOLVAR_SOAK_KEEP_LOG")) {
    std::ofstream(getenv("TOLVAR_SOAK_KEEP_LOG")) << log;
  }
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log.substr(log.find("AddressSanitizer"), 3000);
  EXPECT_EQ(log.find("runtime error"), std::string::npos) << log.substr(log.find("runtime error"), 3000);

  // Every character as its client last heard of it.
  tolvar::Storage db;
  std::string error;
  ASSERT_TRUE(db.open(data + "/tolvar.db", error)) << error;
  int checked = 0;
  for (Bot &b : bots) {
    if (b.told_level < 0) continue;
    SCOPED_TRACE(b.name);
    tolvar::Account acc;
    tolvar::Character ch;
    ASSERT_TRUE(db.find_account(b.name, acc));
    ASSERT_TRUE(db.load_character(acc.id, ch));
    EXPECT_EQ(ch.level, b.told_level);
    if (b.told_xp >= 0) {
      EXPECT_EQ(ch.experience, b.told_xp);
    }
    EXPECT_EQ(std::make_pair(ch.x, ch.y), std::make_pair(b.told_x, b.told_y));
    checked++;
  }
  EXPECT_EQ(checked, CLIENTS);
}

}  // namespace
