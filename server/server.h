// The game server: sockets, clients, the login flow and the 60 Hz world tick.
#pragma once
#include "auth.h"
#include "common/protocol.h"
#include "config.h"
#include "storage.h"
#include "world.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace tolvar {

constexpr int kTicksPerSecond = 60;
constexpr int kPositionBroadcastTicks = 5;  // 12 position datagrams a second per map

struct Client {
  enum class State { Connected, Authenticating, Playing };

  uint64_t id = 0;
  int fd = -1;
  sockaddr_in peer{};
  std::string peer_ip;
  State state = State::Connected;
  std::vector<uint8_t> in, out;
  bool dead = false;         // removed at the end of this pass
  bool closing = false;      // flush what is queued, then close
  int64_t closing_since = 0;
  int64_t connected_ms = 0, last_recv_ms = 0;
  int64_t partial_since_ms = 0;  // an unfinished message waits since then; 0 = none

  // Once logged in.
  int64_t account_id = 0;
  std::string name;
  Character ch;
  int obj = -1;                  // object number on its map
  uint32_t code = 0;             // verification code of the datagram path
  bool udp_verified = false;
  sockaddr_in udp_addr{};
  int tile_x = 0, tile_y = 0;    // cell of the body's centre, for portals
  double move_budget = 0;        // pixels the character may still move (speed check)
  int64_t stale_until_ms = 0;    // after a portal: positions before this are from the old map
};

class Server {
 public:
  explicit Server(ServerConfig cfg);
  ~Server();

  // Opens the database, loads the world file and binds both sockets.
  bool start(std::string &error);
  // Runs until request_stop; then saves every character and closes.
  void run();
  // Safe from a signal handler or another thread.
  void request_stop() { stop_ = true; }

  World &world() { return world_; }
  const ServerConfig &config() const { return cfg_; }
  uint64_t tick_count() const { return ticks_; }
  // The ports actually bound (the configured ones, or the kernel's pick for 0).
  int tcp_port() const { return tcp_bound_; }
  int udp_port() const { return udp_bound_; }
  int time_of_day() const;

 private:
  // Sockets.
  void _accept();
  void _read(Client &c);
  void _flush(Client &c);
  void _read_datagrams();
  void _send(Client &c, const std::vector<uint8_t> &msg);
  void _send_datagram(const Client &c, const std::vector<uint8_t> &dgram);
  void _drop(Client &c, const char *why);
  void _close_after_text(Client &c, const std::string &text);
  void _reap();
  void _remove(Client &c);

  // Stream messages.
  void _process_input(Client &c, bool final);
  bool _handle(Client &c, const uint8_t *msg, size_t len);
  void _begin_login(Client &c, const uint8_t *msg, size_t len);
  void _auth_results();
  void _accept_login(Client &c);
  void _chat(Client &c, const uint8_t *msg, size_t len);

  // World.
  void _tick();
  void _enter_map(Client &c, int map, int tx, int ty);
  void _leave_map(Client &c);
  void _position(Client &c, const PositionDatagram &d);
  void _broadcast_positions(int map);
  void _save(Client &c);
  PlayerRecord _player_record(const Client &c) const;
  std::vector<uint8_t> _arrival(const Client &c) const;
  std::vector<Client *> _on_map(int map);
  bool _online(const std::string &name, uint64_t except) const;

  int64_t _now_ms() const;

  ServerConfig cfg_;
  World world_;
  Storage db_;
  std::unique_ptr<PasswordWorker> hasher_;
  LoginThrottle throttle_;
  int tcp_fd_ = -1, udp_fd_ = -1;
  int tcp_bound_ = 0, udp_bound_ = 0;
  std::atomic<bool> stop_{false};
  uint64_t next_id_ = 1;
  std::map<uint64_t, std::unique_ptr<Client>> clients_;
  std::map<std::pair<uint32_t, uint16_t>, uint64_t> udp_index_;  // verified address -> client
  std::map<int, std::array<uint64_t, 256>> objects_;             // map -> object number -> client
  std::map<int, bool> dirty_maps_;                                // positions to broadcast
  uint64_t ticks_ = 0;
  int last_time_of_day_ = -1;
  int64_t start_ms_ = 0;
};

}  // namespace tolvar
