/* Prints a loopback TCP port and a UDP port that are free at this moment, for a
 * test's private game server: "TCP UDP". The system picks them, so tests that run
 * side by side do not meet on a fixed port. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

static int free_port(int type) {
  int fd = socket(AF_INET, type, 0);
  struct sockaddr_in a = {0};
  socklen_t len = sizeof a;
  int port = 0;
  if (fd < 0) return 0;
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, (struct sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (struct sockaddr *)&a, &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

int main(void) {
  int tcp = free_port(SOCK_STREAM), udp = free_port(SOCK_DGRAM);
  if (!tcp || !udp) return 1;
  printf("%d %d\n", tcp, udp);
  return 0;
}
