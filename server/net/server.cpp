// The server's network side: listener, connections, framing, logins and the datagram socket; it feeds the Game and delivers its Outbox.
#include "net/server.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log.h"
#include "net/framing.h"
#include "net/socket.h"

namespace tolvar {

namespace {
// Checked in _queue after every append: once the bytes still waiting to be sent pass 256 KiB, the
// connection is dropped instead of buffering further.
constexpr size_t MAX_QUEUED_OUT = 256 * 1024;  // bytes; a client that lags further is dropped
// In _read, a message left unfinished at the end of the received bytes for at least this long is
// framed with `final` set, so a chat line split by a read ends at what arrived.
constexpr int64_t CHAT_HOLD_MS = 50;           // wait for the rest of a chat line cut by a read
// _accept counts connections that are closing; once 16 or more are, a newly refused client is
// closed at once without its refusal text.
constexpr int REFUSING_MAX = 16;              // refused connections still flushing their text
// _reap ends a closing connection when its output is empty or after this many milliseconds,
// whichever comes first.
constexpr int64_t CLOSE_GRACE_MS = 2000;       // time to deliver a last text before closing
constexpr int ACCEPTS_PER_TICK = 64;
constexpr int DATAGRAMS_PER_TICK = 256;
// Usually fractional, so run() keeps its schedule in a double and the remainder accumulates
// instead of being rounded away each tick.
constexpr double TICK_MS = 1000.0 / TICKS_PER_SECOND;

// Copies only the settings the simulation reads; the network, login and storage settings stay with
// the Server.
GameConfig _game_config(const ServerConfig &cfg) {
  GameConfig g;
  g.day_length = cfg.day_length;
  g.start_time = cfg.start_time;
  g.max_speed_slack = cfg.max_speed_slack;
  g.autosave = cfg.autosave;
  g.chat_burst = cfg.chat_burst;
  g.chat_per_second = cfg.chat_per_second;
  return g;
}

// The cast to unsigned char keeps bytes above 127 valid for tolower; the result keys the throttle,
// so names differing only in case share one count.
std::string _lower(const std::string &s) {
  std::string r = s;
  for (char &c : r) c = (char)tolower((unsigned char)c);
  return r;
}

// Address and port in network byte order, the key of udp_index_; the same host on another port is
// a different key.
std::pair<uint32_t, uint16_t> _key(const sockaddr_in &a) { return {a.sin_addr.s_addr, a.sin_port}; }

const char *const TEXT_BAD_NAME = "Please enter a login name of up to 16 letters and digits.";
const char *const TEXT_BAD_PASSWORD = "Please enter a password of 1 to 16 plain ASCII characters.";
const char *const TEXT_THROTTLED = "Too many failed logins. Please wait a minute and try again.";
const char *const TEXT_WRONG_PASSWORD = "Wrong login name or password.";
const char *const TEXT_ONLINE = "This account is already logged in.";
const char *const TEXT_FULL = "The server is full.";
const char *const TEXT_ADDRESS_BUSY = "Too many connections from your address. Please try again later.";

// The returned pointer is into the connection's own strings and is valid only while the connection
// and those strings are unchanged.
const char *_who(const Connection &c) { return c.name.empty() ? c.peer_ip.c_str() : c.name.c_str(); }
}  // namespace

// Members are built in declaration order, so cfg_ is already filled when world_ reads game_dir;
// game_ gets this Server both as its Outbox and as its CharacterStore.
Server::Server(ServerConfig cfg)
    : cfg_(std::move(cfg)),
      world_(cfg_.game_dir),
      game_(_game_config(cfg_), world_, *this, this),
      throttle_(cfg_.login_max_failures, cfg_.login_lockout) {}

// Only sockets still open remain here; after shutdown() conns_ is empty and only the two listening
// sockets are closed.
Server::~Server() {
  for (auto &kv : conns_)
    if (kv.second->fd >= 0) ::close(kv.second->fd);
  if (tcp_fd_ >= 0) ::close(tcp_fd_);
  if (udp_fd_ >= 0) ::close(udp_fd_);
}

int64_t Server::clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Order matters: libsodium starts before any hashing or random codes, the database opens before
// time_of_day is read, and the password worker is made only once both sockets are bound, so
// _auth_results sees a null hasher_ after a failed start.
bool Server::start(std::string &error) {
  LogLevel lvl;
  if (log_parse_level(cfg_.log_level.c_str(), lvl)) log_set_level(lvl);
  // The comma expression sets `error` and then returns false.
  if (sodium_init() < 0) return error = "libsodium failed to start", false;
  // The data folder and its parents; private, since it holds the password hashes.
  for (size_t i = 1; i <= cfg_.data_dir.size(); i++) {
    // Each prefix ending before a '/' and the whole path are made in turn, ignoring failures such
    // as an existing folder; for "/srv/d" that is "/srv" at i=4, then "/srv/d" at i=6. Starting at
    // 1 skips the empty prefix of an absolute path.
    if (i == cfg_.data_dir.size() || cfg_.data_dir[i] == '/') mkdir(cfg_.data_dir.substr(0, i).c_str(), 0700);
  }
  if (!db_.open(cfg_.database_path(), error)) return false;
  world_.load_world_file();
  Rules rules;
  std::vector<std::string> warnings;
  // A missing rules file is not fatal: the game runs with default rules and only a warning is
  // logged.
  if (!rules_load(cfg_.rules_file, rules, warnings)) LOG_WARN("no rules file %s: no monsters", cfg_.rules_file.c_str());
  for (const std::string &w : warnings) LOG_WARN("%s", w.c_str());
  game_.set_rules(rules);
  double time_of_day;
  // The time of day is restored only when a saved value exists; otherwise the configured start
  // time stands.
  if (db_.load_value("time_of_day", time_of_day)) game_.set_time_of_day(time_of_day);
  tcp_fd_ = socket_listen(cfg_.address, cfg_.tcp_port, error);
  if (tcp_fd_ < 0) return false;
  udp_fd_ = socket_datagram(cfg_.address, cfg_.udp_port, error);
  if (udp_fd_ < 0) return false;
  // Read back from the sockets, so a configured port of 0 reports the port the kernel picked.
  tcp_bound_ = socket_local_port(tcp_fd_);
  udp_bound_ = socket_local_port(udp_fd_);
  hasher_ = std::make_unique<PasswordWorker>();
  now_ms_ = clock_ms();
  LOG_INFO("listening on %s, TCP %d and UDP %d; auto-registration %s", cfg_.address.c_str(), tcp_bound_,
           udp_bound_, cfg_.auto_register ? "on" : "off");
  return true;
}

void Server::run() {
  // Ticks are scheduled at fixed times from the first one, not a fixed gap after each tick ends,
  // so the time a tick takes does not slow the rate.
  double next_tick = (double)clock_ms();
  while (!stop_) {
    int64_t now = clock_ms();
    if ((double)now < next_tick) {
      // Sleeps until the tick; a signal ends the sleep early.
      poll(nullptr, 0, (int)std::ceil(next_tick - (double)now));
      continue;
    }
    // When more than 250 ms behind, the schedule restarts from now instead of running the missed
    // ticks back to back.
    if ((double)now - next_tick > 250) next_tick = (double)now;  // after a stall, do not race to catch up
    tick(now);
    next_tick += TICK_MS;
  }
  shutdown();
}

// Logins see this tick's reads, the game sees this tick's logins, and every reply the game queued
// goes out in the single flush before dead connections are reaped.
void Server::tick(int64_t now_ms) {
  now_ms_ = now_ms;
  ticks_++;
  _accept();
  _read_datagrams();
  // Every connection reads within its share, oldest first, so that what an older
  // connection did (such as leaving) counts before a newer one's login.
  for (auto &kv : conns_) {
    Connection &c = *kv.second;
    if (c.dead) continue;
    _read(c);
    // A connection that died while being read leaves the game before game_.tick, so the game does
    // not act for it this tick.
    if (c.dead) _leave_game(c);
  }
  _auth_results();
  game_.tick(now_ms);
  // Every TICKS_PER_SECOND ticks, so timeouts are checked once a second.
  if (ticks_ % TICKS_PER_SECOND == 0) _timeouts();
  for (auto &kv : conns_) _flush(*kv.second);
  _reap();
}

void Server::shutdown() {
  LOG_INFO("shutting down");
  // Characters are saved before any connection is closed.
  int saved = game_.save_all();
  // Each connection gets a goodbye and one non-blocking flush; whatever the socket does not take
  // at once is discarded when it closes.
  for (auto &kv : conns_) {
    Connection &c = *kv.second;
    uint8_t bye = SMSG_DISCONNECT;
    _queue(c, &bye, 1);
    _flush(c);
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
  }
  conns_.clear();
  udp_index_.clear();
  LOG_INFO("saved %d characters", saved);
}

Connection *Server::_find(uint64_t id) {
  auto it = conns_.find(id);
  return it == conns_.end() ? nullptr : it->second.get();
}

// --- Outbox -----------------------------------------------------------------

void Server::send(PlayerId to, const uint8_t *msg, size_t len) {
  Connection *c = _find(to);
  if (c) _queue(*c, msg, len);
}

// `except` lets the player whose action caused the message be left out.
void Server::send_map(int map, PlayerId except, const uint8_t *msg, size_t len) {
  for (PlayerId id : game_.players_on(map))
    if (id != except) send(id, msg, len);
}

void Server::datagram(PlayerId to, const uint8_t *d, size_t len) {
  Connection *c = _find(to);
  // Only verified players get datagrams, sent to the address their verification came from and from
  // the local address it arrived at.
  if (c && !c->dead && c->udp_verified) datagram_send(udp_fd_, d, len, c->udp_addr, c->udp_local);
}

void Server::close(PlayerId who, const char *why) {
  Connection *c = _find(who);
  if (!c || c->dead || c->closing) return;
  LOG_INFO("closing connection %llu (%s): %s", (unsigned long long)c->id, _who(*c), why);
  // Resetting the state first keeps _leave_game from calling the game's on_leave for a player the
  // game has already let go.
  c->state = Connection::State::Connected;  // the game has let the player go
  c->closing = true;
  c->closing_since = now_ms_;
  // Unhandled input is discarded and _read stops keeping new bytes; queued output still flushes
  // within the grace time.
  c->in.clear();
}

void Server::save(int64_t account_id, const Character &ch) { db_.save_character(account_id, ch); }

void Server::save_time_of_day(double t) { db_.save_value("time_of_day", t); }

// --- sockets ----------------------------------------------------------------

void Server::_accept() {
  // At most ACCEPTS_PER_TICK new connections per tick; the rest wait in the listen queue. EAGAIN
  // ends the loop normally.
  for (int i = 0; i < ACCEPTS_PER_TICK; i++) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(tcp_fd_, (sockaddr *)&peer, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) LOG_WARN("accept: %s", strerror(errno));
      return;
    }
    int open = 0, refusing = 0;
    // Every connection not closing counts as open, including ones marked dead but not yet reaped.
    for (auto &kv : conns_) (kv.second->closing ? refusing : open)++;
    std::string ip = ip_text(peer.sin_addr);
    const char *refusal = nullptr;
    // Fullness is checked first, so a full server gives TEXT_FULL even to an address that is also
    // over its pending limit.
    if (open >= cfg_.max_clients) refusal = TEXT_FULL;
    else if (_pending_from(ip) >= cfg_.max_pending_per_address) refusal = TEXT_ADDRESS_BUSY;
    if (refusal && refusing >= REFUSING_MAX) {
      ::close(fd);  // a flood of refusals gets no answer at all
      continue;
    }
    // Replies are gathered into one write per tick already; Nagle's wait would only delay them.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->id = next_id_++;
    c->fd = fd;
    c->peer = peer;
    c->peer_ip = ip;
    c->connected_ms = c->last_recv_ms = now_ms_;
    // A refused connection still gets an id and enters conns_, already closing, and is reaped
    // after its text is flushed or the grace time passes.
    if (refusal) {
      // Refused the usual way, so the text is flushed before the socket closes
      // instead of being lost to a reset when the client's first bytes arrive.
      LOG_WARN("refusing %s: %s", address_text(peer).c_str(),
               refusal == TEXT_FULL ? "the server is full" : "too many connections from that address not logged in");
      _close_after_text(*c, refusal);
    } else {
      LOG_INFO("connection %llu from %s", (unsigned long long)c->id, address_text(peer).c_str());
    }
    conns_[c->id] = std::move(c);
  }
}

// Counts this address's live, not closing connections that are still Connected or Authenticating.
int Server::_pending_from(const std::string &peer_ip) const {
  int n = 0;
  for (auto &kv : conns_) {
    const Connection &o = *kv.second;
    n += !o.dead && !o.closing && o.state != Connection::State::Playing && o.peer_ip == peer_ip;
  }
  return n;
}

void Server::_read(Connection &c) {
  // This tick's share: at most read_budget bytes, and no more than fit beside
  // what is still waiting to be handled. The rest stays in the socket, whose
  // full buffer makes the sender wait.
  uint8_t buf[4096];
  // For example, with a read_budget of 4096 and 6000 bytes already waiting, max_in is 8192 and
  // room is 2192, so at most 2192 bytes are read this tick.
  size_t budget = (size_t)cfg_.read_budget;
  size_t max_in = 2 * (size_t)cfg_.read_budget;
  bool share_used = false;
  while (!c.eof) {
    // A closing connection is read only to notice the peer hanging up; its bytes are thrown away,
    // still within the budget.
    size_t room = c.closing ? sizeof buf : max_in - std::min(max_in, c.in.size());
    size_t want = std::min({sizeof buf, budget, room});
    // Zero means the budget or the room is used up while the socket may hold more, which the flood
    // check below counts.
    if (want == 0) {
      share_used = true;
      break;
    }
    ssize_t n = recv(c.fd, buf, want, 0);
    if (n > 0) {
      budget -= (size_t)n;
      c.last_recv_ms = now_ms_;
      if (!c.closing) c.in.insert(c.in.end(), buf, buf + n);  // a refused client has nothing more to say
      continue;
    }
    if (n == 0) {
      c.eof = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      LOG_INFO("connection %llu: %s", (unsigned long long)c.id, strerror(errno));
      c.dead = true;
      return;
    }
    // EAGAIN: nothing more has arrived for now.
    break;
  }
  if (c.closing) {
    // A closing connection whose peer has hung up is removed at the next reap, with or without its
    // queued text.
    if (c.eof) c.dead = true;
    return;
  }
  // partial_since_ms is 0 when nothing waits; a wait of CHAT_HOLD_MS or more, or the end of the
  // stream, makes framing close an open chat line.
  bool hold_over = c.partial_since_ms && now_ms_ - c.partial_since_ms >= CHAT_HOLD_MS;
  Input got = _process_input(c, c.eof || hold_over);
  if (c.dead || c.closing) return;
  // A connection that uses up its share tick after tick is flooding, not playing.
  if (share_used || got == Input::OverBudget) {
    if (!c.full_since_ms) {
      c.full_since_ms = now_ms_;
    } else if (now_ms_ - c.full_since_ms >= cfg_.flood_seconds * 1000LL) {
      std::string why = "flooding: its share of every tick was full for " + std::to_string(cfg_.flood_seconds) +
                        " seconds";
      _drop(c, why.c_str());
      return;
    }
  } else {
    c.full_since_ms = 0;
  }
  // On OverBudget the unhandled requests stay buffered; eof stops further recv calls, and the rest
  // is handled in later ticks before the connection is marked dead.
  if (c.eof && got != Input::OverBudget) {
    LOG_INFO("connection %llu (%s) closed by the client", (unsigned long long)c.id, _who(c));
    c.dead = true;
  }
}

void Server::_flush(Connection &c) {
  while (!c.out.empty() && c.fd >= 0 && !c.dead) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
    ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      // A partial send removes just the bytes taken; EAGAIN leaves the rest for the next tick,
      // while any other error or a zero send marks the connection dead.
      c.out.erase(c.out.begin(), c.out.begin() + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    c.dead = true;
    c.out.clear();
    return;
  }
}

void Server::_queue(Connection &c, const uint8_t *msg, size_t len) {
  if (c.dead || c.fd < 0) return;
  c.out.insert(c.out.end(), msg, msg + len);
  // The limit is checked after appending, so the message that crosses it is the one that drops the
  // connection.
  if (c.out.size() > MAX_QUEUED_OUT) _drop(c, "not reading its messages");
}

// Only marks the connection; it is removed by _reap at the end of the tick, and a second call logs
// nothing.
void Server::_drop(Connection &c, const char *why) {
  if (c.dead) return;
  LOG_WARN("dropping connection %llu (%s, %s): %s", (unsigned long long)c.id, c.peer_ip.c_str(),
           c.name.empty() ? "not logged in" : c.name.c_str(), why);
  c.dead = true;
}

void Server::_close_after_text(Connection &c, const std::string &text) {
  uint8_t msg[2 + CONSOLE_MAX_CHARS];
  _queue(c, msg, (size_t)text_message_encode(msg, text.data(), text.size()));
  c.closing = true;
  c.closing_since = now_ms_;
  c.in.clear();
}

// Authenticating connections are exempt: while their password is checked, neither timeout applies.
void Server::_timeouts() {
  for (auto &kv : conns_) {
    Connection &c = *kv.second;
    if (c.dead || c.closing) continue;
    if (c.state == Connection::State::Connected && now_ms_ - c.connected_ms > cfg_.login_timeout * 1000LL) {
      _drop(c, "no login in time");
    } else if (c.state == Connection::State::Playing && now_ms_ - c.last_recv_ms > cfg_.idle_timeout * 1000LL) {
      _drop(c, "silent for too long");
    }
  }
}

void Server::_leave_game(Connection &c) {
  if (c.state == Connection::State::Playing) game_.on_leave(c.id);
  c.state = Connection::State::Connected;
}

void Server::_remove(Connection &c) {
  // cancel succeeds only for a job not yet started, so no result will come and the counters are
  // released here; otherwise _auth_results releases them when the result arrives.
  if (c.hashing && hasher_->cancel(c.id)) {
    // Closed before its password was looked at: the attempt counts against the
    // address all the same, so connecting, guessing and hanging up gains nothing.
    _hash_done(c.peer_ip);
    throttle_.fail("ip:" + c.peer_ip, now_ms_ / 1000);
  }
  c.hashing = false;
  _leave_game(c);
  if (c.udp_verified) udp_index_.erase(_key(c.udp_addr));
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
}

void Server::_reap() {
  for (auto it = conns_.begin(); it != conns_.end();) {
    Connection &c = *it->second;
    // A closing connection ends once its output is empty or CLOSE_GRACE_MS have passed since it
    // began closing.
    if (c.closing && !c.dead && (c.out.empty() || now_ms_ - c.closing_since > CLOSE_GRACE_MS)) c.dead = true;
    if (c.dead) {
      _remove(c);
      it = conns_.erase(it);
    } else {
      ++it;
    }
  }
}

void Server::_read_datagrams() {
  uint8_t buf[2048];
  for (int i = 0; i < DATAGRAMS_PER_TICK; i++) {
    sockaddr_in from{};
    in_addr local{};
    ssize_t n = datagram_receive(udp_fd_, buf, sizeof buf, from, local);
    // A negative return ends the loop: nothing more is waiting, or the receive failed.
    if (n < 0) return;
    if (n == 0) continue;
    uint32_t code;
    if (verify_datagram_decode(buf, (size_t)n, code)) {
      for (auto &kv : conns_) {
        Connection &c = *kv.second;
        // The code proves the datagram's sender only together with the stream's address.
        if (c.dead || c.state != Connection::State::Playing || c.udp_verified || c.code != code ||
            c.peer.sin_addr.s_addr != from.sin_addr.s_addr) {
          continue;
        }
        c.udp_verified = true;
        c.udp_addr = from;
        c.udp_local = local;
        // From now on positions are accepted only from this exact address and port.
        udp_index_[_key(from)] = c.id;
        LOG_INFO("%s verified the datagram path from %s to %s", c.name.c_str(), address_text(from).c_str(),
                 ip_text(local).c_str());
        uint8_t confirmed = SMSG_UDP_CONFIRMED;
        _queue(c, &confirmed, 1);
        game_.on_verified(c.id);
        break;
      }
      continue;
    }
    auto it = udp_index_.find(_key(from));
    if (it == udp_index_.end()) {
      LOG_DEBUG("ignoring a datagram from unverified %s", address_text(from).c_str());
      continue;
    }
    PositionDatagram pos;
    if (position_datagram_decode(buf, (size_t)n, pos)) game_.on_position(it->second, pos);
  }
}

// --- stream messages ----------------------------------------------------------

Server::Input Server::_process_input(Connection &c, bool final) {
  // Handled requests are removed from the buffer once, after the loop, rather than one by one.
  size_t off = 0;
  int handled = 0;
  Input got = Input::Done;
  while (off < c.in.size()) {
    if (c.dead || c.closing) {
      got = Input::Stopped;
      break;
    }
    // At most request_budget requests per call; the rest stay buffered for the next tick and count
    // toward the flood check in _read.
    if (handled >= cfg_.request_budget) {
      got = Input::OverBudget;
      break;
    }
    Frame r = framing_next(c.in.data() + off, c.in.size() - off, final);
    if (r.status == FrameStatus::Malformed) {
      const uint8_t *m = c.in.data() + off;
      if (m[0] == CMSG_LOGIN && c.state == Connection::State::Connected) {
        // A login that never ends: the field that runs over is named.
        LoginRequest req;
        // The decoder's answer picks the refusal text, so an unterminated login still tells the
        // client whether its name or its password broke the rule.
        _refuse_login(c, login_request_decode(m, c.in.size() - off, req));
      } else {
        _drop(c, r.error.c_str());
      }
      got = Input::Stopped;
      break;
    }
    if (r.status == FrameStatus::NeedMore) {
      got = Input::NeedMore;
      break;
    }
    handled++;
    if (!_handle(c, c.in.data() + off, r.length)) {
      got = Input::Stopped;
      break;
    }
    off += r.length;
  }
  if (c.dead || c.closing) {
    c.in.clear();
  } else {
    c.in.erase(c.in.begin(), c.in.begin() + off);
  }
  // Only a message cut by the end of what arrived waits for its rest.
  if (got != Input::NeedMore) {
    c.partial_since_ms = 0;
  } else if (c.partial_since_ms == 0) {
    c.partial_since_ms = now_ms_;
  }
  return got;
}

// Returns false once the connection must not be read any further.
bool Server::_handle(Connection &c, const uint8_t *msg, size_t len) {
  uint8_t type = msg[0];
  // A ping is answered in every state, even before login.
  if (type == CMSG_PING) {
    uint8_t reply = SMSG_PING_REPLY;
    _queue(c, &reply, 1);
    return true;
  }
  if (type == CMSG_DISCONNECT) {
    LOG_INFO("connection %llu (%s) disconnected", (unsigned long long)c.id, _who(c));
    c.dead = true;
    return false;
  }
  if (type == CMSG_LOGIN) {
    if (c.state != Connection::State::Connected) {
      _drop(c, "second login request");
      return false;
    }
    _begin_login(c, msg, len);
    // msg points into the connection's input buffer, so the login bytes are zeroed in place; until
    // the result arrives the state is Authenticating, and any other request drops the connection.
    sodium_memzero(const_cast<uint8_t *>(msg), len);  // the password leaves no copy in the buffer
    return !c.dead && !c.closing;
  }
  if (c.state != Connection::State::Playing) {
    std::string why = "request type " + std::to_string(type) + " before the login was accepted";
    _drop(c, why.c_str());
    return false;
  }
  if (type == CMSG_CHAT) {
    // Lines are counted per whole second of the clock; with chat_max_per_second at 5, the sixth
    // line within one second drops the connection.
    int64_t second = now_ms_ / 1000;
    if (second != c.chat_second) {
      c.chat_second = second;
      c.chat_count = 0;
    }
    if (++c.chat_count > cfg_.chat_max_per_second) {
      std::string why = "chat flood: more than " + std::to_string(cfg_.chat_max_per_second) + " lines in a second";
      _drop(c, why.c_str());
      return false;
    }
    ChatRequest chat;
    // A chat line that fails to decode is ignored without closing the connection.
    if (chat_request_decode(msg, len, chat)) game_.on_chat(c.id, chat.text, chat.length);
  } else {
    game_.on_request(c.id, msg, len);
  }
  return true;
}

void Server::_refuse_login(Connection &c, LoginCheck why) {
  // Any check other than LOGIN_BAD_NAME is reported as the password.
  LOG_INFO("connection %llu: login refused, the %s breaks the rule", (unsigned long long)c.id,
           why == LOGIN_BAD_NAME ? "name" : "password");
  _close_after_text(c, why == LOGIN_BAD_NAME ? TEXT_BAD_NAME : TEXT_BAD_PASSWORD);
}

void Server::_begin_login(Connection &c, const uint8_t *msg, size_t len) {
  LoginRequest req;
  LoginCheck check = login_request_decode(msg, len, req);
  if (check != LOGIN_OK) return _refuse_login(c, check);
  std::string name = req.name, password = req.password;
  // The password now lives only in `password`, which is wiped on every path out of this method.
  sodium_memzero(req.password, sizeof req.password);
  int64_t now_s = now_ms_ / 1000;
  std::string key_name = "name:" + _lower(name), key_ip = "ip:" + c.peer_ip;
  // Either key blocks: the lowercased account name or the address.
  if (throttle_.blocked(key_name, now_s) || throttle_.blocked(key_ip, now_s)) {
    wipe(password);
    LOG_WARN("login for %s from %s refused: too many failed logins", name.c_str(), c.peer_ip.c_str());
    _close_after_text(c, TEXT_THROTTLED);
    return;
  }
  // Both the total of waiting hashes and this address's share are bounded by the configuration.
  if (hash_jobs_ >= cfg_.max_hash_jobs || hash_jobs_by_ip_[c.peer_ip] >= cfg_.max_hash_jobs_per_address) {
    // A full queue counts as an attempt against the address, as every attempt does.
    wipe(password);
    throttle_.fail(key_ip, now_s);
    LOG_WARN("login for %s from %s refused: too many passwords waiting to be checked", name.c_str(),
             c.peer_ip.c_str());
    _close_after_text(c, TEXT_THROTTLED);
    return;
  }
  // The password is checked before anything about the account is told: online,
  // offline or absent, a wrong one gets the same answer, after the same work.
  AuthJob job;
  job.client_id = c.id;
  job.peer_ip = c.peer_ip;
  job.name = name;
  Account acc;
  if (db_.find_account(name, acc)) {
    // The stored name replaces the typed one, so the account's own spelling is used from here on.
    job.stored_hash = acc.pwhash;
    job.name = acc.name;
  } else if (cfg_.auto_register) {
    job.create = true;
  }
  job.password = std::move(password);
  // The moved-from string is wiped as well, in case it kept any bytes.
  wipe(password);
  c.name = job.name;
  c.state = Connection::State::Authenticating;
  c.hashing = true;
  hash_jobs_++;
  hash_jobs_by_ip_[c.peer_ip]++;
  hasher_->submit(std::move(job));
}

void Server::_hash_done(const std::string &peer_ip) {
  hash_jobs_--;
  auto it = hash_jobs_by_ip_.find(peer_ip);
  // An address's entry is erased when its count reaches zero, so the map holds only addresses with
  // hashes pending.
  if (it != hash_jobs_by_ip_.end() && --it->second <= 0) hash_jobs_by_ip_.erase(it);
}

void Server::_auth_results() {
  AuthResult r;
  // Every finished result is handled this tick; a null hasher_ means start() never got that far.
  while (hasher_ && hasher_->poll(r)) {
    _hash_done(r.peer_ip);
    int64_t now_s = now_ms_ / 1000;
    std::string key_name = "name:" + _lower(r.name), key_ip = "ip:" + r.peer_ip;
    Connection *cp = _find(r.client_id);
    if (cp) cp->hashing = false;
    if (!cp || cp->dead || cp->closing) {
      // Gone before its answer: a wrong password still counts.
      if (!r.ok && !r.create) {
        throttle_.fail(key_name, now_s);
        throttle_.fail(key_ip, now_s);
      }
      continue;
    }
    Connection &c = *cp;
    if (!r.ok) {
      if (r.create) {
        LOG_ERROR("hashing the password of new account %s failed", r.name.c_str());
        _close_after_text(c, "The server could not create your account.");
        continue;
      }
      throttle_.fail(key_name, now_s);
      throttle_.fail(key_ip, now_s);
      LOG_WARN("failed login for %s from %s", r.name.c_str(), c.peer_ip.c_str());
      _close_after_text(c, TEXT_WRONG_PASSWORD);
      continue;
    }
    // The online check comes only after the password is known to be right, so a wrong guess cannot
    // learn whether the account is in use.
    if (game_.online(r.name)) {
      LOG_INFO("login for %s refused: already logged in", r.name.c_str());
      _close_after_text(c, TEXT_ONLINE);
      continue;
    }
    Character ch;
    if (r.create) {
      ch = game_.new_character();
      // The configured value is a minimum: it raises the new character's free points but never
      // lowers them.
      if (cfg_.start_statpoints > ch.free_statpoints) ch.free_statpoints = cfg_.start_statpoints;
      // Fails when the name was taken, for example by another connection creating it while this
      // hash was in progress.
      if (!db_.create_account(r.name, r.new_hash, ch, c.account_id)) {
        LOG_WARN("account %s could not be created (name taken?)", r.name.c_str());
        _close_after_text(c, "That login name is taken.");
        continue;
      }
      LOG_INFO("account %s created", r.name.c_str());
    } else {
      Account acc;
      if (!db_.find_account(r.name, acc) || !db_.load_character(acc.id, ch)) {
        LOG_ERROR("account %s has no character", r.name.c_str());
        _close_after_text(c, "The server could not load your character.");
        continue;
      }
      c.account_id = acc.id;
    }
    // Only the name's failures are cleared; the address keeps its count.
    throttle_.clear(key_name);
    _join(c, ch);
  }
}

void Server::_join(Connection &c, const Character &ch) {
  bool unique;
  // The code must be nonzero and differ from every other connection's, since _read_datagrams finds
  // the connection by its code.
  do {
    c.code = randombytes_random();
    unique = c.code != 0;
    for (auto &kv : conns_)
      if (kv.second.get() != &c && kv.second->code == c.code) unique = false;
  } while (!unique);
  // The state becomes Playing before on_join, so requests and datagrams are accepted from the next
  // read on.
  c.state = Connection::State::Playing;
  LOG_INFO("%s logged in from %s (account %lld)", c.name.c_str(), c.peer_ip.c_str(), (long long)c.account_id);
  JoinInfo who;
  who.id = c.id;
  who.account_id = c.account_id;
  who.name = c.name;
  who.ch = ch;
  who.code = c.code;
  game_.on_join(who);
}

}  // namespace tolvar
