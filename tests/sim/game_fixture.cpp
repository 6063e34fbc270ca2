// A game in memory for the rules' tests: a small world, a recording outbox, a store that remembers saves, a fake clock.
#include "game_fixture.h"

#include "log.h"

namespace simtest {

// Each value is cut to its low byte, so callers split larger numbers themselves, as the tests do
// with wait & 255 and wait >> 8.
Bytes bytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back((uint8_t)x);
  return b;
}

// The characters are appended with no length or terminator, so any length byte must already be in
// b.
Bytes with_text(Bytes b, const std::string &s) {
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Message type 2, then one byte holding the character count, then the characters: "hi" gives {2,
// 2, 'h', 'i'}.
Bytes text(const std::string &s) { return with_text(bytes({2, (int)s.size()}), s); }

void RecordingOutbox::send(PlayerId to, const uint8_t *msg, size_t len) { messages[to].emplace_back(msg, msg + len); }

// The recipients are whoever the game has on the map when the message is sent, so game must point
// at the current Game; tests that rebuild the game reset out.game straight after.
void RecordingOutbox::send_map(int map, PlayerId except, const uint8_t *msg, size_t len) {
  for (PlayerId id : game->players_on(map))
    if (id != except) send(id, msg, len);
}

void RecordingOutbox::datagram(PlayerId to, const uint8_t *d, size_t len) { datagrams[to].emplace_back(d, d + len); }

void RecordingOutbox::close(PlayerId who, const char *why) { closed[who] = why; }

// Time-of-day messages arrive on their own schedule and are dropped here so expectations need not
// count them; clearing afterwards means each message is returned by only one call.
std::vector<Bytes> RecordingOutbox::take(PlayerId id) {
  std::vector<Bytes> got;
  for (Bytes &m : messages[id])
    if (m[0] != SMSG_TIME_OF_DAY) got.push_back(m);
  messages[id].clear();
  return got;
}

// The clear leaves the moved-from vector in a known empty state for the next recording.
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
  // The field has 12 rows of 24 characters, indexed row first, so the wall lands at cell (12, 5).
  std::vector<std::string> field(12, std::string(24, '.'));
  field[5][12] = '#';
  world.add_map(make_map(2, field));
  cfg.day_length = 100000;
  cfg.start_time = 128;
  cfg.seed = 12345;
  // The world and config are built before the game because it takes them at construction, and the
  // outbox learns the game only afterwards.
  game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
  out.game = game.get();
}

tolvar::Rules GameTest::sure_rules() {
  tolvar::Rules r;
  tolvar::PlayerRules &p = r.player;
  p.damage_min = p.damage_max = 10;
  p.damage_per_strength = p.damage_per_level = p.defense_per_vitality = 0;
  p.hit_min = p.hit_max = 100;
  p.second_strike = p.second_strike_per_dexterity = p.third_strike = 0;
  p.knockback = p.power_knockback = 0;
  p.power_damage = 100;
  tolvar::MonsterKind dummy;
  dummy.name = "dummy";
  dummy.sprite = 3;
  dummy.hp = 30;
  dummy.experience = 7;
  dummy.damage_min = dummy.damage_max = 4;
  dummy.aggressive = false;
  dummy.wander = 0;
  dummy.speed = 2;
  dummy.reach = 48;  // stands its ground
  // 600000 ms is ten minutes, longer than any test runs.
  dummy.cooldown_ms = 600000;
  tolvar::MonsterKind biter = dummy;
  biter.name = "biter";
  biter.sprite = 7;
  biter.aggressive = true;
  biter.notice = 3;
  biter.reach = 20;
  biter.cooldown_ms = 1000;
  r.kinds = {dummy, biter};
  r.respawns.push_back({2, 2, 1, 1});
  return r;
}

void GameTest::use_rules(const tolvar::Rules &r) {
  rules = r;
  game->set_rules(r);
}

// The single tick lets the game announce the monster; the returned value is its object number, not
// the id from add_monster.
int GameTest::place_monster(int kind, int tx, int ty, int respawn_s) {
  int id = game->add_monster(2, kind, tx, ty, respawn_s);
  ticks(1);
  return game->monster(id).obj;
}

// The encoder reports how many of the three bytes it filled, and only those are passed on.
void GameTest::attack(PlayerId id, int target, bool a_key) {
  uint8_t m[3];
  game->on_request(id, m, (size_t)attack_request_encode(m, a_key, target));
}

void GameTest::request(PlayerId id, int type) {
  uint8_t m = (uint8_t)type;
  game->on_request(id, &m, 1);
}

std::vector<Bytes> GameTest::of_type(const std::vector<Bytes> &msgs, int type) {
  std::vector<Bytes> r;
  for (const Bytes &m : msgs)
    if (!m.empty() && m[0] == type) r.push_back(m);
  return r;
}

// Tiles are stored row by row in the lower layer, and the width comes from the first row.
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
  tolvar::Character ch;
  ch.map = map;
  ch.x = x;
  ch.y = y;
  return join(name, ch);
}

// Ids count up from 1, so the first player saves under account 101, and its code 0xC0DE0001 shows
// in the join record low byte first.
PlayerId GameTest::join(const std::string &name, const tolvar::Character &ch) {
  tolvar::JoinInfo who;
  who.id = next_id++;
  who.account_id = 100 + (int64_t)who.id;
  who.name = name;
  who.ch = ch;
  who.code = 0xC0DE0000u + (uint32_t)who.id;
  game->on_join(who);
  return who.id;
}

void GameTest::move(PlayerId id, int x, int y) {
  PositionDatagram d{x, y, {33, 33, 34}};
  game->on_position(id, d);
}

// The fractional milliseconds carry over: 16.67 gives 16, keeping 0.67; then 17.33 gives 17; then
// 17.0 gives 17, so three ticks make exactly 50 ms.
void GameTest::ticks(int n) {
  for (int i = 0; i < n; i++) {
    clock_frac += 1000.0 / tolvar::TICKS_PER_SECOND;
    now_ms += (int64_t)clock_frac;
    clock_frac -= (int64_t)clock_frac;
    game->tick(now_ms);
  }
}

// Every pending datagram is consumed, and the newest is searched first, so the latest position
// wins.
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
