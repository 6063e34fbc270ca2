// The server's network side: listener, connections, framing, logins and the datagram socket; it feeds the Game and delivers its Outbox.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

#include "data/config.h"
#include "data/rules.h"
#include "data/storage.h"
#include "data/world.h"
#include "net/auth.h"
#include "sim/game.h"
#include "sim/outbox.h"

namespace tolvar {

struct Connection {
  enum class State { Connected, Authenticating, Playing };

  uint64_t id = 0;  // also the player's id in the game
  int fd = -1;
  sockaddr_in peer{};
  std::string peer_ip;
  State state = State::Connected;
  std::vector<uint8_t> in, out;
  bool dead = false;             // removed at the end of this tick
  bool closing = false;          // flush what is queued, then close
  bool eof = false;              // the peer has finished sending
  int64_t closing_since = 0;
  int64_t connected_ms = 0, last_recv_ms = 0;
  int64_t partial_since_ms = 0;  // an unfinished message waits since then; 0 = none
  int64_t full_since_ms = 0;     // its share of every tick has been used up since then; 0 = not now
  int64_t chat_second = -1;      // the second chat_count counts lines in
  int chat_count = 0;
  bool hashing = false;          // its password is queued or being checked

  // Once logged in.
  int64_t account_id = 0;
  std::string name;
  uint32_t code = 0;             // verification code of the datagram path
  bool udp_verified = false;
  sockaddr_in udp_addr{};        // where the player's datagrams come from
  in_addr udp_local{};           // the server address they were sent to
};

class Server : private Outbox, private CharacterStore {
 public:
  explicit Server(ServerConfig cfg);
  ~Server() override;

  // Opens the database, loads the world file and binds both sockets.
  bool start(std::string &error);
  // Ticks 60 times a second until request_stop; then shutdown().
  void run();
  // One tick at `now_ms`: accept, read each connection within its share, the
  // logins, the game's tick, then one send per connection.
  void tick(int64_t now_ms);
  // Saves every character, says goodbye to every connection and closes them.
  void shutdown();
  // Safe from a signal handler or another thread.
  void request_stop() { stop_ = true; }

  // Milliseconds of a steady clock (the clock run() ticks by).
  static int64_t clock_ms();

  World &world() { return world_; }
  Game &game() { return game_; }
  const ServerConfig &config() const { return cfg_; }
  // The ports actually bound (the configured ones, or the kernel's pick for 0).
  int tcp_port() const { return tcp_bound_; }
  int udp_port() const { return udp_bound_; }
  size_t connection_count() const { return conns_.size(); }
  // Logins whose password is queued or being checked.
  int pending_logins() const { return hash_jobs_; }

 private:
  // Outbox.
  void send(PlayerId to, const uint8_t *msg, size_t len) override;
  void send_map(int map, PlayerId except, const uint8_t *msg, size_t len) override;
  void datagram(PlayerId to, const uint8_t *d, size_t len) override;
  void close(PlayerId who, const char *why) override;
  // CharacterStore.
  void save(int64_t account_id, const Character &ch) override;
  void save_time_of_day(double t) override;

  // Sockets.
  void _accept();
  void _read(Connection &c);
  void _flush(Connection &c);
  void _read_datagrams();
  void _queue(Connection &c, const uint8_t *msg, size_t len);
  void _drop(Connection &c, const char *why);
  void _close_after_text(Connection &c, const std::string &text);
  void _timeouts();
  void _reap();
  void _leave_game(Connection &c);
  void _remove(Connection &c);
  Connection *_find(uint64_t id);

  // Stream messages. What handling the received bytes came to.
  enum class Input { Done, NeedMore, OverBudget, Stopped };
  Input _process_input(Connection &c, bool final);
  bool _handle(Connection &c, const uint8_t *msg, size_t len);
  void _begin_login(Connection &c, const uint8_t *msg, size_t len);
  void _auth_results();
  void _join(Connection &c, const Character &ch);
  void _refuse_login(Connection &c, LoginCheck why);
  void _hash_done(const std::string &peer_ip);
  int _pending_from(const std::string &peer_ip) const;

  ServerConfig cfg_;
  World world_;
  Storage db_;
  Game game_;
  std::unique_ptr<PasswordWorker> hasher_;
  LoginThrottle throttle_;
  int tcp_fd_ = -1, udp_fd_ = -1;
  int tcp_bound_ = 0, udp_bound_ = 0;
  std::atomic<bool> stop_{false};
  uint64_t next_id_ = 1;
  uint64_t ticks_ = 0;
  int64_t now_ms_ = 0;
  std::map<uint64_t, std::unique_ptr<Connection>> conns_;
  std::map<std::pair<uint32_t, uint16_t>, uint64_t> udp_index_;  // verified address -> connection
  int hash_jobs_ = 0;                          // passwords queued or being checked...
  std::map<std::string, int> hash_jobs_by_ip_;  // ...and per address
};

}  // namespace tolvar
