// A small sockets-and-time layer over POSIX: non-blocking TCP and UDP, a connect that
// completes later, a name lookup on its own thread, and a millisecond clock.
#include "net/nl.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct SocketInfo {
  NLenum type = 0;
  bool connecting = false;  // TCP: a connect was started and has not been seen to finish
  bool failed = false;      // TCP: the connect was refused or timed out
  bool has_remote = false;  // UDP: where datagrams go
  sockaddr_in remote{};
  bool has_source = false;  // UDP: where the last datagram came from
  sockaddr_in source{};
};

// Touched by the main thread only.
std::map<NLsocket, SocketInfo> sockets;

// Lookups in flight: the generation that may still write each address. A newer
// lookup, or nlShutdown, makes an older thread's result stale.
std::mutex lookup_mutex;
std::map<NLaddress *, unsigned> lookup_generation;
unsigned lookup_counter = 0;

sockaddr_in _to_sockaddr(const NLaddress *a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_addr.s_addr = a->host;
  s.sin_port = htons(a->port);
  return s;
}

// Finishes a pending TCP connect if the system has settled it; false while pending.
bool _settle_connect(NLsocket socket, SocketInfo &info) {
  if (!info.connecting) return true;
  pollfd pfd{socket, POLLOUT, 0};
  if (poll(&pfd, 1, 0) <= 0) return false;
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) info.failed = true;
  info.connecting = false;
  return true;
}

}  // namespace

// Writes use MSG_NOSIGNAL, so a broken stream fails the write instead of raising SIGPIPE.
NLboolean nlInit() { return true; }

void nlShutdown() {
  std::lock_guard<std::mutex> lock(lookup_mutex);
  lookup_generation.clear();
  for (auto &s : sockets) close(s.first);
  sockets.clear();
}

NLboolean nlSelectNetwork(NLenum network) { return network == NL_IP; }
void nlEnable(NLenum) {}
void nlDisable(NLenum) {}

NLsocket nlOpen(NLushort port, NLenum type) {
  // Close-on-exec: a program the client starts (the message box) must not hold the
  // connection open.
  int fd = socket(AF_INET, (type == NL_RELIABLE ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
  if (fd < 0) return NL_INVALID;
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    close(fd);
    return NL_INVALID;
  }
  if (type == NL_RELIABLE) {
    // Messages are a few bytes and a ping measures the round trip: send at once.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  if (port != 0) {
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (bind(fd, (sockaddr *)&local, sizeof local) != 0) {
    close(fd);
    return NL_INVALID;
  }
  SocketInfo info;
  info.type = type;
  sockets[fd] = info;
  return fd;
}

void nlClose(NLsocket socket) {
  auto it = sockets.find(socket);
  if (it == sockets.end()) return;
  close(socket);
  sockets.erase(it);
}

NLboolean nlConnect(NLsocket socket, const NLaddress *address) {
  auto it = sockets.find(socket);
  if (it == sockets.end() || !address->valid.load()) return false;
  if (it->second.type == NL_UNRELIABLE) return nlSetRemoteAddr(socket, address);
  sockaddr_in to = _to_sockaddr(address);
  if (connect(socket, (sockaddr *)&to, sizeof to) == 0) {
    it->second.connecting = false;
    return true;
  }
  if (errno == EINPROGRESS) {
    it->second.connecting = true;
    return true;
  }
  it->second.failed = true;
  return false;
}

NLboolean nlSetRemoteAddr(NLsocket socket, const NLaddress *address) {
  auto it = sockets.find(socket);
  if (it == sockets.end() || it->second.type != NL_UNRELIABLE) return false;
  it->second.remote = _to_sockaddr(address);
  it->second.has_remote = true;
  return true;
}

NLboolean nlGetSourceAddr(NLsocket socket, NLaddress *address) {
  auto it = sockets.find(socket);
  if (it == sockets.end() || !it->second.has_source) {
    address->valid.store(false);
    return false;
  }
  address->host = it->second.source.sin_addr.s_addr;
  address->port = ntohs(it->second.source.sin_port);
  address->valid.store(true);
  return true;
}

NLint nlWrite(NLsocket socket, const void *buffer, NLint nbytes) {
  auto it = sockets.find(socket);
  if (it == sockets.end() || nbytes < 0) return -1;
  SocketInfo &info = it->second;
  ssize_t n;
  if (info.type == NL_UNRELIABLE) {
    if (!info.has_remote) return -1;
    n = sendto(socket, buffer, (size_t)nbytes, MSG_NOSIGNAL, (sockaddr *)&info.remote, sizeof info.remote);
  } else {
    if (!_settle_connect(socket, info) || info.failed) return -1;
    n = send(socket, buffer, (size_t)nbytes, MSG_NOSIGNAL);
  }
  if (n >= 0) return (NLint)n;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  return -1;
}

NLint nlRead(NLsocket socket, void *buffer, NLint nbytes) {
  auto it = sockets.find(socket);
  if (it == sockets.end() || nbytes <= 0) return -1;
  SocketInfo &info = it->second;
  ssize_t n;
  if (info.type == NL_UNRELIABLE) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    n = recvfrom(socket, buffer, (size_t)nbytes, 0, (sockaddr *)&from, &len);
    if (n >= 0) {
      info.source = from;
      info.has_source = true;
    }
  } else {
    if (!_settle_connect(socket, info)) return 0;
    if (info.failed) return -1;
    n = recv(socket, buffer, (size_t)nbytes, 0);
    if (n == 0) return -1;  // the peer closed the stream
  }
  if (n >= 0) return (NLint)n;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  return -1;
}

NLboolean nlStringToAddr(const char *string, NLaddress *address) {
  in_addr a;
  if (inet_pton(AF_INET, string, &a) != 1) return false;
  address->host = a.s_addr;
  address->valid.store(true);
  return true;
}

NLboolean nlGetAddrFromNameAsync(const char *name, NLaddress *address) {
  unsigned generation;
  {
    std::lock_guard<std::mutex> lock(lookup_mutex);
    generation = ++lookup_counter;
    lookup_generation[address] = generation;
    address->valid.store(false);
  }
  std::string host(name);
  std::thread([host, address, generation]() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    uint32_t found = 0;
    bool ok = getaddrinfo(host.c_str(), nullptr, &hints, &res) == 0 && res;
    if (ok) found = ((sockaddr_in *)res->ai_addr)->sin_addr.s_addr;
    if (res) freeaddrinfo(res);
    std::lock_guard<std::mutex> lock(lookup_mutex);
    auto it = lookup_generation.find(address);
    if (it == lookup_generation.end() || it->second != generation) return;
    lookup_generation.erase(it);
    if (!ok) return;
    address->host = found;
    address->valid.store(true);
  }).detach();
  return true;
}

NLboolean nlSetAddrPort(NLaddress *address, NLushort port) {
  address->port = port;
  return true;
}

NLushort nlGetPortFromAddr(const NLaddress *address) { return address->port; }

NLboolean nlAddrCompare(const NLaddress *a, const NLaddress *b) {
  return a->host == b->host && a->port == b->port;
}

NLushort nlGetLocalPort(NLsocket socket) {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (getsockname(socket, (sockaddr *)&local, &len) != 0) return 0;
  return ntohs(local.sin_port);
}

void nlTime(NLtime *t) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  t->seconds = (long)ts.tv_sec;
  t->mseconds = ts.tv_nsec / 1000000;
  t->useconds = ts.tv_nsec / 1000;
}

void nlThreadYield() { sched_yield(); }
