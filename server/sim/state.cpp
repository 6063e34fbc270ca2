// The character's numbers: maxima from level and stats, natural regeneration, stamina and energy, sitting, regeneration, PvP, raised stats and the appearance command.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "log.h"
#include "sim/game.h"

namespace tolvar {

namespace {
}

// Sends the player's current hp and mp to that player alone; the buffer holds what health_encode
// writes, and its return value is the length sent.
void Game::_send_health(const Player &p) {
  uint8_t msg[5];
  _send(p.id, msg, (size_t)health_encode(msg, p.ch.hp, p.ch.mp));
}

// Like _send_health, but the message also carries both maxima. It is used where the client's bars
// need their limits as well as the current values.
void Game::_send_health_max(const Player &p) {
  uint8_t msg[9];
  _send(p.id, msg, (size_t)health_max_encode(msg, p.ch.hp, p.ch.mp, p.ch.mhp, p.ch.mmp));
}

// Brings a character into range and recomputes its maxima from the rules. Level and stats are
// clamped before they feed the formulas, so a stored level of 0 counts as 1.
void Game::_derive(Player &p) {
  const PlayerRules &r = rules_.player;
  Character &ch = p.ch;
  ch.level = std::clamp(ch.level, 1, 255);
  for (int &s : ch.stats) s = std::clamp(s, 0, STAT_MAX);
  // stats[1] feeds maximum hp and stats[4] feeds maximum mp. For example, with hp_base 100,
  // hp_per_level 10, hp_per_vitality 5, level 3 and stats[1] of 5, the result is 100 + 20 + 25 =
  // 145. Maximum hp never drops below 1, while maximum mp may be 0.
  ch.mhp = std::clamp(r.hp_base + r.hp_per_level * (ch.level - 1) + r.hp_per_vitality * ch.stats[1], 1, 65535);
  ch.mmp = std::clamp(r.mp_base + r.mp_per_level * (ch.level - 1) + r.mp_per_intelligence * ch.stats[4], 0, 65535);
  // Current values are clamped after the maxima are recomputed, so a lowered maximum also cuts hp
  // and mp down to it.
  ch.hp = std::clamp(ch.hp, 0, ch.mhp);
  ch.mp = std::clamp(ch.mp, 0, ch.mmp);
  ch.st = std::clamp(ch.st, 0, 100);
  ch.energy = std::clamp(ch.energy, 0, 100);
  ch.experience = std::max(0, ch.experience);
}

// Per tick for a player on a map: stamina, natural healing, energy.
void Game::_state_tick(Player &p) {
  const PlayerRules &r = rules_.player;
  // Dead players skip the whole tick, so stamina, healing and energy all wait until the player is
  // alive again.
  if (p.dead) return;
  // A zero next_heal_ms marks clocks that have not started yet.
  if (!p.next_heal_ms) {
    // The clocks of a newcomer start with its first tick.
    p.next_heal_ms = now_ms_ + r.regen_ms;
    p.next_energy_ms = now_ms_ + r.energy_regen_s * 1000LL;
  }
  // The counter only advances while stamina is below 100. With stamina_ticks at 30, one point
  // comes every 30 ticks.
  if (p.ch.st < 100 && ++p.stamina_ticks >= r.stamina_ticks) {
    p.ch.st++;
    p.stamina_ticks = 0;
  }
  if (now_ms_ >= p.next_heal_ms) {
    // The next heal is scheduled from now, not from the missed deadline, so a late tick pushes
    // later heals back instead of letting them catch up.
    p.next_heal_ms = now_ms_ + r.regen_ms;
    // Resting heals; fighting does not.
    int pct = p.sitting ? r.rest_regen : r.idle_regen;
    // Healing needs combat_until_ms to have passed, a positive rate, and something missing. Each
    // gain is at least 1: with mhp 145 and 3 percent the gain is 4, but with mhp 20 it is 20*3/100
    // = 0, raised to 1. Mana is topped up even when only hp was missing, and std::min caps both.
    if (now_ms_ >= p.combat_until_ms && pct > 0 && (p.ch.hp < p.ch.mhp || p.ch.mp < p.ch.mmp)) {
      p.ch.hp = std::min(p.ch.mhp, p.ch.hp + std::max(1, p.ch.mhp * pct / 100));
      p.ch.mp = std::min(p.ch.mmp, p.ch.mp + std::max(1, p.ch.mmp * pct / 100));
      _send_health(p);
    }
  }
  if (now_ms_ >= p.next_energy_ms) {
    p.next_energy_ms = now_ms_ + r.energy_regen_s * 1000LL;
    if (p.ch.energy < 100) {
      p.ch.energy++;
      uint8_t msg[2];
      _send(p.id, msg, (size_t)energy_encode(msg, p.ch.energy));
    }
  }
}

// A dead player cannot sit or stand up.
void Game::_toggle_sit(Player &p) {
  if (p.dead) return;
  p.sitting = !p.sitting;
  // The client shows a sitting character facing down.
  if (p.sitting) p.facings = 1u << FACE_DOWN;
  uint8_t msg[3];
  // The exception is 0, so the sitter gets its own sit message along with everyone else on the
  // map.
  _send_map(p.ch.map, 0, msg, (size_t)sit_encode(msg, p.obj, p.sitting));
}

void Game::_regenerate(Player &p) {
  const PlayerRules &r = rules_.player;
  if (p.dead) return;
  // Energy is checked before the cooldown, so a player short of both is told only about energy.
  if (p.ch.energy < r.energy_cost) {
    _text(p.id, "You have too little energy to regenerate.");
    return;
  }
  if (now_ms_ < p.regen_ready_ms) {
    _text(p.id, "You cannot regenerate again so soon.");
    return;
  }
  p.ch.hp = p.ch.mhp;
  p.ch.mp = p.ch.mmp;
  p.ch.energy -= r.energy_cost;
  // The cooldown starts at the moment of regeneration, and energy is spent only when it succeeds.
  p.regen_ready_ms = now_ms_ + r.regen_cooldown_ms;
  uint8_t msg[2];
  _send(p.id, msg, (size_t)regeneration_encode(msg));
  _send(p.id, msg, (size_t)energy_encode(msg, p.ch.energy));
}

// PvP mode toggles even for a dead player, and only that player is told.
void Game::_toggle_pvp(Player &p) {
  p.pvp = !p.pvp;
  uint8_t msg[2];
  _send(p.id, msg, (size_t)pvp_mode_encode(msg, p.pvp));
}

void Game::_command(Player &p, const std::string &line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "/look") {
    // "/look" picks a new face and clothes; "/look HEAD BODY_PALETTE HEAD_PALETTE" chooses them (0 to 15).
    int head, body_pal, head_pal;
    std::string rest;
    // If the three numbers cannot all be read, as with "/look 3 x", all three are rolled at random
    // instead of the command being rejected. A fourth token after three valid numbers rejects the
    // whole command.
    if (in >> head >> body_pal >> head_pal) {
      if (head < 0 || head > 15 || body_pal < 0 || body_pal > 15 || head_pal < 0 || head_pal > 15 || (in >> rest)) {
        _text(p.id, "Usage: /look HEAD BODY_PALETTE HEAD_PALETTE, each 0 to 15.");
        return;
      }
    } else {
      head = _roll(0, 15);
      body_pal = _roll(0, 15);
      head_pal = _roll(0, 15);
    }
    p.ch.head = head;
    p.ch.body_pal = body_pal;
    p.ch.head_pal = head_pal;
    // Without a map object the new look stays in the character but is neither broadcast nor passed
    // to _save.
    if (p.obj < 0) return;
    Appearance a{p.ch.body, p.ch.head, p.ch.headgear, p.ch.body_pal, p.ch.head_pal, p.ch.headgear_pal};
    uint8_t msg[6];
    _send_map(p.ch.map, 0, msg, (size_t)appearance_encode(msg, p.obj, a));
    _save(p);
    return;
  }
  _text(p.id, "Unknown command. /look changes your appearance.");
}

}  // namespace tolvar
