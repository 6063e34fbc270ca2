// The game's rules: players joining and leaving, moves, portals, chat and time of day; the combat, the monsters and the characters' state live beside it.
#include "sim/game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "sim/movement.h"

namespace tolvar {

namespace {
// On a portal, on_position sets stale_until_ms this far ahead.
constexpr int64_t STALE_POSITION_MS = 300;  // shorter than the client's 400 ms fade-out
// The cap is speed in pixels per tick, times 30, times the slack.
constexpr int MOVE_BUDGET_TICKS = 30;       // the speed check tolerates half a second of bunching

// Used for case-blind name matches; the cast keeps tolower defined for bytes above 127.
std::string _lower(const std::string &s) {
  std::string r = s;
  for (char &c : r) c = (char)tolower((unsigned char)c);
  return r;
}

// Lets players_on return a reference for a map with no state, without creating one.
const std::vector<PlayerId> NO_PLAYERS;
}  // namespace

// A seed of 0 takes one from the clock and the system random source; any other value makes the
// rolls repeat.
Game::Game(const GameConfig &cfg, World &world, Outbox &out, CharacterStore *store)
    : cfg_(cfg), world_(world), out_(out), store_(store) {
  uint32_t seed = cfg.seed;
  if (!seed) seed = (uint32_t)std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}();
  rng_.seed(seed);
  day_start_ = cfg.start_time;
}

// Both ends are inclusive. hi <= lo returns lo without building a distribution.
int Game::_roll(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

// 0 or less is never true and 100 or more is always true; neither case draws from the generator.
bool Game::_chance(int percent) { return percent > 0 && (percent >= 100 || _roll(0, 99) < percent); }

// One day is 256 units over day_length seconds. Example: day_length 600 makes 36000 ticks a day,
// so 9000 ticks from a start of 0 gives 64.
double Game::time_of_day_exact() const {
  double per_day = (double)cfg_.day_length * TICKS_PER_SECOND;
  double t = std::fmod(day_start_ + (double)ticks_ * 256.0 / per_day, 256.0);
  return t < 0 ? t + 256.0 : t;
}

// A tiny negative remainder shifted up by 256 can round to exactly 256.0; % 256 turns that into 0.
int Game::time_of_day() const { return (int)time_of_day_exact() % 256; }

// Solves for day_start_ so that time_of_day_exact gives t at the current tick.
void Game::set_time_of_day(double t) {
  double per_day = (double)cfg_.day_length * TICKS_PER_SECOND;
  day_start_ = std::fmod(t - (double)ticks_ * 256.0 / per_day, 256.0);
  if (day_start_ < 0) day_start_ += 256.0;
}

// A linear scan over every player, ignoring case.
bool Game::online(const std::string &name) const {
  std::string n = _lower(name);
  for (const auto &kv : players_)
    if (_lower(kv.second.name) == n) return true;
  return false;
}

const Player *Game::player(PlayerId id) const {
  auto it = players_.find(id);
  return it == players_.end() ? nullptr : &it->second;
}

Player *Game::_find(PlayerId id) {
  auto it = players_.find(id);
  return it == players_.end() ? nullptr : &it->second;
}

const std::vector<PlayerId> &Game::players_on(int map) const {
  auto it = maps_.find(map);
  return it == maps_.end() ? NO_PLAYERS : it->second.players;
}

// Map state is made on first use, with the grid sized from the map's data.
Game::MapState &Game::_map(int num) {
  auto it = maps_.find(num);
  if (it != maps_.end()) return it->second;
  MapState &ms = maps_[num];
  ms.num = num;
  ms.data = &world_.map(num);
  ms.grid.resize(ms.data->w, ms.data->h);
  return ms;
}

// The 256 object numbers are shared by players and monsters. The search can start from either end,
// and -1 means the map is full.
int Game::_free_obj(const MapState &ms, bool from_top) const {
  for (int i = 0; i < 256; i++) {
    int o = from_top ? 255 - i : i;
    if (!ms.player_at[o] && ms.monster_at[o] < 0) return o;
  }
  return -1;
}

// ch.speed is in cells per second: speed 6 gives 96 / 60 = 1.6 pixels per tick.
double Game::_speed_px(const Player &p) const { return p.ch.speed * 16.0 / TICKS_PER_SECOND; }

// The maxima come from _derive on a scratch Player; hit points and mana then start full.
Character Game::new_character() {
  Character ch;
  const WorldFile &wf = world_.file();
  ch.map = wf.start_map;
  ch.x = wf.start_tx * 16;
  ch.y = wf.start_ty * 16;
  // Every newcomer gets a face, hair and clothes of its own.
  ch.head = _roll(0, 15);
  ch.head_pal = _roll(0, 15);
  ch.body_pal = _roll(0, 15);
  Player tmp;
  tmp.ch = ch;
  _derive(tmp);
  tmp.ch.hp = tmp.ch.mhp;
  tmp.ch.mp = tmp.ch.mmp;
  return tmp.ch;
}

PlayerRecord Game::_record(const Player &p) const {
  const Character &ch = p.ch;
  PlayerRecord r{};
  r.code = p.code;
  r.level = ch.level;
  r.body = ch.body;
  r.head = ch.head;
  r.headgear = ch.headgear;
  r.body_pal = ch.body_pal;
  r.head_pal = ch.head_pal;
  r.headgear_pal = ch.headgear_pal;
  r.hp = ch.hp;
  r.mhp = ch.mhp;
  r.mp = ch.mp;
  r.mmp = ch.mmp;
  r.st = ch.st;
  r.tx = ch.x / 16;
  r.ty = ch.y / 16;
  r.speed = ch.speed;
  r.energy = ch.energy;
  r.free_statpoints = ch.free_statpoints;
  for (int s = 0; s < STAT_COUNT; s++) r.stats[s] = ch.stats[s];
  // Zero delays mean every hotkey is ready.
  r.hotkey_delays = 0;  // every hotkey ready
  return r;
}

OtherPlayerRecord Game::_other_record(const Player &p) const {
  const Character &ch = p.ch;
  OtherPlayerRecord r{};
  r.obj = (uint8_t)p.obj;
  r.body = ch.body;
  r.head = ch.head;
  r.headgear = ch.headgear;
  r.body_pal = ch.body_pal;
  r.head_pal = ch.head_pal;
  r.headgear_pal = ch.headgear_pal;
  r.speed = ch.speed;
  r.x = ch.x;
  r.y = ch.y;
  // snprintf cuts a long name to the record's buffer and ends it with a terminator.
  snprintf(r.name, sizeof r.name, "%s", p.name.c_str());
  return r;
}

void Game::_text(PlayerId to, const std::string &text) {
  uint8_t msg[2 + CONSOLE_MAX_CHARS];
  _send(to, msg, (size_t)text_message_encode(msg, text.data(), text.size()));
}

// A repeated id is ignored. The character is first moved if it is dead or on a bad cell, and
// snapped to its cell's corner. Then login acceptance, the map entry and the status line follow;
// the line is skipped if entering failed.
void Game::on_join(const JoinInfo &who) {
  if (players_.count(who.id)) return;
  Player &p = players_[who.id];
  p.id = who.id;
  p.account_id = who.account_id;
  p.name = who.name;
  p.ch = who.ch;
  p.code = who.code;
  p.chat_tokens = cfg_.chat_burst;
  _derive(p);

  // A character whose cell has become a wall or left the map starts over; one
  // that left the game lying dead comes back where the dead come back.
  WirePosition cell = position_encode(p.ch.x, p.ch.y);
  int tx = cell.tx, ty = cell.ty;
  const MapData &m = world_.map(p.ch.map);
  const WorldFile &wf = world_.file();
  if (p.ch.hp <= 0) {
    const RespawnPoint *rp = rules_.respawn_for(p.ch.map);
    p.ch.map = rp ? rp->to_map : wf.start_map;
    tx = rp ? rp->tx : wf.start_tx;
    ty = rp ? rp->ty : wf.start_ty;
    p.ch.hp = p.ch.mhp;
    p.ch.mp = p.ch.mmp;
  } else if (p.ch.x < 0 || p.ch.y < 0 || !m.walkable_cell(tx, ty)) {
    LOG_WARN("%s stood on a blocked cell (%d, %d) of map %d; back to the start", p.name.c_str(), tx, ty, p.ch.map);
    p.ch.map = wf.start_map;
    tx = wf.start_tx;
    ty = wf.start_ty;
  }
  p.ch.x = tx * 16;
  p.ch.y = ty * 16;
  LOG_INFO("%s joins map %d at tile %d,%d", p.name.c_str(), p.ch.map, tx, ty);
  uint8_t m1[1 + PLAYER_RECORD_SIZE];
  _send(p.id, m1, (size_t)login_accepted_encode(m1, _record(p)));
  _enter_map(p, p.ch.map, tx, ty);
  if (!playing(who.id)) return;
  char line[96];
  snprintf(line, sizeof line, "Level %d, experience %d of %d.", p.ch.level, p.ch.experience,
           rules_.xp_to_next(p.ch.level));
  _text(p.id, line);
}

// Saving happens before leaving the map, and the entry is erased last so both steps still see the
// player.
void Game::on_leave(PlayerId id) {
  auto it = players_.find(id);
  if (it == players_.end()) return;
  _save(it->second);
  _leave_map(it->second);
  LOG_INFO("%s left", it->second.name.c_str());
  players_.erase(it);
}

// Players without an object number only get new coordinates. The grid bucket changes only when it
// differs.
void Game::_place(Player &p, int x, int y) {
  p.ch.x = x;
  p.ch.y = y;
  if (p.obj < 0) return;
  MapState &ms = _map(p.ch.map);
  int b = ms.grid.bucket_of(x, y);
  if (b == p.cell) return;
  if (p.cell >= 0) ms.grid.erase(p.cell, p.id);
  ms.grid.insert(b, p.id);
  p.cell = b;
}

// On a full map the player is saved, erased and closed, so callers must check playing() before
// touching p. Otherwise the newcomer is sent the map, the time, every other player and each live
// monster, and the others are sent the newcomer.
void Game::_enter_map(Player &p, int map, int tx, int ty) {
  MapState &ms = _map(map);
  int obj = _free_obj(ms, false);
  if (obj < 0) {
    const char *text = "This map is full.";
    _text(p.id, text);
    PlayerId id = p.id;
    _save(p);
    players_.erase(id);
    out_.close(id, "map full");
    return;
  }
  ms.player_at[obj] = p.id;
  // Keeps ms.players sorted by object number: with [0,1,3], a new 2 goes before 3. The newcomer is
  // not in the list yet, so the lookup never reaches it.
  auto pos = std::lower_bound(ms.players.begin(), ms.players.end(), obj,
                              [&](PlayerId a, int o) { return players_.at(a).obj < o; });
  p.obj = obj;
  ms.players.insert(pos, p.id);
  p.ch.map = map;
  // Starting with no cell makes _place insert the player into the grid.
  p.cell = -1;
  _place(p, tx * 16, ty * 16);
  p.tile_x = tx;
  p.tile_y = ty;
  p.move_budget = _speed_px(p) * MOVE_BUDGET_TICKS;
  uint8_t msg[64];
  _send(p.id, msg, (size_t)map_change_encode(msg, MapChange{(uint8_t)obj, (unsigned)map, (uint8_t)tx, (uint8_t)ty,
                                                           (uint8_t)world_.map_flags(map)}));
  _send(p.id, msg, (size_t)time_of_day_encode(msg, time_of_day()));
  // Encoded once and sent to every other player on the map.
  uint8_t mine[2 + OTHER_PLAYER_RECORD_FIXED + PLAYER_NAME_MAX];
  size_t mine_len = (size_t)player_arrives_encode(mine, _other_record(p));
  for (PlayerId other : ms.players) {
    if (other == p.id) continue;
    const Player &o = players_.at(other);
    _send(p.id, msg, (size_t)player_arrives_encode(msg, _other_record(o)));
    // Those lying dead or sitting are shown so from the start.
    if (o.dead) _send(p.id, msg, (size_t)death_toggle_encode(msg, o.obj));
    if (o.sitting) _send(p.id, msg, (size_t)sit_encode(msg, o.obj, true));
    _send(other, mine, mine_len);
  }
  for (int id : ms.monsters) {
    const Monster &m = monsters_[(size_t)id];
    if (m.state != Monster::ALIVE) continue;
    const MonsterKind &k = rules_.kinds[(size_t)m.kind];
    _send(p.id, msg, (size_t)monster_arrives_encode(msg, m.obj, k.sprite, (m.x + 8) / 16, (m.y + 8) / 16, k.speed));
  }
  ms.dirty = true;
}

// The slot is cleared only if it still holds this player. An object number of -1 marks the player
// as off any map.
void Game::_leave_map(Player &p) {
  if (p.obj < 0) return;
  MapState &ms = _map(p.ch.map);
  if (ms.player_at[p.obj] == p.id) ms.player_at[p.obj] = 0;
  ms.players.erase(std::remove(ms.players.begin(), ms.players.end(), p.id), ms.players.end());
  if (p.cell >= 0) ms.grid.erase(p.cell, p.id);
  p.cell = -1;
  for (int id : ms.monsters)
    if (monsters_[(size_t)id].target == p.id) monsters_[(size_t)id].target = 0;
  uint8_t gone[2];
  _send_map(p.ch.map, p.id, gone, (size_t)object_removed_encode(gone, p.obj));
  p.obj = -1;
  p.sitting = false;
}

void Game::on_request(PlayerId id, const uint8_t *msg, size_t len) {
  Player *p = _find(id);
  // Requests from players without an object number, and empty requests, are ignored.
  if (!p || len == 0 || p->obj < 0) return;
  switch (msg[0]) {
    case CMSG_ATTACK: {
      AttackRequest req;
      if (attack_request_decode(msg, len, req)) _attack_request(*p, req);
      return;
    }
    case CMSG_SIT:
      if (bare_request_decode(msg, len, CMSG_SIT)) _toggle_sit(*p);
      return;
    case CMSG_REGENERATE:
      if (bare_request_decode(msg, len, CMSG_REGENERATE)) _regenerate(*p);
      return;
    case CMSG_PVP:
      if (bare_request_decode(msg, len, CMSG_PVP)) _toggle_pvp(*p);
      return;
    case CMSG_RAISE_STAT: {
      int stat;
      if (raise_stat_request_decode(msg, len, stat)) _raise_stat(*p, stat);
      return;
    }
    default:
      // Items and hotkeys come with the game systems that use them.
      LOG_DEBUG("%s: request type %u not served yet", p->name.c_str(), msg[0]);
  }
}

// The cost depends on the current value. On success the maxima are worked out again and sent only
// if they changed, and the character is saved.
void Game::_raise_stat(Player &p, int stat) {
  // The client raises the stat on the screen before it asks; no message sets stats
  // there, so the answer is a console line with the values the server keeps.
  int value = p.ch.stats[stat];
  int cost = (int)stat_raise_cost((unsigned)value);
  char text[CONSOLE_MAX_CHARS + 1];
  if (value >= STAT_MAX) {
    snprintf(text, sizeof text, "%s is already %d, as high as it goes.", STAT_NAMES[stat], value);
  } else if (p.ch.free_statpoints < cost) {
    snprintf(text, sizeof text, "%s stays at %d: raising it costs %d free point%s, you have %d.", STAT_NAMES[stat],
             value, cost, cost == 1 ? "" : "s", p.ch.free_statpoints);
  } else {
    p.ch.stats[stat] = value + 1;
    p.ch.free_statpoints -= cost;
    int mhp = p.ch.mhp, mmp = p.ch.mmp;
    _derive(p);
    if (p.ch.mhp != mhp || p.ch.mmp != mmp) _send_health_max(p);
    _save(p);
    LOG_INFO("%s raised %s to %d (%d free points left)", p.name.c_str(), STAT_NAMES[stat], value + 1,
             p.ch.free_statpoints);
    snprintf(text, sizeof text, "%s is now %d; %d free point%s left.", STAT_NAMES[stat], value + 1,
             p.ch.free_statpoints, p.ch.free_statpoints == 1 ? "" : "s");
  }
  uint8_t msg[2 + CONSOLE_MAX_CHARS];
  _send(p.id, msg, (size_t)text_message_encode(msg, text, strlen(text)));
}

// A token bucket: each passed line costs one token, and tick refills them. The warning goes out
// once per run of dropped lines and is re-armed by the next line that passes.
void Game::on_chat(PlayerId id, const uint8_t *text, size_t len) {
  auto it = players_.find(id);
  if (it == players_.end() || len == 0) return;
  Player &p = it->second;
  LOG_DEBUG("chat %s: %s", p.name.c_str(), log_escape(text, len).c_str());
  uint8_t msg[3 + CONSOLE_MAX_CHARS];
  if (p.chat_tokens < 1) {
    // Over the speaker's share: the line goes nowhere, and the speaker hears why once.
    if (!p.chat_warned) {
      const char *notice = "You are chatting too fast; some lines were not passed on.";
      _send(id, msg, (size_t)text_message_encode(msg, notice, strlen(notice)));
      p.chat_warned = true;
    }
    return;
  }
  p.chat_tokens -= 1;
  p.chat_warned = false;
  if (text[0] == '/') {
    // Commands share the chat's rate: what they change is shown to the map.
    _command(p, std::string((const char *)text, len));
    return;
  }
  if (text[0] == '#') {
    // To everyone in the game, as a server text naming the speaker.
    std::string all = p.name + ": " + std::string((const char *)text + 1, len - 1);
    size_t n = (size_t)text_message_encode(msg, all.data(), all.size());
    for (const auto &kv : players_)
      if (kv.first != id) _send(kv.first, msg, n);
    return;
  }
  if (p.obj < 0) return;
  // The speaker gets no copy: the client echoes its own line.
  _send_map(p.ch.map, id, msg, (size_t)chat_message_encode(msg, p.obj, text, len));
}

void Game::on_verified(PlayerId id) {
  Player *p = _find(id);
  if (!p) return;
  p->verified = true;
  // Marking the map dirty lets the next broadcast reach the newly verified path.
  if (p->obj >= 0) _map(p->ch.map).dirty = true;
}

// The checks run in order: staleness, no change, dead or sitting, blocked path, speed budget. Each
// refusal only marks the map dirty, and the next positions datagram sends the player back.
void Game::on_position(PlayerId id, const PositionDatagram &pos) {
  auto it = players_.find(id);
  if (it == players_.end() || it->second.obj < 0) return;
  Player &p = it->second;
  // Datagrams carry no map number. After a portal the client fades out for 24
  // ticks (400 ms) and sends nothing; what arrives before then was sent on the old
  // map. After a push-back, what arrives was sent before the client saw it.
  if (now_ms_ < p.stale_until_ms) return;
  int x = pos.x, y = pos.y;
  // An unchanged position uses no budget and triggers no broadcast.
  if (x == p.ch.x && y == p.ch.y) return;
  MapState &ms = _map(p.ch.map);
  // The dead and the sitting stay where they are.
  if (p.dead || p.sitting) {
    ms.dirty = true;
    return;
  }
  WirePosition cell = position_encode(x, y);
  int tx = cell.tx, ty = cell.ty;
  // The larger of the two axis distances: (100,100) to (103,98) costs 3.
  double dist = std::max(std::abs(x - p.ch.x), std::abs(y - p.ch.y));
  if (!path_clear(*ms.data, p.ch.x, p.ch.y, x, y)) {
    // Refused: the next positions datagram puts the player back.
    LOG_DEBUG("%s: move from (%d, %d) to (%d, %d) crosses a blocked cell", p.name.c_str(), p.ch.x, p.ch.y, x, y);
    ms.dirty = true;
    return;
  }
  if (dist > p.move_budget) {
    LOG_DEBUG("%s: move of %.0f pixels refused (budget %.1f)", p.name.c_str(), dist, p.move_budget);
    ms.dirty = true;
    return;
  }
  p.move_budget -= dist;
  // The client faces the way of its last step, and takes vertical steps after
  // horizontal ones within a tick.
  int dx = x - p.ch.x, dy = y - p.ch.y;
  // dx -2, dy 1 gives LEFT | DOWN; _in_front accepts either.
  unsigned v = dy < 0 ? 1u << FACE_UP : dy > 0 ? 1u << FACE_DOWN : 0;
  unsigned h = dx < 0 ? 1u << FACE_LEFT : dx > 0 ? 1u << FACE_RIGHT : 0;
  p.facings = v | h;
  ms.dirty = true;
  _place(p, x, y);
  // Only a change of cell goes on to the portal check.
  if (tx == p.tile_x && ty == p.tile_y) return;
  p.tile_x = tx;
  p.tile_y = ty;
  // Portals work when a character steps onto their cell, not while it stands there.
  if (const Portal *portal = world_.portal_at(p.ch.map, tx, ty)) {
    Portal to = *portal;
    LOG_INFO("%s takes the portal from map %d (%d, %d) to map %d (%d, %d)", p.name.c_str(), to.from_map, tx, ty,
             to.to_map, to.to_tx, to.to_ty);
    _leave_map(p);
    _enter_map(p, to.to_map, to.to_tx, to.to_ty);
    // If the new map was full, the player is gone.
    if (!playing(id)) return;
    p.stale_until_ms = now_ms_ + STALE_POSITION_MS;
    _save(p);
  }
}

// Every player is listed first; monsters fill what room is left. The datagram goes to every player
// on the map, the movers included.
void Game::_broadcast_positions(MapState &ms) {
  if (ms.players.empty()) return;
  PositionEntry entries[POSITIONS_MAX_ENTRIES];
  size_t n = 0;
  for (PlayerId id : ms.players) {
    const Player &p = players_.at(id);
    entries[n++] = PositionEntry{(uint8_t)p.obj, p.ch.x, p.ch.y};
  }
  for (int id : ms.monsters) {
    const Monster &m = monsters_[(size_t)id];
    if (m.state == Monster::ALIVE && n < POSITIONS_MAX_ENTRIES) entries[n++] = PositionEntry{(uint8_t)m.obj, m.x, m.y};
  }
  uint8_t d[POSITIONS_HEADER_SIZE + POSITIONS_ENTRY_SIZE * POSITIONS_MAX_ENTRIES];
  size_t len = positions_datagram_encode(d, (unsigned)ms.num, entries, n);
  for (PlayerId id : ms.players) out_.datagram(id, d, len);
}

// Nothing is saved without a store or for account 0.
void Game::_save(const Player &p) {
  if (store_ && p.account_id) store_->save(p.account_id, p.ch);
}

int Game::save_all() {
  for (const auto &kv : players_) _save(kv.second);
  if (store_) store_->save_time_of_day(time_of_day_exact());
  return (int)players_.size();
}

// Each tick refills chat tokens and the move budget, then runs respawns, monsters, position
// broadcasts, time-of-day changes and autosave. Example: speed 6 and slack 120 add 1.92 pixels a
// tick, capped at 57.6.
void Game::tick(int64_t now_ms) {
  now_ms_ = now_ms;
  ticks_++;
  double slack = cfg_.max_speed_slack / 100.0;
  std::vector<PlayerId> risen;
  for (auto &kv : players_) {
    Player &p = kv.second;
    p.chat_tokens = std::min((double)cfg_.chat_burst, p.chat_tokens + (double)cfg_.chat_per_second / TICKS_PER_SECOND);
    double cap = _speed_px(p) * MOVE_BUDGET_TICKS * slack;
    p.move_budget = std::min(cap, p.move_budget + _speed_px(p) * slack);
    if (p.obj < 0) continue;
    // Only collected here: a respawn may erase the player from players_, which is not safe while
    // iterating it.
    if (p.dead && now_ms_ >= p.respawn_at_ms) risen.push_back(p.id);
    _state_tick(p);
  }
  // After the walk: coming back may change maps, and a full map lets the player go.
  for (PlayerId id : risen)
    if (Player *p = _find(id)) _respawn_player(*p);
  for (auto &kv : maps_) _monsters_tick(kv.second);
  if (ticks_ % POSITION_BROADCAST_TICKS == 0) {
    // A full refresh once a second makes up for lost datagrams.
    bool all = ticks_ % TICKS_PER_SECOND == 0;
    for (auto &kv : maps_) {
      if (all || kv.second.dirty) _broadcast_positions(kv.second);
      // Cleared on every broadcast tick, whether or not this map was sent.
      kv.second.dirty = false;
    }
  }
  int tod = time_of_day();
  if (tod != last_time_of_day_) {
    // The first value is only stored; each player got the time when entering the map.
    if (last_time_of_day_ >= 0) {
      uint8_t msg[2];
      size_t n = (size_t)time_of_day_encode(msg, tod);
      for (const auto &kv : players_) _send(kv.first, msg, n);
    }
    last_time_of_day_ = tod;
  }
  // Every autosave seconds, counted in ticks.
  if (ticks_ % ((uint64_t)cfg_.autosave * TICKS_PER_SECOND) == 0) save_all();
}

}  // namespace tolvar
