/* A scripted game server for the end-to-end tests: listens on 127.0.0.1:PORT,
 * accepts one client, appends every byte it sends to OUTFILE, and once the first
 * bytes have come, answers with REPLY (hex, optional). Ends after SECONDS or when
 * the client closes.
 * usage: tolvar-stream-peer PORT OUTFILE SECONDS [REPLY_HEX] */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: tolvar-stream-peer PORT OUTFILE SECONDS [REPLY_HEX]\n");
    return 2;
  }
  int port = atoi(argv[1]), secs = atoi(argv[3]);
  unsigned char reply[256];
  size_t reply_len = 0;
  if (argc > 4)
    for (const char *h = argv[4]; h[0] && h[1] && reply_len < sizeof reply; h += 2) {
      unsigned v;
      sscanf(h, "%2x", &v);
      reply[reply_len++] = (unsigned char)v;
    }
  int l = socket(AF_INET, SOCK_STREAM, 0), one = 1;
  setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in a = {0};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((unsigned short)port);
  if (bind(l, (struct sockaddr *)&a, sizeof a) != 0 || listen(l, 1) != 0) {
    perror("tolvar-stream-peer");
    return 1;
  }
  printf("listening\n");
  fflush(stdout);
  time_t end = time(NULL) + secs;
  struct pollfd p = {l, POLLIN, 0};
  if (poll(&p, 1, secs * 1000) <= 0) return 1;
  int s = accept(l, NULL, NULL);
  FILE *out = fopen(argv[2], "ab");
  int replied = 0;
  while (time(NULL) < end) {
    struct pollfd q = {s, POLLIN, 0};
    if (poll(&q, 1, 100) <= 0) continue;
    unsigned char b[4096];
    ssize_t n = recv(s, b, sizeof b, 0);
    if (n <= 0) break;
    fwrite(b, 1, (size_t)n, out);
    fflush(out);
    if (!replied && reply_len) {
      /* Once the login (type 1 up to its zero byte) has come. */
      if (memchr(b, 1, (size_t)n)) {
        send(s, reply, reply_len, 0);
        replied = 1;
      }
    }
  }
  fclose(out);
  close(s);
  close(l);
  return 0;
}
