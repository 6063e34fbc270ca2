// Thin POSIX socket helpers: close-on-exec, non-blocking listeners and datagram sockets that answer from the address they were reached on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

namespace tolvar {

// A listening TCP socket on address:port (port 0: any free port). -1 with `error` set.
int socket_listen(const std::string &address, int port, std::string &error);
// A datagram socket on address:port that reports each datagram's destination
// address, so that a wildcard-bound server can answer from it. -1 with `error` set.
int socket_datagram(const std::string &address, int port, std::string &error);
// The local port of a bound socket; 0 when unknown.
int socket_local_port(int fd);

// One datagram: its sender and the local address it was sent to. -1 when none
// is waiting.
ssize_t datagram_receive(int fd, uint8_t *buf, size_t cap, sockaddr_in &from, in_addr &local);
// Sends from `local` (INADDR_ANY: the system's choice).
bool datagram_send(int fd, const uint8_t *buf, size_t len, const sockaddr_in &to, in_addr local);

std::string address_text(const sockaddr_in &a);  // "a.b.c.d:port"
std::string ip_text(in_addr a);                  // "a.b.c.d"

}  // namespace tolvar
