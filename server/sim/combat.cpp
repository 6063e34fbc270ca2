// Combat: attack requests checked for reach, facing and cadence; strikes, evasions, damage and push-backs; death, respawn, experience and levels.
#include <algorithm>
#include <cstdio>

#include "log.h"
#include "sim/game.h"

namespace tolvar {

namespace {
// Used for stale_until_ms after a push-back, so on_position ignores the victim's datagrams for 300
// ms.
constexpr int64_t PUSHED_STALE_MS = 300;    // positions sent before the client saw its push-back
// Becomes remove_at_ms in _kill_monster; the monster's respawn time comes from its own respawn_s
// instead.
constexpr int64_t MONSTER_REMOVE_MS = 3000; // a dead monster keeps its object number this long
constexpr int64_t MONSTER_STUN_MS = 500;    // a pushed monster stands still (the client slides it)
// _gain_experience stops raising the level here and keeps experience below the next threshold.
constexpr int LEVEL_MAX = 255;              // the record carries the level in a byte

// Squares in 64 bits; the reach test compares squared distances and needs no square root.
int64_t _sq(int64_t v) { return v * v; }
}  // namespace

// The rule numbers are hundredths, and integer division truncates: strength 20 at 50 and level 3
// at 100 give (1000 + 300) / 100 = 13.
int Game::_player_damage_bonus(const Player &p) const {
  const PlayerRules &r = rules_.player;
  return (p.ch.stats[0] * r.damage_per_strength + p.ch.level * r.damage_per_level) / 100;
}

// Vitality 12 at a rate of 50 gives 12 * 50 / 100 = 6, which is taken off every strike that lands.
int Game::_player_defense(const Player &p) const {
  return p.ch.stats[1] * rules_.player.defense_per_vitality / 100;
}

// Not divided: the result is percentage points taken straight off an attacker's hit chance.
int Game::_player_evasion(const Player &p) const { return p.ch.stats[3] * rules_.player.evasion_per_agility; }

// p.facings may hold one vertical and one horizontal bit from the last move, and a target passes
// if it lies in the half-plane of any set bit. With no bits set, nothing is in front. Example:
// facing up at y 100 with slack 4, any ty below 120 counts.
bool Game::_in_front(const Player &p, int tx, int ty) const {
  // The client's test, widened by the slack for positions still in flight.
  int s = rules_.player.facing_slack;
  int x = p.ch.x, y = p.ch.y;
  if ((p.facings & 1u << FACE_UP) && ty < y + 16 + s) return true;
  if ((p.facings & 1u << FACE_RIGHT) && tx > x - 16 - s) return true;
  if ((p.facings & 1u << FACE_DOWN) && ty > y - 16 - s) return true;
  if ((p.facings & 1u << FACE_LEFT) && tx < x + 16 + s) return true;
  return false;
}

// The checks run in this order: alive and standing, cadence, target lookup, reach, facing. A
// refused request changes nothing, not even attack_ready_ms, so the client may simply try again.
void Game::_attack_request(Player &p, const AttackRequest &req) {
  const PlayerRules &r = rules_.player;
  if (p.dead || p.sitting) return;
  // The client waits attack_ms between requests; jitter may bring one a little early.
  if (now_ms_ < p.attack_ready_ms - r.attack_slack_ms) {
    LOG_DEBUG("%s: attack %lld ms too soon", p.name.c_str(), (long long)(p.attack_ready_ms - now_ms_));
    return;
  }
  MapState &ms = _map(p.ch.map);
  int tx, ty;
  Player *victim = nullptr;
  Monster *mon = nullptr;
  // The monster slot is checked first; monster_at holds -1 for no monster, and player_at holds 0
  // for no player.
  if (ms.monster_at[req.target] >= 0) {
    mon = &monsters_[(size_t)ms.monster_at[req.target]];
    if (mon->state != Monster::ALIVE) return;
    tx = mon->x;
    ty = mon->y;
  } else if (ms.player_at[req.target]) {
    victim = _find(ms.player_at[req.target]);
    // Players fight each other only while both have PvP on.
    if (!victim || victim == &p || victim->dead || !p.pvp || !victim->pvp) return;
    tx = victim->ch.x;
    ty = victim->ch.y;
  } else {
    return;
  }
  // The test is strict: with range 24 and slack 8, the reach is 32. A target at dx 20, dy 24 gives
  // 400 + 576 = 976 < 1024 and is in reach.
  int reach = r.range + r.range_slack;
  if (_sq(tx - p.ch.x) + _sq(ty - p.ch.y) >= _sq(reach)) {
    LOG_DEBUG("%s: target %d out of reach", p.name.c_str(), req.target);
    return;
  }
  if (!_in_front(p, tx, ty)) {
    LOG_DEBUG("%s: target %d behind", p.name.c_str(), req.target);
    return;
  }
  if (mon) {
    _strike_monster(p, *mon, req.a_key);
  } else {
    _strike_player(p, *victim, req.a_key);
  }
}

// Each strike rolls its hit on its own. A miss leaves its mask bit clear and its damage slot as
// the caller zeroed it. The outer max keeps the clamp's low bound no higher than its high bound if
// hit_max is set below hit_min.
int Game::_roll_strikes(AttackReport &rep, int strikes, int hit_chance, int dmg_min, int dmg_max, int bonus,
                        int percent, int defense) {
  hit_chance = std::clamp(hit_chance, rules_.player.hit_min, std::max(rules_.player.hit_min, rules_.player.hit_max));
  int total = 0;
  rep.strikes = strikes;
  rep.hit_mask = 0;
  for (int i = 0; i < strikes; i++) {
    if (!_chance(hit_chance)) continue;
    // Example: roll 5, bonus 13, percent 150, defense 6 gives 18 * 150 / 100 - 6 = 21.
    int dmg = (_roll(dmg_min, dmg_max) + bonus) * percent / 100 - defense;
    // A landed strike does at least 1 and fits the report's 16-bit damage field.
    dmg = std::clamp(dmg, 1, 65535);
    rep.hit_mask |= (uint8_t)(1 << i);
    rep.damage[i] = (uint16_t)dmg;
    total += dmg;
  }
  return total;
}

// The push goes one cell along the dominant axis from attacker to target, and a tie goes
// horizontal. The +8 cancels in dx and dy but gives the target's centre cell. Example: attacker
// (100,100), target (120,110): dx 20 > dy 10, so the push goes right from cell (8,7) to (9,7).
bool Game::_push_cell(const MapData &m, int from_x, int from_y, int x, int y, int &tx, int &ty) const {
  int dx = (x + 8) - (from_x + 8), dy = (y + 8) - (from_y + 8);
  int cx = (x + 8) / 16, cy = (y + 8) / 16;
  int sx = 0, sy = 0;
  if (std::abs(dx) >= std::abs(dy)) {
    sx = dx < 0 ? -1 : 1;
  } else {
    sy = dy < 0 ? -1 : 1;
  }
  tx = cx + sx;
  ty = cy + sy;
  if (tx < 0 || ty < 0 || tx > 255 || ty > 255 || !m.walkable_cell(tx, ty)) return false;
  // Nobody is pushed through a portal.
  return world_.portal_at(m.num, tx, ty) == nullptr;
}

// The strikes of one player on another or on a monster share these numbers.
namespace {
// Strike count, damage percent and knockback chance in percent.
struct Swing {
  int strikes, percent, knockback;
};
}  // namespace

// This changes ch.st as a side effect. Example: second_strike 10, dexterity 8 at 2 each means a
// roll below 26 gives a second strike.
static Swing _swing(const PlayerRules &r, Character &ch, bool a_key, int roll_second, int roll_third) {
  Swing s{1, 100, r.knockback};
  int dex = ch.stats[2];
  if (roll_second < r.second_strike + dex * r.second_strike_per_dexterity) {
    s.strikes = 2;
    // A third strike is only rolled for once a second one is granted.
    if (roll_third < r.third_strike) s.strikes = 3;
  }
  if (a_key) {
    // A strong blow while there is stamina for it; the client takes the stamina
    // either way, and so does the server.
    if (ch.st >= r.power_stamina) {
      s.percent = r.power_damage;
      s.knockback = r.power_knockback;
    }
    // Stamina is taken even when there was too little for the strong blow, and it floors at 0.
    ch.st = std::max(0, ch.st - r.power_stamina);
  }
  return s;
}

// The report goes to the whole map before the monster's hit points drop. Then the attacker's
// cadence is pushed back, and the monster either dies or takes the attacker as its target.
void Game::_strike_monster(Player &p, Monster &m, bool a_key) {
  const PlayerRules &r = rules_.player;
  const MonsterKind &k = rules_.kinds[(size_t)m.kind];
  MapState &ms = _map(m.map);
  Swing s = _swing(r, p.ch, a_key, _roll(0, 99), _roll(0, 99));
  AttackReport rep{};
  rep.attacker = (uint8_t)p.obj;
  rep.target = (uint8_t)m.obj;
  rep.kind = a_key ? 3 : 0;  // the strong blow comes from above
  rep.a_key = a_key;
  // Example: accuracy 80, dexterity 8 at 2, evasion 10 gives 86 before _roll_strikes clamps it.
  int hit = r.accuracy + p.ch.stats[2] * r.accuracy_per_dexterity - k.evasion;
  int total = _roll_strikes(rep, s.strikes, hit, r.damage_min, r.damage_max, _player_damage_bonus(p), s.percent,
                            k.defense);
  // Worked out before hit points drop, so a killing blow pushes nothing.
  bool dies = total >= m.hp;
  int px, py;
  if (total > 0 && !dies && _chance(s.knockback) && _push_cell(*ms.data, p.ch.x, p.ch.y, m.x, m.y, px, py)) {
    rep.pushback = true;
    rep.push_tx = (uint8_t)px;
    rep.push_ty = (uint8_t)py;
    // Both position pairs snap to the pushed cell's corner. Movement and detours are reset so the
    // monster does not walk on from its old path.
    m.fx = m.x = px * 16;
    m.fy = m.y = py * 16;
    m.moving = false;
    m.detour_ticks = 0;
    m.stunned_until_ms = now_ms_ + MONSTER_STUN_MS;
    ms.dirty = true;
  }
  // The same buffer is reused below for the soft-delay message.
  uint8_t msg[ATTACK_REPORT_MAX];
  _send_map(m.map, 0, msg, (size_t)attack_report_encode(msg, rep));
  p.combat_until_ms = now_ms_ + r.combat_ms;
  // Several strikes take longer to play out: the client is asked to wait for them.
  int recovery = std::max(r.attack_ms, r.attack_ms + (s.strikes - 1) * r.strike_recovery_ms);
  // Counting from the later of now and the old ready time, so a request let in early by the slack
  // does not shorten the next wait.
  p.attack_ready_ms = std::max(now_ms_, p.attack_ready_ms) + recovery;
  if (recovery > r.attack_ms) _send(p.id, msg, (size_t)soft_delay_encode(msg, recovery));
  m.hp -= total;
  LOG_DEBUG("%s strikes %s %d: %d strikes, mask %u, %d damage, %d hit points left", p.name.c_str(), k.name.c_str(),
            m.obj, rep.strikes, rep.hit_mask, total, std::max(0, m.hp));
  if (m.hp <= 0) {
    _kill_monster(m, &p);
  } else {
    m.target = p.id;  // it fights back
  }
}

// This mirrors _strike_monster. The victim is moved only after the report goes out, and damage
// comes last through _hurt_player, which may kill.
void Game::_strike_player(Player &p, Player &v, bool a_key) {
  const PlayerRules &r = rules_.player;
  MapState &ms = _map(p.ch.map);
  Swing s = _swing(r, p.ch, a_key, _roll(0, 99), _roll(0, 99));
  AttackReport rep{};
  rep.attacker = (uint8_t)p.obj;
  rep.target = (uint8_t)v.obj;
  rep.kind = a_key ? 3 : 0;  // the strong blow comes from above
  rep.a_key = a_key;
  int hit = r.accuracy + p.ch.stats[2] * r.accuracy_per_dexterity - _player_evasion(v);
  int total = _roll_strikes(rep, s.strikes, hit, r.damage_min, r.damage_max, _player_damage_bonus(p), s.percent,
                            _player_defense(v));
  int px, py;
  // Only a blow the victim survives pushes it.
  if (total > 0 && total < v.ch.hp && _chance(s.knockback) &&
      _push_cell(*ms.data, p.ch.x, p.ch.y, v.ch.x, v.ch.y, px, py)) {
    rep.pushback = true;
    rep.push_tx = (uint8_t)px;
    rep.push_ty = (uint8_t)py;
  }
  uint8_t msg[ATTACK_REPORT_MAX];
  _send_map(p.ch.map, 0, msg, (size_t)attack_report_encode(msg, rep));
  if (rep.pushback) {
    _place(v, px * 16, py * 16);
    // The tile is updated too, so the push itself does not count as stepping onto a new cell in
    // on_position.
    v.tile_x = px;
    v.tile_y = py;
    v.stale_until_ms = now_ms_ + PUSHED_STALE_MS;
    ms.dirty = true;
  }
  p.combat_until_ms = now_ms_ + r.combat_ms;
  int recovery = std::max(r.attack_ms, r.attack_ms + (s.strikes - 1) * r.strike_recovery_ms);
  p.attack_ready_ms = std::max(now_ms_, p.attack_ready_ms) + recovery;
  if (recovery > r.attack_ms) _send(p.id, msg, (size_t)soft_delay_encode(msg, recovery));
  _hurt_player(v, total);
}

// The strike count is rolled from the kind's range, with no bonus and plain 100 percent.
void Game::_monster_attack(Monster &m, Player &p) {
  const MonsterKind &k = rules_.kinds[(size_t)m.kind];
  MapState &ms = _map(m.map);
  AttackReport rep{};
  rep.attacker = (uint8_t)m.obj;
  rep.target = (uint8_t)p.obj;
  rep.kind = k.attack_kind;
  // The player's evasion comes straight off the kind's accuracy; _roll_strikes then clamps the
  // result.
  int hit = k.accuracy - _player_evasion(p);
  int total = _roll_strikes(rep, _roll(k.strikes_min, k.strikes_max), hit, k.damage_min, k.damage_max, 0, 100,
                            _player_defense(p));
  int px, py;
  if (total > 0 && total < p.ch.hp && _chance(k.knockback) && _push_cell(*ms.data, m.x, m.y, p.ch.x, p.ch.y, px, py)) {
    rep.pushback = true;
    rep.push_tx = (uint8_t)px;
    rep.push_ty = (uint8_t)py;
  }
  uint8_t msg[ATTACK_REPORT_MAX];
  _send_map(m.map, 0, msg, (size_t)attack_report_encode(msg, rep));
  if (rep.pushback) {
    _place(p, px * 16, py * 16);
    p.tile_x = px;
    p.tile_y = py;
    p.stale_until_ms = now_ms_ + PUSHED_STALE_MS;
    ms.dirty = true;
  }
  // The cooldown counts from now and does not stack the way a player's attack_ready_ms does.
  m.attack_ready_ms = now_ms_ + k.cooldown_ms;
  LOG_DEBUG("%s %d strikes %s: %d strikes, mask %u, %d damage, %d hit points left", k.name.c_str(), m.obj,
            p.name.c_str(), rep.strikes, rep.hit_mask, total, std::max(0, p.ch.hp - total));
  _hurt_player(p, total);
}

// The combat timer restarts even when every strike missed. Death happens when hit points reach
// exactly 0, after the floor.
void Game::_hurt_player(Player &p, int damage) {
  p.combat_until_ms = now_ms_ + rules_.player.combat_ms;
  if (damage <= 0) return;
  p.ch.hp = std::max(0, p.ch.hp - damage);
  _send_health(p);
  if (p.ch.hp == 0) _kill_player(p);
}

// Monsters on the map that were chasing the dead player drop it as their target.
void Game::_kill_player(Player &p) {
  LOG_INFO("%s dies on map %d", p.name.c_str(), p.ch.map);
  p.dead = true;
  p.sitting = false;
  p.respawn_at_ms = now_ms_ + rules_.player.respawn_ms;
  uint8_t msg[2];
  // The same message is sent on respawn, so each one flips the dead state the clients show.
  _send_map(p.ch.map, 0, msg, (size_t)death_toggle_encode(msg, p.obj));
  MapState &ms = _map(p.ch.map);
  for (int id : ms.monsters)
    if (monsters_[(size_t)id].target == p.id) monsters_[(size_t)id].target = 0;
}

// The id is kept because _enter_map erases the player when the map is full. After that p refers to
// nothing, hence the playing check.
void Game::_respawn_player(Player &p) {
  PlayerId id = p.id;
  p.dead = false;
  p.ch.hp = p.ch.mhp;
  p.ch.mp = p.ch.mmp;
  p.ch.st = 100;
  uint8_t msg[2];
  // Sent on the map the body lies on, before the player leaves it.
  _send_map(p.ch.map, 0, msg, (size_t)death_toggle_encode(msg, p.obj));
  const WorldFile &wf = world_.file();
  const RespawnPoint *rp = rules_.respawn_for(p.ch.map);
  // The map's respawn point is used if it has one; otherwise the player goes to the world's start.
  int map = rp ? rp->to_map : wf.start_map, tx = rp ? rp->tx : wf.start_tx, ty = rp ? rp->ty : wf.start_ty;
  LOG_INFO("%s comes back on map %d at (%d, %d)", p.name.c_str(), map, tx, ty);
  _leave_map(p);
  _enter_map(p, map, tx, ty);
  if (!playing(id)) return;
  // The same 300 ms as a push-back: datagrams from before the move describe the old map.
  p.stale_until_ms = now_ms_ + 300;
  _send_health(p);
  _save(p);
}

// The object number stays held until remove_at_ms. Marking the map dirty lets the next broadcast
// drop the monster, since only ALIVE ones are listed.
void Game::_kill_monster(Monster &m, Player *killer) {
  const MonsterKind &k = rules_.kinds[(size_t)m.kind];
  m.hp = 0;
  m.state = Monster::DEAD;
  m.target = 0;
  m.moving = false;
  m.remove_at_ms = now_ms_ + MONSTER_REMOVE_MS;
  // 1000LL keeps the multiplication in 64 bits.
  m.respawn_at_ms = now_ms_ + m.respawn_s * 1000LL;
  LOG_DEBUG("%s %d dies on map %d", k.name.c_str(), m.obj, m.map);
  uint8_t msg[2];
  _send_map(m.map, 0, msg, (size_t)death_toggle_encode(msg, m.obj));
  _map(m.map).dirty = true;
  if (killer) _gain_experience(*killer, k.experience);
}

// Leftover experience carries over, and one gain can bring several levels. Example: with 100 and
// then 150 to go, 40 + 230 = 270 gives level 2 with 170, then level 3 with 20.
void Game::_gain_experience(Player &p, int xp) {
  if (xp <= 0) return;
  p.ch.experience += xp;
  bool levelled = false;
  while (p.ch.level < LEVEL_MAX && p.ch.experience >= rules_.xp_to_next(p.ch.level)) {
    p.ch.experience -= rules_.xp_to_next(p.ch.level);
    p.ch.level++;
    p.ch.free_statpoints += rules_.player.stat_points;
    levelled = true;
    // The client counts one level per message.
    uint8_t msg[4];
    _send(p.id, msg, (size_t)level_up_self_encode(msg, p.obj, p.ch.free_statpoints));
    _send_map(p.ch.map, p.id, msg, (size_t)level_up_encode(msg, p.obj));
  }
  // At the top level, experience stays one short of the threshold there.
  if (p.ch.level >= LEVEL_MAX) p.ch.experience = std::min(p.ch.experience, rules_.xp_to_next(LEVEL_MAX) - 1);
  // A level brings new maxima from _derive and a full refill.
  if (levelled) {
    LOG_INFO("%s reaches level %d", p.name.c_str(), p.ch.level);
    _derive(p);
    p.ch.hp = p.ch.mhp;
    p.ch.mp = p.ch.mmp;
    _send_health_max(p);
  }
  char line[96];
  snprintf(line, sizeof line, "You gain %d experience (%d of %d).", xp, p.ch.experience,
           rules_.xp_to_next(p.ch.level));
  _text(p.id, line);
}

}  // namespace tolvar
