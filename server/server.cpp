// The game server: sockets, clients, the login flow and the 60 Hz world tick.
#include "server.h"
#include "log.h"
#include "protocol.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvar {

namespace {
// Checked in _send after each flush, so only bytes the kernel would not take count.
constexpr size_t kMaxQueuedOut = 256 * 1024;  // bytes; a client that lags further is dropped
constexpr size_t kMaxQueuedIn = 4096;         // unframed bytes; no message is this long
constexpr int64_t kStalePositionMs = 300;    // shorter than the client's 400 ms fade-out
// How long leftover bytes wait before _tick frames them again with `final` set, so a chat line
// that ends a read is delivered even when nothing follows it.
constexpr int64_t kChatHoldMs = 50;
constexpr int kRefusingMax = 16;             // refused connections still flushing their text           // wait for the rest of a chat line cut by a read
// _reap closes a closing client once its output has drained or this much time has passed,
// whichever comes first.
constexpr int64_t kCloseGraceMs = 2000;       // time to deliver a last text before closing
constexpr double kTickMs = 1000.0 / kTicksPerSecond;
constexpr int kMoveBudgetTicks = 30;          // the speed check tolerates half a second of bunching

// False if either fcntl call fails; start() does not check the result.
bool _nonblocking(int fd) {
  int fl = fcntl(fd, F_GETFL, 0);
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

std::string _lower(const std::string &s) {
  std::string r = s;
  for (char &c : r) c = (char)tolower((unsigned char)c);
  return r;
}

// 0 when getsockname fails.
int _local_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  return getsockname(fd, (sockaddr *)&a, &len) == 0 ? ntohs(a.sin_port) : 0;
}

// Key of udp_index_: the network-order address and port, so one host may have several verified
// datagram endpoints.
std::pair<uint32_t, uint16_t> _key(const sockaddr_in &a) { return {a.sin_addr.s_addr, a.sin_port}; }

// The address part stays "?" when inet_ntop fails.
std::string _addr_text(const sockaddr_in &a) {
  char buf[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}
}  // namespace

Server::Server(ServerConfig cfg)
    : cfg_(std::move(cfg)), world_(cfg_.game_dir), throttle_(cfg_.login_max_failures, cfg_.login_lockout) {}

// Closes only descriptors still open; run() sets each client's fd to -1 and clears clients_ at
// shutdown.
Server::~Server() {
  for (auto &kv : clients_) {
    if (kv.second->fd >= 0) ::close(kv.second->fd);
  }
  if (tcp_fd_ >= 0) ::close(tcp_fd_);
  if (udp_fd_ >= 0) ::close(udp_fd_);
}

int64_t Server::_now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Server::start(std::string &error) {
  LogLevel lvl;
  if (log_parse_level(cfg_.log_level.c_str(), lvl)) log_set_level(lvl);
  // libsodium must be ready before the PasswordWorker hashes anything or randombytes_random draws
  // login codes.
  if (sodium_init() < 0) return error = "libsodium failed to start", false;
  // The data folder and its parents; private, since it holds the password hashes.
  for (size_t i = 1; i <= cfg_.data_dir.size(); i++) {
    if (i == cfg_.data_dir.size() || cfg_.data_dir[i] == '/') mkdir(cfg_.data_dir.substr(0, i).c_str(), 0700);
  }
  if (!db_.open(cfg_.database_path(), error)) return false;
  world_.load_world_file();

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (inet_pton(AF_INET, cfg_.address.c_str(), &addr.sin_addr) != 1) {
    return error = "address '" + cfg_.address + "' is not an IPv4 address", false;
  }
  // If a later step returns early, the descriptors stay in tcp_fd_ and udp_fd_, and the destructor
  // closes them.
  tcp_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  udp_fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (tcp_fd_ < 0 || udp_fd_ < 0) return error = std::string("socket: ") + strerror(errno), false;
  int one = 1;
  setsockopt(tcp_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  addr.sin_port = htons((uint16_t)cfg_.tcp_port);
  if (bind(tcp_fd_, (sockaddr *)&addr, sizeof addr) != 0 || listen(tcp_fd_, 16) != 0) {
    return error = "TCP port " + std::to_string(cfg_.tcp_port) + ": " + strerror(errno), false;
  }
  addr.sin_port = htons((uint16_t)cfg_.udp_port);
  if (bind(udp_fd_, (sockaddr *)&addr, sizeof addr) != 0) {
    return error = "UDP port " + std::to_string(cfg_.udp_port) + ": " + strerror(errno), false;
  }
  _nonblocking(tcp_fd_);
  _nonblocking(udp_fd_);
  // A configured port of 0 lets the system choose, so the ports actually bound are read back for
  // the log.
  tcp_bound_ = _local_port(tcp_fd_);
  udp_bound_ = _local_port(udp_fd_);
  hasher_ = std::make_unique<PasswordWorker>();
  start_ms_ = _now_ms();
  LOG_INFO("listening on %s, TCP %d and UDP %d; auto-registration %s", cfg_.address.c_str(), tcp_bound_,
           udp_bound_, cfg_.auto_register ? "on" : "off");
  return true;
}

// Adds the elapsed fraction of a day, scaled to 0..255, to cfg_.start_time. Example: day_length
// 600 s at 60 ticks per second gives per_day 36000; after 9000 ticks this adds 9000*256/36000 =
// 64.
int Server::time_of_day() const {
  uint64_t per_day = (uint64_t)cfg_.day_length * kTicksPerSecond;
  return (int)((cfg_.start_time + ticks_ * 256 / per_day) % 256);
}

void Server::run() {
  // next_tick holds the due time of the next tick in fractional milliseconds, so adding kTickMs
  // repeatedly does not drift through rounding.
  double next_tick = (double)_now_ms();
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  while (!stop_) {
    fds.clear();
    ids.clear();
    // fds[0] and fds[1] are the two listening sockets, and fds[i+2] belongs to ids[i]. Both
    // vectors are rebuilt each round because clients come and go.
    fds.push_back({tcp_fd_, POLLIN, 0});
    fds.push_back({udp_fd_, POLLIN, 0});
    for (auto &kv : clients_) {
      Client &c = *kv.second;
      // POLLOUT is asked for only while output is queued; otherwise poll would return at once for
      // every writable socket.
      fds.push_back({c.fd, (short)(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
      ids.push_back(c.id);
    }
    int64_t now = _now_ms();
    int timeout = (int)std::ceil(next_tick - (double)now);
    if (timeout < 0) timeout = 0;
    // Sleeps until the next tick is due, but never longer than 17 ms, just over one tick at 60 per
    // second.
    if (timeout > 17) timeout = 17;
    int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) {
      LOG_ERROR("poll: %s", strerror(errno));
      break;
    }
    if (n > 0) {
      if (fds[0].revents & POLLIN) _accept();
      if (fds[1].revents & POLLIN) _read_datagrams();
      for (size_t i = 0; i < ids.size(); i++) {
        // Looked up by id because _accept may add clients during the round, and an earlier step of
        // this round may already have marked this one dead; only _reap erases entries.
        auto it = clients_.find(ids[i]);
        if (it == clients_.end() || it->second->dead) continue;
        short ev = fds[i + 2].revents;
        // Hangups and errors also go through _read, where recv reports 0 or an error and marks the
        // client dead.
        if (ev & (POLLIN | POLLHUP | POLLERR)) _read(*it->second);
        if (!it->second->dead && (ev & POLLOUT)) _flush(*it->second);
      }
    }
    _auth_results();
    now = _now_ms();
    // After a stall of more than 250 ms, the missed ticks are skipped rather than run in a burst.
    if ((double)now - next_tick > 250) next_tick = (double)now;  // after a stall, do not race to catch up
    // Runs one _tick per elapsed period: 40 ms past next_tick with kTickMs about 16.7 gives three
    // ticks.
    while ((double)now >= next_tick) {
      _tick();
      next_tick += kTickMs;
    }
    // Clients are removed only here, after every other step, so the Client references used during
    // the round stay valid.
    _reap();
  }
  LOG_INFO("shutting down");
  int saved = 0;
  // Saves each playing character, then queues SMSG_DISCONNECT. Only what one immediate flush gets
  // out is delivered before the socket closes.
  for (auto &kv : clients_) {
    Client &c = *kv.second;
    if (c.state == Client::State::Playing) {
      _save(c);
      saved++;
    }
    std::vector<uint8_t> bye{SMSG_DISCONNECT};
    _send(c, bye);
    ::close(c.fd);
    c.fd = -1;
  }
  clients_.clear();
  LOG_INFO("saved %d characters", saved);
}

// --- sockets ---------------------------------------------------------------

void Server::_accept() {
  // Accepts until EAGAIN, since one POLLIN may stand for several waiting connections.
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(tcp_fd_, (sockaddr *)&peer, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) LOG_WARN("accept: %s", strerror(errno));
      return;
    }
    int open = 0;
    // Connections that are already closing do not count towards max_clients.
    for (auto &kv : clients_) open += !kv.second->closing;
    bool full = open >= cfg_.max_clients;
    // Example with max_clients 100: once 100 connections are open, new ones get the full-server
    // text until clients_ holds 116 entries. After that they are closed without an answer.
    if (full && (int)clients_.size() >= cfg_.max_clients + kRefusingMax) {
      ::close(fd);  // a flood of refusals gets no answer at all
      continue;
    }
    auto c = std::make_unique<Client>();
    c->id = next_id_++;
    c->fd = fd;
    c->peer = peer;
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    c->peer_ip = ip;
    c->connected_ms = c->last_recv_ms = _now_ms();
    if (full) {
      // Refused the usual way, so the text is flushed before the socket closes
      // instead of being lost to a reset when the client's first bytes arrive.
      LOG_WARN("refusing %s: the server is full (%d connections)", _addr_text(peer).c_str(), cfg_.max_clients);
      _close_after_text(*c, "The server is full.");
    } else {
      LOG_INFO("connection %llu from %s", (unsigned long long)c->id, _addr_text(peer).c_str());
    }
    clients_[c->id] = std::move(c);
  }
}

// Reads until EAGAIN and frames after every chunk, so kMaxQueuedIn limits only the bytes left
// unframed.
void Server::_read(Client &c) {
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.last_recv_ms = _now_ms();
      // last_recv_ms is still updated for a closing client, but its bytes are thrown away.
      if (c.closing) continue;  // a refused client has nothing more to say
      c.in.insert(c.in.end(), buf, buf + n);
      _process_input(c, false);
      if (c.dead) return;
      // The limit applies after framing, so a steady stream of complete messages never reaches it.
      if (c.in.size() > kMaxQueuedIn) return _drop(c, "too many unframed bytes");
      continue;
    }
    if (n == 0) {
      LOG_INFO("connection %llu (%s) closed by the client", (unsigned long long)c.id,
               c.name.empty() ? c.peer_ip.c_str() : c.name.c_str());
      c.dead = true;
      return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    if (errno == EINTR) continue;
    LOG_INFO("connection %llu: %s", (unsigned long long)c.id, strerror(errno));
    c.dead = true;
    return;
  }
}

// Sends until the queue is empty or the socket would block, erasing sent bytes from the front. A
// zero-length send or any other error marks the client dead and discards the queue.
void Server::_flush(Client &c) {
  while (!c.out.empty() && c.fd >= 0) {
    ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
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

void Server::_send(Client &c, const std::vector<uint8_t> &msg) {
  if (c.dead || c.fd < 0) return;
  c.out.insert(c.out.end(), msg.begin(), msg.end());
  _flush(c);
  // Over 256 KiB still queued after the flush drops the client.
  if (c.out.size() > kMaxQueuedOut) _drop(c, "not reading its messages");
}

void Server::_send_datagram(const Client &c, const std::vector<uint8_t> &d) {
  // Nothing is sent before the client's datagram path is verified; send errors are ignored.
  if (!c.udp_verified) return;
  sendto(udp_fd_, d.data(), d.size(), MSG_NOSIGNAL, (const sockaddr *)&c.udp_addr, sizeof c.udp_addr);
}

void Server::_drop(Client &c, const char *why) {
  // A second drop neither logs nor changes anything; _reap closes the socket later.
  if (c.dead) return;
  LOG_WARN("dropping connection %llu (%s, %s): %s", (unsigned long long)c.id, c.peer_ip.c_str(),
           c.name.empty() ? "not logged in" : c.name.c_str(), why);
  c.dead = true;
}

// Queues the text, marks the client closing and discards unread input. _read and _process_input
// then ignore further bytes, and _reap closes the socket once the text is out or kCloseGraceMs has
// passed.
void Server::_close_after_text(Client &c, const std::string &text) {
  _send(c, msg_text(text));
  c.closing = true;
  c.closing_since = _now_ms();
  c.in.clear();
}

void Server::_remove(Client &c) {
  // Saving comes before leaving the map, so the last position is stored and the other players on
  // the map are told the object is gone.
  if (c.state == Client::State::Playing) {
    _save(c);
    _leave_map(c);
    LOG_INFO("%s left", c.name.c_str());
  }
  // Erasing the endpoint from udp_index_ makes later datagrams from it be ignored.
  if (c.udp_verified) udp_index_.erase(_key(c.udp_addr));
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
}

void Server::_reap() {
  int64_t now = _now_ms();
  for (auto it = clients_.begin(); it != clients_.end();) {
    Client &c = *it->second;
    if (c.closing && !c.dead && (c.out.empty() || now - c.closing_since > kCloseGraceMs)) c.dead = true;
    if (c.dead) {
      _remove(c);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void Server::_read_datagrams() {
  uint8_t buf[2048];
  // One call handles at most 256 datagrams; any others wait for the next poll round.
  for (int i = 0; i < 256; i++) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(udp_fd_, buf, sizeof buf, 0, (sockaddr *)&from, &len);
    if (n < 0) return;
    if (n == 0) continue;
    uint32_t code;
    // A verify datagram binds its endpoint to the first playing, unverified client whose code
    // matches and whose stream came from the same IP. The port is taken from the datagram itself.
    if (verify_datagram_decode(buf, (size_t)n, code)) {
      for (auto &kv : clients_) {
        Client &c = *kv.second;
        // The code proves the datagram's sender only together with the stream's address.
        if (c.dead || c.state != Client::State::Playing || c.udp_verified || c.code != code ||
            c.peer.sin_addr.s_addr != from.sin_addr.s_addr) {
          continue;
        }
        c.udp_verified = true;
        c.udp_addr = from;
        udp_index_[_key(from)] = c.id;
        LOG_INFO("%s verified the datagram path from %s", c.name.c_str(), _addr_text(from).c_str());
        _send(c, {SMSG_UDP_CONFIRMED});
        // Marks the map so the next position broadcast also reaches the newly verified client.
        dirty_maps_[c.ch.map] = true;
        break;
      }
      // Verify datagrams never fall through to the position lookup, even when no client matched.
      continue;
    }
    // Any other datagram is used only when it comes from an endpoint already in udp_index_.
    auto it = udp_index_.find(_key(from));
    if (it == udp_index_.end()) {
      LOG_DEBUG("ignoring a datagram from unverified %s", _addr_text(from).c_str());
      continue;
    }
    auto ct = clients_.find(it->second);
    if (ct == clients_.end() || ct->second->dead) continue;
    PositionDatagram pos;
    if (position_datagram_decode(buf, (size_t)n, pos)) _position(*ct->second, pos);
  }
}

// --- stream messages -------------------------------------------------------

void Server::_process_input(Client &c, bool final) {
  size_t off = 0;
  // off counts the consumed bytes; the buffer is trimmed once at the end instead of after every
  // message.
  while (!c.dead && !c.closing && off < c.in.size()) {
    ParseResult r = parse_client_message(c.in.data() + off, c.in.size() - off, final);
    if (r.status == ParseStatus::Malformed) {
      _drop(c, r.error.c_str());
      break;
    }
    if (r.status == ParseStatus::NeedMore) break;
    // Every false return from _handle comes with dead set, so the rest of the buffer is cleared
    // below.
    if (!_handle(c, c.in.data() + off, r.length)) break;
    off += r.length;
  }
  if (c.dead || c.closing) {
    c.in.clear();
  } else {
    c.in.erase(c.in.begin(), c.in.begin() + off);
  }
  // partial_since_ms keeps the time leftover bytes first appeared, even while more arrive. _tick
  // uses it to frame again with `final` after kChatHoldMs.
  if (c.in.empty()) {
    c.partial_since_ms = 0;
  } else if (c.partial_since_ms == 0) {
    c.partial_since_ms = _now_ms();
  }
}

// Returns false once the client must not be read any further.
bool Server::_handle(Client &c, const uint8_t *msg, size_t len) {
  // Pings and disconnect requests are served in every state, including before login.
  uint8_t type = msg[0];
  if (type == CMSG_PING) {
    _send(c, {SMSG_PING_REPLY});
    return true;
  }
  if (type == CMSG_DISCONNECT) {
    LOG_INFO("connection %llu (%s) disconnected", (unsigned long long)c.id,
             c.name.empty() ? c.peer_ip.c_str() : c.name.c_str());
    c.dead = true;
    return false;
  }
  // Only one login per connection: _begin_login moves the client to Authenticating or closing, so
  // any repeated request is dropped.
  if (type == CMSG_LOGIN) {
    if (c.state != Client::State::Connected) {
      _drop(c, "second login request");
      return false;
    }
    _begin_login(c, msg, len);
    sodium_memzero(const_cast<uint8_t *>(msg), len);  // the password leaves no copy in the buffer
    return !c.dead;
  }
  // Any other request before Playing drops the client, including requests sent while the password
  // is still being checked.
  if (c.state != Client::State::Playing) {
    std::string why = "request type " + std::to_string(type) + " before the login was accepted";
    _drop(c, why.c_str());
    return false;
  }
  switch (type) {
    case CMSG_CHAT:
      _chat(c, msg, len);
      break;
    default:
      // Combat, items, stats and hotkeys come with the game systems that use them.
      LOG_DEBUG("%s: request type %u not served yet", c.name.c_str(), type);
      break;
  }
  return true;
}

// Compares names case-insensitively and counts Authenticating clients too; the asking connection,
// `except`, is ignored.
bool Server::_online(const std::string &name, uint64_t except) const {
  std::string n = _lower(name);
  for (auto &kv : clients_) {
    const Client &o = *kv.second;
    if (o.id != except && !o.dead && o.state != Client::State::Connected && _lower(o.name) == n) return true;
  }
  return false;
}

void Server::_begin_login(Client &c, const uint8_t *msg, size_t len) {
  std::string name, password;
  if (!split_login(msg, len, name, password)) {
    wipe(password);
    LOG_INFO("connection %llu: unusable login name", (unsigned long long)c.id);
    _close_after_text(c, "Please enter a login name of up to 16 letters and digits.");
    return;
  }
  int64_t now_s = _now_ms() / 1000;
  // Failures are counted per lower-cased name and per peer IP; a block on either refuses the
  // login.
  std::string key_name = "name:" + _lower(name), key_ip = "ip:" + c.peer_ip;
  if (throttle_.blocked(key_name, now_s) || throttle_.blocked(key_ip, now_s)) {
    wipe(password);
    LOG_WARN("login for %s from %s refused: too many failed logins", name.c_str(), c.peer_ip.c_str());
    _close_after_text(c, "Too many failed logins. Please wait a minute and try again.");
    return;
  }
  if (_online(name, c.id)) {
    wipe(password);
    LOG_INFO("login for %s refused: already logged in", name.c_str());
    _close_after_text(c, "This account is already logged in.");
    return;
  }
  AuthJob job;
  job.client_id = c.id;
  job.name = name;
  Account acc;
  // For an existing account, the stored spelling of the name is used from here on.
  if (db_.find_account(name, acc)) {
    job.stored_hash = acc.pwhash;
    job.name = acc.name;
  } else if (cfg_.auto_register) {
    if (password.empty()) {
      LOG_INFO("new account %s refused: empty password", name.c_str());
      _close_after_text(c, "Please choose a password for your new account.");
      return;
    }
    job.create = true;
  }
  job.password = std::move(password);
  wipe(password);
  // c.name is set now, so _online already sees this connection while its password is hashed.
  c.name = job.name;
  c.state = Client::State::Authenticating;
  // Hashing runs on the PasswordWorker; its results return through _auth_results in the main loop.
  hasher_->submit(std::move(job));
}

void Server::_auth_results() {
  AuthResult r;
  while (hasher_ && hasher_->poll(r)) {
    auto it = clients_.find(r.client_id);
    // Results for connections that are gone, dying or already closing are discarded.
    if (it == clients_.end() || it->second->dead || it->second->closing) continue;
    Client &c = *it->second;
    int64_t now_s = _now_ms() / 1000;
    std::string key_name = "name:" + _lower(r.name), key_ip = "ip:" + c.peer_ip;
    if (!r.ok) {
      // A failed account creation does not count as a failed login.
      if (r.create) {
        LOG_ERROR("hashing the password of new account %s failed", r.name.c_str());
        _close_after_text(c, "The server could not create your account.");
        continue;
      }
      throttle_.fail(key_name, now_s);
      throttle_.fail(key_ip, now_s);
      LOG_WARN("failed login for %s from %s", r.name.c_str(), c.peer_ip.c_str());
      _close_after_text(c, "Wrong login name or password.");
      continue;
    }
    // Checked again when the result arrives, before the character is loaded.
    if (_online(r.name, c.id)) {
      _close_after_text(c, "This account is already logged in.");
      continue;
    }
    if (r.create) {
      Character ch;
      const WorldFile &wf = world_.file();
      ch.map = wf.start_map;
      // Tiles are 16 pixels here: start tile 5 becomes pixel 80.
      ch.x = wf.start_tx * 16;
      ch.y = wf.start_ty * 16;
      if (!db_.create_account(r.name, r.new_hash, ch, c.account_id)) {
        LOG_WARN("account %s could not be created (name taken?)", r.name.c_str());
        _close_after_text(c, "That login name is taken.");
        continue;
      }
      c.ch = ch;
      LOG_INFO("account %s created", r.name.c_str());
    } else {
      Account acc;
      if (!db_.find_account(r.name, acc) || !db_.load_character(acc.id, c.ch)) {
        LOG_ERROR("account %s has no character", r.name.c_str());
        _close_after_text(c, "The server could not load your character.");
        continue;
      }
      c.account_id = acc.id;
    }
    // Success clears only the name's failure count; the IP's count stays.
    throttle_.clear(key_name);
    _accept_login(c);
  }
}

void Server::_accept_login(Client &c) {
  bool unique;
  do {
    // Draws a nonzero code that no other client holds; the client proves its datagram path with
    // it.
    c.code = randombytes_random();
    unique = c.code != 0;
    for (auto &kv : clients_) {
      if (kv.second.get() != &c && kv.second->code == c.code) unique = false;
    }
  } while (!unique);
  c.state = Client::State::Playing;

  // A character whose cell has become a wall or left the map starts over.
  const MapData &m = world_.map(c.ch.map);
  WirePosition p = position_encode(c.ch.x, c.ch.y);
  int tx = p.tx, ty = p.ty;
  // Negative coordinates also send the character back to the start.
  if (!m.walkable_cell(tx, ty) || c.ch.x < 0 || c.ch.y < 0) {
    const WorldFile &wf = world_.file();
    LOG_WARN("%s stood on a blocked cell (%d, %d) of map %d; back to the start", c.name.c_str(), tx, ty, c.ch.map);
    c.ch.map = wf.start_map;
    tx = wf.start_tx;
    ty = wf.start_ty;
  }
  // The position becomes tile times 16, dropping any offset within the cell.
  c.ch.x = tx * 16;
  c.ch.y = ty * 16;
  LOG_INFO("%s logged in from %s (account %lld, map %d, tile %d,%d)", c.name.c_str(), c.peer_ip.c_str(),
           (long long)c.account_id, c.ch.map, tx, ty);
  PlayerRecord rec = _player_record(c);
  rec.tx = tx;
  rec.ty = ty;
  // One type byte plus the fixed-size record.
  std::vector<uint8_t> m1(1 + PLAYER_RECORD_SIZE);
  login_accepted_encode(m1.data(), rec);
  _send(c, m1);
  _enter_map(c, c.ch.map, tx, ty);
}

void Server::_chat(Client &c, const uint8_t *msg, size_t len) {
  std::string text((const char *)msg + 1, len - 1);
  for (char &ch : text) {
    if (ch == '\t') ch = ' ';
  }
  LOG_DEBUG("chat %s: %s", c.name.c_str(), text.c_str());
  // The framing rejects empty chat lines, so text[0] exists. A line starting with '#' goes,
  // without the '#', to every playing client as a server text with the sender's name. Any other
  // line goes as SMSG_CHAT to the same map only.
  if (text[0] == '#') {
    std::vector<uint8_t> m = msg_text(c.name + ": " + text.substr(1));
    for (auto &kv : clients_) {
      Client &o = *kv.second;
      if (&o != &c && o.state == Client::State::Playing) _send(o, m);
    }
    return;
  }
  // Type byte, then the sender's object slot and a one-byte length, then the text.
  std::vector<uint8_t> m{SMSG_CHAT, (uint8_t)c.obj, (uint8_t)text.size()};
  m.insert(m.end(), text.begin(), text.end());
  for (Client *o : _on_map(c.ch.map)) {
    if (o != &c) _send(*o, m);
  }
}

// --- world -----------------------------------------------------------------

std::vector<Client *> Server::_on_map(int map) {
  // Slots holding 0 are free and are skipped, and dead clients are left out.
  std::vector<Client *> v;
  auto it = objects_.find(map);
  if (it == objects_.end()) return v;
  for (uint64_t id : it->second) {
    if (!id) continue;
    auto ct = clients_.find(id);
    if (ct != clients_.end() && !ct->second->dead) v.push_back(ct->second.get());
  }
  return v;
}

PlayerRecord Server::_player_record(const Client &c) const {
  const Character &ch = c.ch;
  PlayerRecord r{};
  r.code = c.code;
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
  WirePosition p = position_encode(ch.x, ch.y);
  r.tx = p.tx;
  r.ty = p.ty;
  r.speed = ch.speed;
  r.energy = ch.energy;
  r.free_statpoints = ch.free_statpoints;
  for (int s = 0; s < STAT_COUNT; s++) r.stats[s] = ch.stats[s];
  r.hotkey_delays = 0;  // every hotkey ready
  return r;
}

std::vector<uint8_t> Server::_arrival(const Client &c) const {
  const Character &ch = c.ch;
  OtherPlayerRecord r{};
  r.obj = (uint8_t)c.obj;
  r.body = ch.body;
  r.head = ch.head;
  r.headgear = ch.headgear;
  r.body_pal = ch.body_pal;
  r.head_pal = ch.head_pal;
  r.headgear_pal = ch.headgear_pal;
  r.speed = ch.speed;
  r.x = ch.x;
  r.y = ch.y;
  // snprintf cuts a long name to fit r.name and always terminates it.
  snprintf(r.name, sizeof r.name, "%s", c.name.c_str());
  // Sized for the longest name, then shrunk to the bytes the encoder wrote.
  std::vector<uint8_t> m(2 + OTHER_PLAYER_RECORD_FIXED + PLAYER_NAME_MAX);
  m.resize((size_t)player_arrives_encode(m.data(), r));
  return m;
}

void Server::_enter_map(Client &c, int map, int tx, int ty) {
  // The map's 256 empty slots are created on first entry; the slot index is the object number, so
  // it fits in one byte.
  std::array<uint64_t, 256> &slots = objects_.emplace(map, std::array<uint64_t, 256>{}).first->second;
  int obj = -1;
  for (int i = 0; i < 256 && obj < 0; i++) {
    if (!slots[i]) obj = i;
  }
  if (obj < 0) {
    // With all 256 slots taken, c.obj stays -1, so a later _leave_map does nothing.
    _close_after_text(c, "This map is full.");
    return;
  }
  slots[obj] = c.id;
  c.obj = obj;
  c.ch.map = map;
  c.ch.x = tx * 16;
  c.ch.y = ty * 16;
  c.tile_x = tx;
  c.tile_y = ty;
  // The budget starts full but without the slack factor: speed 3 at 60 ticks per second gives
  // 3*16/60*30 = 24 pixels.
  c.move_budget = c.ch.speed * 16.0 / kTicksPerSecond * kMoveBudgetTicks;
  std::vector<uint8_t> change(7);
  map_change_encode(change.data(), MapChange{(uint8_t)obj, (unsigned)map, (uint8_t)tx, (uint8_t)ty,
                                             (uint8_t)world_.map_flags(map)});
  _send(c, change);
  _send(c, {SMSG_TIME_OF_DAY, (uint8_t)time_of_day()});
  std::vector<uint8_t> mine = _arrival(c);
  // The newcomer receives the arrival of every other player on the map, and each of them receives
  // the newcomer's.
  for (Client *o : _on_map(map)) {
    if (o == &c) continue;
    _send(c, _arrival(*o));
    _send(*o, mine);
  }
  dirty_maps_[map] = true;
}

void Server::_leave_map(Client &c) {
  if (c.obj < 0) return;
  auto it = objects_.find(c.ch.map);
  // Frees the slot only if it still holds this client's id.
  if (it != objects_.end() && it->second[c.obj] == c.id) it->second[c.obj] = 0;
  std::vector<uint8_t> gone{SMSG_OBJECT_REMOVED, (uint8_t)c.obj};
  for (Client *o : _on_map(c.ch.map)) {
    if (o != &c) _send(*o, gone);
  }
  // obj -1 makes a second call do nothing.
  c.obj = -1;
}

void Server::_position(Client &c, const PositionDatagram &d) {
  if (c.state != Client::State::Playing || c.obj < 0) return;
  int x = d.x, y = d.y;
  WirePosition cell = position_encode(x, y);
  int tx = cell.tx, ty = cell.ty;
  // Datagrams carry no map number. After a portal the client fades out for 24 ticks
  // (400 ms) and sends nothing; what arrives before then was sent on the old map.
  if (_now_ms() < c.stale_until_ms) return;
  const MapData &m = world_.map(c.ch.map);
  // Chebyshev distance: the larger of the two axis differences, in pixels.
  double dist = std::max(std::abs(x - c.ch.x), std::abs(y - c.ch.y));
  // Refusals mark the map dirty, so the next broadcast sends the stored position back to the
  // client as well.
  if (!m.walkable_cell(tx, ty)) {
    LOG_DEBUG("%s: position (%d, %d) on a blocked cell refused", c.name.c_str(), x, y);
    dirty_maps_[c.ch.map] = true;
    return;
  }
  if (dist > c.move_budget) {
    LOG_DEBUG("%s: move of %.0f pixels refused (budget %.1f)", c.name.c_str(), dist, c.move_budget);
    dirty_maps_[c.ch.map] = true;
    return;
  }
  // Accepted moves spend budget, which _tick refills a little each tick.
  c.move_budget -= dist;
  if (x != c.ch.x || y != c.ch.y) dirty_maps_[c.ch.map] = true;
  c.ch.x = x;
  c.ch.y = y;
  // Portals are looked up only when the tile changes.
  if (tx == c.tile_x && ty == c.tile_y) return;
  c.tile_x = tx;
  c.tile_y = ty;
  // Portals work when a character steps onto their cell, not while it stands there.
  if (const Portal *p = world_.portal_at(c.ch.map, tx, ty)) {
    // The portal is copied before the character changes maps.
    Portal to = *p;
    LOG_INFO("%s takes the portal from map %d (%d, %d) to map %d (%d, %d)", c.name.c_str(), to.from_map, tx, ty,
             to.to_map, to.to_tx, to.to_ty);
    _leave_map(c);
    _enter_map(c, to.to_map, to.to_tx, to.to_ty);
    // Datagrams arriving within 300 ms after the portal are ignored, by the check above.
    c.stale_until_ms = _now_ms() + kStalePositionMs;
    // Saved right after a map change, so the new map and position are stored.
    _save(c);
  }
}

void Server::_broadcast_positions(int map) {
  std::vector<Client *> here = _on_map(map);
  if (here.empty()) return;
  std::vector<PositionEntry> entries;
  // Every client on the map is listed, verified or not, but only verified clients receive the
  // datagram.
  for (Client *c : here) entries.push_back({(uint8_t)c->obj, c->ch.x, c->ch.y});
  std::vector<uint8_t> d(POSITIONS_HEADER_SIZE + POSITIONS_ENTRY_SIZE * entries.size());
  d.resize(positions_datagram_encode(d.data(), (unsigned)map, entries.data(), entries.size()));
  for (Client *c : here) _send_datagram(*c, d);
}

void Server::_save(Client &c) {
  // account_id 0 means no account row is known, and nothing is saved.
  if (c.account_id) db_.save_character(c.account_id, c.ch);
}

void Server::_tick() {
  ticks_++;
  double refill = 0;
  int64_t now = _now_ms();
  for (auto &kv : clients_) {
    Client &c = *kv.second;
    if (c.dead) continue;
    if (c.state == Client::State::Playing) {
      // Per-tick refill and cap scale with the max_speed_slack percentage. Example: speed 3, slack
      // 120 and 60 ticks per second give a refill of 0.96 and a cap of 28.8 pixels.
      refill = c.ch.speed * 16.0 / kTicksPerSecond * cfg_.max_speed_slack / 100.0;
      double cap = c.ch.speed * 16.0 / kTicksPerSecond * kMoveBudgetTicks * cfg_.max_speed_slack / 100.0;
      c.move_budget = std::min(cap, c.move_budget + refill);
    }
    // Frames leftover bytes again with `final` set once they have waited kChatHoldMs.
    if (c.partial_since_ms && now - c.partial_since_ms >= kChatHoldMs) _process_input(c, true);
  }
  if (ticks_ % kPositionBroadcastTicks == 0) {
    // A full refresh once a second makes up for lost datagrams.
    bool all = ticks_ % kTicksPerSecond == 0;
    for (auto &kv : objects_) {
      // Maps are sent only when dirty, except on the once-a-second round when every map is sent.
      if (all || dirty_maps_[kv.first]) _broadcast_positions(kv.first);
    }
    // Cleared after every broadcast round, so a mark waits at most kPositionBroadcastTicks ticks.
    dirty_maps_.clear();
  }
  int tod = time_of_day();
  if (tod != last_time_of_day_) {
    // The first value is only recorded; clients receive the time of day on entering a map.
    if (last_time_of_day_ >= 0) {
      for (auto &kv : clients_) {
        if (kv.second->state == Client::State::Playing) _send(*kv.second, {SMSG_TIME_OF_DAY, (uint8_t)tod});
      }
    }
    last_time_of_day_ = tod;
  }
  if (ticks_ % kTicksPerSecond == 0) {
    for (auto &kv : clients_) {
      Client &c = *kv.second;
      if (c.dead || c.closing) continue;
      // Checked once per second. Connected clients must log in within login_timeout seconds, and
      // playing clients must send something within idle_timeout. Authenticating clients are
      // checked by neither.
      if (c.state == Client::State::Connected && now - c.connected_ms > cfg_.login_timeout * 1000LL) {
        _drop(c, "no login in time");
      } else if (c.state == Client::State::Playing && now - c.last_recv_ms > cfg_.idle_timeout * 1000LL) {
        _drop(c, "silent for too long");
      }
    }
    // Saves every playing character every autosave seconds: 300 means every 18000 ticks at 60
    // ticks per second.
    if (ticks_ % ((uint64_t)cfg_.autosave * kTicksPerSecond) == 0) {
      for (auto &kv : clients_) {
        if (kv.second->state == Client::State::Playing) _save(*kv.second);
      }
    }
  }
}

}  // namespace tolvar
