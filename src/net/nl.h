// A small sockets-and-time layer over POSIX: non-blocking TCP and UDP, a connect that
// completes later, a name lookup on its own thread, and a millisecond clock.
#pragma once
#include <atomic>
#include <cstdint>

typedef int NLsocket;
typedef int NLint;
typedef bool NLboolean;
typedef uint16_t NLushort;
typedef int NLenum;

const NLsocket NL_INVALID = -1;

// nlOpen socket kinds.
const NLenum NL_RELIABLE = 1;    // a TCP stream, no framing added
const NLenum NL_UNRELIABLE = 2;  // UDP datagrams
// nlSelectNetwork drivers.
const NLenum NL_IP = 1;
// nlEnable / nlDisable switches.
const NLenum NL_BLOCKING_IO = 1;

// A high-resolution time stamp.
struct NLtime {
  long seconds;
  long mseconds;
  long useconds;
};

// An IPv4 address and port. The name lookup thread fills it in and sets valid last,
// so the main thread may poll valid and then read the rest.
struct NLaddress {
  uint32_t host = 0;  // network byte order
  NLushort port = 0;  // host byte order
  std::atomic<bool> valid{false};

  NLaddress() = default;
  NLaddress(const NLaddress &o) : host(o.host), port(o.port), valid(o.valid.load()) {}
  NLaddress &operator=(const NLaddress &o) {
    host = o.host;
    port = o.port;
    valid.store(o.valid.load());
    return *this;
  }
};

NLboolean nlInit();
void nlShutdown();
NLboolean nlSelectNetwork(NLenum network);
// Only NL_BLOCKING_IO is known; sockets are always opened non-blocking by this layer.
void nlEnable(NLenum name);
void nlDisable(NLenum name);

// Opens a socket bound to `port` on every local address (0: chosen by the system).
NLsocket nlOpen(NLushort port, NLenum type);
void nlClose(NLsocket socket);
// TCP: starts a connect and returns true when it could be started; it completes
// later. UDP: sets the remote address, as nlSetRemoteAddr.
NLboolean nlConnect(NLsocket socket, const NLaddress *address);
// Sets where datagrams written on a UDP socket go.
NLboolean nlSetRemoteAddr(NLsocket socket, const NLaddress *address);
// The source of the last datagram read on a UDP socket (not valid before the first).
NLboolean nlGetSourceAddr(NLsocket socket, NLaddress *address);
// Bytes written, or -1 when the socket cannot carry data (not connected yet, the
// connect failed, the stream broke, the socket is invalid).
NLint nlWrite(NLsocket socket, const void *buffer, NLint nbytes);
// Bytes read; 0 when nothing is waiting; -1 on an error or when the peer closed.
NLint nlRead(NLsocket socket, void *buffer, NLint nbytes);

// Starts resolving `name` (a host name or a dotted address) on a thread of its own.
// address->valid becomes true when a result has been stored; it stays false when the
// name cannot be resolved. A later lookup into the same address replaces an earlier
// one that has not finished.
NLboolean nlGetAddrFromNameAsync(const char *name, NLaddress *address);
// Resolves a dotted address at once (no lookup); false when it is not one.
NLboolean nlStringToAddr(const char *string, NLaddress *address);
NLboolean nlSetAddrPort(NLaddress *address, NLushort port);
NLushort nlGetPortFromAddr(const NLaddress *address);
// Same host and port.
NLboolean nlAddrCompare(const NLaddress *a, const NLaddress *b);
// The local port a socket is bound to.
NLushort nlGetLocalPort(NLsocket socket);

void nlTime(NLtime *t);
void nlThreadYield();
