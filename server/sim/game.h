// The game's rules: players joining and leaving, moves, portals, chat, time of day, combat, monsters and the characters' state; fed by events and tick(now), writing to an Outbox.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "data/character.h"
#include "data/rules.h"
#include "data/world.h"
#include "sim/grid.h"
#include "sim/outbox.h"

namespace tolvar {

constexpr int TICKS_PER_SECOND = 60;
constexpr int POSITION_BROADCAST_TICKS = 5;  // 12 position datagrams a second per map
constexpr int STAT_MAX = 65535;              // a stat travels as 16 bits

struct GameConfig {
  int day_length = 1440;       // seconds of one day and night
  int start_time = 128;        // time of day at the first tick, 0 to 255
  int max_speed_slack = 150;   // percent of a character's speed that moves may use
  int autosave = 60;           // seconds between saves of every character
  int chat_burst = 5;          // chat lines a player may send to others at once...
  int chat_per_second = 1;     // ...and then per second
  uint32_t seed = 0;           // of the game's dice; 0: a new seed each run
};

// Where characters and the world's lasting state are saved; the game calls it on
// leaving, on map changes and every `autosave` seconds.
class CharacterStore {
 public:
  virtual ~CharacterStore() = default;
  virtual void save(int64_t account_id, const Character &ch) = 0;
  // The time of day (0 to 256, fractions kept), so that it carries on after a restart.
  virtual void save_time_of_day(double) {}
};

// A logged-in connection entering the game.
struct JoinInfo {
  PlayerId id = 0;
  int64_t account_id = 0;  // 0: never saved
  std::string name;
  Character ch;
  uint32_t code = 0;       // verification code of the datagram path
};

enum Facing { FACE_UP = 0, FACE_RIGHT = 1, FACE_DOWN = 2, FACE_LEFT = 3 };

struct Player {
  PlayerId id = 0;
  int64_t account_id = 0;
  std::string name;
  Character ch;
  uint32_t code = 0;
  int obj = -1;                 // object number on its map
  int tile_x = 0, tile_y = 0;   // cell of the body's centre, for portals
  double move_budget = 0;       // pixels the character may still move (speed check)
  int64_t stale_until_ms = 0;   // after a portal or a push: positions before this are out of date
  double chat_tokens = 0;       // chat lines the player may still send to others now
  bool chat_warned = false;     // told that lines were held back, since the last line that went out
  bool verified = false;        // its datagram path is proven
  // The facings its client may be showing (bit d for facing d): the client faces
  // the way it last stepped, and a report mixing two axes allows either.
  unsigned facings = 1u << FACE_DOWN;
  bool sitting = false, pvp = false, dead = false;
  int64_t respawn_at_ms = 0;    // while dead
  int64_t attack_ready_ms = 0;  // its next attack is due then (less the slack)
  int64_t combat_until_ms = 0;  // no natural regeneration before then
  int64_t regen_ready_ms = 0;   // the next regeneration request is allowed then
  int64_t next_heal_ms = 0;     // next step of natural regeneration
  int64_t next_energy_ms = 0;   // next energy point regained
  int stamina_ticks = 0;        // ticks towards the next stamina point
  int cell = -1;                // grid bucket
};

struct Monster {
  enum State { WAITING, ALIVE, DEAD };
  int id = 0;                   // index in the game's monster table
  int kind = 0;                 // index into Rules::kinds
  int map = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells it spawns and wanders in
  int respawn_s = 20;
  State state = WAITING;
  int obj = -1;                 // object number while it has one
  double fx = 0, fy = 0;        // pixels, top-left of the 16 by 16 body
  int x = 0, y = 0;             // fx, fy cut to whole pixels
  int hp = 0;
  PlayerId target = 0;
  bool moving = false;
  double goal_x = 0, goal_y = 0;
  int stuck_ticks = 0;
  int detour_ticks = 0, detour_dx = 0, detour_dy = 0;  // stepping around what blocks its way
  int64_t attack_ready_ms = 0;
  int64_t stunned_until_ms = 0;   // pushed back: stands still until then
  int64_t remove_at_ms = 0;       // dead: the object is removed then...
  int64_t respawn_at_ms = 0;      // ...and it comes back then
};

class Game {
 public:
  Game(const GameConfig &cfg, World &world, Outbox &out, CharacterStore *store);

  // The balance and the monsters; places every spawn's monsters for the next
  // tick. Call before players join.
  void set_rules(const Rules &rules);
  const Rules &rules() const { return rules_; }
  // Continues the day from a saved time of day (0 to 256).
  void set_time_of_day(double t);
  // A new character: at the start position, with a face of its own.
  Character new_character();

  // Sends the login acceptance, the map change, the time of day and who is
  // there; tells the others. A character on a blocked cell starts over; one that
  // was saved dead comes back at its respawn point.
  void on_join(const JoinInfo &who);
  // Saves the character and tells the others it left. Unknown ids are ignored.
  void on_leave(PlayerId id);
  // A request other than the login, the chat line, the ping and the goodbye,
  // whole and already checked by the framing.
  void on_request(PlayerId id, const uint8_t *msg, size_t len);
  // The text of one chat line (1 to 98 bytes of chat text); lines starting with
  // '/' are commands to the server.
  void on_chat(PlayerId id, const uint8_t *text, size_t len);
  void on_position(PlayerId id, const PositionDatagram &pos);
  // The player's datagram path is proven: positions go out to it from now on.
  void on_verified(PlayerId id);
  // One tick of 1/60 s; `now_ms` is the clock every rule that counts time reads.
  void tick(int64_t now_ms);
  // Saves every character and the time of day; returns how many characters.
  int save_all();

  bool playing(PlayerId id) const { return players_.count(id) != 0; }
  // Whether a player of that name (case ignored) is in the game.
  bool online(const std::string &name) const;
  const Player *player(PlayerId id) const;
  // The players on a map, in object-number order.
  const std::vector<PlayerId> &players_on(int map) const;
  int time_of_day() const;
  double time_of_day_exact() const;
  uint64_t ticks() const { return ticks_; }

  // Monsters, for tests and tools: a monster of `kind` that comes to life at
  // cell (tx, ty) on the next tick and comes back there after `respawn_s`.
  int add_monster(int map, int kind, int tx, int ty, int respawn_s = 20);
  const Monster &monster(int id) const { return monsters_.at((size_t)id); }
  // The live monster with that object number on the map, or null.
  const Monster *monster_at(int map, int obj) const;
  size_t monster_count() const { return monsters_.size(); }

 private:
  struct MapState {
    int num = 0;
    const MapData *data = nullptr;
    std::array<PlayerId, 256> player_at{};  // object number -> player (0: none)
    std::array<int, 256> monster_at;        // object number -> monster id (-1: none)
    std::vector<PlayerId> players;          // in object-number order
    std::vector<int> monsters;              // every monster that lives here
    Grid grid;                              // the players by nearby cells
    bool dirty = false;                     // positions to broadcast
    MapState() { monster_at.fill(-1); }
  };

  // game.cpp: joining, leaving, moving, chat, time.
  MapState &_map(int num);
  void _enter_map(Player &p, int map, int tx, int ty);
  void _leave_map(Player &p);
  void _broadcast_positions(MapState &ms);
  void _save(const Player &p);
  // Spends free points on one more point of a stat, as the client's status window
  // does, and tells the player what it kept.
  void _raise_stat(Player &p, int stat);
  void _send(PlayerId to, const uint8_t *msg, size_t len) { out_.send(to, msg, len); }
  void _send_map(int map, PlayerId except, const uint8_t *msg, size_t len) { out_.send_map(map, except, msg, len); }
  void _text(PlayerId to, const std::string &text);
  void _place(Player &p, int x, int y);  // moves the player and its grid entry
  PlayerRecord _record(const Player &p) const;
  OtherPlayerRecord _other_record(const Player &p) const;
  double _speed_px(const Player &p) const;
  int _free_obj(const MapState &ms, bool from_top) const;
  Player *_find(PlayerId id);

  // combat.cpp: attacks, damage, death, experience and levels.
  void _attack_request(Player &p, const AttackRequest &req);
  bool _in_front(const Player &p, int tx, int ty) const;
  void _strike_player(Player &attacker, Player &target, bool a_key);
  void _strike_monster(Player &attacker, Monster &m, bool a_key);
  void _monster_attack(Monster &m, Player &target);
  // Strikes against a chance to hit; fills the report's count, mask and damage.
  int _roll_strikes(AttackReport &r, int strikes, int hit_chance, int dmg_min, int dmg_max, int bonus, int percent,
                    int defense);
  // A free walkable cell one step from (x, y) away from (from_x, from_y); false when there is none.
  bool _push_cell(const MapData &m, int from_x, int from_y, int x, int y, int &tx, int &ty) const;
  void _hurt_player(Player &p, int damage);
  void _kill_player(Player &p);
  void _respawn_player(Player &p);
  void _kill_monster(Monster &m, Player *killer);
  void _gain_experience(Player &p, int xp);
  int _player_damage_bonus(const Player &p) const;
  int _player_defense(const Player &p) const;
  int _player_evasion(const Player &p) const;

  // monsters.cpp: spawning, wandering, chasing, attacking.
  void _monsters_tick(MapState &ms);
  bool _spawn_monster(Monster &m);
  void _monster_think(Monster &m, MapState &ms);
  void _monster_move(Monster &m, MapState &ms);
  Player *_nearest_player(const MapState &ms, int x, int y, int range_px);

  // state.cpp: the character's numbers, sitting, regeneration, PvP, appearance, stats.
  void _derive(Player &p);  // maxima from level and stats
  void _state_tick(Player &p);
  void _toggle_sit(Player &p);
  void _regenerate(Player &p);
  void _toggle_pvp(Player &p);
  void _command(Player &p, const std::string &line);
  void _send_health(const Player &p);
  void _send_health_max(const Player &p);

  int _roll(int lo, int hi);  // inclusive
  bool _chance(int percent);

  GameConfig cfg_;
  World &world_;
  Outbox &out_;
  CharacterStore *store_;
  Rules rules_;
  std::mt19937 rng_;
  std::map<PlayerId, Player> players_;
  std::map<int, MapState> maps_;
  std::vector<Monster> monsters_;
  uint64_t ticks_ = 0;
  int64_t now_ms_ = 0;
  double day_start_ = 128;  // time of day at tick 0
  int last_time_of_day_ = -1;
};

}  // namespace tolvar
