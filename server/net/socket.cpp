// Thin POSIX socket helpers: close-on-exec, non-blocking listeners and datagram sockets that answer from the address they were reached on.
#include "net/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvar {

namespace {
// Parses `address` as dotted IPv4 text and binds fd to it with `port`. On failure, `error` names
// the protocol given in `what` and the port, and the caller still owns fd and must close it.
bool _bind(int fd, const std::string &address, int port, const char *what, std::string &error) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)port);
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    error = "address '" + address + "' is not an IPv4 address";
    return false;
  }
  if (bind(fd, (sockaddr *)&addr, sizeof addr) != 0) {
    error = std::string(what) + " port " + std::to_string(port) + ": " + strerror(errno);
    return false;
  }
  return true;
}
}  // namespace

int socket_listen(const std::string &address, int port, std::string &error) {
  // Non-blocking and close-on-exec are set when the socket is created, so no later fcntl step can
  // fail.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("socket: ") + strerror(errno);
    return -1;
  }
  int one = 1;
  // Lets the port be bound again while old connections linger in TIME_WAIT; the result is not
  // checked.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (!_bind(fd, address, port, "TCP", error)) {
    close(fd);
    return -1;
  }
  // Every failure path after socket() closes fd, so a -1 result leaves no descriptor open.
  if (listen(fd, 64) != 0) {
    error = std::string("listen: ") + strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

int socket_datagram(const std::string &address, int port, std::string &error) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("socket: ") + strerror(errno);
    return -1;
  }
  int one = 1;
  // Set before bind so every datagram read by recvmsg carries its destination address as an
  // IP_PKTINFO control message.
  if (setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0) {
    error = std::string("IP_PKTINFO: ") + strerror(errno);
    close(fd);
    return -1;
  }
  if (!_bind(fd, address, port, "UDP", error)) {
    close(fd);
    return -1;
  }
  return fd;
}

int socket_local_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  return getsockname(fd, (sockaddr *)&a, &len) == 0 ? ntohs(a.sin_port) : 0;
}

ssize_t datagram_receive(int fd, uint8_t *buf, size_t cap, sockaddr_in &from, in_addr &local) {
  iovec iov{buf, cap};
  // Room for one in_pktinfo control message, aligned as cmsghdr requires.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  // An interrupting signal retries the read; EAGAIN on the non-blocking socket returns -1 with
  // errno left for the caller.
  do {
    n = recvmsg(fd, &msg, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  // Stays INADDR_ANY when no IP_PKTINFO message arrived, which makes datagram_send leave the
  // source to the system.
  local.s_addr = htonl(INADDR_ANY);
  for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      memcpy(&info, CMSG_DATA(c), sizeof info);
      local = info.ipi_addr;  // the destination the sender used
    }
  }
  return n;
}

bool datagram_send(int fd, const uint8_t *buf, size_t len, const sockaddr_in &to, in_addr local) {
  iovec iov{const_cast<uint8_t *>(buf), len};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr msg{};
  msg.msg_name = const_cast<sockaddr_in *>(&to);
  msg.msg_namelen = sizeof to;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // With INADDR_ANY no control message is attached. Otherwise ipi_spec_dst asks the kernel to send
  // from `local`, so a wildcard-bound socket answers from the address the client reached.
  if (local.s_addr != htonl(INADDR_ANY)) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst = local;  // the source address of the answer
    memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  // True only when the whole datagram was taken; a short or failed send gives false.
  return sendmsg(fd, &msg, MSG_NOSIGNAL) == (ssize_t)len;
}

std::string ip_text(in_addr a) {
  // Keeps "?" when inet_ntop fails.
  char buf[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

std::string address_text(const sockaddr_in &a) { return ip_text(a.sin_addr) + ":" + std::to_string(ntohs(a.sin_port)); }

}  // namespace tolvar
