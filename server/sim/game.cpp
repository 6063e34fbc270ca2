// The game's rules: players joining and leaving, moves, portals, chat, time of day; fed by events and tick(now), writing to an Outbox.
#include "sim/game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "sim/movement.h"

namespace tolvar {

namespace {
constexpr int64_t STALE_POSITION_MS = 300;  // shorter than the client's 400 ms fade-out
constexpr int MOVE_BUDGET_TICKS = 30;       // the speed check tolerates half a second of bunching

std::string _lower(const std::string &s) {
  std::string r = s;
  for (char &c : r) c = (char)tolower((unsigned char)c);
  return r;
}
}  // namespace

Game::Game(const GameConfig &cfg, World &world, Outbox &out, CharacterStore *store)
    : cfg_(cfg), world_(world), out_(out), store_(store) {}

int Game::time_of_day() const {
  uint64_t per_day = (uint64_t)cfg_.day_length * TICKS_PER_SECOND;
  return (int)((cfg_.start_time + ticks_ * 256 / per_day) % 256);
}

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

std::vector<PlayerId> Game::players_on(int map) const {
  std::vector<PlayerId> v;
  auto it = objects_.find(map);
  if (it == objects_.end()) return v;
  for (PlayerId id : it->second)
    if (id) v.push_back(id);
  return v;
}

double Game::_speed_px(const Player &p) const { return p.ch.speed * 16.0 / TICKS_PER_SECOND; }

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
  snprintf(r.name, sizeof r.name, "%s", p.name.c_str());
  return r;
}

void Game::on_join(const JoinInfo &who) {
  if (players_.count(who.id)) return;
  Player &p = players_[who.id];
  p.id = who.id;
  p.account_id = who.account_id;
  p.name = who.name;
  p.ch = who.ch;
  p.code = who.code;
  p.chat_tokens = cfg_.chat_burst;

  // A character whose cell has become a wall or left the map starts over.
  WirePosition cell = position_encode(p.ch.x, p.ch.y);
  int tx = cell.tx, ty = cell.ty;
  const MapData &m = world_.map(p.ch.map);
  if (p.ch.x < 0 || p.ch.y < 0 || !m.walkable_cell(tx, ty)) {
    const WorldFile &wf = world_.file();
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
}

void Game::on_leave(PlayerId id) {
  auto it = players_.find(id);
  if (it == players_.end()) return;
  _save(it->second);
  _leave_map(it->second);
  LOG_INFO("%s left", it->second.name.c_str());
  players_.erase(it);
}

void Game::_enter_map(Player &p, int map, int tx, int ty) {
  std::array<PlayerId, 256> &slots = objects_.emplace(map, std::array<PlayerId, 256>{}).first->second;
  int obj = -1;
  for (int i = 0; i < 256 && obj < 0; i++)
    if (!slots[i]) obj = i;
  if (obj < 0) {
    uint8_t msg[2 + CONSOLE_MAX_CHARS];
    const char *text = "This map is full.";
    _send(p.id, msg, (size_t)text_message_encode(msg, text, strlen(text)));
    PlayerId id = p.id;
    _save(p);
    players_.erase(id);
    out_.close(id, "map full");
    return;
  }
  slots[obj] = p.id;
  p.obj = obj;
  p.ch.map = map;
  p.ch.x = tx * 16;
  p.ch.y = ty * 16;
  p.tile_x = tx;
  p.tile_y = ty;
  p.move_budget = _speed_px(p) * MOVE_BUDGET_TICKS;
  uint8_t msg[64];
  _send(p.id, msg, (size_t)map_change_encode(msg, MapChange{(uint8_t)obj, (unsigned)map, (uint8_t)tx, (uint8_t)ty,
                                                           (uint8_t)world_.map_flags(map)}));
  _send(p.id, msg, (size_t)time_of_day_encode(msg, time_of_day()));
  uint8_t mine[2 + OTHER_PLAYER_RECORD_FIXED + PLAYER_NAME_MAX];
  size_t mine_len = (size_t)player_arrives_encode(mine, _other_record(p));
  for (PlayerId other : slots) {
    if (!other || other == p.id) continue;
    const Player &o = players_.at(other);
    _send(p.id, msg, (size_t)player_arrives_encode(msg, _other_record(o)));
    _send(other, mine, mine_len);
  }
  dirty_maps_[map] = true;
}

void Game::_leave_map(Player &p) {
  if (p.obj < 0) return;
  auto it = objects_.find(p.ch.map);
  if (it != objects_.end() && it->second[p.obj] == p.id) it->second[p.obj] = 0;
  uint8_t gone[2];
  out_.send_map(p.ch.map, p.id, gone, (size_t)object_removed_encode(gone, p.obj));
  p.obj = -1;
}

void Game::on_request(PlayerId id, const uint8_t *msg, size_t len) {
  auto it = players_.find(id);
  if (it == players_.end() || len == 0) return;
  Player &p = it->second;
  int stat = 0;
  if (msg[0] == CMSG_RAISE_STAT && raise_stat_request_decode(msg, len, stat)) {
    _raise_stat(p, stat);
    return;
  }
  // Combat, items and hotkeys come with the game systems that use them.
  LOG_DEBUG("%s: request type %u not served yet", p.name.c_str(), msg[0]);
}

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
    _save(p);
    LOG_INFO("%s raised %s to %d (%d free points left)", p.name.c_str(), STAT_NAMES[stat], value + 1,
             p.ch.free_statpoints);
    snprintf(text, sizeof text, "%s is now %d; %d free point%s left.", STAT_NAMES[stat], value + 1,
             p.ch.free_statpoints, p.ch.free_statpoints == 1 ? "" : "s");
  }
  uint8_t msg[2 + CONSOLE_MAX_CHARS];
  _send(p.id, msg, (size_t)text_message_encode(msg, text, strlen(text)));
}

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
  if (text[0] == '#') {
    // To everyone in the game, as a server text naming the speaker.
    std::string all = p.name + ": " + std::string((const char *)text + 1, len - 1);
    size_t n = (size_t)text_message_encode(msg, all.data(), all.size());
    for (const auto &kv : players_)
      if (kv.first != id) _send(kv.first, msg, n);
    return;
  }
  // The speaker gets no copy: the client echoes its own line.
  out_.send_map(p.ch.map, id, msg, (size_t)chat_message_encode(msg, p.obj, text, len));
}

void Game::on_verified(PlayerId id) {
  const Player *p = player(id);
  if (p) dirty_maps_[p->ch.map] = true;
}

void Game::on_position(PlayerId id, const PositionDatagram &pos) {
  auto it = players_.find(id);
  if (it == players_.end() || it->second.obj < 0) return;
  Player &p = it->second;
  // Datagrams carry no map number. After a portal the client fades out for 24
  // ticks (400 ms) and sends nothing; what arrives before then was sent on the old map.
  if (now_ms_ < p.stale_until_ms) return;
  int x = pos.x, y = pos.y;
  WirePosition cell = position_encode(x, y);
  int tx = cell.tx, ty = cell.ty;
  const MapData &m = world_.map(p.ch.map);
  double dist = std::max(std::abs(x - p.ch.x), std::abs(y - p.ch.y));
  if (!path_clear(m, p.ch.x, p.ch.y, x, y)) {
    // Refused: the next positions datagram puts the player back.
    LOG_DEBUG("%s: move from (%d, %d) to (%d, %d) crosses a blocked cell", p.name.c_str(), p.ch.x, p.ch.y, x, y);
    dirty_maps_[p.ch.map] = true;
    return;
  }
  if (dist > p.move_budget) {
    LOG_DEBUG("%s: move of %.0f pixels refused (budget %.1f)", p.name.c_str(), dist, p.move_budget);
    dirty_maps_[p.ch.map] = true;
    return;
  }
  p.move_budget -= dist;
  if (x != p.ch.x || y != p.ch.y) dirty_maps_[p.ch.map] = true;
  p.ch.x = x;
  p.ch.y = y;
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
    if (!playing(id)) return;
    p.stale_until_ms = now_ms_ + STALE_POSITION_MS;
    _save(p);
  }
}

void Game::_broadcast_positions(int map) {
  std::vector<PlayerId> here = players_on(map);
  if (here.empty()) return;
  PositionEntry entries[POSITIONS_MAX_ENTRIES];
  size_t n = 0;
  for (PlayerId id : here) {
    const Player &p = players_.at(id);
    entries[n++] = PositionEntry{(uint8_t)p.obj, p.ch.x, p.ch.y};
  }
  uint8_t d[POSITIONS_HEADER_SIZE + POSITIONS_ENTRY_SIZE * POSITIONS_MAX_ENTRIES];
  size_t len = positions_datagram_encode(d, (unsigned)map, entries, n);
  for (PlayerId id : here) out_.datagram(id, d, len);
}

void Game::_save(const Player &p) {
  if (store_ && p.account_id) store_->save(p.account_id, p.ch);
}

int Game::save_all() {
  for (const auto &kv : players_) _save(kv.second);
  return (int)players_.size();
}

void Game::tick(int64_t now_ms) {
  now_ms_ = now_ms;
  ticks_++;
  for (auto &kv : players_) {
    Player &p = kv.second;
    p.chat_tokens = std::min((double)cfg_.chat_burst, p.chat_tokens + (double)cfg_.chat_per_second / TICKS_PER_SECOND);
    double slack = cfg_.max_speed_slack / 100.0;
    double cap = _speed_px(p) * MOVE_BUDGET_TICKS * slack;
    p.move_budget = std::min(cap, p.move_budget + _speed_px(p) * slack);
  }
  if (ticks_ % POSITION_BROADCAST_TICKS == 0) {
    // A full refresh once a second makes up for lost datagrams.
    bool all = ticks_ % TICKS_PER_SECOND == 0;
    for (auto &kv : objects_)
      if (all || dirty_maps_[kv.first]) _broadcast_positions(kv.first);
    dirty_maps_.clear();
  }
  int tod = time_of_day();
  if (tod != last_time_of_day_) {
    if (last_time_of_day_ >= 0) {
      uint8_t msg[2];
      size_t n = (size_t)time_of_day_encode(msg, tod);
      for (const auto &kv : players_) _send(kv.first, msg, n);
    }
    last_time_of_day_ = tod;
  }
  if (ticks_ % ((uint64_t)cfg_.autosave * TICKS_PER_SECOND) == 0) save_all();
}

}  // namespace tolvar
