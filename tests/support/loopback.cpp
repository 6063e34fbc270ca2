// Loopback sockets for scripted servers in the network tests.
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Port 0 lets the system pick a free port. SO_REUSEADDR lets a test bind a port again soon after
// an earlier socket on it was closed.
int loopback_bound(int type, int port) {
  int fd = socket(AF_INET, type, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (bind(fd, (sockaddr *)&a, sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int loopback_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // A negative descriptor or a failed getsockname both give 0. Otherwise the port is converted
  // from network byte order.
  if (fd < 0 || getsockname(fd, (sockaddr *)&a, &len) != 0) return 0;
  return ntohs(a.sin_port);
}

bool loopback_readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // poll returns a positive count only when the socket became readable within ms. A timeout or an
  // error gives false.
  return poll(&p, 1, ms) > 0;
}
