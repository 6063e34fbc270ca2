// Cost of one world tick: 50 to 400 scripted players walking up to monsters and fighting them, among 100 monsters on four maps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/protocol.h"
#include "log.h"
#include "sim/game.h"

namespace {

const int MAPS = 4;
const int MONSTERS = 100;
const int MAP_CELLS = 64;

// What the network side does with the game's output, minus the sockets: each
// message is appended to its player's queue (emptied every tick, as a flush would).
class QueueOutbox : public tolvar::Outbox {
 public:
  tolvar::Game *game = nullptr;
  std::vector<std::vector<uint8_t>> queues;  // by player id
  size_t datagrams = 0, datagram_bytes = 0, player_attacks = 0, monster_attacks = 0;

  void send(tolvar::PlayerId to, const uint8_t *msg, size_t len) override {
    std::vector<uint8_t> &q = queues[(size_t)to];
    q.insert(q.end(), msg, msg + len);
  }
  void send_map(int map, tolvar::PlayerId except, const uint8_t *msg, size_t len) override {
    if (msg[0] == SMSG_ATTACK) (msg[1] < 128 ? player_attacks : monster_attacks)++;
    for (tolvar::PlayerId id : game->players_on(map))
      if (id != except) send(id, msg, len);
  }
  void datagram(tolvar::PlayerId, const uint8_t *, size_t len) override {
    datagrams++;
    datagram_bytes += len;
  }
  void close(tolvar::PlayerId, const char *) override {}
  void flush() {
    for (auto &q : queues) q.clear();
  }
};

// Open fields with a rock (tile 2) every eight cells and a wall around, the same every run.
tolvar::MapData field(int num) {
  tolvar::MapData m;
  m.num = num;
  m.w = m.h = MAP_CELLS;
  m.tileset = "bench";
  for (int y = 0; y < MAP_CELLS; y++)
    for (int x = 0; x < MAP_CELLS; x++) {
      bool edge = x == 0 || y == 0 || x == MAP_CELLS - 1 || y == MAP_CELLS - 1;
      bool rock = x % 8 == (4 + num) % 8 && y % 8 == 4;
      m.lower.push_back(edge || rock ? 2 : 1);
    }
  m.types[2] = TILE_BLOCKED;
  return m;
}

tolvar::Rules bench_rules() {
  tolvar::Rules r;
  tolvar::MonsterKind slime;
  slime.name = "slime";
  slime.sprite = 3;
  slime.hp = 1500;  // long fights: most monsters stay up among this many players
  slime.damage_min = 3;
  slime.damage_max = 6;
  slime.strikes_max = 2;
  slime.experience = 10;
  slime.cooldown_ms = 1300;
  slime.notice = 3;
  slime.wander = 3;
  tolvar::MonsterKind crab = slime;
  crab.name = "crab";
  crab.sprite = 5;
  crab.hp = 2500;
  crab.knockback = 15;
  r.kinds = {slime, crab};
  // Monsters spread over each map in a grid of areas, coming back after 10 seconds.
  for (int i = 0; i < MONSTERS; i++) {
    int map = i % MAPS, k = i / MAPS;
    int ax = 4 + (k % 5) * 12, ay = 4 + (k / 5) * 12;
    r.spawns.push_back({map, k % 2, 1, ax, ay, ax + 6, ay + 6, 10});
  }
  for (int m = 0; m < MAPS; m++) r.respawns.push_back({m, m, 32, 32});
  return r;
}

// A scripted player: walks up beside a monster (to its left, so that it faces it)
// and holds the attack key, as the client would.
struct Bot {
  tolvar::PlayerId id;
  int map;
  int target_monster = -1;
  int detour = 0;  // steps aside still to take
};

struct World {
  tolvar::World world{""};
  QueueOutbox out;
  std::unique_ptr<tolvar::Game> game;
  std::vector<Bot> bots;
  int64_t now_ms = 1000000;
  double frac = 0;

  explicit World(int players) {
    for (int m = 0; m < MAPS; m++) world.add_map(field(m));
    tolvar::GameConfig cfg;
    cfg.seed = 7;
    cfg.day_length = 1440;
    cfg.autosave = 100000;
    game = std::make_unique<tolvar::Game>(cfg, world, out, nullptr);
    out.game = game.get();
    out.queues.resize((size_t)players + 1);
    game->set_rules(bench_rules());
    for (int i = 0; i < players; i++) {
      tolvar::JoinInfo who;
      who.id = (tolvar::PlayerId)(i + 1);
      who.name = "bot" + std::to_string(i);
      who.ch.map = i % MAPS;
      who.ch.x = (2 + (i * 5) % 60) * 16;
      who.ch.y = (2 + (i * 11) % 60) * 16;
      who.ch.level = 5;
      who.code = (uint32_t)i + 1;
      game->on_join(who);
      game->on_verified(who.id);
      bots.push_back({who.id, who.ch.map, -1, 0});
    }
  }

  // The bots' requests of this tick; then the tick.
  void step() {
    uint64_t t = game->ticks();
    for (Bot &b : bots) {
      const tolvar::Player *p = game->player(b.id);
      if (!p || p->dead) continue;
      if (b.target_monster < 0 || game->monster(b.target_monster).state != tolvar::Monster::ALIVE ||
          game->monster(b.target_monster).map != p->ch.map) {
        b.target_monster = -1;
        // The first live monster of its map, by the bot's number: spread over them.
        size_t n = game->monster_count();
        for (size_t k = 0; k < n; k++) {
          size_t i = (k + b.id * 7) % n;
          const tolvar::Monster &m = game->monster((int)i);
          if (m.state == tolvar::Monster::ALIVE && m.map == p->ch.map) {
            b.target_monster = (int)i;
            break;
          }
        }
        if (b.target_monster < 0) continue;
      }
      const tolvar::Monster &m = game->monster(b.target_monster);
      // Beside it on the bot's side: level first, then across, so that the last
      // step faces the monster.
      int gx = p->ch.x < m.x ? m.x - 20 : m.x + 20, gy = m.y;
      if ((t + b.id) % tolvar::POSITION_BROADCAST_TICKS == 0 && (gx != p->ch.x || gy != p->ch.y)) {
        int nx = p->ch.x, ny = p->ch.y;
        if (b.detour > 0) {
          // Round a rock: a step aside.
          b.detour--;
          nx += (b.id % 2 ? 12 : -12);
        } else if (ny != gy) {
          ny += std::clamp(gy - ny, -12, 12);
        } else {
          nx += std::clamp(gx - nx, -12, 12);
        }
        game->on_position(b.id, PositionDatagram{nx, ny, {33, 33, 34}});
        if (p->ch.x != nx || p->ch.y != ny) b.detour = 2;
      }
      // The attack key held: a request as soon as the client's delays allow.
      if (std::abs(m.x - p->ch.x) < 40 && std::abs(m.y - p->ch.y) < 30 && now_ms >= p->attack_ready_ms) {
        uint8_t req[3];
        game->on_request(b.id, req, (size_t)attack_request_encode(req, (t + b.id) % 4 == 0, m.obj));
      }
    }
    frac += 1000.0 / tolvar::TICKS_PER_SECOND;
    now_ms += (int64_t)frac;
    frac -= (int64_t)frac;
    game->tick(now_ms);
  }
};

void BM_WorldTick(benchmark::State &state) {
  tolvar::log_set_level(tolvar::LogLevel::Error);
  int players = (int)state.range(0);
  World w(players);
  // Into the thick of it: everyone has found a monster and fights.
  for (int i = 0; i < 600; i++) {
    w.step();
    w.out.flush();
  }
  size_t before = w.out.datagram_bytes, pa = w.out.player_attacks, ma = w.out.monster_attacks;
  size_t stream_bytes = 0;
  for (auto _ : state) {
    w.step();
    state.PauseTiming();
    for (auto &q : w.out.queues) stream_bytes += q.size();
    w.out.flush();
    state.ResumeTiming();
  }
  state.SetComplexityN(players);
  double ticks = (double)state.iterations();
  state.counters["us_per_player"] =
      benchmark::Counter(ticks * players, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["stream_bytes_per_tick"] = (double)stream_bytes / ticks;
  state.counters["datagram_bytes_per_tick"] = (double)(w.out.datagram_bytes - before) / ticks;
  // Players take object numbers from the bottom, monsters from the top.
  state.counters["player_attacks_per_tick"] = (double)(w.out.player_attacks - pa) / ticks;
  state.counters["monster_attacks_per_tick"] = (double)(w.out.monster_attacks - ma) / ticks;
}
BENCHMARK(BM_WorldTick)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
