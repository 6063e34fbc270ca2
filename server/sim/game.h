// The game's rules: players joining and leaving, moves, portals, chat, time of day; fed by events and tick(now), writing to an Outbox.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "data/character.h"
#include "data/world.h"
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
};

// Where characters are saved; the game calls it on leaving, on map changes and
// every `autosave` seconds.
class CharacterStore {
 public:
  virtual ~CharacterStore() = default;
  virtual void save(int64_t account_id, const Character &ch) = 0;
};

// A logged-in connection entering the game.
struct JoinInfo {
  PlayerId id = 0;
  int64_t account_id = 0;  // 0: never saved
  std::string name;
  Character ch;
  uint32_t code = 0;       // verification code of the datagram path
};

struct Player {
  PlayerId id = 0;
  int64_t account_id = 0;
  std::string name;
  Character ch;
  uint32_t code = 0;
  int obj = -1;                 // object number on its map
  int tile_x = 0, tile_y = 0;   // cell of the body's centre, for portals
  double move_budget = 0;       // pixels the character may still move (speed check)
  int64_t stale_until_ms = 0;   // after a portal: positions before this are from the old map
  double chat_tokens = 0;       // chat lines the player may still send to others now
  bool chat_warned = false;     // told that lines were held back, since the last line that went out
};

class Game {
 public:
  Game(const GameConfig &cfg, World &world, Outbox &out, CharacterStore *store);

  // Sends the login acceptance, the map change, the time of day and who is
  // there; tells the others. A character on a blocked cell starts over.
  void on_join(const JoinInfo &who);
  // Saves the character and tells the others it left. Unknown ids are ignored.
  void on_leave(PlayerId id);
  // A request other than the login, the chat line, the ping and the goodbye,
  // whole and already checked by the framing.
  void on_request(PlayerId id, const uint8_t *msg, size_t len);
  // The text of one chat line (1 to 98 bytes of chat text).
  void on_chat(PlayerId id, const uint8_t *text, size_t len);
  void on_position(PlayerId id, const PositionDatagram &pos);
  // The player's datagram path is proven: positions go out to it from now on.
  void on_verified(PlayerId id);
  // One tick of 1/60 s; `now_ms` is the clock every rule that counts time reads.
  void tick(int64_t now_ms);
  // Saves every character; returns how many.
  int save_all();

  bool playing(PlayerId id) const { return players_.count(id) != 0; }
  // Whether a player of that name (case ignored) is in the game.
  bool online(const std::string &name) const;
  const Player *player(PlayerId id) const;
  // The players on a map, in object-number order.
  std::vector<PlayerId> players_on(int map) const;
  int time_of_day() const;
  uint64_t ticks() const { return ticks_; }

 private:
  void _enter_map(Player &p, int map, int tx, int ty);
  void _leave_map(Player &p);
  void _broadcast_positions(int map);
  void _save(const Player &p);
  // Spends free points on one more point of a stat, as the client's status window
  // does, and tells the player what it kept.
  void _raise_stat(Player &p, int stat);
  void _send(PlayerId to, const uint8_t *msg, size_t len) { out_.send(to, msg, len); }
  PlayerRecord _record(const Player &p) const;
  OtherPlayerRecord _other_record(const Player &p) const;
  double _speed_px(const Player &p) const;

  GameConfig cfg_;
  World &world_;
  Outbox &out_;
  CharacterStore *store_;
  std::map<PlayerId, Player> players_;
  std::map<int, std::array<PlayerId, 256>> objects_;  // map -> object number -> player (0: free)
  std::map<int, bool> dirty_maps_;                     // positions to broadcast
  uint64_t ticks_ = 0;
  int64_t now_ms_ = 0;
  int last_time_of_day_ = -1;
};

}  // namespace tolvar
