// Monsters: spawning in their areas, wandering, noticing and chasing the players near them on walkable cells, attacking in reach, dying and coming back.
#include <algorithm>
#include <cmath>

#include "log.h"
#include "sim/game.h"

namespace tolvar {

namespace {
constexpr int THINK_TICKS = 6;          // a monster looks around ten times a second
constexpr int STUCK_TICKS = 20;         // blocked this long, a monster gives up its way
constexpr int SPAWN_CLEARANCE_PX = 48;  // monsters do not appear right beside a player
constexpr int64_t SPAWN_RETRY_MS = 1000;
constexpr int WANDER_MARGIN = 2;        // cells around its area that a monster strolls into

int64_t _sq(int64_t v) { return v * v; }
}  // namespace

void Game::set_rules(const Rules &rules) {
  rules_ = rules;
  monsters_.clear();
  for (auto &kv : maps_) {
    kv.second.monsters.clear();
    kv.second.monster_at.fill(-1);
  }
  for (const Spawn &s : rules_.spawns) {
    for (int i = 0; i < s.count; i++) {
      int id = add_monster(s.map, s.kind, s.x0, s.y0, s.respawn_s);
      Monster &m = monsters_[(size_t)id];
      m.x1 = s.x1;
      m.y1 = s.y1;
    }
  }
  LOG_INFO("rules: %zu monster kinds, %zu monsters in %zu spawns", rules_.kinds.size(), monsters_.size(),
           rules_.spawns.size());
}

int Game::add_monster(int map, int kind, int tx, int ty, int respawn_s) {
  Monster m;
  m.id = (int)monsters_.size();
  m.kind = kind;
  m.map = map;
  m.x0 = m.x1 = tx;
  m.y0 = m.y1 = ty;
  m.respawn_s = respawn_s;
  m.state = Monster::WAITING;
  m.respawn_at_ms = 0;
  monsters_.push_back(m);
  _map(map).monsters.push_back(m.id);
  return m.id;
}

const Monster *Game::monster_at(int map, int obj) const {
  auto it = maps_.find(map);
  if (it == maps_.end() || obj < 0 || obj > 255 || it->second.monster_at[obj] < 0) return nullptr;
  const Monster &m = monsters_[(size_t)it->second.monster_at[obj]];
  return m.state == Monster::ALIVE ? &m : nullptr;
}

Player *Game::_nearest_player(const MapState &ms, int x, int y, int range_px) {
  Player *best = nullptr;
  int64_t best_d = _sq(range_px) + 1;
  ms.grid.near(x, y, range_px, [&](PlayerId id) {
    Player &p = players_.at(id);
    if (p.dead) return;
    int64_t d = _sq(p.ch.x - x) + _sq(p.ch.y - y);
    if (d < best_d || (d == best_d && best && p.obj < best->obj)) {
      best = &p;
      best_d = d;
    }
  });
  return best;
}

bool Game::_spawn_monster(Monster &m) {
  MapState &ms = _map(m.map);
  int obj = _free_obj(ms, true);
  if (obj < 0) return false;
  const MapData &md = *ms.data;
  for (int attempt = 0; attempt < 30; attempt++) {
    int cx = _roll(m.x0, m.x1), cy = _roll(m.y0, m.y1);
    if (!md.walkable_cell(cx, cy) || world_.portal_at(m.map, cx, cy)) continue;
    bool crowded = false;
    ms.grid.near(cx * 16, cy * 16, SPAWN_CLEARANCE_PX, [&](PlayerId id) {
      const Player &p = players_.at(id);
      if (_sq(p.ch.x - cx * 16) + _sq(p.ch.y - cy * 16) < _sq(SPAWN_CLEARANCE_PX)) crowded = true;
    });
    // A monster tied to one cell (placed by hand) appears there regardless.
    if (crowded && (m.x0 != m.x1 || m.y0 != m.y1)) continue;
    const MonsterKind &k = rules_.kinds[(size_t)m.kind];
    m.obj = obj;
    ms.monster_at[obj] = m.id;
    m.fx = m.x = cx * 16;
    m.fy = m.y = cy * 16;
    m.hp = k.hp;
    m.state = Monster::ALIVE;
    m.target = 0;
    m.moving = false;
    m.stuck_ticks = 0;
    m.detour_ticks = 0;
    m.attack_ready_ms = now_ms_ + k.cooldown_ms;  // a monster just come gathers itself first
    m.stunned_until_ms = 0;
    uint8_t msg[7];
    _send_map(m.map, 0, msg, (size_t)monster_arrives_encode(msg, obj, k.sprite, cx, cy, k.speed));
    ms.dirty = true;
    return true;
  }
  return false;
}

void Game::_monsters_tick(MapState &ms) {
  for (int id : ms.monsters) {
    Monster &m = monsters_[(size_t)id];
    switch (m.state) {
      case Monster::DEAD:
        if (m.obj >= 0 && now_ms_ >= m.remove_at_ms) {
          uint8_t msg[2];
          _send_map(m.map, 0, msg, (size_t)object_removed_encode(msg, m.obj));
          ms.monster_at[m.obj] = -1;
          m.obj = -1;
        }
        if (m.obj < 0 && now_ms_ >= m.respawn_at_ms) m.state = Monster::WAITING;
        break;
      case Monster::WAITING:
        if (now_ms_ >= m.respawn_at_ms && !_spawn_monster(m)) m.respawn_at_ms = now_ms_ + SPAWN_RETRY_MS;
        break;
      case Monster::ALIVE:
        // Nobody to see it: the monster waits where it is.
        if (!ms.players.empty()) _monster_think(m, ms);
        break;
    }
  }
}

void Game::_monster_think(Monster &m, MapState &ms) {
  const MonsterKind &k = rules_.kinds[(size_t)m.kind];
  if (now_ms_ < m.stunned_until_ms) return;
  Player *t = m.target ? _find(m.target) : nullptr;
  if ((ticks_ + (uint64_t)m.id) % THINK_TICKS == 0) {
    // Look around: keep a target that is still near, or notice a new one.
    if (t && (t->obj < 0 || t->ch.map != m.map || t->dead ||
              _sq(t->ch.x - m.x) + _sq(t->ch.y - m.y) > _sq(k.chase * 16))) {
      t = nullptr;
      m.target = 0;
      m.moving = false;
    }
    if (!t && k.aggressive && k.notice > 0) {
      t = _nearest_player(ms, m.x, m.y, k.notice * 16);
      if (t) m.target = t->id;
    }
    if (t) {
      // Beside the target, on the side the monster comes from, not on top of it:
      // level with a player, a monster is in front of it whether it faces up or
      // down, and shows its side picture. Above or below when the side is blocked.
      int dx = m.x - t->ch.x, dy = m.y - t->ch.y;
      int side = dx > 0 || (dx == 0 && m.id % 2) ? 16 : -16;
      m.goal_x = t->ch.x + side;
      m.goal_y = t->ch.y;
      if (!ms.data->walkable_cell((t->ch.x + side + 8) / 16, (t->ch.y + 8) / 16)) {
        m.goal_x = t->ch.x;
        m.goal_y = t->ch.y + (dy >= 0 ? 16 : -16);
      }
      m.moving = true;
    } else if (!m.moving && _chance(k.wander)) {
      int cx = _roll(m.x0 - WANDER_MARGIN, m.x1 + WANDER_MARGIN), cy = _roll(m.y0 - WANDER_MARGIN, m.y1 + WANDER_MARGIN);
      if (ms.data->walkable_cell(cx, cy)) {
        m.goal_x = cx * 16;
        m.goal_y = cy * 16;
        m.moving = true;
      }
    }
  }
  if (t) {
    if (_sq(t->ch.x - m.x) + _sq(t->ch.y - m.y) <= _sq(k.reach)) {
      m.moving = false;
      m.detour_ticks = 0;
      if (now_ms_ >= m.attack_ready_ms) _monster_attack(m, *t);
      return;
    }
  }
  if (m.moving) _monster_move(m, ms);
}

void Game::_monster_move(Monster &m, MapState &ms) {
  const MonsterKind &k = rules_.kinds[(size_t)m.kind];
  double step = k.speed * 16.0 / TICKS_PER_SECOND;
  double dx = m.goal_x - m.fx, dy = m.goal_y - m.fy;
  if (m.detour_ticks == 0 && std::fabs(dx) < 0.5 && std::fabs(dy) < 0.5) {
    m.moving = false;
    return;
  }
  // Each axis on its own, as the client moves it, onto walkable cells only.
  auto walkable = [&](double x, double y) {
    return x >= 0 && y >= 0 && ms.data->walkable_cell(((int)x + 8) / 16, ((int)y + 8) / 16);
  };
  bool moved = false;
  if (m.detour_ticks > 0) {
    // Going round an obstacle: sideways for about a cell, then on towards the goal.
    m.detour_ticks--;
    double nx = m.fx + m.detour_dx * step, ny = m.fy + m.detour_dy * step;
    if (walkable(nx, ny)) {
      m.fx = nx;
      m.fy = ny;
      moved = true;
    } else {
      m.detour_ticks = 0;
    }
  } else {
    if (std::fabs(dx) >= 0.5) {
      double nx = m.fx + std::clamp(dx, -step, step);
      if (walkable(nx, m.fy)) {
        m.fx = nx;
        moved = true;
      }
    }
    if (std::fabs(dy) >= 0.5) {
      double ny = m.fy + std::clamp(dy, -step, step);
      if (walkable(m.fx, ny)) {
        m.fy = ny;
        moved = true;
      }
    }
    if (moved) {
      m.stuck_ticks = 0;
    } else if (++m.stuck_ticks > STUCK_TICKS) {
      m.moving = false;
      m.stuck_ticks = 0;
      return;
    } else {
      // Blocked: step aside across the way it wants to go, towards the goal's side.
      int side = m.id % 2 ? 1 : -1;
      m.detour_dx = m.detour_dy = 0;
      if (std::fabs(dx) >= std::fabs(dy)) {
        m.detour_dy = dy > 0.5 ? 1 : dy < -0.5 ? -1 : side;
      } else {
        m.detour_dx = dx > 0.5 ? 1 : dx < -0.5 ? -1 : side;
      }
      m.detour_ticks = (int)(20 / step) + 1;
    }
  }
  int x = (int)m.fx, y = (int)m.fy;
  if (x != m.x || y != m.y) {
    m.x = x;
    m.y = y;
    ms.dirty = true;
  }
}

}  // namespace tolvar
