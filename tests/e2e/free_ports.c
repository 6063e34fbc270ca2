/* Prints a loopback TCP port and a UDP port that are free at this moment, for a
 * test's private game server: "TCP UDP". The system picks them, so tests that run
 * side by side do not meet on a fixed port.
 * With --hold SECONDS it keeps both bound (the TCP one not listening, so a connect
 * to it is refused) for that long, so that no other program takes them. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static int held[2];

static int free_port(int type, int hold) {
  int fd = socket(AF_INET, type, 0);
  struct sockaddr_in a = {0};
  socklen_t len = sizeof a;
  int port = 0;
  if (fd < 0) return 0;
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, (struct sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (struct sockaddr *)&a, &len) == 0)
    port = ntohs(a.sin_port);
  if (hold)
    held[type == SOCK_STREAM ? 0 : 1] = fd;
  else
    close(fd);
  return port;
}

int main(int argc, char **argv) {
  int hold = argc > 2 && strcmp(argv[1], "--hold") == 0 ? atoi(argv[2]) : 0;
  int tcp = free_port(SOCK_STREAM, hold), udp = free_port(SOCK_DGRAM, hold);
  if (!tcp || !udp) return 1;
  printf("%d %d\n", tcp, udp);
  fflush(stdout);
  if (hold) sleep((unsigned)hold);
  return 0;
}
