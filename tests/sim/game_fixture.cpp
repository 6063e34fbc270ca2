// A game in memory for the rules' tests: a small world, a recording outbox, a store that remembers saves, a fake clock.
#include "game_fixture.h"

#include "log.h"

namespace simtest {

Bytes bytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back((uint8_t)x);
  return b;
}

Bytes with_text(Bytes b, const std::string &s) {
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

void RecordingOutbox::send(PlayerId to, const uint8_t *msg, size_t len) { messages[to].emplace_back(msg, msg + len); }

void RecordingOutbox::send_map(int map, PlayerId except, const uint8_t *msg, size_t len) {
  for (PlayerId id : game->players_on(map))
    if (id != except) send(id, msg, len);
}

void RecordingOutbox::datagram(PlayerId to, const uint8_t *d, size_t len) { datagrams[to].emplace_back(d, d + len); }

void RecordingOutbox::close(PlayerId who, const char *why) { closed[who] = why; }

std::vector<Bytes> RecordingOutbox::take(PlayerId id) {
  std::vector<Bytes> got;
  for (Bytes &m : messages[id])
    if (m[0] != SMSG_TIME_OF_DAY) got.push_back(m);
  messages[id].clear();
  return got;
}

std::vector<Bytes> RecordingOutbox::take_datagrams(PlayerId id) {
  std::vector<Bytes> got = std::move(datagrams[id]);
  datagrams[id].clear();
  return got;
}

GameTest::GameTest() {
  tolvar::log_set_level(tolvar::LogLevel::Warn);
  WorldFile wf;
  wf.start_map = 0;
  wf.start_tx = 2;
  wf.start_ty = 2;
  wf.portals.push_back({0, 5, 2, 1, 3, 3});
  wf.flags[1] = 1;
  world.set_file(wf);
  world.add_map(make_map(0, {"................", "................", "................", "...#............",
                             "...#............", "...#............"}));
  world.add_map(make_map(1, {"......", "......", "......", "......", "......", "......"}));
  cfg.day_length = 100000;
  cfg.start_time = 128;
  game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
  out.game = game.get();
}

tolvar::MapData make_map(int num, const std::vector<std::string> &rows) {
  tolvar::MapData m;
  m.num = num;
  m.h = (int)rows.size();
  m.w = (int)rows[0].size();
  m.tileset = "test";
  for (const std::string &r : rows)
    for (char c : r) m.lower.push_back(c == '#' ? 2 : 1);
  m.types[2] = TILE_BLOCKED;
  return m;
}

PlayerId GameTest::join(const std::string &name, int x, int y, int map) {
  tolvar::JoinInfo who;
  who.id = next_id++;
  who.account_id = 100 + (int64_t)who.id;
  who.name = name;
  who.ch.map = map;
  who.ch.x = x;
  who.ch.y = y;
  who.code = 0xC0DE0000u + (uint32_t)who.id;
  game->on_join(who);
  return who.id;
}

void GameTest::move(PlayerId id, int x, int y) {
  PositionDatagram d{x, y, {33, 33, 34}};
  game->on_position(id, d);
}

void GameTest::ticks(int n) {
  for (int i = 0; i < n; i++) {
    clock_frac += 1000.0 / tolvar::TICKS_PER_SECOND;
    now_ms += (int64_t)clock_frac;
    clock_frac -= (int64_t)clock_frac;
    game->tick(now_ms);
  }
}

std::pair<int, int> GameTest::seen_at(PlayerId viewer, int obj) {
  std::vector<Bytes> ds = out.take_datagrams(viewer);
  for (auto it = ds.rbegin(); it != ds.rend(); ++it) {
    unsigned map;
    PositionEntry e[POSITIONS_MAX_ENTRIES];
    int n = positions_datagram_decode(it->data(), it->size(), map, e);
    for (int i = 0; i < n; i++)
      if (e[i].obj == obj) return {e[i].x, e[i].y};
  }
  return {-1000, -1000};
}

}  // namespace simtest
